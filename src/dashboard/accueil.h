#pragma once
// The dashboard: the window that opens at start-up and from which every
// other window is reached.

#include "common/clock.h"
#include "common/dialogs.h"
#include "lines.h"
#include "startup.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;

namespace tivolan::store {
class Connection;
}
class QAction;

namespace tivolan::dashboard {

struct CriteriaChoice;
class SystemTimeSetter;

struct DashboardServices {
    Dialogs &dialogs;
    const Clock &clock;
    QString folder; // the program folder
    // Double-click on a criterion: the kind, the chosen row (none for a
    // heading line) and the line's text. Returns the list-kind text set.
    std::function<QString(int seliste, std::optional<int> rowId, const QString &line)> criterionList;
    std::function<void()> showDocuments; // the document window
    std::function<void()> openAgenda;
    // Ends the program, closing every window; false when a window refused to
    // close (a value that cannot be written): the program then goes on.
    std::function<bool()> quit;
    // Documents produced by menu items, keyed by the item's objectName; an
    // item without an entry is shown disabled.
    QHash<QString, std::function<void()>> documents;
    // The reference-table editor: shown on a table, or as it was left.
    std::function<void(const QString &table)> openTableEditor;
    std::function<void()> showTableEditor;
    // Asks every window holding the database file to write its edits and let
    // go of it, before the file itself is created, copied or replaced.
    std::function<void()> releaseDatabase;
    // Sets the computer's time and date; without it those items are disabled.
    SystemTimeSetter *timeSetter = nullptr;
    // Double-click on a pupil: the action mode (1 to 4), the pupil's record
    // number and the line's text.
    std::function<void(int mode, int pupilId, const QString &line)> pupilAction;
    // The record window: shown as it was, or for a new enrolment.
    std::function<void()> showRecordWindow;
    std::function<void()> enrol;
    // The import of the former MS-DOS program's files into a new database;
    // true when the data were transferred. Without it `recupgestion` stays
    // disabled.
    std::function<bool()> importFormerFiles;
    // Certificates of removal of pupils of the register of removed pupils
    // (their keys there), in one document.
    std::function<void(const QList<int> &archiveIds)> removalCertificates;
    // After a command on the database file, done, refused or cancelled: the
    // windows that let go of the file take it again.
    std::function<void()> resumeDatabase;
    // The conversion of an Access register of the former Windows program
    // into the place of the register in service; true when it took its
    // place. Without it `convertiraccess` is disabled.
    std::function<bool()> convertAccess;
    // The welcome of a first start, shown instead of the status report when
    // there is no database file at all; without it the report and the
    // first-run dialog are shown.
    std::function<void()> welcome;
};

class Accueil : public QMainWindow {
    Q_OBJECT
public:
    explicit Accueil(DashboardServices services, QWidget *parent = nullptr);

    // Fills the dashboard from the database; reports missing data.
    void LoadDashboard();
    // The dashboard as a fresh window, loaded again.
    void ReloadDashboard();

    int seliste() const { return seliste_; }
    int choix() const { return choix_; }
    const QString &genreliste() const { return genreliste_; }
    const QString &anneeScolaire() const { return anneeScolaire_; }
    const Flags &flags() const { return flags_; }

    // Button clicks and menu items that choose the criteria list.
    void chooseButton(int button); // 1 to 4
    void chooseKindFromMenu(int which);
    // Action modes 1 to 4, from an option button or from the ELEVES menu.
    void chooseMode(int mode, bool fromMenu);
    // Shows the dashboard again; when it was closed for the table editor it
    // first loads anew, as a freshly opened window does. Other windows reach
    // it by name.
    Q_INVOKABLE void comeBack();
    // Closes the dashboard while another window edits the database; it loads
    // anew when it comes back.
    void closeForEditing();
    // Puts the example database Defbase.mdb of the program folder in service
    // (renamed Mabase.mdb) and reloads; says why when it cannot.
    void takeExampleDatabase();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    void buildMenus();
    void resetToInitial();
    void tick();
    void firstRunDialog();
    void createDatabase();
    void importFormerFiles();
    void exitWithConfirmation();
    bool quitProgram();
    // Fillers of the criteria list; each returns the number of rows shown,
    // or nothing when the table could not be read.
    // Through the given open connection, or one of their own.
    std::optional<int> fillCriteria(int which, const store::Connection *open = nullptr);
    void setCriteriaLines(const QList<ListLine> &lines);
    void fillPupils(const store::Connection *open = nullptr);
    void setButtonCaptions(int chosen);
    QString activityName(int which);
    void applyChoice(const CriteriaChoice &c);
    void criterionDoubleClicked();
    void pupilDoubleClicked();
    // Typed letters: the first line whose name starts with them.
    bool typeAhead(QListWidget *list, const QString &text);
    // Shows the window and draws it at once, before a long piece of work.
    void drawNow();
    static constexpr int kDrawnBeforeListing = 5000; // pupils
    // The folded surname of the pupil on line i of zl2, folded when first asked.
    const QString &foldedPupilName(int i);
    // The same for the criterion on line i of zl1.
    const QString &foldedCriterionName(int i);
    void filterPupils(const QString &typed);

    DashboardServices services_;
    QString anneeScolaire_;
    Flags flags_{};
    int choix_ = 1;
    int seliste_ = 5;
    QString genreliste_ = QStringLiteral("1");
    bool quitting_ = false;
    bool closedForEditor_ = false;
    void editTable(int button, const QString &title, const QString &question, const QString &table);

    QLabel *identification_ = nullptr, *mail_ = nullptr, *calendar_ = nullptr, *clock_ = nullptr;
    QLabel *sel1_ = nullptr, *sel2_ = nullptr, *etat1_ = nullptr, *etat2_ = nullptr, *nombase_ = nullptr;
    QPushButton *buttons_[4] = {};
    QRadioButton *options_[4] = {};
    QListWidget *zl1_ = nullptr, *zl2_ = nullptr;
    // What each line of zl1 shows, and its folded name once typed letters need it.
    QList<ListLine> criteriaLines_;
    QList<QString> criteriaFolded_;
    // What each line of zl2 shows, line for line (the list is never reordered).
    QList<ListLine> pupilLines_;
    QList<QString> pupilFolded_; // filled when typed letters first need it
    // The words each line is searched by (surname, first names), folded at
    // the first search; lines with the same names share them.
    QList<std::pair<QStringList, QStringList>> pupilWords_;
    QLineEdit *search_ = nullptr;
    QString typed_;
    QElapsedTimer lastKey_;
    QTimer *timer_ = nullptr;
    QAction *recupgestion_ = nullptr;
};

} // namespace tivolan::dashboard
