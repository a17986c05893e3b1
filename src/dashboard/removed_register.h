#pragma once
// The register of removed pupils: every pupil removed from the school, found
// by typing part of a name as in the pupil list, with the certificate of
// removal shown again and the re-enrolment of a pupil removed by mistake.

#include "documents/sink.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tivolan::dashboard {

class RemovedRegister : public QWidget {
    Q_OBJECT
public:
    // `context` gives the surroundings of the commands (dialogs, clock,
    // program folder, document window) each time one runs.
    explicit RemovedRegister(std::function<documents::CommandContext()> context, QWidget *parent = nullptr);

    // Reads the register again from the database.
    void reload();
    // The removed pupil of the chosen line (its key in the register), 0 when none.
    int chosenId() const;
    void printAgain();
    void reenrol();

private:
    void filter(const QString &typed);
    void updateButtons();

    std::function<documents::CommandContext()> context_;
    QLineEdit *search_ = nullptr;
    QTableWidget *table_ = nullptr;
    QLabel *count_ = nullptr;
    QPushButton *print_ = nullptr, *reenrol_ = nullptr;
};

} // namespace tivolan::dashboard
