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
    // Every chosen line's pupil, in the order shown.
    QList<int> chosenIds() const;
    void printAgain();
    // The certificates of every chosen pupil, in one document.
    void printChosen();
    void reenrol();
    // Corrects the chosen pupil's record (a window of its fields).
    void correct();
    // Lightens the records of pupils removed long ago.
    void lighten();
    // Deletes the chosen pupil's record for good.
    void purge();

private:
    void filter(const QString &typed);
    void updateButtons();

    std::function<documents::CommandContext()> context_;
    QLineEdit *search_ = nullptr;
    QTableWidget *table_ = nullptr;
    QLabel *count_ = nullptr;
    QPushButton *print_ = nullptr, *printChosen_ = nullptr, *reenrol_ = nullptr, *correct_ = nullptr,
                *purge_ = nullptr;
};

} // namespace tivolan::dashboard
