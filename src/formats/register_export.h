#pragma once
// The whole register as a table: every pupil with every field, in the order
// of the record numbers, under headers the pupils' import recognises; with
// each pupil's town name and class abbreviation, so that the file brings its
// towns and classes into an empty register. The rows go to a CSV file here,
// and to a spreadsheet writer as they are (a type per column).

#include "pupil_import.h"
#include "store/records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

#include "xlsx_writer.h"

namespace tivolan::store {
class Connection;
}

namespace tivolan::formats {

// The same three kinds as the spreadsheet writer's cells.
enum class ColumnType { Text, Number, Date };

struct RegisterColumn {
    QString header;
    ColumnType type;
    Target target; // what the import makes of it
};

const QList<RegisterColumn> &registerColumns();

// The same columns for the spreadsheet writer (.xlsx), typed alike.
QList<SheetColumn> registerSheetColumns();

// One row per pupil, a value per column: the record number as a number,
// dates as QDate (invalid when missing), texts as QString.
QList<QVariantList> registerRows(const QList<store::Pupil> &pupils, const QList<store::ClassRow> &classes,
                                 const QList<store::TownRow> &towns);

// Every pupil of the register, ascending record number.
QList<QVariantList> readRegisterRows(const store::Connection &c);

// The rows as the other lists leave for a spreadsheet: UTF-8 with a byte
// order mark, ";" between fields, CR LF after each row, a field holding ";",
// a quote or a line end put between quotes (its quotes doubled); dates
// JJ/MM/AAAA; a text a spreadsheet would take for a formula or a number
// marked with an apostrophe (`csvMarked`), which the import takes off.
QByteArray registerCsv(const QList<QVariantList> &rows);

} // namespace tivolan::formats
