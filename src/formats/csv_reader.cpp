/*
 * Turns the raw bytes of a text table into a SheetTable. The bytes become text first, the first
 * line that is not blank then settles the separator, and one pass over the characters cuts fields
 * and rows. readCsv runs these steps in that order and notes the encoding in the table. Malformed
 * input raises no error here: the parser keeps what it reads, and leaves it to the caller to judge
 * the table.
 */
#include "csv_reader.h"

#include "common/cp1252.h"

#include <QStringDecoder>

namespace tivolan::formats {

QString decodeText(const QByteArray &bytes, QString *encoding)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // The UTF-8 reading is a trial whose error flag decides: a lone byte E9 before a plain letter
    // is not valid UTF-8, so the file is read as Windows-1252. Plain ASCII passes and is reported
    // as UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError()) {
        if (encoding)
            *encoding = QStringLiteral("UTF-8");
        return text;
    }
    if (encoding)
        *encoding = QStringLiteral("Windows-1252");
    return decodeCp1252(bytes);
}

QChar detectSeparator(const QString &text)
{
    int semicolons = 0, commas = 0, tabs = 0;
    bool quoted = false;
    bool seen = false; // the first line that is not blank
    for (const QChar c : text) {
        if (!quoted && (c == u'\n' || c == u'\r')) {
            if (seen)
                break;
            continue;
        }
        seen = seen || !c.isSpace();
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u';')
            ++semicolons;
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u'\t')
            ++tabs;
    }
    // Each winner must be strictly ahead, so ties fall towards ";": one comma and one semicolon
    // give ";", one tab and one comma give ",".
    if (tabs > semicolons && tabs > commas)
        return u'\t';
    if (commas > semicolons)
        return u',';
    return u';';
}

SheetTable parseCsv(const QString &text, QChar separator)
{
    SheetTable table;
    table.separator = separator;
    QStringList row;
    QString field;
    int line = 1;      // line of the character being read
    int rowLine = 1;   // line the current row began on
    bool first = true; // the header is still to come
    const QChar *p = text.constData();
    const QChar *const end = p + text.size();

    auto endRow = [&] {
        row << field;
        field.clear();
        bool blank = true;
        for (const QString &f : std::as_const(row))
            if (!f.trimmed().isEmpty()) {
                blank = false;
                break;
            }
        if (blank) {
            // Blank lines, before the header too, carry nothing.
        } else if (first) {
            table.header = row;
            first = false;
        } else {
            table.rows << row;
            // `lines` runs parallel to `rows`. Since blank lines are skipped and a quoted field
            // may span several lines, a row's index alone would not tell its place in the file.
            table.lines << rowLine;
        }
        row.clear();
    };

    bool any = false; // something read since the last row ended
    while (p < end) {
        const QChar c = *p;
        // A quote opens a quoted field only when nothing has been gathered yet; further on it is
        // ordinary text, as in 5"x. Text after the closing quote joins the same field, and a quote
        // left open runs to the end of the text.
        if (c == u'"' && field.isEmpty()) {
            // A quoted field: up to the closing quote, doubled quotes kept once.
            ++p;
            while (p < end) {
                if (*p == u'"') {
                    if (p + 1 < end && p[1] == u'"') {
                        field += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                if (*p == u'\r' && p + 1 < end && p[1] == u'\n') {
                    field += u'\n';
                    p += 2;
                    ++line;
                    continue;
                }
                if (*p == u'\n' || *p == u'\r')
                    ++line;
                field += *p++;
            }
            any = true;
            continue;
        }
        if (c == separator) {
            row << field;
            field.clear();
            any = true;
            ++p;
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            endRow();
            any = false;
            p += (c == u'\r' && p + 1 < end && p[1] == u'\n') ? 2 : 1;
            rowLine = ++line;
            continue;
        }
        field += c;
        any = true;
        ++p;
    }
    // The last row may lack a line end; without this it would be lost.
    if (any)
        endRow();
    // Blanks around the header's names are not part of them.
    for (QString &h : table.header)
        h = h.trimmed();
    return table;
}

SheetTable readCsv(const QByteArray &bytes)
{
    QString encoding;
    const QString text = decodeText(bytes, &encoding);
    SheetTable table = parseCsv(text, detectSeparator(text));
    table.encoding = encoding;
    return table;
}

} // namespace tivolan::formats
