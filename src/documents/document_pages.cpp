/*
 * Splits raw text into pages of lines, paints it and produces PDF bytes. A form feed forces a new
 * page, and paginate cuts longer parts by line count. pdfBytes paints into memory and, when an
 * author is given, has withPdfAuthor insert it into the finished bytes, which means correcting the
 * file's offsets as well.
 */
#include "document_pages.h"

#include "document_text.h"
#include "page_layout.h"

#include "common/version.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPageRanges>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace tivolan::documents {

QList<QStringList> pageTexts(const QString &raw)
{
    QList<QStringList> parts;
    for (const QString &part : raw.split(QLatin1Char('\f')))
        parts.append(printLines(part));
    return parts;
}

QList<QStringList> paginate(const QString &raw, int linesPerPage)
{
    // At least 1, or the loop below would never advance. A part of 70 lines at 30 a page gives
    // pages of 30, 30 and 10.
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
    // At width 40, "page 2 / 5" takes 10 characters and leaves 28 for the title after two
    // separating blanks. With no room the title is dropped, but the number stays whole even if the
    // line exceeds the width.
    const qsizetype room = width - number.size() - 2;
    QString left = room > 0 ? title.left(room) : QString();
    return left + QString(std::max<qsizetype>(2, width - left.size() - number.size()), QLatin1Char(' ')) + number;
}

bool paintDocument(QPagedPaintDevice &device, const QString &raw, const QString &title)
{
    return PageLayout::forText(raw, title).paint(device);
}

QByteArray pdfBytes(const QString &raw, const PdfInfo &info)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the writer, which completes the PDF, before the buffer is read.
        QPdfWriter writer(&buffer);
        writer.setTitle(info.title);
        writer.setCreator(QStringLiteral("TIVOLAN ") + programVersion());
        paintDocument(writer, raw, info.title);
    }
    QByteArray pdf = buffer.data();
    if (!info.author.isEmpty())
        pdf = withPdfAuthor(pdf, info.author);
    return pdf;
}

namespace {

// A text as a PDF string: UTF-16 with its byte order mark, in hexadecimal.
QByteArray pdfText(const QString &text)
{
    // "é" becomes <FEFF00E9>: the mark, then the high and low byte of each unit.
    QByteArray bytes("\xFE\xFF");
    for (const QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return '<' + bytes.toHex().toUpper() + '>';
}

} // namespace

QByteArray withPdfAuthor(const QByteArray &pdf, const QString &author)
{
    // The information dictionary is the object that names the producer.
    const qsizetype producer = pdf.indexOf("/Producer");
    const qsizetype xref = pdf.lastIndexOf("\nxref\n");
    const qsizetype startxref = pdf.lastIndexOf("startxref\n");
    // The three marks must be found in this order; otherwise the bytes are returned unchanged.
    if (producer < 0 || xref < producer || startxref < xref)
        return pdf;
    const QByteArray entry = "/Author " + pdfText(author) + '\n';
    // Author "A" adds 19 bytes: 8 for the key, 10 for the string and 1 for the line feed.
    const qsizetype shift = entry.size();
    QByteArray out = pdf.left(producer) + entry + pdf.mid(producer, xref + 1 - producer);

    // The cross-reference table: every object after the insertion moves.
    QList<QByteArray> lines = pdf.mid(xref + 1, startxref - xref - 1).split('\n');
    for (QByteArray &line : lines) {
        // Matches entries in use: ten offset digits, a blank, five generation digits, a blank and
        // "n". Free entries and trailer lines pass through unchanged.
        if (line.size() >= 18 && line.at(10) == ' ' && line.at(16) == ' ' && (line.at(17) == 'n')) {
            bool ok = false;
            const qint64 offset = line.left(10).toLongLong(&ok);
            // The object holding the insertion starts before it and keeps its offset. With a shift
            // of 19, a later 0000001200 becomes 0000001219, padded because entries have a fixed
            // width.
            if (ok && offset > producer)
                line = QByteArray::number(offset + shift).rightJustified(10, '0') + line.mid(10);
        }
    }
    out += lines.join('\n');
    bool ok = false;
    const qsizetype numberEnd = pdf.indexOf('\n', startxref + 10);
    const qint64 oldStart = pdf.mid(startxref + 10, numberEnd - startxref - 10).trimmed().toLongLong(&ok);
    if (!ok)
        return pdf;
    // The table itself lies after the insertion, so its recorded position moves by the same
    // amount.
    out += "startxref\n" + QByteArray::number(oldStart + shift) + pdf.mid(numberEnd);
    return out;
}

} // namespace tivolan::documents
