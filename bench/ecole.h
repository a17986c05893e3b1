#pragma once
// A made-up school of any size for the measurements: one program folder
// holding Mabase.mdb, always the same for the same number of pupils.
//
// Names in capitals and in mixed case, with accents, apostrophes, hyphens
// and blanks; families whose children share father, mother and address;
// every reference table filled, so that every list of the program has
// something to print.

#include <QString>

namespace tivolan::bench {

// Identifiers of the reference rows the lists by criterion are measured on
// (rows of Classes, Nations, Resto, Villes, Etudesurv, ActiviteA, ActiviteB).
struct CriterionRows {
    int classe = 0;
    int nation = 1;  // the most frequent nationality
    int tarif = 1;   // a priced tariff
    int commune = 1; // the most frequent town
    int etude = 1;
    int activiteA = 1;
    int activiteB = 1;
};

// The year of birth the list by year of birth is measured on.
inline constexpr int kBirthYear = 2019;

// The classes of a school of that many pupils (about 25 pupils a class, at least 10).
int classCount(int pupils);

CriterionRows criterionRows(int pupils);

// The folder of the school of `pupils` pupils under `cacheRoot`, built when it
// is not there yet (in one transaction, into a side folder renamed at the end,
// so that an interrupted build leaves nothing that looks finished).
// Returns an empty text and sets `error` on failure.
QString schoolFolder(const QString &cacheRoot, int pupils, QString &error);

} // namespace tivolan::bench
