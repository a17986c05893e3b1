#include "readers.h"

#include "collation.h"
#include "schema.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace tivolan::store {

namespace {

QString textAt(const QSqlRecord &r, int i) { return r.value(i).isNull() ? QString() : r.value(i).toString(); }

std::optional<QString> optText(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

QString orderByName() { return QStringLiteral(" ORDER BY NOMS COLLATE %1, ID").arg(kCollation); }

QString pupilsSelect() { return QStringLiteral("SELECT * FROM ") + quoted(t::Eleves); }

QList<Pupil> pupilsOf(QSqlQuery q)
{
    QList<Pupil> out;
    while (q.next())
        out.append(pupilFromRecord(q.record()));
    return out;
}

// The field name as spelled in the schema; refuses anything else.
QString pupilField(const QString &field)
{
    for (const auto &f : tableDef(t::Eleves).fields)
        if (f.name.compare(field, Qt::CaseInsensitive) == 0)
            return f.name;
    throw StoreError(StoreError::Failed, QString(), QStringLiteral("champ inconnu: ") + field);
}

} // namespace

QDate dateFromStored(const QVariant &v)
{
    if (v.isNull())
        return {};
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QVariant dateToStored(const QDate &d)
{
    if (!d.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return d.toString(Qt::ISODate);
}

std::optional<QDate> parseTypedDate(const QString &typed)
{
    const QString t = typed.trimmed();
    static const QRegularExpression french(QStringLiteral("^(\\d{1,2})\\s*[/.-]\\s*(\\d{1,2})\\s*[/.-]\\s*(\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    QDate d;
    if (const auto m = french.match(t); m.hasMatch())
        d = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    else if (const auto m = iso.match(t); m.hasMatch())
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString displayDate(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    const QDate d = dateFromStored(stored);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : stored.toString();
}

Pupil pupilFromRecord(const QSqlRecord &r)
{
    Pupil p;
    p.id = r.value(0).toInt();
    p.sexe = textAt(r, 1);
    p.noms = textAt(r, 2);
    p.prenoms = textAt(r, 3);
    p.nele = dateFromStored(r.value(4));
    p.neA = textAt(r, 5);
    p.adresse = textAt(r, 6);
    p.pere = textAt(r, 7);
    p.mere = textAt(r, 8);
    p.inscritle = dateFromStored(r.value(9));
    p.teldom = textAt(r, 10);
    p.telpere = textAt(r, 11);
    p.telmere = textAt(r, 12);
    p.tel4 = textAt(r, 13);
    p.photos = textAt(r, 14);
    p.observations = textAt(r, 15);
    p.informations = textAt(r, 16);
    p.classe = textAt(r, 17);
    p.nationalite = textAt(r, 18);
    p.codePostal = textAt(r, 19);
    p.tarifcantine = textAt(r, 20);
    p.etudesurveillee = textAt(r, 21);
    p.activiteA = textAt(r, 22);
    p.activiteB = textAt(r, 23);
    p.email = textAt(r, 24);
    p.matricule = textAt(r, 25);
    return p;
}

int countRows(const Connection &c, const QString &table)
{
    QSqlQuery q = c.exec(QStringLiteral("SELECT count(*) FROM ") + quoted(tableDef(table).name));
    return q.next() ? q.value(0).toInt() : 0;
}

std::optional<School> readSchool(const Connection &c)
{
    QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM Ecole ORDER BY Eco_Id LIMIT 1"));
    if (!q.next())
        return std::nullopt;
    School s;
    s.id = q.value(0).toInt();
    s.nom = optText(q.value(1));
    s.adresse = optText(q.value(2));
    s.codePostal = optText(q.value(3));
    s.commune = optText(q.value(4));
    s.tel = optText(q.value(5));
    s.fax = optText(q.value(6));
    s.email = optText(q.value(7));
    s.site = optText(q.value(8));
    if (!q.value(9).isNull())
        s.sexeDir = q.value(9).toInt();
    s.nomDirlo = optText(q.value(10));
    s.diversA = optText(q.value(11));
    s.diversB = optText(q.value(12));
    return s;
}

QList<ClassRow> readClasses(const Connection &c)
{
    QList<ClassRow> out;
    QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM Classes ORDER BY Cla_Id"));
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return out;
}

QList<NationRow> readNations(const Connection &c)
{
    QList<NationRow> out;
    QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM Nations ORDER BY Nat_Id"));
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return out;
}

QList<TownRow> readTowns(const Connection &c)
{
    QList<TownRow> out;
    QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM Villes ORDER BY Vil_Id"));
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    q.value(4).toString()});
    return out;
}

QList<TariffRow> readTariffs(const Connection &c)
{
    QList<TariffRow> out;
    QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM Resto ORDER BY Rest_Id"));
    while (q.next()) {
        TariffRow t{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), std::nullopt};
        if (!q.value(3).isNull())
            t.prix = q.value(3).toDouble();
        out.append(t);
    }
    return out;
}

QList<ChoiceRow> readChoices(const Connection &c, const QString &table)
{
    const TableDef &def = tableDef(table);
    QList<ChoiceRow> out;
    QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(quoted(def.name), quoted(def.fields[0].name)));
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

QList<Pupil> readPupilsByName(const Connection &c) { return pupilsOf(c.exec(pupilsSelect() + orderByName())); }

QList<Pupil> readPupilsWhere(const Connection &c, const QString &field, const QString &value)
{
    const QString sql = pupilsSelect() + QStringLiteral(" WHERE %1 = ? COLLATE %2").arg(quoted(pupilField(field)), kCollation)
                        + orderByName();
    return pupilsOf(c.exec(sql, {value}));
}

QList<Pupil> readPupilsWhereNot(const Connection &c, const QString &field, const QString &value)
{
    const QString sql = pupilsSelect()
                        + QStringLiteral(" WHERE %1 IS NULL OR %1 <> ? COLLATE %2").arg(quoted(pupilField(field)), kCollation)
                        + orderByName();
    return pupilsOf(c.exec(sql, {value}));
}

QList<Pupil> findPupilsByName(const Connection &c, const QString &noms, const QString &prenoms)
{
    const QString sql = pupilsSelect()
                        + QStringLiteral(" WHERE NOMS = ? COLLATE %1 AND \"Prénoms\" = ? COLLATE %1").arg(kCollation)
                        + orderByName();
    return pupilsOf(c.exec(sql, {noms, prenoms}));
}

QList<Pupil> readPupilsBornIn(const Connection &c, int year)
{
    const QString sql = pupilsSelect() + QStringLiteral(" WHERE substr(\"néle\", 1, 4) = ?") + orderByName();
    return pupilsOf(c.exec(sql, {QString::number(year).rightJustified(4, QLatin1Char('0'))}));
}

std::optional<Pupil> readPupil(const Connection &c, int id)
{
    QSqlQuery q = c.exec(pupilsSelect() + QStringLiteral(" WHERE ID = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return pupilFromRecord(q.record());
}

} // namespace tivolan::store
