/*
 * Turns a file brought by a user into a SheetTable, choosing the reader by the file's first bytes
 * and, for a zip, by the parts it holds. The .xlsx and .ods readers each walk their XML once from
 * start to end, collect raw rows with their sheet numbers, and hand them to one shared step that
 * drops blank rows and picks the header. The helpers that take a QXmlStreamReader share its
 * position with the caller: they start on an opening element and return once its end has been
 * consumed. A table is assigned only when reading succeeds, so a failure leaves the caller's table
 * as it was.
 */
#include "sheet_reader.h"

#include "csv_reader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>
#include <optional>

namespace tivolan::formats {

namespace {

// No sheet a school office keeps comes near this; a file that claims more is
// refused before anything is allocated for it.
constexpr zip_uint64_t kLargestPart = 512ull * 1024 * 1024;

// Owns the libzip handle for one file, opened read-only. A failed open leaves the handle null; has
// then answers false and read gives nothing, so callers need isOpen only to choose their message.
class Archive {
public:
    explicit Archive(const QString &path)
    {
        int code = 0;
        zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    }
    ~Archive()
    {
        // Discarding closes the archive without trying to write anything back.
        if (zip_)
            zip_discard(zip_);
    }
    // A copy would hold the same handle and both destructors would discard it.
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;
    bool isOpen() const { return zip_ != nullptr; }
    bool has(const QString &name) const
    {
        return zip_ && zip_name_locate(zip_, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }
    // The part's bytes; nothing when it is missing or cannot be read.
    std::optional<QByteArray> read(const QString &name) const
    {
        if (!zip_)
            return std::nullopt;
        const QByteArray n = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        // The size must be known and within the limit before the buffer is allocated, because it
        // comes from the archive itself. Names are matched without regard to case, here as in has
        // and in the open below.
        if (zip_stat(zip_, n.constData(), ZIP_FL_NOCASE, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > kLargestPart)
            return std::nullopt;
        zip_file_t *f = zip_fopen(zip_, n.constData(), ZIP_FL_NOCASE);
        if (!f)
            return std::nullopt;
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        zip_int64_t got = 0;
        // zip_fread may return fewer bytes than asked, so it is called until the announced size is
        // reached. A zero or negative result ends the loop early.
        while (got < zip_int64_t(st.size)) {
            const zip_int64_t r = zip_fread(f, bytes.data() + got, st.size - got);
            if (r <= 0)
                break;
            got += r;
        }
        zip_fclose(f);
        // The buffer was allocated uninitialised, so a short read must not be returned: its tail
        // would be arbitrary bytes.
        if (got != zip_int64_t(st.size))
            return std::nullopt;
        return bytes;
    }

private:
    zip_t *zip_ = nullptr;
};

// Rows as the sheet numbers them, before the header is picked.
struct RawRow {
    int line = 0;
    QStringList cells;
};

// Makes the final table from raw rows of either format. Trailing blank cells are removed first, so
// a row may end up shorter than the header and readers of the table must check its length. The
// first row with anything in it becomes the header, even when it is not row 1 of the sheet.
SheetTable tableOf(QList<RawRow> rows)
{
    SheetTable table;
    bool first = true;
    for (RawRow &r : rows) {
        while (!r.cells.isEmpty() && r.cells.last().trimmed().isEmpty())
            r.cells.removeLast();
        if (r.cells.isEmpty())
            continue;
        if (first) {
            for (QString &h : r.cells)
                h = h.trimmed();
            table.header = r.cells;
            first = false;
        } else {
            table.rows << r.cells;
            // Rows and lines grow together, so the same index serves both. With a header on row 3,
            // row 4 blank and data on row 5, the first entry of lines is 5.
            table.lines << r.line;
        }
    }
    return table;
}

// Gives a stored number the look of typed text: 12.0 becomes 12, 1E3 becomes 1000 and
// 0.30000000000000004 becomes 0.3. Text that is not a finite number comes back unchanged.
QString numberText(const QString &stored)
{
    bool ok = false;
    const double d = stored.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return stored;
    // Below 1e15 a whole double is exact and fits a qint64, so phone or record numbers are written
    // in full and never with an exponent.
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

// ---- Office Open XML

// Column index of a cell reference ("B7" -> 1); -1 when there is none.
int columnOf(QStringView ref)
{
    // Letters count in base 26 with A as 1, not 0: for AA10 the sum is 1, then 1 * 26 + 1 = 27,
    // and taking one off gives index 26. The digits that follow are not looked at.
    int col = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i)
        col = col * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
    return i == 0 ? -1 : col - 1;
}

bool isDateFormat(int id, const QString &code)
{
    // Built-in formats are known by their id alone, as a workbook need not write out their codes;
    // a custom id is judged by its code below.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    // Letters of a date outside quoted text and brackets ([Red], [$-40C]).
    bool quoted = false;
    int bracket = 0;
    // Only day and year letters count, with j and a for the French forms. The letters m, h and s
    // do not, so a custom hh:mm stays a number, while dd/mm/yyyy returns true at its first letter.
    for (const QChar c : code) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'[')
            ++bracket;
        else if (!quoted && c == u']')
            bracket = std::max(0, bracket - 1);
        else if (!quoted && !bracket && (c == u'd' || c == u'D' || c == u'y' || c == u'Y' || c == u'j' || c == u'J'
                                         || c == u'a' || c == u'A'))
            return true;
    }
    return false;
}

// The styles (indices of cellXfs) that show a number as a date.
QSet<int> dateStyles(const QByteArray &xml)
{
    // Formats are gathered by id and styles in document order; they are matched only after the
    // whole part is read, so their order in the XML does not matter.
    QHash<int, QString> formats;
    QList<int> xfs;
    QXmlStreamReader r(xml);
    bool inCellXfs = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == u"numFmt")
                formats.insert(r.attributes().value(QLatin1String("numFmtId")).toInt(), r.attributes().value(QLatin1String("formatCode")).toString());
            else if (r.name() == u"cellXfs")
                inCellXfs = true;
            else if (inCellXfs && r.name() == u"xf")
                xfs << r.attributes().value(QLatin1String("numFmtId")).toInt();
        } else if (r.isEndElement() && r.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    QSet<int> dates;
    for (int i = 0; i < xfs.size(); ++i)
        if (isDateFormat(xfs[i], formats.value(xfs[i])))
            dates.insert(i);
    return dates;
}

// The text of an <si> or <is> element: its runs' texts, phonetic runs left out.
QString richText(QXmlStreamReader &r)
{
    QString text;
    // The name is taken before moving on, so the same loop stops at the end of si or of is,
    // whichever the reader stood on.
    const QString end = r.name().toString();
    int phonetic = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // Phonetic runs hold t elements too; the counter keeps their reading aids from being
            // added to the visible text.
            if (r.name() == u"rPh")
                ++phonetic;
            else if (r.name() == u"t" && !phonetic)
                text += r.readElementText();
        } else if (r.isEndElement()) {
            if (r.name() == u"rPh")
                --phonetic;
            else if (r.name() == end)
                break;
        }
    }
    return text;
}

