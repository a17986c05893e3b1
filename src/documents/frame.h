#pragma once
#include "common/text.h"
// The frame shared by every list: the school's header block, the standard
// pupil row, the totals, date and contact lines. Pure text functions.

#include "store/records.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace tivolan::documents {

// The four pieces built from the school record for one document.
struct SchoolFrame {
    QString entete;  // four lines, then two empty lines
    QString leboss;  // "Le directeur: " / "La directrice: " + name
    QString numfax;  // FAX
    QString nomsite; // Sitecole
};

// The fields of a pupil the whole-school lists print (and export); the
// other fields of their pupils are not read.
inline const QStringList kRegisterFields{QStringLiteral("Sexe"),   QStringLiteral("NOMS"),   QStringLiteral("Prénoms"),
                                         QStringLiteral("néle"),   QStringLiteral("Classe"), QStringLiteral("Nationalité"),
                                         QStringLiteral("CodePostal")};
inline const QStringList kAddressRegisterFields = kRegisterFields + QStringList{QStringLiteral("Adresse")};
inline const QStringList kCanteenFields{QStringLiteral("Sexe"), QStringLiteral("NOMS"),   QStringLiteral("Prénoms"),
                                        QStringLiteral("néle"), QStringLiteral("Classe"), QStringLiteral("Tarifcantine")};
inline const QStringList kElectoralFields{QStringLiteral("NOMS"),   QStringLiteral("Prénoms"), QStringLiteral("Adresse"),
                                          QStringLiteral("Père"),   QStringLiteral("Mère"),    QStringLiteral("Classe"),
                                          QStringLiteral("CodePostal")};

// Builds the header pieces from the first row of Ecole (nothing when the
// table is empty: every piece is then empty).
SchoolFrame entetecole(const std::optional<store::School> &school, const QString &anneeScolaire);

using tivolan::PlainNumber;

// A row's position, right-aligned in 3 columns ("  1", " 12", "123"); wider
// numbers are written whole.
QString RowNumber(int n);

// The start of a pupil row: 4 blanks and the row number, then "- ". A row
// number of more than 3 digits takes its extra columns from the leading
// blanks, so the columns after it stay where they are.
QString RowLead(int n);

using tivolan::Column;

// The birth date as dd/MM/yyyy, or eight "?" (then two blanks, so that the
// next columns stay aligned) when it is missing.
QString BirthDateColumn(const QDate &date);

// The usual tail of a standard row: 3 blanks, nationality code, 1 blank,
// class code padded to 5 columns, town code.
QString StandardCodes(const QString &sigleNation, const QString &sigleClasse, const QString &sigleVille);

// One standard row: lead, surname (14 in 15 columns), first names (14 in 16
// columns), birth date, the list's own tail, LF.
QString StandardPupilRow(int rowNumber, const store::Pupil &pupil, const QString &tail);

// The column header over standard rows (no line end).
inline const QString kStandardHeader =
    QStringLiteral("      n° NOMS           Prénoms         né(e) le     Nat Clas Commune");

// The same pieces appended in place to a document's text: a list writes a
// row per pupil without making a text for each piece.
void appendRowLead(QString &out, int n);
void appendColumn(QString &out, const QString &text, int keep, int width);
void appendBirthDate(QString &out, const QDate &date);
void appendStandardCodes(QString &out, const QString &sigleNation, const QString &sigleClasse, const QString &sigleVille);
// The standard row without its tail: lead, surname, first names, birth date.
void appendStandardRowStart(QString &out, int rowNumber, const store::Pupil &pupil);
// An address line: its label, the address, " - ", the postal code, " - ",
// the town, LF.
void appendAddressLine(QString &out, QLatin1String label, const QString &adresse, const QString &codePostal,
                       const QString &town);

QString TotalsLines(int girls, int boys);
QString DateLine(const QDate &today, const QString &leboss);
QString ContactLines(const QString &numfax, const QString &nomsite);

using tivolan::Blanks;

} // namespace tivolan::documents
