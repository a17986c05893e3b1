#pragma once
// A table read from a file a user brings (CSV, .xlsx, .ods): a header line,
// then the rows, each with the number of the line it began on in the file
// (for messages). Every value is a text, as the file shows it; dates held as
// dates by a spreadsheet come as JJ/MM/AAAA.

#include <QList>
#include <QString>
#include <QStringList>

namespace tivolan::formats {

struct SheetTable {
    QStringList header;
    QList<QStringList> rows; // rows whose every field is blank are left out
    QList<int> lines;        // the line (CSV) or row (spreadsheet) of each row, counted from 1
    QString encoding;        // CSV only: "UTF-8" or "Windows-1252"
    QChar separator;         // CSV only
};

// Reads a CSV, .xlsx or .ods file (told by its content, whatever its name).
// On failure returns false and sets `error` to a French sentence naming the file.
bool readTableFile(const QString &path, SheetTable &table, QString &error);

} // namespace tivolan::formats