QStringList sharedStrings(const QByteArray &xml)
{
    QStringList strings;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        // Each si adds one entry, even an empty one, because cells refer to these strings by
        // position.
        if (r.isStartElement() && r.name() == u"si")
            strings << richText(r);
    }
    return strings;
}

// The part of the workbook's first sheet.
QString firstSheetPart(const Archive &zip)
{
    const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
    const auto workbook = zip.read(QStringLiteral("xl/workbook.xml"));
    const auto rels = zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!workbook || !rels)
        return fallback;
    QString id;
    QXmlStreamReader w(*workbook);
    // The first sheet is the first one listed in the workbook, which need not be stored as
    // sheet1.xml. The loop stops as soon as an id is found.
    while (!w.atEnd() && id.isEmpty()) {
        w.readNext();
        if (w.isStartElement() && w.name() == u"sheet")
            for (const QXmlStreamAttribute &a : w.attributes())
                if (a.name() == u"id")
                    id = a.value().toString();
    }
    QXmlStreamReader x(*rels);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"Relationship" && x.attributes().value(QLatin1String("Id")) == id) {
            QString target = x.attributes().value(QLatin1String("Target")).toString();
            // A target with a leading slash counts from the root of the archive, whose names have
            // no such slash. Any other is relative to xl: worksheets/sheet2.xml becomes
            // xl/worksheets/sheet2.xml, and cleanPath resolves any dot segments.
            if (target.startsWith(u'/'))
                return target.mid(1);
            return QDir::cleanPath(QStringLiteral("xl/") + target);
        }
    }
    return fallback;
}

