/*
 * Shows one month of the agenda in a fixed-size window and lets the user move through the months
 * and edit notes. The month shown lives in state_; a change of the scroll bar goes through
 * scrollChanged, which updates it and calls redraw, and redraw renders the grid into grid_ for
 * AgendaGrid to paint. AgendaGrid hands its mouse and key events back to the window, which works
 * out the row, sets the caption and opens the note editor or the popup menu. showAgenda keeps a
 * single visible window and creates a new one after the last was closed.
 */
#include "agenda/agendawindow.h"

#include "agenda/agendagrid.h"
#include "agenda/calendar.h"
#include "agenda/editiondialog.h"
#include "agenda/grid_accessible.h"
#include "common/fit.h"

#include <QAction>
#include <QFrame>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tivolan::agenda {

// The picture box that shows the month grid and reports the mouse to the window.
class AgendaGrid : public QWidget {
public:
    explicit AgendaGrid(AgendaWindow *window, QWidget *parent) : QWidget(parent), window_(window)
    {
        setObjectName(QStringLiteral("P2"));
        setFixedSize(GridWidth, GridHeight);
        // Moves must arrive with no button held, since the caption and the cursor follow the bare
        // pointer.
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Reached by Tab: the arrows choose a day, Enter edits its note.
        setFocusPolicy(Qt::StrongFocus);
        installDayGridAccessibility();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(0, 0, window_->grid_);
        // The day chosen with the keyboard is framed while the grid has the focus.
        const int keyboardRow = property("currentDay").toInt();
        // The frame is painted over the image and not into grid_, so choosing another day needs a
        // repaint but no new rendering. An unset property reads as 0 and draws no frame.
        if (hasFocus() && keyboardRow > 0) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            p.drawRect(QRect(GridLeft, RowTop(keyboardRow), GridRight - GridLeft, 14).adjusted(0, 0, -1, 0));
        }
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys the window does not take go to the base class, which ignores them so that they can
        // reach the parent widget.
        if (!window_->gridKeyPressed(event->key(), event->modifiers()))
            QWidget::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        window_->setKeyboardRow(window_->keyboardRow_);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }
    void mouseMoveEvent(QMouseEvent *event) override { window_->gridMouseMoved(event->position()); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        window_->gridMouseReleased(event->position(), event->button(),
                                   event->globalPosition().toPoint());
    }

private:
    AgendaWindow *window_;
};

namespace {

QFont formFont()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(13); // 9.75 points
    f.setBold(true);
    return f;
}

const QString calendarTitle = QStringLiteral("Calendrier");

} // namespace

