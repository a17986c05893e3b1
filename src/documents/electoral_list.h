#pragma once
// The parents' electoral list: the voting families, each printed once with
// its father, mother, children and their classes, and room for signatures.
// Pupils read one after the other in name order form one family when their
// father, mother and address texts are all equal.

#include "criterion_list.h"
#include "frame.h"
#include "sink.h"
#include "store/connection.h"
#include "store/records.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tivolan::documents {

// Placeholders printed for a father or mother, or an address, that was never recorded.
inline const QString kElectoralNoParent = QStringLiteral("_ _ _ _ _ _");
inline const QString kElectoralNoAddress = QStringLiteral("inconnue");

struct ElectoralChild {
    QString name;        // first 14 characters of NOMS, a blank, first 14 of Prénoms
    QString sigleClasse; // the class code
};

struct ElectoralFamily {
    int number = 0; // from 1, in reading order
    QString pere, mere, adresse, codePostal, townName;
    QList<ElectoralChild> children; // in reading order
};

// Progress of the family building, in percent (0 to 100): the families so
// far over the pupils that are still expected to open or be a family, i.e.
// every pupil minus the children who joined an existing family so far.
double electoralProgress(int families, int pupils, int joined);

// Called after each pupil, with the percentage above.
using ElectoralProgress = std::function<void(double)>;

// Groups the pupils, in the order given, into families. A pupil joins the
// family of the pupil just before it when its father, mother and address
// texts (after the placeholders for missing values) are exactly equal to
// that pupil's, letter case included; otherwise it opens a new family.
QList<ElectoralFamily> buildElectoralFamilies(const store::PupilRows &pupils, const PupilCodes &codes,
                                              const ElectoralProgress &progress = {});

// The same grouping, each family handed to `take` as soon as it is complete,
// with the position of its first child among the pupils.
void forEachElectoralFamily(const store::PupilRows &pupils, const PupilCodes &codes, const ElectoralProgress &progress,
                            const std::function<void(const ElectoralFamily &, qsizetype)> &take);

// One family's entry, without the dashed line that follows it.
QString electoralFamilyEntry(const ElectoralFamily &family);
// The same entry appended in place to the whole list.
void appendElectoralFamilyEntry(QString &out, const ElectoralFamily &family);

// The whole document: head, each family with its dashed line, closing.
QString composeElectoralList(const QList<ElectoralFamily> &families, const SchoolFrame &frame, const QDate &today);

// Steps after the confirmation, minus the windows: header pieces, the one
// query for the pupils, the reference tables read once, the families and the
// composition. Nothing when the pupil table is empty. `rows`, when given,
// receives what makes the rows the list was composed from.
std::optional<QString> buildElectoralDocument(const store::Connection &conn, const QString &anneeScolaire,
                                              const QDate &today, const ElectoralProgress &progress = {},
                                              RowsMaker *rows = nullptr);

// The menu item `elections`. True when a document was handed to the document window.
bool runElectoralList(CommandContext &ctx);

// Message texts.
QString electoralConfirmationText();
QString electoralFailureText();
inline const QString kElectoralConfirmTitle = QStringLiteral("Edition de la liste électorale");
inline const QString kElectoralFailureTitle = QStringLiteral("Absence de données");

} // namespace tivolan::documents