// Loads the shared strings and date styles before the sheet, since its cells hold only indices
// into them. Either part may be absent, and the look-ups then find nothing.
bool readXlsx(const Archive &zip, SheetTable &table, QString &why)
{
    const QString part = firstSheetPart(zip);
    const auto sheet = zip.read(part);
    if (!sheet) {
        why = QStringLiteral("le classeur n'a pas de feuille lisible");
        return false;
    }
    const auto stringsXml = zip.read(QStringLiteral("xl/sharedStrings.xml"));
    const QStringList strings = stringsXml ? sharedStrings(*stringsXml) : QStringList();
    const auto stylesXml = zip.read(QStringLiteral("xl/styles.xml"));
    const QSet<int> dates = stylesXml ? dateStyles(*stylesXml) : QSet<int>();

    QList<RawRow> rows;
    QXmlStreamReader r(*sheet);
    int nextRow = 1;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement() || r.name() != u"row")
            continue;
        RawRow row;
        const int number = r.attributes().value(QLatin1String("r")).toInt();
        // The row number is optional in the format. A row without one follows the previous: after
        // row 5 it is 6, even if rows were skipped before.
        row.line = number > 0 ? number : nextRow;
        nextRow = row.line + 1;
        int nextCol = 0;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isEndElement() && r.name() == u"row")
                break;
            if (!r.isStartElement() || r.name() != u"c")
                continue;
            const QXmlStreamAttributes a = r.attributes();
            int col = columnOf(a.value(QLatin1String("r")));
            if (col < 0)
                col = nextCol;
            // Advanced before cells without a value are skipped, so that they still take up their
            // column for a following cell with no reference.
            nextCol = col + 1;
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            QString value;
            bool hasValue = false;
            while (!r.atEnd()) {
                r.readNext();
                if (r.isEndElement() && r.name() == u"c")
                    break;
                if (r.isStartElement() && r.name() == u"v") {
                    value = r.readElementText();
                    hasValue = true;
                } else if (r.isStartElement() && r.name() == u"is") {
                    value = richText(r);
                    hasValue = true;
                }
            }
            if (!hasValue)
                continue;
            QString text;
            if (type == u"s") {
                const int i = value.toInt();
                // An index outside the list gives an empty cell and not a failure.
                text = i >= 0 && i < strings.size() ? strings.at(i) : QString();
            } else if (type == u"inlineStr" || type == u"str" || type == u"e") {
                text = value;
            } else if (type == u"b") {
                text = value.trimmed() == u"1" ? QStringLiteral("1") : QStringLiteral("0");
            } else if (dates.contains(style)) {
                bool ok = false;
                const double serial = value.toDouble(&ok);
                // Day 0 is 30 December 1899, which gives the usual dates from 1 March 1900 on,
                // since Excel counts a 29 February 1900 that never was. Serial 45292.75 is floored
                // to 45292, or 01/01/2024; the time of day is lost. A value that is no number is
                // kept as written.
                const QDate d = QDate(1899, 12, 30).addDays(qint64(std::floor(serial)));
                text = ok && d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : value;
            } else {
                text = numberText(value);
            }
            // The last column a sheet can have is XFD, index 16383. A reference beyond it is
            // dropped so that the padding below cannot grow without limit.
            if (col > 16383)
                continue;
            // Cells left out of the XML are filled in here: values in B and D alone give four
            // cells, with the first and third empty.
            while (row.cells.size() <= col)
                row.cells << QString();
            row.cells[col] = text;
        }
        rows << row;
    }
    // The reader's atEnd is also true after an XML error, so the loops above simply stop on
    // damaged input; this test keeps the rows read so far from passing for a whole sheet.
    if (r.hasError()) {
        why = QStringLiteral("la feuille est abîmée (") + r.errorString() + QLatin1Char(')');
        return false;
    }
    table = tableOf(rows);
    return true;
}

