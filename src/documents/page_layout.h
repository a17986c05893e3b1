#pragma once
// The one page layout of every document on paper: the printer's pages, the
// preview's and the PDF file's are the same pages, line for line.
//
// A4, margins 15 mm left, 10 mm right, 12 mm top and bottom; Courier New at
// 10 pt, a line every 1.15 em; three empty lines at the top of the text and
// after each form feed (FF, 12), which starts a new page. Nothing is cut:
//   1. a document whose longest line fits the width at 10 pt is set so;
//   2. else it is set smaller, just small enough for that line, down to 8 pt;
//   3. else it is set in landscape, at 10 pt or just small enough, down to 8 pt;
//   4. else (a line of more than 160 columns) it is set in landscape at 8 pt
//      and each line too long is wrapped, its further pieces indented by 4
//      blanks.
// A document of more than one page carries on each page a foot: an empty
// line, then its title on the left and "page n / N" on the right.

#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

namespace tivolan::documents {

class PageLayout {
public:
    static constexpr qreal kUsualPoints = 10;
    static constexpr qreal kFloorPoints = 8;   // the smallest size a document is set in
    static constexpr qreal kAdvanceEm = 0.6;   // width of a character of Courier New
    static constexpr qreal kPitchEm = 1.15;    // from one line to the next
    static constexpr int kWrapIndent = 4;      // blanks before the further pieces of a wrapped line
    static constexpr int kFootLines = 2;       // an empty line, then the foot

    // The layout of a document: its size, orientation and pages.
    static PageLayout forText(const QString &raw, const QString &title = QString());

    QPageLayout::Orientation orientation() const { return orientation_; }
    qreal points() const { return points_; }
    int columns() const { return columns_; }           // characters a line holds
    int linesPerPage() const { return linesPerPage_; } // lines of text, the foot's excluded
    bool wrapped() const { return wrapped_; }
    const QList<QStringList> &pages() const { return pages_; }
    bool hasFoot() const { return pages_.size() > 1; }
    // The foot of page n (from 1), `columns()` wide at most.
    QString foot(int page) const;

    // Paper, orientation and margins, as the device is to be set.
    QPageLayout pageLayout() const;
    QFont font() const;

    // Sets the device to the layout and paints the pages, leaving out those
    // outside the device's page ranges (when it has some). False when the
    // device cannot be painted on (a printer that does not start).
    bool paint(QPagedPaintDevice &device) const;

    // Usable width and height of A4 within the margins, in points.
    static qreal usableWidth(QPageLayout::Orientation orientation);
    static qreal usableHeight(QPageLayout::Orientation orientation);

private:
    QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
    qreal points_ = kUsualPoints;
    int columns_ = 0;
    int linesPerPage_ = 0;
    bool wrapped_ = false;
    QString title_;
    QList<QStringList> pages_;
};

// The lines of a document cut to `columns`, the further pieces of a longer
// line indented by `indent` blanks.
QStringList wrapLines(const QStringList &lines, int columns, int indent);

} // namespace tivolan::documents
