#pragma once
// The import of pupils (menu ELEVES, "Importer des élèves…"): the file's
// columns with their first values, each matched to a field of the register;
// then the summary of what the import would do, with the user's choices;
// then the import itself and its report. Also the export of the whole
// register for a spreadsheet.

#include "common/clock.h"
#include "common/dialogs.h"
#include "formats/pupil_import.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace tivolan::dashboard {

inline const QString kImportTitle = QStringLiteral("Importer des élèves");

class ImportWindow : public QDialog {
    Q_OBJECT
public:
    // `release` runs before the database file is copied and written.
    ImportWindow(Dialogs &dialogs, const Clock &clock, QString folder, std::function<void()> release,
                 QWidget *parent = nullptr);

    // Reads the file and shows its columns, matched; false (after a message)
    // when the file cannot be read.
    bool load(const QString &file);
    // The matching now shown.
    formats::Matching matching() const;
    // From the columns to the summary; false (after a message) when the
    // matching lacks what a line needs or the register cannot be read.
    bool showSummary();
    // Back from the summary to the columns.
    void showColumns();
    // Writes the import with the choices shown, reports it, and closes.
    void confirm();
    bool imported() const { return imported_; }
    const formats::ImportPlan &plan() const { return plan_; }

private:
    formats::ImportChoices choices() const;

    Dialogs &dialogs_;
    const Clock &clock_;
    QString folder_;
    std::function<void()> release_;
    formats::SheetTable table_;
    formats::Matching matching_;
    formats::ImportPlan plan_;
    QStringList classNames_;
    bool imported_ = false;

    QStackedWidget *pages_ = nullptr;
    QLabel *fileLabel_ = nullptr;
    QTableWidget *columns_ = nullptr;
    QLabel *summary_ = nullptr;
    QTableWidget *added_ = nullptr, *known_ = nullptr, *refused_ = nullptr, *classes_ = nullptr;
    QCheckBox *createTowns_ = nullptr;
    QButtonGroup *policy_ = nullptr;
    QPushButton *import_ = nullptr;
};

// The whole menu command: asks for the file, then runs the window. True when
// pupils were written (the dashboard reloads).
bool importPupils(Dialogs &dialogs, const Clock &clock, const QString &folder, const std::function<void()> &release,
                  QWidget *parent);

// Writes every pupil of the register into DOCUMENTS ("Registre complet n.csv")
// and says where.
void exportRegister(Dialogs &dialogs, const QString &folder);

} // namespace tivolan::dashboard