AgendaWindow::AgendaWindow(Dialogs &dialogs, const Clock &clock, const QString &folder,
                           QWidget *dashboard, std::function<void()> openHelp)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                           | Qt::WindowCloseButtonHint),
      dialogs_(dialogs), clock_(clock), folder_(folder), dashboard_(dashboard),
      openHelp_(std::move(openHelp)), editor_(RunEditionDialog)
{
    setObjectName(QStringLiteral("agenda"));
    setWindowTitle(QStringLiteral("Calendrier - Agenda de janvier 1900 à décembre 2099"));
    // Closing deletes the window, so pointers to it must be guarded, as the QPointer in showAgenda
    // is.
    setAttribute(Qt::WA_DeleteOnClose);
    // The dashboard decides when the program ends, not this window.
    setAttribute(Qt::WA_QuitOnClose, false);

    // Each opening starts on today's month with the lines shown.
    const QDate today = clock_.today();
    state_.todayDay = today.day();
    state_.todayMonth = today.month();
    state_.todayYear = today.year();
    state_.displayedMonth = today.month();
    state_.displayedYear = today.year();
    state_.linesOption = true;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Needs the layout, which takes the menu bar, and state_.linesOption, which sets the tick of
    // the lines item.
    buildMenus();

    // Places in pixels, 15 twips to the pixel.
    content_ = new QWidget(this);
    content_->setFont(formFont());
    content_->setFixedSize(538, 527);
    // Lets eventFilter see the pointer as soon as it leaves the grid, to put the month back in the
    // caption.
    content_->setMouseTracking(true);
    content_->installEventFilter(this);
    layout->addWidget(content_);

    // Navy titles; their background is then fixed too where the theme's is dark.
    QPalette navy;
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    monthTitle_ = new QLabel(content_);
    monthTitle_->setObjectName(QStringLiteral("lbMoisTitre"));
    monthTitle_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    monthTitle_->setPalette(navy);
    monthTitle_->setGeometry(7, 4, 110, 16);

    yearTitle_ = new QLabel(content_);
    yearTitle_->setObjectName(QStringLiteral("lbAnneeTitre"));
    yearTitle_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    yearTitle_->setPalette(navy);
    yearTitle_->setGeometry(489, 4, 43, 16);

    gridView_ = new AgendaGrid(this, content_);
    gridView_->move(6, 26);

    auto *strip = new QFrame(content_);
    strip->setObjectName(QStringLiteral("Picture1"));
    strip->setGeometry(7, 493, 525, 28);

    scroll_ = new QScrollBar(Qt::Horizontal, strip);
    scroll_->setObjectName(QStringLiteral("HScroll1"));
    // Narrower than the strip's other half so that the information button
    // shows a whole day caption in a readable size.
    scroll_->setGeometry(1, 0, 196, 24);
    scroll_->setRange(0, LastScrollValue);
    // Twelve values make a year, so a page step keeps the month and changes the year.
    scroll_->setPageStep(12);
    scroll_->setSingleStep(1);
    // The month changes when the thumb is let go; while it is dragged only
    // the titles follow it.
    scroll_->setTracking(false);
    // Its keys are read here: left and up go back in time, right and down
    // forward, whatever way the toolkit turns a scroll bar's controls.
    scroll_->installEventFilter(this);
    connect(scroll_, &QScrollBar::valueChanged, this, &AgendaWindow::scrollChanged);
    connect(scroll_, &QScrollBar::sliderMoved, this, &AgendaWindow::scrollDragged);
    underlineWhileFocused(scroll_);

    back_ = new QPushButton(QStringLiteral("Retour"), strip);
    back_->setObjectName(QStringLiteral("Command1"));
    back_->setGeometry(198, 0, 60, 24);
    connect(back_, &QPushButton::clicked, this, &AgendaWindow::backToToday);

    info_ = new QPushButton(strip);
    info_->setObjectName(QStringLiteral("Command2"));
    info_->setGeometry(259, 0, 239, 24);
    info_->setMouseTracking(true);
    info_->installEventFilter(this);
    connect(info_, &QPushButton::clicked, this, &AgendaWindow::focusScrollBar);

    help_ = new QPushButton(QStringLiteral("?"), strip);
    help_->setObjectName(QStringLiteral("Command3"));
    help_->setGeometry(499, 0, 22, 24);
    connect(help_, &QPushButton::clicked, this, &AgendaWindow::showInstructions);

    setFixedSize(sizeHint());
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.left() + (s.width() - width()) / 2, s.top() + (s.height() - height()) / 3);
    }

    // Show today's month; the change handler draws it.
    {
        // The signal is held back and the handler called directly below, so the month is drawn
        // once. Relying on the signal would draw nothing for January 1900, whose value 0 the
        // scroll bar already has.
        const QSignalBlocker block(scroll_);
        scroll_->setValue(ScrollValueOf(state_.displayedMonth, state_.displayedYear));
    }
    scrollChanged(scroll_->value());
    back_->setEnabled(false);
    nameControls();
    scroll_->setFocus();
}

