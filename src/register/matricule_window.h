#pragma once
// The window of the registre matricule: every pupil ever enrolled, present
// or removed, in order of admission, for one school year or all; the
// document (print, PDF, spreadsheet) is made from the same rows.

#include "matricule.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QTableView;

namespace tivolan::reg {

class MatriculeModel;

class MatriculeWindow : public QWidget {
    Q_OBJECT
public:
    explicit MatriculeWindow(std::function<documents::CommandContext()> context, QWidget *parent = nullptr);
    ~MatriculeWindow() override;

    // Reads the register again (the school years offered, then the rows).
    void reload();
    // The school year shown (its first year), nothing for every year.
    std::optional<int> chosenYear() const;
    void chooseYear(std::optional<int> firstYear);
    // Hands the document over to the document window.
    void showDocument();
    QTableView *table() const { return table_; }

private:
    void readRows();

    std::function<documents::CommandContext()> context_;
    QComboBox *year_ = nullptr;
    QTableView *table_ = nullptr;
    QLabel *count_ = nullptr;
    MatriculeModel *model_ = nullptr;
};

} // namespace tivolan::reg
