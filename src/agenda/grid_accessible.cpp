/*
 * Presents a painted month grid to assistive technology as a list with one item per day, and draws
 * a focus line under a widget. Qt calls the installed factory for the grid, which gets a list
 * interface that creates its day items on demand. Both kinds of interface read the grid's
 * "dayTexts" and "currentDay" properties at each query, so a change of month needs no rebuilding.
 * The owner of the grid sets these properties first and then calls announceDayGrid, which reads
 * the new current day and sends the events.
 */
#include "grid_accessible.h"

#include "agenda/agendagrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace tivolan::agenda {

namespace {

// A property that was never set reads as an empty list here and as 0 below, which means no days
// and no current day.
QStringList daysOf(const QWidget *grid) { return grid->property("dayTexts").toStringList(); }
int currentDayOf(const QWidget *grid) { return grid->property("currentDay").toInt(); }

// One day of the list, identified by its 1-based number alone. It has no QObject of its own, so
// the list registers it by hand and finds it again by id.
class DayAccessible : public QAccessibleInterface {
public:
    DayAccessible(QWidget *grid, int day) : grid_(grid), day_(day) {}

    // The item for day 31 turns invalid when the grid shows a 30-day month and valid again in a
    // longer one. The QPointer turns null if the grid is destroyed first.
    bool isValid() const override { return grid_ && day_ <= daysOf(grid_).size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(grid_.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !grid_)
            return {};
        return daysOf(grid_).value(day_ - 1);
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!grid_)
            return {};
        const QRect row(GridLeft, RowTop(day_), GridRight - GridLeft, 14);
        // Accessibility rectangles are in screen coordinates, while the row is laid out in the
        // grid's own.
        return QRect(grid_->mapToGlobal(row.topLeft()), row.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        s.selectable = true;
        if (grid_ && currentDayOf(grid_) == day_) {
            s.selected = true;
            // Keyboard focus belongs to the grid widget; the current day is only reported as
            // focused while the grid has it.
            s.focused = grid_->hasFocus();
        }
        if (!grid_ || !grid_->isVisible())
            s.invisible = true;
        return s;
    }

private:
    QPointer<QWidget> grid_;
    int day_;
};

class DayGridAccessible : public QAccessibleWidget {
public:
    explicit DayGridAccessible(QWidget *grid) : QAccessibleWidget(grid, QAccessible::List) {}
    // Registration handed the day items to Qt's accessibility cache, so they are deleted through
    // their ids, not with delete.
    ~DayGridAccessible() override
    {
        for (QAccessible::Id id : ids_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(daysOf(widget()).size()); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Items are made in day order up to the one asked for, so ids_[i] is always day i + 1.
        // With an empty list, child(4) creates days 1 to 5; a later child(2) reuses day 3.
        while (int(ids_.size()) <= index) {
            auto *day = new DayAccessible(widget(), int(ids_.size()) + 1);
            ids_.push_back(QAccessible::registerAccessibleInterface(day));
        }
        return QAccessible::accessibleInterface(ids_[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (size_t i = 0; i < ids_.size(); ++i)
            if (QAccessible::accessibleInterface(ids_[i]) == child)
                return int(i);
        return -1;
    }
    QAccessibleInterface *focusChild() const override
    {
        const int day = currentDayOf(widget());
        return widget()->hasFocus() && day > 0 ? child(day - 1) : nullptr;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint p = widget()->mapFromGlobal(QPoint(x, y));
        // The lower edge of a row is excluded, so a point exactly 14 pixels below RowTop(day) is
        // not in that day.
        for (int day = 1; day <= childCount(); ++day)
            if (p.y() >= RowTop(day) && p.y() < RowTop(day) + 14 && p.x() >= GridLeft && p.x() <= GridRight)
                return child(day - 1);
        return nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return QStringLiteral("Jours du mois");
        return QAccessibleWidget::text(t);
    }

private:
    // Mutable because child() is const yet fills it on first use.
    mutable std::vector<QAccessible::Id> ids_;
};

QAccessibleInterface *dayGridFactory(const QString &, QObject *object)
{
    auto *w = qobject_cast<QWidget *>(object);
    // "dayTexts" must be set before the interface is first requested. Returning null for other
    // objects leaves them to Qt's remaining factories.
    if (w && w->objectName() == QLatin1String("P2") && w->property("dayTexts").isValid())
        return new DayGridAccessible(w);
    return nullptr;
}

class FocusUnderline : public QObject {
public:
    // Owned by the watched widget and destroyed with it. The parent must already be set, as its
    // paint events are filtered too.
    FocusUnderline(QWidget *watched) : QObject(watched), watched_(watched)
    {
        watched->installEventFilter(this);
        watched->parentWidget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The line lies outside the watched widget, so the parent has to repaint when the focus
        // comes or goes.
        if (o == watched_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
            watched_->parentWidget()->update();
        if (o == watched_->parentWidget() && e->type() == QEvent::Paint && watched_->hasFocus()) {
            QPainter p(watched_->parentWidget());
            const QRect g = watched_->geometry();
            // bottom() is the last row inside the widget: with top 10 and height 20 it is 29, and
            // the line covers rows 30 to 32 of the parent.
            p.fillRect(QRect(g.left(), g.bottom() + 1, g.width(), 3), watched_->palette().color(QPalette::Highlight));
        }
        // Events are only observed; both widgets still receive them.
        return false;
    }

private:
    QWidget *watched_;
};

} // namespace

void installDayGridAccessibility()
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(dayGridFactory);
        installed = true;
    }
}

void announceDayGrid(QWidget *grid, bool daysChanged)
{
    if (!QAccessible::isActive())
        return;
    if (daysChanged) {
        QAccessibleEvent changed(grid, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    const int day = currentDayOf(grid);
    if (day > 0 && grid->hasFocus()) {
        QAccessibleEvent focus(grid, QAccessible::Focus);
        // Child indexes count from 0 and days from 1: day 17 is child 16.
        focus.setChild(day - 1);
        QAccessible::updateAccessibility(&focus);
        QAccessibleEvent selection(grid, QAccessible::Selection);
        selection.setChild(day - 1);
        QAccessible::updateAccessibility(&selection);
    }
}

void underlineWhileFocused(QWidget *widget)
{
    if (widget && widget->parentWidget())
        new FocusUnderline(widget);
}

} // namespace tivolan::agenda
