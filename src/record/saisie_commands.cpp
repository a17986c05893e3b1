// The record window's commands: moving from record to record, enrolling,
// printing the sheet, the count, the activities' names, the compaction advice.
#include "saisie.h"

#include "record_logic.h"
#include "record_store.h"

#include "common/paths.h"
#include "saisie_names.h"
#include "common/text.h"
#include "common/twips.h"
#include "store/connection.h"
#include "store/lookups.h"
#include "store/schema.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QTimer>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QRadioButton>
#include <QToolButton>
#include <stdexcept>

namespace tivolan::record {

void Saisie::moveFirst() { move(Move::First); }
void Saisie::movePrevious() { move(Move::Previous); }
void Saisie::moveNext() { move(Move::Next); }
void Saisie::moveLast() { move(Move::Last); }

// The pending edits are written before any target is looked up, so a refused value leaves the
// window where it was and no other record is loaded over it.
void Saisie::move(Move m)
{
    if (!connection_ || !writePending(WriteMode::Interactive))
        return;
    try {
        // A new record left untouched stands after the last one.
        const bool untouchedNew = isNew_;
        // Stays empty when there is nowhere to go: Next from a new record, Next or Previous with
        // no record shown, or a lookup that finds nothing. A new record has no stored neighbours,
        // so Previous takes the last stored record instead of searching from currentId_.
        std::optional<int> target;
        switch (m) {
        case Move::First:
            target = firstId(*connection_);
            break;
        case Move::Last:
            target = lastId(*connection_);
            break;
        case Move::Next:
            if (!untouchedNew && currentId_)
                target = nextId(*connection_, currentId_);
            break;
        case Move::Previous:
            target = untouchedNew ? lastId(*connection_)
                                  : (currentId_ ? previousId(*connection_, currentId_) : std::nullopt);
            break;
        }
        // A new record with no target matches neither branch and stays on screen as it is, since
        // it has no stored row to load again.
        if (target)
            loadRecord(*target);
        else if (currentId_ && !isNew_)
            loadRecord(currentId_); // the cursor stays; the record is shown as stored
    } catch (const store::StoreError &) {
    }
}

bool Saisie::showPupil(int id)
{
    // The call can come after the file was let go, so it is opened before anything is looked up.
    if (!openDatabase())
        return false;
    try {
        if (!idExists(*connection_, id))
            return false;
        // Comes after the existence check, so that an unknown number returns with the edits still
        // pending and the record still shown.
        if (!writePending(WriteMode::Interactive))
            return false;
        return loadRecord(id);
    } catch (const store::StoreError &) {
        return false;
    }
}

// ---------------------------------------------------------------- enrolment

bool Saisie::startEnrolment(bool fromDashboard)
{
    // The question comes before the file is opened or anything is written, so any answer but Yes
    // changes nothing.
    if (dialogs_.ask(text::enrolTitle, text::enrolQuestion(fromDashboard), Buttons::YesNo, Icon::None) != Answer::Yes)
        return false;
    if (!openDatabase()) {
        dialogs_.inform(text::refusalTitle,
                        store::describe(store::StoreError(store::StoreError::Missing, databasePath(folder_))),
                        Icon::Critical);
        return false;
    }
    // Written before the new number is sought. If record 41 is still being typed, it goes to the
    // file first, and nextFreeId then looks at a table that already holds 41.
    if (!writePending(WriteMode::Interactive))
        return false;
    int id = 0;
    try {
        id = nextFreeId(*connection_);
    } catch (const store::StoreError &) {
        return false;
    }
    // Reached only when the edits are written and a number is found; each earlier return leaves
    // the window as hidden or shown as it was.
    if (fromDashboard) {
        show();
        raise();
        activateWindow();
    }
    startNewRecord(id);
    dialogs_.inform(text::warningTitle, text::enrolWarning(), Icon::Critical);
    // Set after the warning has been shown, so that typing starts in this box once the message is
    // gone.
    boxes_.value(QStringLiteral("NOMS"))->setFocus();
    return true;
}

void Saisie::enrolFromWindow() { startEnrolment(false); }

void Saisie::cancelEnrolment()
{
    // The number label decides whether there is something to cancel: a blank one means that no
    // record is shown.
    const QString shown = label12_->text();
    if (shown.trimmed().isEmpty() || !connection_)
        return;
    // Taken from the text saved above, because the label and currentId_ change before the report
    // is shown.
    const int n = shownNumber(shown);
    if (dialogs_.ask(text::cancelTitle, text::cancelQuestion(shown), Buttons::OkCancel, Icon::None) != Answer::Ok)
        return;
    try {
        if (isNew_) {
            // Nothing is deleted from the file here. The new record is dropped by clearing these
            // two members, then the last stored record replaces it, or the empty state when the
            // table has none. The typed values are not passed to writePending.
            isNew_ = false;
            currentId_ = 0;
            if (const auto last = lastId(*connection_))
                loadRecord(*last);
            else
                showNoRecord();
            dialogs_.inform(text::cancelTitle, text::cancelReport(n), Icon::Information);
        } else {
            // A record already written stays: only what was typed is dropped.
            loadRecord(currentId_);
            dialogs_.inform(text::cancelTitle, text::changesAbandoned(n), Icon::Information);
        }
    } catch (const store::StoreError &) {
    }
}

// ---------------------------------------------------------------- other commands

void Saisie::printSheet()
{
    if (!hooks_.recordSheet)
        return;
    // currentId_ is 0 when no record is shown, so this catches both a closed file and an empty
    // window.
    if (!connection_ || (!currentId_ && !isNew_)) {
        dialogs_.inform(text::sheetTitle, text::noRecordShown(), Icon::Information);
        return;
    }
    // Written before isNew_ is tested and before the hook gets the number, because the sheet must
    // carry what has just been typed.
    if (!writePending(WriteMode::Interactive))
        return;
    // The sheet is made from the stored record: a new one still empty has none.
    if (isNew_) {
        dialogs_.inform(text::sheetTitle, text::emptyRecordSheet(currentId_), Icon::Information);
        return;
    }
    hooks_.recordSheet(currentId_);
}

void Saisie::showExactCount()
{
    if (!connection_)
        return;
    // The move writes the pending edits first, so a new record that has been filled in is part of
    // the count.
    moveLast();
    if (isNew_)
        return; // the new record could not be written
    try {
        dialogs_.inform(text::countTitle, text::exactCount(countPupils(*connection_)), Icon::Information);
    } catch (const store::StoreError &) {
    }
}

void Saisie::nameActivities()
{
    if (!openDatabase())
        return;
    try {
        const auto names = readActivityNames(*connection_);
        // No pair at all means that there is no school record to hold the names; that differs from
        // a pair with empty names, which is handled below.
        if (!names) {
            dialogs_.inform(text::activitiesTitle, text::noSchoolRecord(), Icon::Information);
            return;
        }
        // An empty name is replaced by its default both in the label and as the proposed answer.
        // With nothing stored for A, the label reads "Divers A :" and the prompt offers "Divers
        // A".
        QString a = names->first.isEmpty() ? QStringLiteral("Divers A") : names->first;
        QString b = names->second.isEmpty() ? QStringLiteral("Divers B") : names->second;
        diversA_->setText(a + QStringLiteral(" :"));
        diversB_->setText(b + QStringLiteral(" :"));
        const auto typedA = dialogs_.input(text::activitiesTitle, QStringLiteral("Définissez l'activité A (23 caractères maximum)"), a);
        // A cancelled or empty answer keeps the current name, so cancelling A still leads to the
        // question for B.
        if (typedA && !typedA->isEmpty())
            a = *typedA;
        const auto typedB = dialogs_.input(text::activitiesTitle, QStringLiteral("Définissez l'activité B (23 caractères maximum)"), b);
        if (typedB && !typedB->isEmpty())
            b = *typedB;
        diversA_->setText(a + QStringLiteral(" :"));
        diversB_->setText(b + QStringLiteral(" :"));
        // The limit announced in the prompts is applied here: a name of 30 characters is stored as
        // its first 23.
        writeActivityNames(*connection_, a.left(23), b.left(23));
    } catch (const store::StoreError &) {
    }
}

void Saisie::adviseCompaction()
{
    // Done while the window is still visible: a refused value must keep it on the record, so
    // neither the hiding nor the advice follows.
    if (!writePending(WriteMode::Interactive))
        return;
    // Hidden before the hook runs, because the hook brings up the dashboard in its place; the
    // advice comes last, once that is done.
    hide();
    if (hooks_.compactionAdvice)
        hooks_.compactionAdvice();
    dialogs_.inform(text::compactTitle, text::compactionAdvice(), Icon::Information);
}

// ---------------------------------------------------------------- window events

} // namespace tivolan::record
