#pragma once
// Documents leaving the window as files of DOCUMENTS: the rows behind a
// list written for a spreadsheet (CSV), and the numbering of the exported
// files. No widgets here.

#include "criterion_list.h"
#include "common/index_iterator.h"
#include "formats/csv_mark.h"
#include "store/records.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

namespace tivolan::documents {

struct ElectoralFamily;

// Rows of text fields kept in one block of UTF-8, each field followed by a
// byte UTF-8 never uses: a list of a whole school has hundreds of thousands
// of rows, and a list of texts for each would weigh more than the document.
class RowTable {
public:
    RowTable() = default;
    RowTable(std::initializer_list<QStringList> rows);
    RowTable(const QList<QStringList> &rows);

    void append(const QStringList &row);
    // Starts a new row; the fields written next are its own, in order.
    void startRow();
    RowTable &operator<<(QStringView field);
    RowTable &operator<<(const QString &field) { return *this << QStringView(field); }
    RowTable &operator<<(int number);
    void reserve(qsizetype rows);

    qsizetype size() const { return starts_.size(); }
    bool isEmpty() const { return starts_.isEmpty(); }
    QStringList at(qsizetype i) const;
    QStringList operator[](qsizetype i) const { return at(i); }
    QStringList first() const { return at(0); }
    QStringList last() const { return at(size() - 1); }
    // Row i's fields as UTF-8, each without its end byte.
    QList<QByteArrayView> fieldsOf(qsizetype i) const;
    QList<QStringList> toList() const;
    operator QList<QStringList>() const { return toList(); }
    bool operator==(const RowTable &other) const { return bytes_ == other.bytes_ && starts_ == other.starts_; }

    using const_iterator = IndexIterator<RowTable, QStringList>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    QByteArray bytes_;
    QList<qsizetype> starts_; // where each row begins in bytes_
};

// The rows a list was composed from, as a spreadsheet shows them: one header
// of French column names, then one row per entry of the document.
struct DocumentRows {
    QStringList header;
    RowTable rows;
    bool isEmpty() const { return header.isEmpty(); }
};

// The rows as a CSV file for LibreOffice Calc and Excel: UTF-8 with a byte
// order mark, ";" between fields, CR LF after every row; a field holding a
// ";", a quote, a CR or an LF is put between quotes, its quotes doubled.
// A field a spreadsheet would turn into something else (`csvNeedsMark`) is
// written with an apostrophe before it, between quotes: read as text, shown
// whole ("'=1+1", "'+33 6 12 34 56 78", "'01000").
QByteArray csvBytes(const DocumentRows &rows);

// A field starting like a formula, or a code with a leading zero.
using formats::csvNeedsMark;

// The extensions of the files DOCUMENTS holds under one numbering: a number
// taken by "Document 3.rtf" is not given to a PDF, and the other way round.
inline const QStringList kNumberedExtensions{QStringLiteral("rtf"), QStringLiteral("pdf"), QStringLiteral("csv"),
                                             QStringLiteral("xlsx"), QStringLiteral("txt")};

// Whether "<folder>/<stem> n.<extension>" exists for one of those extensions.
bool numberTaken(const QString &folder, const QString &stem, qint64 n);

// The first "DOCUMENTS/<stem> n.<extension>" (n = 1, 2, ...) of the program
// folder whose number no file of the folder holds yet under that stem, in
// any of the numbered extensions (nor a folder or link under the name).
// Creates DOCUMENTS when needed. On failure returns nothing and sets `error`.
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
DocumentRows criterionRows(int seliste, const store::PupilRows &pupils, const PupilCodes &codes);
// The alphabetical register, with or without the addresses.
DocumentRows registerRows(const store::PupilRows &pupils, const PupilCodes &codes, bool withAddresses);
// The canteen list; `callListRows` as its composer.
DocumentRows canteenRows(const store::PupilRows &pupils, const PupilCodes &codes, bool callListRows);
// The birth-year list.
DocumentRows birthYearRows(const store::PupilRows &pupils, const PupilCodes &codes);
// The electoral list: one row per child, with its family's number, parents
// and address. Its header, and the rows of one family whose first child is
// pupils[first] (the families are built from the pupils in order).
QStringList electoralHeader();
void appendElectoralRows(RowTable &rows, const ElectoralFamily &family, const store::PupilRows &pupils, qsizetype first);

// The listings of the reference tables, rows in the order printed.
DocumentRows nationalityRows(const QList<store::NationRow> &rows);
DocumentRows tariffRows(const QList<store::TariffRow> &rows);
DocumentRows classRows(const QList<store::ClassRow> &rows);

// ---- Messages of the exports.
inline const QString kPdfTitle = QStringLiteral("Exportation en PDF");
inline const QString kCsvTitle = QStringLiteral("Exportation vers un tableur");
inline const QString kXlsxTitle = QStringLiteral("Exportation vers un tableur (XLSX)");
inline const QString kExportFailedTitle = QStringLiteral("Exportation impossible");
// The file is named, then the question whether to open DOCUMENTS.
QString pdfDoneText(const QString &path);
QString csvDoneText(const QString &path);
QString exportFailedText(const QString &path, const QString &reason);
QString noRowsText();
// The text is empty: no PDF is written.
QString nothingToExportText();
// The box was edited: the spreadsheet export takes the list's rows (Yes / No).
QString editedRowsText();

} // namespace tivolan::documents
