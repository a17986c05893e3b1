#pragma once
// Text tables in the shape spreadsheets and ONDE write them.

#include "sheet_table.h"

#include <QByteArray>
#include <QString>

namespace tivolan::formats {

// The text of a file: UTF-8 (its byte order mark dropped) when the bytes are
// valid UTF-8, otherwise Windows-1252. `encoding` says which.
QString decodeText(const QByteArray &bytes, QString *encoding = nullptr);

// The separator of the first line not blank: ";", "," or a tab, whichever it holds most
// of outside quotes (";" when none).
QChar detectSeparator(const QString &text);

// The rows of a CSV text: fields between the separator, a field in double
// quotes may hold the separator, quotes (doubled) and line ends; lines end
// with CR LF, LF or CR. The first row is the header; rows whose fields are
// all blank are left out.
SheetTable parseCsv(const QString &text, QChar separator);

// decodeText, detectSeparator, parseCsv.
SheetTable readCsv(const QByteArray &bytes);

} // namespace tivolan::formats
