/*
 * Reads the tables into records, and pupils into a compact form sorted by surname. The pupil
 * queries by condition go through readPupilsSorted, which chooses the columns, runs the statement
 * and hands it to pupilsByName; that stores repeated values once and packs the others into byte
 * blocks. PupilRows then rebuilds a Pupil when one is asked for. Column positions tie the parts
 * together: kTextFields, the select list and pupilFromRecord all follow the field order of the
 * schema, so a change of schema must reach each of them.
 */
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
    // Keeps a missing value apart from an empty text.
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

QString pupilsSelect() { return QStringLiteral("SELECT * FROM ") + quoted(t::Eleves); }

// Where each field of Elèves (in the schema's order) goes in a pupil record;
// the record number and the two dates are read apart.
using TextField = QString Pupil::*;
// Positions of the surname and of the two dates in the schema; the dates have no entry in
// kTextFields.
constexpr int kNoms = 2, kNele = 4, kInscritle = 9;
// The index is the schema position, the same number pupilFromRecord uses. Positions 0, 4 and 9 are
// null because they are not text members.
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
    // An empty set asks for the whole record. Asking for the class alone gives 0, 2 and 17: record
    // number, surname, class.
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
    // Column c of the result is field positions[c]; pupilsByName relies on it.
    for (const int i : positions)
        names << quoted(defs[i].name);
    return QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), quoted(t::Eleves));
}

// Dates are stored as ISO text; anything after the day is passed over.
QDate dateOfText(const QString &stored) { return QDate::fromString(stored.left(10), Qt::ISODate); }


// Values of a row of Elèves that are kept apart, one after the other: each
// is its length plus one (0 when the value is missing) written 7 bits to a
// byte, then its UTF-8 bytes.
void putLength(char *&out, size_t n)
{
    // The low 7 bits go first, and a set high bit says that more follow: 300 is written as AC 02.
    while (n >= 0x80) {
        *out++ = char(0x80 | (n & 0x7F));
        n >>= 7;
    }
    *out++ = char(n);
}

size_t lengthSize(size_t n)
{
    // Must agree with putLength, since the room for a row is reserved from it: 127 takes one byte,
    // 128 takes two.
    size_t bytes = 1;
    for (; n >= 0x80; n >>= 7)
        ++bytes;
    return bytes;
}

size_t takeLength(const char *&in)
{
    // Moves the caller's pointer past the length: AC 02 gives 0x2C + (2 << 7) = 300. It has no end
    // to check against, so it must start exactly where putLength wrote.
    size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(*in++);
        n |= size_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return n;
    }
}

// Fields whose value is mostly one per pupil or per family: decoded where
// they are each time, not looked up among shared values.
bool ownValue(TextField m)
{
    // The surname is absent here although it varies much: it has to be a shared value, because
    // ranking works on the list of distinct surnames.
    return m == &Pupil::prenoms || m == &Pupil::adresse || m == &Pupil::pere || m == &Pupil::mere
           || m == &Pupil::teldom || m == &Pupil::telpere || m == &Pupil::telmere || m == &Pupil::tel4
           || m == &Pupil::observations || m == &Pupil::informations || m == &Pupil::email || m == &Pupil::matricule
           || m == &Pupil::photos;
}

QString fromUtf8(std::string_view b) { return QString::fromUtf8(b.data(), qsizetype(b.size())); }

} // namespace

// The columns of a pupil list, split by how often values repeat. Sorting moves the small Row
// entries only; refs and the byte blocks stay in reading order, and Row::index and Row::bytes lead
// back to them.
struct PupilRows::Data {
    struct Row {
        int rank;          // of the surname (-1: missing); the surname's index while reading
        int id;
        int index;         // in reading order: where its shared values are
        const char *bytes; // its own values
    };
    // A field whose values are shared: each distinct value once.
    struct Shared {
        // One of text and date is set, and it tells which of the two lists below is filled.
        TextField text = nullptr;
        QDate Pupil::*date = nullptr;
        QList<QString> texts;
        QList<QDate> dates;
    };
    std::vector<Row> rows;
    std::vector<Shared> shared;
    std::vector<TextField> own;
    std::vector<qint32> refs; // per row in reading order, one per shared field: the value's index, -1 when missing
    // Own the memory that Row::bytes points into, so those pointers hold as long as this object
    // lives.
    std::vector<std::unique_ptr<char[]>> blocks;
    size_t left = 0;
    char *next = nullptr;