// ---- OpenDocument

QString paragraphText(QXmlStreamReader &r)
{
    QString text;
    // The reader stands on the opening tag of the paragraph, counted as 1. Spans and links inside
    // add and remove a level, so their text is kept and the loop ends on the paragraph's own end
    // tag.
    int depth = 1;
    while (!r.atEnd() && depth > 0) {
        r.readNext();
        if (r.isCharacters()) {
            text += r.text();
        } else if (r.isStartElement()) {
            ++depth;
            if (r.name() == u"s") {
                const int n = r.attributes().value(QLatin1String("urn:oasis:names:tc:opendocument:xmlns:text:1.0"), QLatin1String("c")).toInt();
                // Repeated spaces are stored as one element with a count: a count of 3 gives three
                // spaces, and a missing one reads as 0 and gives one.
                text += QString(std::max(1, n), QLatin1Char(' '));
            } else if (r.name() == u"tab") {
                text += QLatin1Char('\t');
            } else if (r.name() == u"line-break") {
                text += QLatin1Char('\n');
            }
        } else if (r.isEndElement()) {
            --depth;
        }
    }
    return text;
}

// Values come from the typed attributes where the cell has them, so that a number or date does not
// depend on how the sheet displays it; other cells take their paragraphs, one per line. Rows and
// cells carry no position, only repeat counts, from which line and column are worked out.
bool readOds(const Archive &zip, SheetTable &table, QString &why)
{
    const auto content = zip.read(QStringLiteral("content.xml"));
    if (!content) {
        why = QStringLiteral("le classeur n'a pas de contenu lisible");
        return false;
    }
    static const QString office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
    static const QString tableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
    QList<RawRow> rows;
    QXmlStreamReader r(*content);
    int line = 0;
    bool inTable = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"table" && r.namespaceUri() == tableNs) {
            if (inTable)
                break; // only the first sheet
            inTable = true;
            continue;
        }
        // Stops at the end of the first sheet; what follows in the document is not parsed.
        if (r.isEndElement() && r.name() == u"table" && r.namespaceUri() == tableNs)
            break;
        if (!inTable || !r.isStartElement() || r.name() != u"table-row")
            continue;
        const int rowRepeat = std::max(1, r.attributes().value(tableNs, QLatin1String("number-rows-repeated")).toInt());
        RawRow row;
        int pendingBlank = 0; // empty cells not written until something follows
        while (!r.atEnd()) {
            r.readNext();
            if (r.isEndElement() && r.name() == u"table-row")
                break;
            if (!r.isStartElement() || (r.name() != u"table-cell" && r.name() != u"covered-table-cell"))
                continue;
            const QXmlStreamAttributes a = r.attributes();
            const int repeat = std::max(1, a.value(tableNs, QLatin1String("number-columns-repeated")).toInt());
            const QString type = a.value(office, QLatin1String("value-type")).toString();
            QString text;
            QStringList paragraphs;
            const QString cellName = r.name().toString();
            while (!r.atEnd()) {
                r.readNext();
                if (r.isEndElement() && r.name() == cellName)
                    break;
                if (r.isStartElement() && r.name() == u"p")
                    paragraphs << paragraphText(r);
            }
            if (type == u"date") {
                const QString v = a.value(office, QLatin1String("date-value")).toString();
                // The first ten characters are the day, so 2024-03-05T10:00:00 gives 05/03/2024. A
                // value that does not parse is kept as it stands.
                const QDate d = QDate::fromString(v.left(10), Qt::ISODate);
                text = d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : v;
            } else if (type == u"float" || type == u"percentage" || type == u"currency") {
                text = numberText(a.value(office, QLatin1String("value")).toString());
            } else if (type == u"boolean") {
                text = a.value(office, QLatin1String("boolean-value")) == u"true" ? QStringLiteral("1") : QStringLiteral("0");
            } else {
                text = paragraphs.join(QLatin1Char('\n'));
            }
            // Blanks are only counted, and written once a filled cell follows. The long run of
            // repeated empty cells that often ends a row therefore costs nothing.
            if (text.isEmpty()) {
                pendingBlank += repeat;
                continue;
            }
            // Stops the row at 16384 columns, before a large repeat count is expanded. Cells
            // already read are kept, and the outer loop passes over the rest of the row because it
            // looks only for row starts.
            if (row.cells.size() + pendingBlank + repeat > 16384)
                break;
            for (; pendingBlank > 0; --pendingBlank)
                row.cells << QString();
            for (int i = 0; i < repeat; ++i)
                row.cells << text;
        }
        row.line = line + 1;
        line += rowRepeat;
        if (!row.cells.isEmpty())
            for (int i = 0; i < std::min(rowRepeat, 1000); ++i) {
                rows << row;
                ++row.line;
            }
    }
    if (r.hasError()) {
        why = QStringLiteral("le contenu est abîmé (") + r.errorString() + QLatin1Char(')');
        return false;
    }
    table = tableOf(rows);
    return true;
}

} // namespace

