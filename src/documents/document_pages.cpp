#include "document_pages.h"

#include "document_text.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPageRanges>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace tivolan::documents {

namespace {

QFont printFont()
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSizeF(10);
    return f;
}

} // namespace

QList<QStringList> pageTexts(const QString &raw)
{
    QList<QStringList> parts;
    for (const QString &part : raw.split(QLatin1Char('\f')))
        parts.append(printLines(part));
    return parts;
}

QList<QStringList> paginate(const QString &raw, int linesPerPage)
{
    const int n = std::max(1, linesPerPage);
    QList<QStringList> pages;
    for (const QStringList &part : pageTexts(raw))
        for (qsizetype i = 0; i < part.size(); i += n)
            pages.append(part.mid(i, n));
    return pages;
}

QString footerLine(const QString &title, int page, int pages, int width)
{
    const QString number = QStringLiteral("page %1 / %2").arg(page).arg(pages);
    const qsizetype room = width - number.size() - 2;
    QString left = room > 0 ? title.left(room) : QString();
    return left + QString(std::max<qsizetype>(2, width - left.size() - number.size()), QLatin1Char(' ')) + number;
}

bool paintDocument(QPagedPaintDevice &device, const QString &raw, const PageOptions &options)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setFont(printFont());
    const QFontMetrics metrics = painter.fontMetrics();
    const int spacing = std::max(1, metrics.lineSpacing());
    // Lines whose whole height fits between the top and the bottom of the page.
    int perPage = std::max(1, (device.height() - metrics.height()) / spacing + 1);
    if (options.footer)
        perPage = std::max(1, perPage - 2); // an empty line, then the footer
    const QList<QStringList> pages = paginate(raw, perPage);
    const QPageRanges ranges = device.pageRanges();
    const int columns = std::max(1, device.width() / std::max(1, metrics.horizontalAdvance(QLatin1Char('M'))));

    int painted = 0;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        if (!ranges.isEmpty() && !ranges.contains(int(p + 1)))
            continue;
        if (painted++ > 0 && !device.newPage())
            break;
        int y = metrics.ascent();
        for (const QString &line : pages[p]) {
            painter.drawText(0, y, line);
            y += spacing;
        }
        if (options.footer)
            painter.drawText(0, metrics.ascent() + (perPage + 1) * spacing,
                             footerLine(options.title, int(p + 1), int(pages.size()), columns));
    }
    painter.end();
    return true;
}

QByteArray pdfBytes(const QString &raw, const QString &title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 12, 10, 12), QPageLayout::Millimeter);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("TIVOLAN"));
        paintDocument(writer, raw);
    }
    return buffer.data();
}

} // namespace tivolan::documents
