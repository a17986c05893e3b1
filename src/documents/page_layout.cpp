/*
 * Turns a document's text into A4 pages and paints them. forText does all the measuring: the
 * longest line decides size and orientation, these give the columns and lines per page, and the
 * text is then cut into stored pages. The other methods only read that result, so one layout gives
 * the same pages on every device. Sizes are in points until paint converts them to the device's
 * units.
 */
#include "page_layout.h"

#include "document_pages.h"

#include <QPageRanges>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tivolan::documents {

namespace {

constexpr qreal kPointsPerMm = 72.0 / 25.4;
const QMarginsF kMarginsMm(15, 12, 10, 12);

// The 1e-9 saves a column when rounding leaves the quotient a hair under a whole number. Portrait
// at 10 points: 524.13 / (10 * 0.6) = 87.36, so 87 columns.
int columnsAt(QPageLayout::Orientation o, qreal points)
{
    return std::max(1, int(std::floor(PageLayout::usableWidth(o) / (points * PageLayout::kAdvanceEm) + 1e-9)));
}

// The largest size, in tenths of a point, at which `width` characters fit,
// no larger than the usual size.
qreal pointsFor(QPageLayout::Orientation o, int width)
{
    // Rounding down keeps the line inside the margins: 100 characters in portrait give 524.13 / 60
    // = 8.74, hence 8.7 points. `width` must not be 0; forText calls this only for lines too long
    // for the usual size.
    const qreal exact = PageLayout::usableWidth(o) / (width * PageLayout::kAdvanceEm);
    return std::min(PageLayout::kUsualPoints, std::floor(exact * 10 + 1e-9) / 10);
}

} // namespace

qreal PageLayout::usableWidth(QPageLayout::Orientation o)
{
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    const qreal width = o == QPageLayout::Portrait ? a4.width() : a4.height();
    return width - (kMarginsMm.left() + kMarginsMm.right()) * kPointsPerMm;
}

qreal PageLayout::usableHeight(QPageLayout::Orientation o)
{
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    const qreal height = o == QPageLayout::Portrait ? a4.height() : a4.width();
    return height - (kMarginsMm.top() + kMarginsMm.bottom()) * kPointsPerMm;
}

QStringList wrapLines(const QStringList &lines, int columns, int indent)
{
    // At least 1, so that the loop below advances even when the indent is as wide as the line.
    // With 160 columns and an indent of 4, a 200-character line gives 160 characters, then 40.
    const int piece = std::max(1, columns - indent);
    QStringList out;
    for (const QString &line : lines) {
        if (line.size() <= columns) {
            out.append(line);
            continue;
        }
        out.append(line.left(columns));
        for (qsizetype at = columns; at < line.size(); at += piece)
            out.append(QString(indent, QLatin1Char(' ')) + line.mid(at, piece));
    }
    return out;
}

PageLayout PageLayout::forText(const QString &raw, const QString &title)
{
    PageLayout layout;
    layout.title_ = title;
    QList<QStringList> parts = pageTexts(raw);
    qsizetype widest = 0;
    for (const QStringList &part : parts)
        for (const QString &line : part)
            widest = std::max(widest, line.size());

    if (widest <= columnsAt(QPageLayout::Portrait, kUsualPoints)) {
        layout.points_ = kUsualPoints;
    } else if (pointsFor(QPageLayout::Portrait, int(widest)) >= kFloorPoints) {
        layout.points_ = pointsFor(QPageLayout::Portrait, int(widest));
    } else {
        layout.orientation_ = QPageLayout::Landscape;
        // A size under the floor is brought back up to it; the line is then wider than columns_
        // and gets wrapped below.
        layout.points_ = std::max(kFloorPoints, pointsFor(QPageLayout::Landscape, int(widest)));
    }
    layout.columns_ = columnsAt(layout.orientation_, layout.points_);
    if (widest > layout.columns_) {
        layout.wrapped_ = true;
        for (QStringList &part : parts)
            part = wrapLines(part, layout.columns_, kWrapIndent);
    }

    const qreal pitch = layout.points_ * kPitchEm;
    // A line's glyphs reach one size below its top: the last line must fit whole.
    const int lines = std::max(1, int(std::floor((usableHeight(layout.orientation_) - layout.points_) / pitch)) + 1);
    const auto cut = [&parts](int perPage) {
        QList<QStringList> pages;
        for (const QStringList &part : parts)
            for (qsizetype i = 0; i < part.size(); i += perPage)
                pages.append(part.mid(i, perPage));
        return pages;
    };
    layout.linesPerPage_ = lines;
    layout.pages_ = cut(lines);
    // The foot needs room, so the text is cut again: in portrait at 10 points, 67 lines become 65.
    // Fewer lines per page never give fewer pages, so the foot remains due.
    if (layout.pages_.size() > 1) {
        layout.linesPerPage_ = std::max(1, lines - kFootLines);
        layout.pages_ = cut(layout.linesPerPage_);
    }
    return layout;
}

QString PageLayout::foot(int page) const { return footerLine(title_, page, int(pages_.size()), columns_); }

QPageLayout PageLayout::pageLayout() const
{
    return QPageLayout(QPageSize(QPageSize::A4), orientation_, kMarginsMm, QPageLayout::Millimeter);
}

QFont PageLayout::font() const
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSizeF(points_);
    f.setKerning(false);
    return f;
}

bool PageLayout::paint(QPagedPaintDevice &device) const
{
    device.setPageLayout(pageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setFont(font());
    const qreal perPoint = device.logicalDpiY() / 72.0;
    const qreal pitch = points_ * kPitchEm * perPoint;
    const qreal ascent = painter.fontMetrics().ascent();
    const QPageRanges ranges = device.pageRanges();
    int painted = 0;
    for (qsizetype p = 0; p < pages_.size(); ++p) {
        if (!ranges.isEmpty() && !ranges.contains(int(p + 1)))
            continue;
        // begin has already opened the first page, so newPage is called only from the second
        // painted page on, wherever the range starts.
        if (painted++ > 0 && !device.newPage())
            break;
        qreal y = ascent;
        for (const QString &line : pages_[p]) {
            painter.drawText(QPointF(0, y), line);
            y += pitch;
        }
        // After 65 text lines, row 65 (counted from 0) stays empty and the foot lands on row 66,
        // even on a short last page.
        if (hasFoot())
            painter.drawText(QPointF(0, ascent + (linesPerPage_ + kFootLines - 1) * pitch), foot(int(p + 1)));
    }
    painter.end();
    return true;
}

} // namespace tivolan::documents
