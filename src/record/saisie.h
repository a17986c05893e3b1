#pragma once
// The pupil record window: one record of Elèves at a time, browsed in stored
// order and edited in place; enrolment of a new pupil and its cancellation.
//
// Edits stay pending in the window until the record is left (any move, the
// exact count, the positioning from the dashboard), the window is hidden or
// closed, or the database is released; they are then written to the file.
// A value that cannot be stored (a date that is not a date, a text too long
// for its field, a photo name leading out of PHOTOS) is refused with a
// message and the window stays on the record.

#include "common/clock.h"
#include "common/dialogs.h"

#include <QHash>
#include <QMainWindow>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QWidget;

namespace tivolan::store {
class Connection;
}

namespace tivolan::record {

struct BoundField;

class Saisie : public QMainWindow {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> back;                   // return to the dashboard
        std::function<void()> help;                   // "?" and F1 (disabled when empty)
        std::function<void(int pupilId)> recordSheet; // record sheet of the pupil shown (disabled when empty)
        std::function<void()> compactionAdvice;       // the window is hidden: show the dashboard
    };
    Saisie(Dialogs &dialogs, const Clock &clock, QString folder, Hooks hooks, QWidget *parent = nullptr);
    ~Saisie() override;

    // Positions the window on the pupil of that number (modification from the
    // dashboard), writing the record it leaves. False, and the window left
    // where it was, when there is no such pupil or the record left could not
    // be written. Does not show the window.
    bool showPupil(int id);

    // Enrolment: asks (text B from the dashboard, text A from this window),
    // then starts a new record numbered after the others and warns the user.
    // From the dashboard the window is shown. True when a new record was started.
    bool startEnrolment(bool fromDashboard);

    // Writes the pending edits of the record shown; false, after the message,
    // when a value cannot be written (the window stays on the record).
    bool writeEdits();

    // When the record shown is no longer in the file (a removal from the
    // dashboard), shows the next record instead (or the previous one).
    void leaveRemovedRecord();

    // Writes the pending edits and lets go of the database file (so that it
    // can be copied, renamed or replaced). Showing the window again reopens
    // it on the first record.
    void releaseDatabase();
    bool holdsDatabase() const;
    // Opens the file again after it was let go, when the window is shown (a
    // backup or a cancelled restore leaves it usable, not blank).
    void takeDatabaseAgain();

    // The number of the record shown (a new record's number while it is being
    // typed), 0 when none.
    int currentId() const { return currentId_; }
    bool isNewRecord() const { return isNew_; }

    // The record-window moves (the navigation bar's four buttons).
    void moveFirst();
    void movePrevious();
    void moveNext();
    void moveLast();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Move { First, Previous, Next, Last };
    enum class WriteMode {
        Interactive, // a refused value stops the write and keeps the window on the record
        Forced,      // the database is let go: write what can be written, report the rest
    };

    void buildWindow();
    void buildMenus();
    bool openDatabase();
    void reloadLists();
    void showActivityNames();
    void move(Move m);
    bool loadRecord(int id);
    void startNewRecord(int id);
    void showNoRecord();
    void recordChanged();
    void showSex(const QString &code);
    void showPicture();
    void updateCounter();
    void lookUpTown();
    void lookUpClass();
    bool writePending(WriteMode mode);
    QHash<QString, QString> currentTexts() const;
    QString textOf(const BoundField &f) const;
    void setTextOf(const BoundField &f, const QString &text);
    void checkTyped(const BoundField &f);
    void setEditable(bool editable);

    void enrolFromWindow();
    void cancelEnrolment();
    void printSheet();
    void showExactCount();
    void nameActivities();
    void adviseCompaction();
    // The keyboard goes to the first field that takes typing, never to the menu bar.
    void focusFirstField();

    Dialogs &dialogs_;
    const Clock &clock_;
    QString folder_;
    Hooks hooks_;
    std::unique_ptr<store::Connection> connection_;

    int currentId_ = 0;
    bool isNew_ = false;
    bool writing_ = false;
    int focusOutReason_ = -1; // why the box being checked lost the focus, -1 when it did not
    QHash<QString, QString> loaded_; // field -> text shown when the record was loaded

    QHash<QString, QWidget *> boxes_; // field -> its QLineEdit or QComboBox
    QLabel *label12_ = nullptr;
    QLabel *codesexe_ = nullptr;
    QLineEdit *sexe_ = nullptr;
    QRadioButton *sexeM_ = nullptr;
    QRadioButton *sexeF_ = nullptr;
    QLineEdit *nomcommune_ = nullptr;
    QLineEdit *sclasse_ = nullptr;
    QLabel *photoeleve_ = nullptr;
    QLabel *numbase_ = nullptr;
    QProgressBar *barre2_ = nullptr;
    QLabel *diversA_ = nullptr;
    QLabel *diversB_ = nullptr;
};

} // namespace tivolan::record
