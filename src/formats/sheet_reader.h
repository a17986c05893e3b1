#pragma once
// The first sheet of an Office Open XML workbook (.xlsx) or of an
// OpenDocument spreadsheet (.ods), read from its zipped XML with libzip and
// QXmlStreamReader. Numbers come as the shortest text that gives them back;
// cells shown as dates come as JJ/MM/AAAA.

#include "sheet_table.h"

#include <QString>

namespace tivolan::formats {

enum class SheetKind { Xlsx, Ods };

// The kind of a zipped spreadsheet file, or nothing when it is none of the two.
std::optional<SheetKind> spreadsheetKind(const QString &path);

// Reads the first sheet. On failure returns false and sets `error` (French).
bool readSpreadsheet(const QString &path, SheetTable &table, QString &error);

} // namespace tivolan::formats
