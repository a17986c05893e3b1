/*
 * Finds class, nation and town short forms, either by one query per question or from tables read
 * once into memory. Both ways compare names loosely, through kCollation in SQL and foldKey in
 * memory, and let the row with the lowest id answer, so the two must be changed together. In
 * memory, lookUp tries the place of the text, then the text itself, then its folded form. These
 * look-ups are const but write to the remembered answers, so calls on one object from several
 * threads need a lock outside.
 */
#include "lookups.h"

#include "collation.h"

#include <QSqlQuery>

namespace tivolan::store {

namespace {

QString orUnknown(const QVariant &v) { return v.isNull() ? kUnknown : v.toString(); }

QString firstValue(const Connection &c, const QString &sql, const QString &input, const QString &miss)
{
    // The statement must hold %1 for the collation and one ? for the input. Only the first row
    // counts: if its value is NULL the miss is returned, even if a later row has one.
    QSqlQuery q = c.exec(sql.arg(kCollation), {input});
    if (!q.next() || q.value(0).isNull())
        return miss;
    return q.value(0).toString();
}

} // namespace

QString trouverclasse(const Connection &c, const QString &defclasse)
{
    return firstValue(c, QStringLiteral("SELECT SIGLE_Classe FROM Classes WHERE Nom_Classe = ? COLLATE %1 ORDER BY Cla_Id"),
                      defclasse, kUnknown);
}

QString trouvernation(const Connection &c, const QString &nationalite)
{
    return firstValue(c,
                      QStringLiteral("SELECT SIGLE_nation FROM Nations WHERE \"Nationalité\" = ? COLLATE %1 ORDER BY Nat_Id"),
                      nationalite, kUnknown);
}

TownNames trouverville(const Connection &c, const QString &defville)
{
    QSqlQuery q = c.exec(
        QStringLiteral("SELECT * FROM Villes WHERE Code_Postal = ? COLLATE %1 ORDER BY Vil_Id").arg(kCollation),
        {defville});
    if (!q.next())
        return {kUnknown, kUnknown};
    // SELECT * ties these numbers to the column order of Villes; load asks for the same two
    // columns by name.
    return {orUnknown(q.value(4)), orUnknown(q.value(3))};
}

QString recordClassAbbreviation(const Connection &c, const QString &className)
{
    return firstValue(c, QStringLiteral("SELECT SIGLE_Classe FROM Classes WHERE Nom_Classe = ? COLLATE %1 ORDER BY Cla_Id"),
                      className, QString());
}

QString recordTownName(const Connection &c, const QString &postalCode)
{
    return firstValue(c, QStringLiteral("SELECT Nom_Ville FROM Villes WHERE Code_Postal = ? COLLATE %1 ORDER BY Vil_Id"),
                      postalCode, QString());
}

std::shared_ptr<const ReferenceLookups> ReferenceLookups::loadShared(const Connection &c)
{
    return std::make_shared<const ReferenceLookups>(load(c));
}

ReferenceLookups ReferenceLookups::load(const Connection &c)
{
    ReferenceLookups r;
    // The first row of a name is the one that answers: later duplicates are ignored.
    auto keepFirst = [](auto &hash, const QString &key, auto value) {
        if (!hash.contains(key))
            hash.insert(key, value);
    };
    {
        QSqlQuery q = c.exec(QStringLiteral("SELECT Nom_Classe, SIGLE_Classe FROM Classes ORDER BY Cla_Id"));
        while (q.next())
            if (!q.value(0).isNull())
                keepFirst(r.classes_, foldKey(q.value(0).toString()), orUnknown(q.value(1)));
    }
    {
        QSqlQuery q = c.exec(QStringLiteral("SELECT \"Nationalité\", SIGLE_nation FROM Nations ORDER BY Nat_Id"));
        while (q.next())
            if (!q.value(0).isNull())
                keepFirst(r.nations_, foldKey(q.value(0).toString()), orUnknown(q.value(1)));
    }
    {
        QSqlQuery q = c.exec(QStringLiteral("SELECT Code_Postal, SIGLE_ville, Nom_Ville FROM Villes ORDER BY Vil_Id"));
        while (q.next())
            if (!q.value(0).isNull())
                keepFirst(r.towns_, foldKey(q.value(0).toString()), TownNames{orUnknown(q.value(1)), orUnknown(q.value(2))});
    }
    return r;
}

namespace {

// The value of a reference by its folded name, remembered by the text asked.
template<typename Value, typename Asked>
Value lookUp(const QHash<QString, Value> &byKey, Asked &asked, const QString &text, const Value &unknown)
{
    // A missing text matches nothing, as NULL does in the queries.
    if (text.isNull())
        return unknown;
    // The size is part of the key because two texts may start at the same address and differ in
    // length.
    const QPair<const void *, qsizetype> place(text.constData(), text.size());
    if (const auto it = asked.byPlace.constFind(place); it != asked.byPlace.cend())
        return it->second;
    auto it = asked.byText.constFind(text);
    // Misses are kept too, so an unknown name is folded once and not for each pupil.
    if (it == asked.byText.cend())
        it = asked.byText.insert(text, byKey.value(foldKey(text), unknown));
    // The stored copy shares the characters of the text and keeps them allocated; without it the
    // address could later belong to another text and give a wrong answer.
    asked.byPlace.insert(place, {text, *it});
    return *it;
}

} // namespace

QString ReferenceLookups::sigleClasse(const QString &defclasse) const
{
    return lookUp(classes_, classesAsked_, defclasse, kUnknown);
}

QString ReferenceLookups::sigleNation(const QString &nationalite) const
{
    return lookUp(nations_, nationsAsked_, nationalite, kUnknown);
}

TownNames ReferenceLookups::town(const QString &defville) const
{
    return lookUp(towns_, townsAsked_, defville, TownNames{kUnknown, kUnknown});
}

} // namespace tivolan::store
