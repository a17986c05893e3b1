#pragma once
// Lists of plain one-line texts drawn at the cost of one text layout per
// line. The style's own drawing of an item lays its text out three times
// (to place it, to elide it, to draw it); here the style draws the item
// without its text, and the text, laid out once, is drawn where the style
// would draw it. Any line the style draws otherwise (selected, with the focus
// frame, an icon, a check box, wrapped, too long for its row) is left whole
// to the style, as is every line under a style other than Fusion.

#include <QStyledItemDelegate>

namespace tivolan {

class PlainLinesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tivolan
