#pragma once
// The reference-table editor: any table of the database, row by row, in a
// grid that writes every change to the file.

#include "common/dialogs.h"

#include <QDate>
#include <QMainWindow>
#include <functional>
#include <memory>

class QLabel;
class QSqlTableModel;
class QTableView;

namespace tivolan::store {
class Connection;
}

namespace tivolan::tables {

class TableModel;
class WithNewRow;

class Annexes : public QMainWindow {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> back; // "Retour au Tableau de Bord"
        std::function<void()> help; // "?" and F1; disabled without it
        // Today, the date of removal of a pupil deleted from Elèves (who
        // goes to the register of removed pupils). Without it the editor
        // refuses to delete pupils and points to the removal.
        std::function<QDate()> today;
    };
    Annexes(Dialogs &dialogs, QString folder, Hooks hooks, QWidget *parent = nullptr);
    ~Annexes() override;

    // Shows the table in the grid (reopening the database); false when it
    // could not be opened, after the message.
    bool chooseTable(const QString &table);
    const QString &currentTable() const { return table_; }

    // Writes the pending edits and lets go of the database file, so that it
    // can be copied, renamed or replaced. The grid opens it again when the
    // window is next shown.
    void releaseDatabase();
    bool holdsDatabase() const { return bool(connection_); }

    QTableView *grid() const { return grid_; }
    // The records of the current table; the grid shows them followed by an
    // empty row where typing adds a record.
    QSqlTableModel *model() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void addRecord();
    void deleteRecord();
    // Writes the edited rows; a new row left empty is dropped, unless it is
    // the row the user is moving to.
    bool submitPending(int keepRow = -1);
    void reportRefusal();
    bool rowDirty(int row) const;
    // The question asked before a record is deleted; it says how many pupils
    // still use the value when the table is one the pupils refer to.
    QString deletionQuestion(int row) const;
    // A pupil leaves Elèves only through the register of removed pupils.
    void removePupil(int row);

    Dialogs &dialogs_;
    QString folder_;
    Hooks hooks_;
    QString table_;
    std::unique_ptr<store::Connection> connection_;
    TableModel *model_ = nullptr;
    WithNewRow *rows_ = nullptr;
    QTableView *grid_ = nullptr;
    bool submitting_ = false;
};

} // namespace tivolan::tables
