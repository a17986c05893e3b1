/*
 * Paints an item by a short path when its style, state and text allow it, and otherwise hands it
 * to the base class. The checks run in two stages, before the layout and after it has measured the
 * text. Both come before anything is drawn, so no line is painted twice.
 */
#include "plain_lines.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>

namespace tivolan {

namespace {

bool drawnByFusion(const QStyle *style)
{
    return style && style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

} // namespace

void PlainLinesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    constexpr auto kOther = QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator
                            | QStyleOptionViewItem::HasDecoration;
    const bool plain = drawnByFusion(style) && !(opt.features & kOther)
                       && !(opt.state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing))
                       && opt.direction == Qt::LeftToRight;
    if (!plain || opt.text.isEmpty()) {
        // The base class gets the original option, since it fills in a copy of its own.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The text, laid out once, within the row's margins.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect room = opt.rect.adjusted(margin, 0, -margin, 0);
    QTextLayout layout(opt.text, opt.font);
    QTextOption textOption;
    // Without automatic wrapping, a long text stays on one line and its natural width shows that
    // it does not fit.
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(room.width());
    line.setPosition(QPointF(0, 0));
    // A second line is valid only if text remains after the first, that is, past a forced break.
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    if (!oneLine || line.naturalTextWidth() > room.width()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The item itself drawn by the style, without its text: it has nothing
    // else to draw for a line with no background of its own, unless the
    // mouse is over it.
    if (opt.backgroundBrush.style() != Qt::NoBrush || (opt.state & QStyle::State_MouseOver)) {
        // The style would draw the text as well; the layout keeps its own copy for the drawing
        // below.
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

    // Disabled takes precedence over inactive: a disabled item looks the same whether or not its
    // window is active.
    QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    // Only the vertical place is taken from here, as the layout aligns the text across the full
    // width. A 14-pixel line centred in a 20-pixel row starts 3 pixels down.
    const QRect placed = QStyle::alignedRect(opt.direction, opt.displayAlignment,
                                             QSize(room.width(), int(line.height())), room);
    painter->save();
    painter->setClipRect(opt.rect);
    painter->setPen(opt.palette.color(group, QPalette::Text));
    layout.draw(painter, QPointF(room.x(), placed.y()));
    painter->restore();
}

} // namespace tivolan