void AgendaWindow::buildMenus()
{
    auto *bar = new QMenuBar(this);
    bar->setNativeMenuBar(false);
    layout()->setMenuBar(bar);

    QAction *exit = bar->addAction(QStringLiteral("&Retour au Tableau de bord"));
    exit->setObjectName(QStringLiteral("Sortie"));
    connect(exit, &QAction::triggered, this, &AgendaWindow::backToDashboard);

    QAction *help = bar->addAction(QStringLiteral("?"));
    help->setObjectName(QStringLiteral("aidagenda"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    // An empty function would throw when called, so the item is disabled and the handler tests it
    // again.
    help->setEnabled(bool(openHelp_));
    connect(help, &QAction::triggered, this, [this] {
        if (openHelp_)
            openHelp_();
    });

    // The popup of the right button.
    popup_ = new QMenu(QStringLiteral("Menu"), this);
    popup_->setObjectName(QStringLiteral("mnuMenu"));
    popup_->menuAction()->setObjectName(QStringLiteral("mnuMenu"));
    QMenu *options = popup_->addMenu(QStringLiteral("Options"));
    options->setObjectName(QStringLiteral("mnuOptions"));
    options->menuAction()->setObjectName(QStringLiteral("mnuOptions"));
    lines_ = options->addAction(QStringLiteral("Lignes"));
    lines_->setObjectName(QStringLiteral("mnuLignesHoriz"));
    lines_->setCheckable(true);
    lines_->setChecked(state_.linesOption);
    // Qt has already flipped the tick when triggered arrives. linesOption is flipped on its own
    // and the tick then set from it, so the two agree; setChecked does not send triggered, so this
    // does not loop.
    connect(lines_, &QAction::triggered, this, [this] {
        state_.linesOption = !state_.linesOption;
        lines_->setChecked(state_.linesOption);
        redraw();
    });
    popup_->addSeparator();
    QAction *print = popup_->addAction(QStringLiteral("Imprimer..."));
    print->setObjectName(QStringLiteral("mnuImprimer"));
    connect(print, &QAction::triggered, this, [this] {
        dialogs_.inform(calendarTitle, QStringLiteral("Fonction non implémentée !"), Icon::Exclamation);
    });
    popup_->addSeparator();
    QAction *about = popup_->addAction(QStringLiteral("A propos de ..."));
    about->setObjectName(QStringLiteral("mnuAPropos"));
    connect(about, &QAction::triggered, this, &AgendaWindow::showAbout);
    popup_->addSeparator();
    QAction *quit = popup_->addAction(QStringLiteral("Quitter"));
    quit->setObjectName(QStringLiteral("mnuQuitter"));
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

void AgendaWindow::redraw()
{
    // Comes first because it also fills state_: the notes with their problem text, tested below,
    // and the row weekdays that editNote uses.
    grid_ = RenderAgendaGrid(state_, folder_, gridView_->devicePixelRatioF());
    monthTitle_->setText(MonthName(state_.displayedMonth).toUpper());
    yearTitle_->setText(QString::number(state_.displayedYear));
    gridView_->update();
    // A note file that could not be read is told once, not at every redraw.
    if (!state_.notes.problem.isEmpty() && state_.notes.problem != toldNotesProblem_) {
        // Remembered before the message opens, so that a redraw during it does not repeat the
        // text. A different problem is told, and the first one again after that.
        toldNotesProblem_ = state_.notes.problem;
        dialogs_.inform(QStringLiteral("Notes de l'agenda"), state_.notes.problem, Icon::Exclamation);
    }
    publishDays();
}

void AgendaWindow::scrollChanged(int value)
{
    // The scroll value decides the month: 1292 gives September 2007. state_ must be set before the
    // captions and redraw, which read it.
    state_.displayedMonth = MonthOfScrollValue(value);
    state_.displayedYear = YearOfScrollValue(value);
    monthTitle_->setText(MonthName(state_.displayedMonth));
    yearTitle_->setText(QString::number(state_.displayedYear));
    setFittedText(info_, MonthYearCaption(state_.displayedMonth, state_.displayedYear));
    back_->setEnabled(state_.displayedMonth != state_.todayMonth
                      || state_.displayedYear != state_.todayYear);
    redraw();
}

// Works on local values and leaves state_ alone, so the grid keeps the old month while the titles
// run ahead. Letting go changes the scroll bar's value and brings scrollChanged.
void AgendaWindow::scrollDragged(int value)
{
    const int month = MonthOfScrollValue(value);
    const int year = YearOfScrollValue(value);
    monthTitle_->setText(MonthName(month).toUpper());
    yearTitle_->setText(QLatin1Char(' ') + QString::number(year));
    setFittedText(info_, MonthYearCaption(month, year));
}

void AgendaWindow::backToToday()
{
    // The system date is read again: the agenda may have stayed open past
    // midnight. Today's row keeps the date read at opening.
    const QDate today = clock_.today();
    state_.displayedMonth = today.month();
    state_.displayedYear = today.year();
    // Drawn here because setValue sends no signal when the scroll bar already stands on this
    // month. When it does not, scrollChanged runs as well and draws once more.
    redraw();
    scroll_->setValue(ScrollValueOf(today.month(), today.year()));
    focusScrollBar();
    // Comes last: if the window was opened on 31 January and this runs on 1 February,
    // scrollChanged has enabled the button, because February differs from the month read at
    // opening. The focus has already moved to the scroll bar, as a disabled button cannot keep it.
    back_->setEnabled(false);
}

void AgendaWindow::showInstructions()
{
    dialogs_.inform(InstructionsTitle(), InstructionsText(), Icon::Information);
    focusScrollBar();
}

void AgendaWindow::showAbout()
{
    dialogs_.ask(calendarTitle, AboutText(), Buttons::Ok, Icon::None);
}

void AgendaWindow::gridMouseMoved(QPointF pos)
{
    // Stored first, as GridCaption takes the row from state_ and not from the height.
    state_.currentRow = CurrentRowAt(pos.y());
    const int dim = state_.daysInDisplayedMonth();
    if (InNoteColumn(pos.x(), pos.y(), state_.currentRow, dim))
        gridView_->setCursor(Qt::UpArrowCursor);
    else
        gridView_->unsetCursor();
    setFittedText(info_, GridCaption(state_, pos.x(), pos.y()));
}

void AgendaWindow::gridMouseReleased(QPointF pos, Qt::MouseButton button, QPoint globalPos)
{
    // A release is always preceded by a move to the same place.
    gridMouseMoved(pos);
    if (pos.x() == 0 && pos.y() == 0)
        showAbout();
    if (button == Qt::LeftButton
        && InNoteColumn(pos.x(), pos.y(), state_.currentRow, state_.daysInDisplayedMonth()))
        editNote(state_.currentRow);
    if (button == Qt::RightButton)
        popup_->popup(globalPos);
    // Runs after a release wherever it fell, and reads the notes again, so the grid shows an
    // edited note at once.
    redraw();
    focusScrollBar();
}

// The row must be a day of the displayed month, which gridMouseReleased ensures with InNoteColumn,
// and the grid must have been drawn, since the weekday in the title comes from rowWeekdays.
void AgendaWindow::editNote(int row)
{
    const int month = state_.displayedMonth;
    const int year = state_.displayedYear;
    const QString dateText = DayCaption(state_.rowWeekdays[row], row, month, year);
    const QString before = TrimBlanks(state_.notes.slots[row]);
    const std::optional<QString> typed = editor_ ? editor_(this, dateText, before) : std::nullopt;
    // A cancelled entry, or no editor, gives no text, and the note as it was before is then stored
    // in its place.
    StoreEditedNote(state_.notes, row, typed.value_or(before), folder_, month, year);
}

void AgendaWindow::focusScrollBar()
{
    scroll_->setFocus();
}

void AgendaWindow::backToDashboard()
{
    // Copied before close, so the rest does not lean on a window on its way to deletion. The
    // guarded pointer turns null if the dashboard is destroyed.
    QPointer<QWidget> dashboard = dashboard_;
    close();
    // The lookup wants the signature with its brackets, the call below only the name. comeBack
    // then does the rest, hence the early return.
    if (dashboard && dashboard->metaObject()->indexOfMethod("comeBack()") >= 0) {
        QMetaObject::invokeMethod(dashboard, "comeBack");
        return;
    }
    if (dashboard) {
        if (dashboard->isMinimized())
            dashboard->showNormal();
        dashboard->show();
        dashboard->raise();
        dashboard->activateWindow();
    }
}

bool AgendaWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scroll_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        std::optional<QAbstractSlider::SliderAction> action;
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            action = QAbstractSlider::SliderSingleStepSub; // the month before
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            action = QAbstractSlider::SliderSingleStepAdd; // the month after
            break;
        case Qt::Key_PageUp:
            action = QAbstractSlider::SliderPageStepSub; // a year back
            break;
        case Qt::Key_PageDown:
            action = QAbstractSlider::SliderPageStepAdd; // a year on
            break;
        case Qt::Key_Home:
            action = QAbstractSlider::SliderToMinimum;
            break;
        case Qt::Key_End:
            action = QAbstractSlider::SliderToMaximum;
            break;
        default:
            break;
        }
        // Arrow keys can carry the keypad modifier, so it is left out of the test. With Ctrl,
        // Shift or Alt held, the key goes on to the scroll bar untouched.
        if (action && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Changes the value within the range and so leads to scrollChanged; from 1292, page up
            // gives 1280, September 2006. Returning true keeps the scroll bar from handling the
            // key a second time.
            scroll_->triggerAction(*action);
            return true;
        }
    }
    if (watched == content_ || watched == info_) {
        // Off the grid, the caption goes back from a day or saint to the month.
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
            setFittedText(info_, MonthYearCaption(state_.displayedMonth, state_.displayedYear));
        if (watched == content_ && event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->position() == QPointF(0, 0))
                showAbout();
        }
    }
    return QWidget::eventFilter(watched, event);
}

AgendaWindow *showAgenda(QWidget *dashboard, Dialogs &dialogs, const Clock &clock,
                         const QString &folder, std::function<void()> openHelp)
{
    static QPointer<AgendaWindow> current;
    // A window that was closed is only waiting to be deleted: open a new one.
    if (current && current->isVisible()) {
        // A minimized window still counts as visible, so it has to be restored here.
        if (current->isMinimized())
            current->showNormal();
        current->show();
        current->raise();
        current->activateWindow();
        // The open window keeps its own dashboard, folder and help function; those passed in this
        // call are not used.
        return current;
    }
    if (QScreen *screen = QGuiApplication::primaryScreen())
        CheckScreenResolution(dialogs, screen->geometry().height());
    current = new AgendaWindow(dialogs, clock, folder, dashboard, std::move(openHelp));
    current->show();
    current->activateWindow();
    return current;
}

} // namespace tivolan::agenda