    // Room for `n` bytes that never moves.
    char *room(size_t n)
    {
        constexpr size_t kBlock = size_t(1) << 20;
        // What remains of the previous block is given up. A request above 1 MiB gets a block of
        // its own size, so a row's bytes are never split.
        if (n > left) {
            const size_t size = std::max(n, kBlock);
            blocks.emplace_back(new char[size]);
            next = blocks.back().get();
            left = size;
        }
        char *at = next;
        next += n;
        left -= n;
        return at;
    }
};

namespace {

// Reads every row of the statement (its columns at the given positions) and
// keeps them in alphabetical order of surname, equal surnames by record
// number. The order is found once per distinct surname, not per comparison.
std::shared_ptr<const PupilRows::Data> pupilsByName(Statement &rows, const QList<int> &positions)
{
    using Data = PupilRows::Data;
    auto data = std::make_shared<Data>();
    Data &d = *data;
    const int columns = int(positions.size());
    // Where each column goes: a shared field (its index) or a field of its own (-1 - index).
    QList<int> slot(columns, 0);
    int nomsShared = -1;
    for (int c = 1; c < columns; ++c) {
        const int f = positions[c];
        const TextField m = kTextFields[size_t(f)];
        // The two dates are tested first, because their entry in kTextFields is null and says
        // nothing about sharing.
        if (f == kNele || f == kInscritle || !ownValue(m)) {
            Data::Shared sh;
            if (f == kNele || f == kInscritle)
                sh.date = f == kNele ? &Pupil::nele : &Pupil::inscritle;
            else
                sh.text = m;
            if (f == kNoms)
                nomsShared = int(d.shared.size());
            slot[c] = int(d.shared.size());
            d.shared.push_back(std::move(sh));
        } else {
            // Own fields count down from -1, so the sign tells the two kinds apart: the second own
            // field is -2, and -1 - (-2) gives back index 1.
            slot[c] = -1 - int(d.own.size());
            d.own.push_back(m);
        }
    }
    // One index per shared column, from the stored bytes to the value's place in texts or dates.
    // The function passed to get adds a new value and returns that place.
    std::vector<SharedValues<int>> indexes(d.shared.size());
    std::vector<std::string_view> own(d.own.size());
    while (rows.next()) {
        Data::Row row{-1, rows.integer(0), int(d.rows.size()), nullptr};
        size_t need = 0;
        for (int c = 1; c < columns; ++c) {
            const bool missing = rows.isNull(c);
            const std::string_view b = missing ? std::string_view() : rows.bytes(c);
            if (slot[c] >= 0) {
                Data::Shared &sh = d.shared[size_t(slot[c])];
                // One entry is added per shared column even when the value is missing; fill finds
                // a row by multiplication and needs equal strides.
                d.refs.push_back(missing ? -1 : indexes[size_t(slot[c])].get(b, [&sh](std::string_view v) {
                    if (sh.date) {
                        sh.dates.append(dateOfBytes(v));
                        return int(sh.dates.size() - 1);
                    }
                    sh.texts.append(fromUtf8(v));
                    return int(sh.texts.size() - 1);
                }));
            } else {
                // A missing value is told from an empty one by its data.
                own[size_t(-1 - slot[c])] = missing ? std::string_view() : std::string_view(b.data() ? b.data() : "", b.size());
                // A missing value takes one byte, the length 0. "Léa" is 4 bytes in UTF-8, so it
                // needs 1 + 4 = 5 and is stored as 05 followed by its bytes.
                need += missing ? 1 : lengthSize(b.size() + 1) + b.size();
            }
        }
        // The last d.shared.size() entries of refs belong to this row. With 3 shared fields and
        // the surname second, the first row reads entry 3 - 3 + 1 = 1.
        if (nomsShared >= 0)
            row.rank = d.refs[d.refs.size() - d.shared.size() + size_t(nomsShared)];
        // Without own fields bytes stays null, and fill has nothing to decode.
        if (need) {
            char *out = d.room(need);
            row.bytes = out;
            // Written in the order of d.own, which fill follows when reading. The views are copied
            // here, before the statement moves to its next row.
            for (const std::string_view v : own) {
                if (!v.data()) {
                    putLength(out, 0);
                    continue;
                }
                putLength(out, v.size() + 1);
                std::copy(v.begin(), v.end(), out);
                out += v.size();
            }
        }
        d.rows.push_back(row);
    }

    // Each distinct surname is ranked once; the rows are sorted on numbers.
    if (nomsShared >= 0) {
        // Turns the place of a surname in texts into its alphabetical rank. Surnames read as
        // Petit, Blanc, Petit have places 0, 1, 0 and become ranks 1, 0, 1. A missing surname
        // keeps -1.
        const QList<int> rankOf = frenchRankList(d.shared[size_t(nomsShared)].texts);
        for (Data::Row &row : d.rows)
            if (row.rank >= 0)
                row.rank = rankOf[row.rank];
    }
    // The record number settles equal ranks, so the order does not depend on how SQLite returned
    // the rows.
    std::sort(d.rows.begin(), d.rows.end(),
              [](const Data::Row &x, const Data::Row &y) { return x.rank != y.rank ? x.rank < y.rank : x.id < y.id; });
    return data;
}

// The field name as spelled in the schema; refuses anything else.
QString pupilField(const QString &field)
{
    // The name ends up inside the SQL text, where it cannot be bound, so the schema's spelling is
    // returned and the caller's text never enters the statement.
    for (const auto &f : tableDef(t::Eleves).fields)
        if (f.name.compare(field, Qt::CaseInsensitive) == 0)
            return f.name;
    throw StoreError(StoreError::Failed, QString(), QStringLiteral("champ inconnu: ") + field);
}

} // namespace

