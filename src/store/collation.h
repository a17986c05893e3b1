#pragma once
// The one text order of the program: French, case-insensitive, trailing
// blanks not significant, accented letters next to their plain letters.
// As in a directory, apostrophes, hyphens and blanks are passed over first
// (N'DIAYE, NDIAYE, NDOYE) and only part names that are otherwise equal.
// Registered on every connection under the name below; queries name it.

#include <QHash>
#include <QList>
#include <QString>

class QSqlDatabase;

namespace tivolan::store {

inline const QString kCollation = QStringLiteral("FRENCH");

// Two texts are equal under the collation exactly when their keys are equal.
QString foldKey(const QString &text);

// <0, 0, >0 in the collation's order.
int frenchCompare(const QString &a, const QString &b);

// The rank of each text in the collation's order: equal texts share a rank,
// a text before another has a smaller rank. Each distinct text is keyed once,
// so sorting many rows by their ranks is cheap.
QHash<QString, int> frenchRanks(const QList<QString> &texts);
// The same, position by position: the rank of texts[i].
QList<int> frenchRankList(const QList<QString> &texts);

// Registers the collation on an open connection. Returns false on failure.
bool registerCollation(QSqlDatabase &db);

} // namespace tivolan::store
