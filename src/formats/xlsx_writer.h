#pragma once
// Spreadsheets written as native .xlsx files (Office Open XML), one sheet of
// typed columns: texts stay texts (a postal code keeps its leading zero, a
// text starting with "=" is no formula), numbers are numbers, dates are
// dates shown JJ/MM/AAAA. The header row is bold and stays in view while
// scrolling; each column is as wide as its longest cell.

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

namespace tivolan::formats {

enum class CellType { Text, Number, Date };

struct SheetColumn {
    QString header;
    CellType type;
};

// Writes the sheet to `path`, whole or not at all (prepared under a work
// name, then renamed into place). Cells: a QString for a Text column, a
// double (or any number) for a Number column, a QDate for a Date column, a
// null QVariant for an empty cell; a cell that does not have its column's
// type is written as text. False on failure, with `error` (French) set when
// given.
bool writeXlsx(const QString &path, const QString &sheetName, const QList<SheetColumn> &columns,
               const QList<QVariantList> &rows, QString *error);

// The same for a long list, its rows asked for one at a time: `row(i, cells)`
// fills the cells of row i (0 to rowCount - 1). The rows are read twice:
// once for the widths, once to write them; memory stays small.
using RowSource = std::function<void(qsizetype index, QVariantList &cells)>;
bool writeXlsx(const QString &path, const QString &sheetName, const QList<SheetColumn> &columns,
               qsizetype rowCount, const RowSource &row, QString *error);

// A sheet name the format accepts: at most 31 characters, none of []:*?/\,
// not empty.
QString sheetNameFrom(const QString &name);

} // namespace tivolan::formats