PupilRows::PupilRows(QList<Pupil> records) : records_(std::move(records)) {}

PupilRows::PupilRows(std::initializer_list<Pupil> records) : records_(records) {}

PupilRows::PupilRows(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

// The rows are either a plain list or the packed data; data_ being set decides which, here and in
// the methods below.
qsizetype PupilRows::size() const { return data_ ? qsizetype(data_->rows.size()) : records_.size(); }

Pupil PupilRows::at(qsizetype i) const
{
    if (!data_)
        return records_.at(i);
    // Fields that were not read keep the values of a new Pupil.
    Pupil p;
    fill(i, p);
    return p;
}

// Overwrites a pupil the caller may reuse from row to row. In packed form it sets the record
// number and the fields that were read, and leaves the others as they were in p; in list form the
// whole record is replaced.
void PupilRows::fill(qsizetype i, Pupil &p) const
{
    if (!data_) {
        p = records_.at(i);
        return;
    }
    const Data &d = *data_;
    Q_ASSERT(i >= 0 && i < size());
    const Data::Row &row = d.rows[size_t(i)];
    p.id = row.id;
    // Uses the reading index, not i, because the rows have been sorted since: the row read seventh
    // has index 6, and with 5 shared fields its entries start at 30.
    const qint32 *ref = d.refs.data() + size_t(row.index) * d.shared.size();
    for (size_t s = 0; s < d.shared.size(); ++s) {
        const Data::Shared &sh = d.shared[s];
        if (sh.date)
            p.*sh.date = ref[s] < 0 ? QDate() : sh.dates[ref[s]];
        else
            p.*sh.text = ref[s] < 0 ? QString() : sh.texts[ref[s]];
    }
    const char *b = row.bytes;
    // These must be decoded in order, since the length of one value is what tells where the next
    // begins.
    for (const TextField f : d.own) {
        const size_t n = takeLength(b);
        if (n == 0) {
            p.*f = QString();
            continue;
        }
        // The stored length is one too high on purpose: 1 means an empty text, 0 a missing one.
        p.*f = QString::fromUtf8(b, qsizetype(n - 1));
        b += n - 1;
    }
}

QList<Pupil> PupilRows::toList() const
{
    if (!data_)
        return records_;
    // Decodes the whole list at once, which gives up the saving of the packed form.
    QList<Pupil> out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(at(i));
    return out;
}

QDate dateFromStored(const QVariant &v)
{
    return v.isNull() ? QDate() : dateOfText(v.toString());
}

QDate dateOfBytes(std::string_view b)
{
    const auto digit = [&b](size_t i) { return b[i] >= '0' && b[i] <= '9'; };
    // The size is tested first, so the fixed positions after it are within the text. This path
    // reads a plain date without building a QString.
    if (b.size() >= 10 && b[4] == '-' && b[7] == '-' && digit(0) && digit(1) && digit(2) && digit(3) && digit(5)
        && digit(6) && digit(8) && digit(9)) {
        const auto number = [&b](size_t at, size_t n) {
            int v = 0;
            for (size_t i = at; i < at + n; ++i)
                v = v * 10 + (b[i] - '0');
            return v;
        };
        // A day that does not exist, such as 2015-02-30, gives an invalid QDate. Characters after
        // the tenth are ignored, so "2015-09-01 00:00:00" gives 1 September 2015.
        return QDate(number(0, 4), number(5, 2), number(8, 2));
    }
    return dateOfText(QString::fromUtf8(b.data(), qsizetype(b.size())));
}

QVariant dateToStored(const QDate &d)
{
    // An invalid date becomes a null value of text type, which is stored as NULL and read back as
    // an invalid date.
    if (!d.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return d.toString(Qt::ISODate);
}

std::optional<QDate> parseTypedDate(const QString &typed)
{
    const QString t = typed.trimmed();
    // Day first, with a four-digit year; the two separators may differ and have spaces around
    // them. "3/9/2015" is 3 September 2015.
    static const QRegularExpression french(QStringLiteral("^(\\d{1,2})\\s*[/.-]\\s*(\\d{1,2})\\s*[/.-]\\s*(\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    QDate d;
    if (const auto m = french.match(t); m.hasMatch())
        d = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    else if (const auto m = iso.match(t); m.hasMatch())
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Catches both a text of neither form and a well-formed date that does not exist, such as
    // 31/02/2015.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString displayDate(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    const QDate d = dateFromStored(stored);
    // A stored text that is not a date is shown as it stands, so the user can still see it.
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : stored.toString();
}

Pupil pupilFromRecord(const QSqlRecord &r)
{
    Pupil p;
    // The numbers are schema positions, so the record must come from a SELECT * on the pupil
    // table, not from selectOf with a reduced set.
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
    Statement q(c, QStringLiteral("SELECT count(*) FROM ") + quoted(tableDef(table).name));
    return q.next() ? q.integer(0) : 0;
}

std::optional<School> readSchool(const Connection &c)
{
    // The lowest number answers if the table holds several rows; an empty table gives nothing.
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
    // toInt would turn NULL into 0, so a missing value leaves the field unset.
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
    // Here a NULL text becomes an empty QString; unlike in readSchool, the two are not told apart.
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
        // Keeps a tariff without a price apart from one whose price is 0.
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
    // The table varies, so its name and its first field, used for the order, are taken from the
    // schema.
    QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(quoted(def.name), quoted(def.fields[0].name)));
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

PupilRows readPupilsSorted(const Connection &c, const QString &condition, const QVariantList &values,
                           const PupilFields &fields)
{
    const QList<int> positions = fieldPositions(fields);
    // The condition goes into the SQL as it is, so it must be built from fixed text and checked
    // names, with values passed for its ? marks. There is no ORDER BY, because pupilsByName does
    // the sorting.
    Statement rows(c, selectOf(positions) + (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition), values);
    return PupilRows(pupilsByName(rows, positions));
}

PupilRows readPupilsByName(const Connection &c, const PupilFields &fields)
{
    return readPupilsSorted(c, QString(), {}, fields);
}

PupilRows readPupilsWhere(const Connection &c, const QString &field, const QString &value, const PupilFields &fields)
{
    // Pupils whose field is NULL do not match, whatever the value.
    return readPupilsSorted(c, QStringLiteral("%1 = ? COLLATE %2").arg(quoted(pupilField(field)), kCollation), {value},
                            fields);
}

QList<Pupil> readPupilsWhereNot(const Connection &c, const QString &field, const QString &value)
{
    // A comparison with NULL is not true in SQL, so without the first test pupils lacking a value
    // would be in neither this list nor that of readPupilsWhere.
    return readPupilsSorted(c, QStringLiteral("%1 IS NULL OR %1 <> ? COLLATE %2").arg(quoted(pupilField(field)), kCollation),
                            {value});
}

QList<Pupil> findPupilsByName(const Connection &c, const QString &noms, const QString &prenoms)
{
    // Both names must match; %1 is filled in twice by the one argument.
    return readPupilsSorted(c, QStringLiteral("NOMS = ? COLLATE %1 AND \"Prénoms\" = ? COLLATE %1").arg(kCollation),
                            {noms, prenoms});
}

PupilRows readPupilsBornIn(const Connection &c, int year, const PupilFields &fields)
{
    // Compares the first four characters of the stored date as text, so the year is padded with
    // zeros: 987 is looked for as "0987". Pupils without a date are left out.
    return readPupilsSorted(c, QStringLiteral("substr(\"néle\", 1, 4) = ?"),
                            {QString::number(year).rightJustified(4, QLatin1Char('0'))}, fields);
}

std::optional<Pupil> readPupil(const Connection &c, int id)
{
    // Selects all columns, as the positions in pupilFromRecord require.
    QSqlQuery q = c.exec(pupilsSelect() + QStringLiteral(" WHERE ID = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return pupilFromRecord(q.record());
}

} // namespace tivolan::store
