#pragma once
// The rows behind a list or a table written as a native spreadsheet (.xlsx):
// each column typed from its header: numbers ("N°", "N° de fiche",
// "Effectif", "Tarif chiffré", ...) as numbers, birth dates as dates, every
// other column (names, codes, postal codes, telephones) as text.

#include "export.h"

#include "common/safe_file.h"
#include "formats/xlsx_writer.h"

namespace tivolan::documents {

// The type of the column a header names.
formats::CellType columnTypeOf(const QString &header);

// A field of the rows as the cell of a column of that type: a number or a
// date when it reads as one, else the text itself; an empty field is an
// empty cell.
QVariant cellOf(const QString &field, formats::CellType type);

// Writes the rows to `path` (whole or not at all). On failure returns the
// reason, in French.
FileFailure writeRowsXlsx(const QString &path, const QString &sheetName, const DocumentRows &rows);

} // namespace tivolan::documents
