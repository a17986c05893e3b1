#pragma once
// Documents leaving the window as files of DOCUMENTS: the rows behind a
// list written for a spreadsheet (CSV), and the numbering of the exported
// files. No widgets here.

#include "criterion_list.h"
#include "store/records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tivolan::documents {

struct ElectoralFamily;

// The rows a list was composed from, as a spreadsheet shows them: one header
// of French column names, then one row per entry of the document.
struct DocumentRows {
    QStringList header;
    QList<QStringList> rows;
    bool isEmpty() const { return header.isEmpty(); }
};

// The rows as a CSV file for LibreOffice Calc and Excel: UTF-8 with a byte
// order mark, ";" between fields, CR LF after every row; a field holding a
// ";", a quote, a CR or an LF is put between quotes, its quotes doubled.
QByteArray csvBytes(const DocumentRows &rows);

// The first "DOCUMENTS/<stem> n.<extension>" (n = 1, 2, ...) of the program
// folder whose name nothing holds yet (a file, a folder, a link). Creates
// DOCUMENTS when needed. On failure returns nothing and sets `error`.
std::optional<QString> freeExportName(const QString &programFolder, const QString &stem, const QString &extension,
                                      QString &error);

// The line a document is known by: the first line underlined with "=" (its
// title), else its first line that is not blank; leading and trailing
// blanks removed. Empty for an empty document.
QString documentTitle(const QString &raw);

// ---- The rows behind each list. Pupils in the order the document prints
// them; dates JJ/MM/AAAA; names whole (the document cuts them to its
// columns); "N° de fiche" is the pupil's record number.

// Lists by criterion, in their three layouts.
DocumentRows criterionRows(int seliste, const QList<store::Pupil> &pupils, const PupilCodes &codes);
// The alphabetical register, with or without the addresses.
DocumentRows registerRows(const QList<store::Pupil> &pupils, const PupilCodes &codes, bool withAddresses);
// The canteen list; `callListRows` as its composer.
DocumentRows canteenRows(const QList<store::Pupil> &pupils, const PupilCodes &codes, bool callListRows);
// The birth-year list.
DocumentRows birthYearRows(const QList<store::Pupil> &pupils, const PupilCodes &codes);
// The electoral list: one row per child, with its family's number, parents
// and address; `pupils` are those the families were built from, in order.
DocumentRows electoralRows(const QList<ElectoralFamily> &families, const QList<store::Pupil> &pupils);

// The listings of the reference tables, rows in the order printed.
DocumentRows nationalityRows(const QList<store::NationRow> &rows);
DocumentRows tariffRows(const QList<store::TariffRow> &rows);
DocumentRows classRows(const QList<store::ClassRow> &rows);

// ---- Messages of the exports.
inline const QString kPdfTitle = QStringLiteral("Exportation en PDF");
inline const QString kCsvTitle = QStringLiteral("Exportation vers un tableur");
inline const QString kExportFailedTitle = QStringLiteral("Exportation impossible");
// The file is named, then the question whether to open DOCUMENTS.
QString pdfDoneText(const QString &path);
QString csvDoneText(const QString &path);
QString exportFailedText(const QString &path, const QString &reason);
QString noRowsText();

} // namespace tivolan::documents
