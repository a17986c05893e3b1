/*
 * Turns rows of variants into a one-sheet workbook with libxlsxwriter, in two passes over the same
 * row source. The first pass only measures, so the column widths are known before a cell is
 * written; the second writes each cell by its column's type and falls back to text when the value
 * does not fit it. The workbook is built under a work name, closed, synced and only then put in
 * place of the target, so a failure before that last step leaves the former file as it was. The
 * overload taking a list wraps it as a row source.
 */
#include "xlsx_writer.h"

#include "common/safe_file.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <xlsxwriter.h>

namespace tivolan::formats {

namespace {

constexpr double kMinWidth = 6;
constexpr double kMaxWidth = 80;
constexpr double kDateWidth = 11;

QString textOf(const QVariant &cell)
{
    if (cell.typeId() == QMetaType::QDate)
        return cell.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return cell.toString();
}

// The width a cell takes, in characters.
double widthOf(const QVariant &cell, CellType type)
{
    if (cell.isNull())
        return 0;
    if (type == CellType::Date && cell.typeId() == QMetaType::QDate)
        return kDateWidth;
    // Measured with at most 15 significant digits: 12.5 counts 4. A string in a number column
    // skips this and is measured as text, which is how it will be written.
    if (type == CellType::Number && cell.canConvert<double>() && cell.typeId() != QMetaType::QString)
        return QString::number(cell.toDouble(), 'g', 15).size();
    return textOf(cell).size();
}

// Decides on the stored type, not on whether the value converts: the string "01000" would convert
// to 1000 and lose its zero, so it is refused here and written as text.
bool isNumber(const QVariant &cell)
{
    switch (cell.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

// The order matters: forbidden characters become dashes, the name is cut to 31, and only then are
// apostrophes stripped, since the cut itself may leave one at the end. "5/6 A" gives "5-6 A"; a
// name made only of apostrophes ends up empty and gives "Feuille 1".
QString sheetNameFrom(const QString &name)
{
    QString out;
    for (const QChar c : name)
        out += QStringLiteral("[]:*?/\\").contains(c) ? QLatin1Char('-') : c;
    out = out.trimmed().left(31);
    // A name may not start or end with an apostrophe.
    while (out.startsWith(QLatin1Char('\'')))
        out.remove(0, 1);
    while (out.endsWith(QLatin1Char('\'')))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("Feuille 1") : out;
}

bool writeXlsx(const QString &path, const QString &sheetName, const QList<SheetColumn> &columns,
               const QList<QVariantList> &rows, QString *error)
{
    return writeXlsx(path, sheetName, columns, rows.size(),
                     [&rows](qsizetype i, QVariantList &cells) { cells = rows.at(i); }, error);
}

bool writeXlsx(const QString &path, const QString &sheetName, const QList<SheetColumn> &columns,
               qsizetype rowCount, const RowSource &row, QString *error)
{
    // Both refusals come before the row source is called or a file created.
    if (columns.isEmpty()) {
        setError(error, QStringLiteral("le tableau n'a aucune colonne"));
        return false;
    }
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
        setError(error, QStringLiteral("le dossier %1 n'existe pas").arg(QFileInfo(path).absolutePath()));
        return false;
    }
    // Widths first: the header's, then every cell's.
    QList<double> widths;
    // Two characters of margin, never under the minimum: "Nom" takes 3 + 2 = 5, raised to 6.
    for (const SheetColumn &c : columns)
        widths.append(std::max<double>(kMinWidth, c.header.size() + 2));
    QVariantList cells;
    for (qsizetype i = 0; i < rowCount; ++i) {
        // Emptied each time, so the source may simply append. Cells beyond the last column are
        // ignored; a short row leaves its last columns blank.
        cells.clear();
        row(i, cells);
        for (qsizetype c = 0; c < columns.size() && c < cells.size(); ++c)
            widths[c] = std::max(widths[c], widthOf(cells.at(c), columns.at(c).type) + 2);
    }

    const QString work = workFileFor(path);
    const QByteArray workName = QFile::encodeName(work);
    // Kept in a variable because options.tmpdir only points into it. The library's temporary files
    // then go to the target's folder, already known to exist.
    const QByteArray tmpdir = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to the file as they are written
    options.tmpdir = const_cast<char *>(tmpdir.constData());
    lxw_workbook *book = workbook_new_opt(workName.constData(), &options);
    if (!book) {
        setError(error, QStringLiteral("le classeur n'a pas pu être créé"));
        return false;
    }
    const QByteArray name = sheetNameFrom(sheetName).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(book, name.constData());
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format *text = workbook_add_format(book);
    format_set_num_format(text, "@");

    // In constant memory mode a row is flushed once a later one is begun, so cells must be written
    // in row order: the header as row 0 here, then the data downwards.
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const CellType type = columns.at(c).type;
        // The column format also covers cells left blank, so a text typed there later keeps its
        // leading zeros. A longest text of 200 characters gives 202, capped at 80.
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(kMaxWidth, widths.at(c)),
                             type == CellType::Text ? text : type == CellType::Date ? date : nullptr);
        worksheet_write_string(sheet, 0, lxw_col_t(c), columns.at(c).header.toUtf8().constData(), bold);
    }
    worksheet_freeze_panes(sheet, 1, 0);

    for (qsizetype i = 0; i < rowCount; ++i) {
        cells.clear();
        row(i, cells);
        const lxw_row_t r = lxw_row_t(i + 1);
        for (qsizetype c = 0; c < columns.size() && c < cells.size(); ++c) {
            const QVariant &cell = cells.at(c);
            if (cell.isNull())
                continue;
            const lxw_col_t col = lxw_col_t(c);
            const CellType type = columns.at(c).type;
            // Column type and value type must agree; otherwise the cell falls to the text branch.
            // An invalid date ends there too, and its empty text writes nothing.
            if (type == CellType::Number && isNumber(cell)) {
                worksheet_write_number(sheet, r, col, cell.toDouble(), nullptr);
            } else if (type == CellType::Date && cell.typeId() == QMetaType::QDate && cell.toDate().isValid()) {
                const QDate d = cell.toDate();
                lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, r, col, &when, date);
            } else {
                const QString s = textOf(cell);
                if (!s.isEmpty())
                    worksheet_write_string(sheet, r, col, s.toUtf8().constData(), text);
            }
        }
    }
    // Closing writes the file and frees the workbook even when it fails, so book, sheet and the
    // formats must not be used below.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR) {
        QFile::remove(work);
        setError(error, QStringLiteral("le classeur n'a pas pu être écrit (%1)").arg(QString::fromUtf8(lxw_strerror(closed))));
        return false;
    }
    // The contents must be on the disk before the rename, or a power cut could leave the target's
    // name on an incomplete file.
    if (FileFailure failure = syncFile(work)) {
        QFile::remove(work);
        setError(error, *failure);
        return false;
    }
    if (FileFailure failure = replaceFile(work, path)) {
        QFile::remove(work);
        setError(error, *failure);
        return false;
    }
    return true;
}

} // namespace tivolan::formats
