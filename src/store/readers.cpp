#include "readers.h"

#include "collation.h"
#include "schema.h"
#include "statement.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <vector>

namespace tivolan::store {

namespace {

QString textAt(const QSqlRecord &r, int i) { return r.value(i).isNull() ? QString() : r.value(i).toString(); }

std::optional<QString> optText(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

QString pupilsSelect() { return QStringLiteral("SELECT * FROM ") + quoted(t::Eleves); }

// Where each field of Elèves (in the schema's order) goes in a pupil record;
// the record number and the two dates are read apart.
using TextField = QString Pupil::*;
constexpr int kNele = 4, kInscritle = 9;
const std::array<TextField, 26> kTextFields{nullptr,           &Pupil::sexe,          &Pupil::noms,      &Pupil::prenoms,
                                            nullptr,           &Pupil::neA,           &Pupil::adresse,   &Pupil::pere,
                                            &Pupil::mere,      nullptr,               &Pupil::teldom,    &Pupil::telpere,
                                            &Pupil::telmere,   &Pupil::tel4,          &Pupil::photos,    &Pupil::observations,
                                            &Pupil::informations, &Pupil::classe,     &Pupil::nationalite, &Pupil::codePostal,
                                            &Pupil::tarifcantine, &Pupil::etudesurveillee, &Pupil::activiteA, &Pupil::activiteB,
                                            &Pupil::email,     &Pupil::matricule};

// The positions in the schema of the fields to read, the record number first.
QList<int> fieldPositions(const PupilFields &fields)
{
    const auto &defs = tableDef(t::Eleves).fields;
    QList<int> positions{0};
    for (int i = 1; i < defs.size(); ++i)
        if (fields.isEmpty() || fields.contains(defs[i].name))
            positions << i;
    return positions;
}

QString selectOf(const QList<int> &positions)
{
    const auto &defs = tableDef(t::Eleves).fields;
    QStringList names;
    for (const int i : positions)
        names << quoted(defs[i].name);
    return QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), quoted(t::Eleves));
}

QDate dateOfText(const QString &stored) { return QDate::fromString(stored.left(10), Qt::ISODate); }

// Reads every row of the statement (its columns at the given positions) and
// returns them in alphabetical order of surname, equal surnames by record
// number. The order is found once per distinct surname, not per comparison.
QList<Pupil> pupilsByName(Statement &rows, const QList<int> &positions)
{
    // Surnames, classes, towns, tariffs and dates repeat from pupil to pupil:
    // each distinct value is decoded once and shared. Texts that are mostly
    // one per pupil or per family are decoded each time.
    const auto fromUtf8 = [](std::string_view b) { return QString::fromUtf8(b.data(), qsizetype(b.size())); };
    std::vector<SharedValues<QString>> texts(positions.size());
    SharedValues<QDate> dates;
    const auto shared = [](int f) {
        const TextField m = kTextFields[size_t(f)];
        return m != &Pupil::prenoms && m != &Pupil::adresse && m != &Pupil::pere && m != &Pupil::mere
               && m != &Pupil::observations && m != &Pupil::informations && m != &Pupil::email && m != &Pupil::matricule
               && m != &Pupil::teldom && m != &Pupil::telpere && m != &Pupil::telmere && m != &Pupil::tel4;
    };
    QList<bool> isShared;
    for (const int f : positions)
        isShared << (f != 0 && f != kNele && f != kInscritle && shared(f));

    QList<Pupil> read;
    while (rows.next()) {
        Pupil p;
        p.id = rows.integer(0);
        for (int c = 1; c < positions.size(); ++c) {
            const int f = positions[c];
            if (f == kNele || f == kInscritle) {
                if (!rows.isNull(c))
                    (f == kNele ? p.nele : p.inscritle) = dates.get(rows.bytes(c), [&](std::string_view b) { return dateOfText(fromUtf8(b)); });
            } else if (rows.isNull(c)) {
                continue;
            } else if (isShared[c]) {
                p.*kTextFields[size_t(f)] = texts[size_t(c)].get(rows.bytes(c), fromUtf8);
            } else {
                p.*kTextFields[size_t(f)] = rows.text(c);
            }
        }
        read.append(std::move(p));
    }
    QList<QString> names;
    names.reserve(read.size());
    for (const Pupil &p : read)
        names.append(p.noms);
    const QHash<QString, int> ranks = frenchRanks(names);
    std::vector<std::pair<int, int>> order; // (rank of the surname, position read)
    order.reserve(size_t(read.size()));
    for (qsizetype i = 0; i < read.size(); ++i)
        order.emplace_back(ranks.value(read[i].noms), int(i));
    std::sort(order.begin(), order.end(), [&read](const auto &x, const auto &y) {
        return x.first != y.first ? x.first < y.first : read[x.second].id < read[y.second].id;
    });
    QList<Pupil> out;
    out.reserve(read.size());
    for (const auto &o : order)
        out.append(std::move(read[o.second]));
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

QList<Pupil> readPupilsSorted(const Connection &c, const QString &condition, const QVariantList &values,
                              const PupilFields &fields)
{
    const QList<int> positions = fieldPositions(fields);
    Statement rows(c, selectOf(positions) + (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition), values);
    return pupilsByName(rows, positions);
}

QList<Pupil> readPupilsByName(const Connection &c, const PupilFields &fields)
{
    return readPupilsSorted(c, QString(), {}, fields);
}

QList<Pupil> readPupilsWhere(const Connection &c, const QString &field, const QString &value)
{
    return readPupilsSorted(c, QStringLiteral("%1 = ? COLLATE %2").arg(quoted(pupilField(field)), kCollation), {value});
}

QList<Pupil> readPupilsWhereNot(const Connection &c, const QString &field, const QString &value)
{
    return readPupilsSorted(c, QStringLiteral("%1 IS NULL OR %1 <> ? COLLATE %2").arg(quoted(pupilField(field)), kCollation),
                            {value});
}

QList<Pupil> findPupilsByName(const Connection &c, const QString &noms, const QString &prenoms)
{
    return readPupilsSorted(c, QStringLiteral("NOMS = ? COLLATE %1 AND \"Prénoms\" = ? COLLATE %1").arg(kCollation),
                            {noms, prenoms});
}

QList<Pupil> readPupilsBornIn(const Connection &c, int year)
{
    return readPupilsSorted(c, QStringLiteral("substr(\"néle\", 1, 4) = ?"),
                            {QString::number(year).rightJustified(4, QLatin1Char('0'))});
}

std::optional<Pupil> readPupil(const Connection &c, int id)
{
    QSqlQuery q = c.exec(pupilsSelect() + QStringLiteral(" WHERE ID = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return pupilFromRecord(q.record());
}

} // namespace tivolan::store
