#pragma once
// The "registre matricule" (register of the pupils enrolled): every pupil
// ever enrolled, present or removed, in order of admission, with the
// register's columns: number, surname and first names, birth date and
// place, parents, address, date of admission, class, date of removal and
// destination. No widgets here: the rows are read in one query, the
// document is composed from them, and the same rows make the spreadsheet.

#include "documents/export.h"
#include "documents/frame.h"
#include "documents/sink.h"
#include "store/connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace tivolan::reg {

struct MatriculeEntry {
    bool removed = false;
    QString number; // the pupil's number in the register (matricule); empty when none
    QString noms, prenoms, sexe;
    QDate nele;
    QString neA, pere, mere, adresse, codePostal, town;
    QDate admitted;
    QString classe; // present: his class; removed: the class he left
    QDate removedOn;
    QString destination;
};

// The pupils enrolled at some time of school year `firstYear` (admitted
// before its end, not removed before its start); every pupil when none.
// Ordered by date of admission (pupils without one last), then number, then
// name. Throws store::StoreError.
QList<MatriculeEntry> readMatricule(const store::Connection &c, std::optional<int> firstYear = std::nullopt);

// The school years the register covers, from the earliest admission (or
// removal) to the school year of `today`, latest first.
QList<int> matriculeYears(const store::Connection &c, const QDate &today);

inline const QString kMatriculeTitle = QStringLiteral("Registre matricule des élèves");

// The document: the school's header, the title (and the school year when
// filtered), then three lines per pupil and an empty line, then the counts,
// the date line and the contact lines.
QString composeMatricule(const QList<MatriculeEntry> &entries, const documents::SchoolFrame &frame,
                         std::optional<int> firstYear, const QDate &today);
// The same entries as spreadsheet rows, one per pupil, the register's columns.
documents::DocumentRows matriculeRows(const QList<MatriculeEntry> &entries);

// Text and rows together, for the window and for exports without a window.
struct MatriculeDocument {
    QString text;
    documents::DocumentRows rows;
    int pupils = 0;
};
MatriculeDocument buildMatricule(const QString &folder, const QDate &today, std::optional<int> firstYear = std::nullopt);

// The command: read, compose, hand over to the document window (with its
// rows). True when a document was handed over.
bool runMatricule(documents::CommandContext &ctx, std::optional<int> firstYear);

} // namespace tivolan::reg
