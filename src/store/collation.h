#pragma once
// The one text order of the program: French, case-insensitive, trailing
// blanks not significant, accented letters next to their plain letters.
// As in a directory, apostrophes, hyphens and blanks are passed over first
// (N'DIAYE, NDIAYE, NDOYE) and only part names that are otherwise equal.
// Registered on every connection under the name below; queries name it.

#include <QString>

class QSqlDatabase;

namespace tivolan::store {

inline const QString kCollation = QStringLiteral("FRENCH");

// Two texts are equal under the collation exactly when their keys are equal.
QString foldKey(const QString &text);

// <0, 0, >0 in the collation's order.
int frenchCompare(const QString &a, const QString &b);

// Registers the collation on an open connection. Returns false on failure.
bool registerCollation(QSqlDatabase &db);

} // namespace tivolan::store
