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
constexpr int kNoms = 2, kNele = 4, kInscritle = 9;
const std::array<TextField, 26> kTextFields{nullptr,           &Pupil::sexe,          &Pupil::noms,      &Pupil::prenoms,
                                            nullptr,           &Pupil::neA,           &Pupil::adresse,   &Pupil::pere,
                                            &Pupil::mere,      nullptr,               &Pupil::teldom,    &Pupil::telpere,
                                            &Pupil::telmere,   &Pupil::tel4,          &Pupil::photos,    &Pupil::observations,
                                            &Pupil::informations, &Pupil::classe,     &Pupil::nationalite, &Pupil::codePostal,
                                            &Pupil::tarifcantine, &Pupil::etudesurveillee, &Pupil::activiteA, &Pupil::activiteB,
                                            &Pupil::email,     &Pupil::matricule};

// The positions in the schema of the fields to read: the record number
// first, the surname always (the order is made on it).
QList<int> fieldPositions(const PupilFields &fields)
{
    const auto &defs = tableDef(t::Eleves).fields;
    QList<int> positions{0};
    for (int i = 1; i < defs.size(); ++i)
        if (fields.isEmpty() || i == kNoms || fields.contains(defs[i].name))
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

// Dates are stored as ISO text; anything after the day is passed over.
QDate dateOfText(const QString &stored) { return QDate::fromString(stored.left(10), Qt::ISODate); }

// Reads every row of the statement (its columns at the given positions) and
// returns them in alphabetical order of surname, equal surnames by record
// number. The order is found once per distinct surname, not per comparison.
QList<Pupil> pupilsByName(Statement &rows, const QList<int> &positions)
{
    // The rows are first kept as they come, their UTF-8 bytes side by side,
    // and put in order; each pupil record is then made once, in its place in
    // the list. A value that repeats from pupil to pupil (a surname, a class,
    // a town, a date) is decoded once and shared by the records.
    struct Span {
        qsizetype at = -1; // negative: the value is missing
        qsizetype size = 0;
    };
    struct Row {
        int rank;     // of the surname; missing surnames come first
        int id;
        size_t first; // its first span
    };
    const int columns = int(positions.size());
    const int nomsColumn = int(positions.indexOf(kNoms));
    std::string bytes;
    std::vector<Span> spans;
    std::vector<Row> order;
    SharedValues<int> surnameIndex;
    QList<QString> surnames;
    while (rows.next()) {
        Row row{-1, rows.integer(0), spans.size()};
        for (int c = 1; c < columns; ++c) {
            if (rows.isNull(c)) {
                spans.push_back({});
                continue;
            }
            const std::string_view b = rows.bytes(c);
            spans.push_back({qsizetype(bytes.size()), qsizetype(b.size())});
            bytes.append(b);
            if (c == nomsColumn)
                row.rank = surnameIndex.get(b, [&](std::string_view name) {
                    surnames.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
                    return int(surnames.size() - 1);
                });
        }
        order.push_back(row);
    }

    // Each distinct surname is ranked once; the rows are sorted on numbers.
    const QHash<QString, int> ranks = frenchRanks(surnames);
    QList<int> rankOf;
    rankOf.reserve(surnames.size());
    for (const QString &name : surnames)
        rankOf.append(ranks.value(name));
    for (Row &row : order)
        if (row.rank >= 0)
            row.rank = rankOf[row.rank];
    std::sort(order.begin(), order.end(),
              [](const Row &x, const Row &y) { return x.rank != y.rank ? x.rank < y.rank : x.id < y.id; });

    std::vector<SharedValues<QString>> texts(static_cast<size_t>(columns));
    SharedValues<QDate> dates;
    const auto fromUtf8 = [](std::string_view b) { return QString::fromUtf8(b.data(), qsizetype(b.size())); };
    // First names, addresses, parents, telephones and notes are mostly one
    // per pupil or per family: they are decoded where they are, not looked up.
    QList<bool> shared(columns);
    for (int c = 1; c < columns; ++c) {
        const TextField m = kTextFields[size_t(positions[c])];
        shared[c] = m && m != &Pupil::prenoms && m != &Pupil::adresse && m != &Pupil::pere && m != &Pupil::mere
                    && m != &Pupil::teldom && m != &Pupil::telpere && m != &Pupil::telmere && m != &Pupil::tel4
                    && m != &Pupil::observations && m != &Pupil::informations && m != &Pupil::email
                    && m != &Pupil::matricule && m != &Pupil::photos;
    }
    QList<Pupil> out;
    out.reserve(qsizetype(order.size()));
    for (const Row &row : order) {
        Pupil &p = out.emplaceBack();
        p.id = row.id;
        for (int c = 1; c < columns; ++c) {
            const Span &span = spans[row.first + size_t(c - 1)];
            if (span.at < 0)
                continue;
            const std::string_view b(bytes.data() + span.at, size_t(span.size));
            const int f = positions[c];
            if (f == kNele || f == kInscritle)
                (f == kNele ? p.nele : p.inscritle) = dates.get(b, [&](std::string_view d) { return dateOfText(fromUtf8(d)); });
            else if (shared[c])
                p.*kTextFields[size_t(f)] = texts[size_t(c)].get(b, fromUtf8);
            else
                p.*kTextFields[size_t(f)] = fromUtf8(b);
        }
    }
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
    return v.isNull() ? QDate() : dateOfText(v.toString());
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

QList<Pupil> readPupilsWhere(const Connection &c, const QString &field, const QString &value, const PupilFields &fields)
{
    return readPupilsSorted(c, QStringLiteral("%1 = ? COLLATE %2").arg(quoted(pupilField(field)), kCollation), {value},
                            fields);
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
