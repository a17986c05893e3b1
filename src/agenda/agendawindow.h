#pragma once
// The agenda window: a perpetual month calendar from January 1900 to
// December 2099 with one short note per day.

#include "agenda/agendastate.h"
#include "common/clock.h"
#include "common/dialogs.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;

namespace tivolan::agenda {

// Asks the user for the note of a day: the text typed on OK, or nothing when
// the entry is cancelled. The window uses the modal "Edition" dialog unless
// another editor is set.
using NoteEditor = std::function<std::optional<QString>(QWidget *agenda, const QString &dateText,
                                                        const QString &note)>;

class AgendaGrid;

class AgendaWindow : public QWidget {
    Q_OBJECT
public:
    // dialogs and clock must outlive the window; folder is the program folder
    // where the note files lie. An empty openHelp leaves the help item disabled.
    // Going back takes the dashboard's own way back, its invokable comeBack()
    // (which reloads a dashboard closed meanwhile); a dashboard without one
    // is only brought forward.
    AgendaWindow(Dialogs &dialogs, const Clock &clock, const QString &folder, QWidget *dashboard,
                 std::function<void()> openHelp = {});

    const AgendaState &state() const { return state_; }
    // The grid as last drawn.
    const QImage &gridImage() const { return grid_; }
    void setNoteEditor(NoteEditor editor) { editor_ = std::move(editor); }

    // Draws the grid anew for the displayed month (reading its notes).
    void redraw();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class AgendaGrid;
    void buildMenus();
    void scrollChanged(int value);
    void scrollDragged(int value);
    void backToToday();
    void showInstructions();
    void showAbout();
    void gridMouseMoved(QPointF pos);
    void gridMouseReleased(QPointF pos, Qt::MouseButton button, QPoint globalPos);
    void editNote(int row);
    void focusScrollBar();
    void backToDashboard();
    // The keyboard on the grid: arrows choose a day, Enter edits its note.
    bool gridKeyPressed(int key, Qt::KeyboardModifiers modifiers);
    void setKeyboardRow(int row);
    // What a screen reader reads for a day: date, feast or saint, note.
    QString dayReading(int row) const;
    // The days of the displayed month handed to the grid's accessible view.
    void publishDays();
    void nameControls();

    Dialogs &dialogs_;
    const Clock &clock_;
    QString folder_;
    QString toldNotesProblem_; // the last note-file problem told to the user
    QPointer<QWidget> dashboard_;
    std::function<void()> openHelp_;
    NoteEditor editor_;
    AgendaState state_;
    QImage grid_;

    QLabel *monthTitle_ = nullptr;
    QLabel *yearTitle_ = nullptr;
    AgendaGrid *gridView_ = nullptr;
    QScrollBar *scroll_ = nullptr;
    QPushButton *back_ = nullptr;
    QPushButton *info_ = nullptr;
    QPushButton *help_ = nullptr;
    QWidget *content_ = nullptr;
    QMenu *popup_ = nullptr;
    QAction *lines_ = nullptr;
    int keyboardRow_ = 0; // the day chosen with the keyboard, 0 before any
};

// Opens the agenda from the dashboard, or brings the open one forward: there
// is one agenda window at a time. dialogs and clock must outlive the window.
AgendaWindow *showAgenda(QWidget *dashboard, Dialogs &dialogs, const Clock &clock,
                         const QString &folder, std::function<void()> openHelp = {});

} // namespace tivolan::agenda