// Looks only at which parts exist and reads none of them, so a kind returned here does not promise
// that readSpreadsheet will succeed. The workbook parts are tested before content.xml, in the same
// order as there.
std::optional<SheetKind> spreadsheetKind(const QString &path)
{
    const Archive zip(path);
    if (!zip.isOpen())
        return std::nullopt;
    if (zip.has(QStringLiteral("xl/workbook.xml")) || zip.has(QStringLiteral("xl/worksheets/sheet1.xml")))
        return SheetKind::Xlsx;
    if (zip.has(QStringLiteral("content.xml")))
        return SheetKind::Ods;
    return std::nullopt;
}

bool readSpreadsheet(const QString &path, SheetTable &table, QString &error)
{
    const QString name = QFileInfo(path).fileName();
    const Archive zip(path);
    QString why;
    bool ok = false;
    if (!zip.isOpen())
        why = QStringLiteral("ce n'est pas un classeur lisible");
    else if (zip.has(QStringLiteral("xl/workbook.xml")) || zip.has(QStringLiteral("xl/worksheets/sheet1.xml")))
        ok = readXlsx(zip, table, why);
    else if (zip.has(QStringLiteral("content.xml")))
        ok = readOds(zip, table, why);
    else
        why = QStringLiteral("ce n'est ni un classeur .xlsx ni un classeur .ods");
    // The readers give only the reason, in why; the sentence naming the file is put together here
    // for all the failures.
    if (!ok)
        error = QStringLiteral("Le fichier \"%1\" n'a pas pu être lu : %2.").arg(name, why);
    return ok;
}

bool readTableFile(const QString &path, SheetTable &table, QString &error)
{
    const QString name = QFileInfo(path).fileName();
    QFile f(path);
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("Le fichier \"%1\" est introuvable.").arg(name);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Le fichier \"%1\" ne peut pas être ouvert : %2.").arg(name, f.errorString());
        return false;
    }
    // Peeking leaves the position at the start, so readAll below still gets the whole file, these
    // four bytes included.
    const QByteArray start = f.peek(4);
    if (start.startsWith("PK\x03\x04")) {
        // The archive is opened again by its path, so this handle is no longer needed.
        f.close();
        return readSpreadsheet(path, table, error);
    }
    if (start.startsWith("\xD0\xCF\x11\xE0")) {
        error = QStringLiteral("Le fichier \"%1\" est un classeur Excel ancien (.xls) : enregistrez-le au format "
                               ".xlsx, .ods ou CSV, puis importez ce fichier.")
                    .arg(name);
        return false;
    }
    const QByteArray bytes = f.readAll();
    // readAll returns what it could read even on failure, so the error state is what tells a cut
    // file from a complete one.
    if (f.error() != QFileDevice::NoError) {
        error = QStringLiteral("Le fichier \"%1\" n'a pas pu être lu : %2.").arg(name, f.errorString());
        return false;
    }
    // A zero byte does not occur in UTF-8 or Windows-1252 text, so it marks binary content. Text
    // saved as UTF-16 is refused here as well, since its plain letters carry zero bytes.
    if (bytes.contains('\0')) {
        error = QStringLiteral("Le fichier \"%1\" n'est pas un fichier texte (CSV), ni un classeur .xlsx ou .ods.").arg(name);
        return false;
    }
    table = readCsv(bytes);
    return true;
}

} // namespace tivolan::formats
