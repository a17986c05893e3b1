// The agenda window and the keyboard: the day chosen in the grid with the
// arrows, its note edited with Enter, and what a screen reader reads of it.

#include "agenda/agendawindow.h"

#include "agenda/grid_accessible.h"
#include "common/accessibility.h"
#include "common/fit.h"

#include <QPushButton>
#include <QScrollBar>

namespace tivolan::agenda {

namespace {

// Found by its object name, which must therefore remain P2.
QWidget *gridOf(const AgendaWindow *window) { return window->findChild<QWidget *>(QStringLiteral("P2")); }

} // namespace

// Returns true when the key has been used, false to leave it to the caller.
bool AgendaWindow::gridKeyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag is ignored so that the keypad's arrows and Enter work; with Shift, Ctrl or
    // Alt the key is refused.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const int dim = state_.daysInDisplayedMonth();
    // Zero means that no day has been chosen yet; moves then start from the 1st, so Down goes to
    // the 2nd.
    int row = keyboardRow_ > 0 ? keyboardRow_ : 1;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        row = qMax(1, row - 1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        row = qMin(dim, row + 1);
        break;
    case Qt::Key_Home:
        row = 1;
        break;
    case Qt::Key_End:
        row = dim;
        break;
    case Qt::Key_PageUp:
        // The row is kept and goes through setKeyboardRow below, which reads the month's length
        // again: the 31st becomes the 30th in a shorter month.
        scroll_->triggerAction(QAbstractSlider::SliderSingleStepSub); // the month before
        break;
    case Qt::Key_PageDown:
        scroll_->triggerAction(QAbstractSlider::SliderSingleStepAdd); // the month after
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        // Without a valid day nothing is edited, yet the key still counts as used.
        if (keyboardRow_ > 0 && keyboardRow_ <= dim) {
            editNote(keyboardRow_);
            redraw();
            // Focus must return before setKeyboardRow, which writes the day's caption only when
            // the grid has it.
            gridOf(this)->setFocus(); // back to the day, after the entry dialog
            setKeyboardRow(keyboardRow_);
        }
        return true;
    default:
        return false;
    }
    setKeyboardRow(row);
    return true;
}

void AgendaWindow::setKeyboardRow(int row)
{
    const int dim = state_.daysInDisplayedMonth();
    // Zero or less asks for the default day: today when its month is displayed, else the 1st.
    if (row <= 0) {
        const bool thisMonth = state_.displayedMonth == state_.todayMonth && state_.displayedYear == state_.todayYear;
        row = thisMonth ? state_.todayDay : 1;
    }
    keyboardRow_ = qBound(1, row, dim);
    gridOf(this)->setProperty("currentDay", keyboardRow_);
    if (gridOf(this)->hasFocus())
        setFittedText(info_, DayCaption(state_.rowWeekdays[keyboardRow_], keyboardRow_, state_.displayedMonth,
                                        state_.displayedYear));
    gridOf(this)->update();
    // Only the current day has changed here; publishDays passes true after replacing the texts of
    // the days.
    announceDayGrid(gridOf(this), false);
}

QString AgendaWindow::dayReading(int row) const
{
    // The same ComposeRow feeds DrawMonth, so the text read aloud agrees with the row painted.
    const RowContent c = ComposeRow(state_, row);
    QString text = DayCaption(c.weekday, row, state_.displayedMonth, state_.displayedYear);
    if (!c.feast.trimmed().isEmpty())
        text += QStringLiteral(", ") + c.feast.trimmed();
    const QString note = c.note.trimmed();
    // A blank feast is passed over in silence, but a missing note is said.
    text += note.isEmpty() ? QStringLiteral(", pas de note") : QStringLiteral(", note : ") + note;
    return text;
}

void AgendaWindow::publishDays()
{
    QStringList days;
    const int dim = state_.daysInDisplayedMonth();
    for (int row = 1; row <= dim; ++row)
        days << dayReading(row);
    // The list counts from 0 and currentDay from 1, so the text of day 1 is at index 0. Both
    // properties are set before the announcement.
    gridOf(this)->setProperty("dayTexts", days);
    if (keyboardRow_ <= 0) {
        // Today's day in today's month, else the first.
        const bool thisMonth = state_.displayedMonth == state_.todayMonth && state_.displayedYear == state_.todayYear;
        keyboardRow_ = thisMonth ? state_.todayDay : 1;
    }
    // The chosen day survives a change of month, cut to its length: 31 becomes 28 in a common
    // February.
    if (keyboardRow_ > dim)
        keyboardRow_ = dim;
    gridOf(this)->setProperty("currentDay", keyboardRow_);
    announceDayGrid(gridOf(this), true);
}

void AgendaWindow::nameControls()
{
    // These help texts describe the keys handled in gridKeyPressed and must change with them.
    nameControl(gridOf(this), QStringLiteral("Jours du mois"),
                QStringLiteral("Flèches : jour précédent ou suivant ; Entrée : écrire ou modifier la note du jour ; "
                               "Page précédente et Page suivante : mois précédent ou suivant"));
    nameControl(scroll_, QStringLiteral("Mois affiché"),
                QStringLiteral("Flèches : mois précédent ou suivant ; Page précédente et Page suivante : une année"));
    nameControl(help_, QStringLiteral("Mode d'emploi"));
    nameControl(back_, QStringLiteral("Retour au mois courant"));
}

} // namespace tivolan::agenda
