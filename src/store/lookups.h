#pragma once
// Turning a pupil's stored values into the short forms printed in lists.

#include "connection.h"

#include <QHash>
#include <QString>
#include <memory>

namespace tivolan::store {

inline const QString kUnknown = QStringLiteral("???");

struct TownNames {
    QString sigleville;
    QString nomtown;
};

// One query each; "???" when nothing matches or the value is missing.
QString trouverclasse(const Connection &c, const QString &defclasse);
QString trouvernation(const Connection &c, const QString &nationalite);
TownNames trouverville(const Connection &c, const QString &defville);

// Record-window forms: empty text when nothing matches or the value is missing.
QString recordClassAbbreviation(const Connection &c, const QString &className);
QString recordTownName(const Connection &c, const QString &postalCode);

// The same three look-ups, answered from memory after reading the three
// reference tables once: what documents use for their many pupils.
class ReferenceLookups {
public:
    static ReferenceLookups load(const Connection &c);
    // The same, to be kept beside what a document was composed from (its
    // rows are made later, when an export asks for them).
    static std::shared_ptr<const ReferenceLookups> loadShared(const Connection &c);
    QString sigleClasse(const QString &defclasse) const;
    QString sigleNation(const QString &nationalite) const;
    TownNames town(const QString &defville) const;

private:
    QHash<QString, QString> classes_;
    QHash<QString, QString> nations_;
    QHash<QString, TownNames> towns_;
    // The answers already given, by the text asked: a school's pupils share
    // a few values, each folded once. Texts read for a list share their
    // characters, so a text met again is first looked for by where its
    // characters lie (the text is kept, so that place is never reused).
    template<typename Value> struct Asked {
        QHash<QString, Value> byText;
        QHash<QPair<const void *, qsizetype>, std::pair<QString, Value>> byPlace;
    };
    mutable Asked<QString> classesAsked_, nationsAsked_;
    mutable Asked<TownNames> townsAsked_;
};

} // namespace tivolan::store
