/*
 * Moves pupils between the table of present pupils and the archive of removed ones, and reads,
 * corrects, lightens or deletes archived records. An archived row holds its own key, then a copy
 * of the pupil's fields, then the fields of the removal; the helpers rely on that order. The
 * archive may not exist yet: reading it then gives an empty result, and archivePupilRow creates
 * it. Work made of several statements runs in one transaction, here or in the caller. Promotions
 * are logged in a separate table.
 */
#include "archive.h"

#include "collation.h"
#include "readers.h"
#include "schema.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace tivolan::store {

namespace {

// The fields of Elèves, quoted, in their order.
QStringList pupilColumns()
{
    QStringList names;
    for (const auto &f : tableDef(t::Eleves).fields)
        names << quoted(f.name);
    return names;
}

// The fields of the register after those of Elèves (date of removal, class
// left, then the later ones), in their order.
QStringList laterColumns()
{
    QStringList names;
    const auto &fields = archiveTable().fields;
    // Index 0 is Rad_Id and the pupil's fields follow, so with 30 of them the later ones would
    // start at index 31.
    for (qsizetype i = 1 + tableDef(t::Eleves).fields.size(); i < fields.size(); ++i)
        names << quoted(fields[i].name);
    return names;
}

// removedFrom reads this result by position, so both must change together.
QString archiveSelect()
{
    return QStringLiteral("SELECT Rad_Id, %1, %2 FROM %3")
        .arg(pupilColumns().join(QStringLiteral(", ")), laterColumns().join(QStringLiteral(", ")), quoted(t::Radies));
}

// Keeps NULL apart from an empty text: archivePupilRow stores '' when it finds no abbreviation for
// the class.
std::optional<QString> optionalText(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

RemovedPupil removedFrom(const QSqlRecord &r)
{
    const int n = tableDef(t::Eleves).fields.size();
    QSqlRecord pupil;
    // The shift by one skips Rad_Id and rebuilds a record laid out like a row of Elèves for
    // pupilFromRecord.
    for (int i = 0; i < n; ++i)
        pupil.append(r.field(i + 1));
    RemovedPupil out;
    out.archiveId = r.value(0).toInt();
    out.pupil = pupilFromRecord(pupil);
    // From here the positions follow laterColumns(): n + 1 is the date of removal, n + 8 the
    // corrections. Reordering those fields would silently shift the values.
    out.removedOn = dateFromStored(r.value(n + 1));
    out.classLeft = r.value(n + 2).isNull() ? QString() : r.value(n + 2).toString();
    out.destination = r.value(n + 3).toString();
    out.classSigle = optionalText(r.value(n + 4));
    out.schoolName = optionalText(r.value(n + 5));
    out.director = optionalText(r.value(n + 6));
    if (!r.value(n + 7).isNull())
        out.directorSex = r.value(n + 7).toInt();
    out.corrections = r.value(n + 8).toString();
    return out;
}

// Runs the work in one transaction on the connection, rolled back if it throws.
template<typename Work> void inTransaction(const Connection &c, Work work)
{
    // SQLite has no nested BEGIN, so the work must not open a transaction itself, and functions
    // that use this helper cannot be called inside one.
    QSqlDatabase db = c.db();
    if (!db.transaction())
        throw StoreError(StoreError::Failed, c.path(), db.lastError().text());
    try {
        // An early return from the work is not a failure: the transaction is still committed.
        work();
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        const QString detail = db.lastError().text();
        db.rollback();
        throw StoreError(StoreError::Failed, c.path(), detail);
    }
}

} // namespace

bool hasTable(const Connection &c, const QString &table)
{
    QSqlQuery q = c.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {table});
    return q.next() && q.value(0).toInt() > 0;
}

bool hasArchive(const Connection &c) { return hasTable(c, t::Radies); }

void ensureArchive(const Connection &c)
{
    if (!hasArchive(c))
        c.exec(createTableSql(archiveTable()));
}

// Copies the row to the archive, then deletes it from Elèves. It opens no transaction, so several
// removals can share one, but the caller must have one open: if the deletion misses, the exception
// comes after the copy was inserted, and only a rollback removes that copy. Returns false, with
// nothing moved, when no pupil has this ID.
bool archivePupilRow(const Connection &c, int id, const QDate &removedOn, const QString &destination)
{
    ensureArchive(c);
    // The eight values selected after these columns must match laterColumns() one for one; the
    // last is NULL because a new record has no corrections.
    const QString columns = pupilColumns().join(QStringLiteral(", "));
    // A destination made only of blanks is stored as NULL, a long one cut at 80 characters.
    const QString dest = destination.trimmed();
    // What the certificate shows today is kept with the record: the class's
    // abbreviation (empty when the class is not in the table), the school's
    // name and its head as the first row of Ecole gives them.
    QSqlQuery copy = c.exec(
        QStringLiteral("INSERT INTO %1 (%2, %3) SELECT %2, ?, Classe, ?, "
                       "COALESCE((SELECT SIGLE_Classe FROM Classes WHERE Nom_Classe = e.Classe COLLATE %5 ORDER BY Cla_Id LIMIT 1), ''), "
                       "(SELECT \"Nom_école\" FROM Ecole ORDER BY Eco_Id LIMIT 1), "
                       "(SELECT Nom_dirlo FROM Ecole ORDER BY Eco_Id LIMIT 1), "
                       "(SELECT sexe_dir FROM Ecole ORDER BY Eco_Id LIMIT 1), NULL "
                       "FROM %4 AS e WHERE ID = ?")
            .arg(quoted(t::Radies), columns, laterColumns().join(QStringLiteral(", ")), quoted(t::Eleves), kCollation),
        {dateToStored(removedOn), dest.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(dest.left(80)), id});
    if (copy.numRowsAffected() != 1)
        return false;
    QSqlQuery gone = c.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(quoted(t::Eleves)), {id});
    if (gone.numRowsAffected() != 1)
        throw StoreError(StoreError::Failed, c.path(), QStringLiteral("radiation"));
    return true;
}

bool archivePupil(const Connection &c, int id, const QDate &removedOn, const QString &destination)
{
    bool done = false;
    inTransaction(c, [&] { done = archivePupilRow(c, id, removedOn, destination); });
    return done;
}

QList<RemovedPupil> readRemovedPupils(const Connection &c)
{
    QList<RemovedPupil> out;
    if (!hasArchive(c))
        return out;
    // Rad_Id comes last to give pupils of the same name a fixed order.
    QSqlQuery q = c.exec(archiveSelect()
                         + QStringLiteral(" ORDER BY NOMS COLLATE %1, %2 COLLATE %1, Rad_Id")
                               .arg(kCollation, quoted(QStringLiteral("Prénoms"))));
    while (q.next())
        out << removedFrom(q.record());
    return out;
}

std::optional<RemovedPupil> readRemovedPupil(const Connection &c, int archiveId)
{
    if (!hasArchive(c))
        return std::nullopt;
    QSqlQuery q = c.exec(archiveSelect() + QStringLiteral(" WHERE Rad_Id = ?"), {archiveId});
    if (!q.next())
        return std::nullopt;
    return removedFrom(q.record());
}

// Moves a record back to Elèves and returns the pupil's ID there, or nothing when the archive or
// record does not exist. Only the fields of Elèves are copied; removal date, destination and
// corrections go with the deleted row.
std::optional<int> reenrolPupil(const Connection &c, int archiveId)
{
    std::optional<int> number;
    inTransaction(c, [&] {
        if (!hasArchive(c))
            return;
        QSqlQuery former = c.exec(QStringLiteral("SELECT ID FROM %1 WHERE Rad_Id = ?").arg(quoted(t::Radies)), {archiveId});
        if (!former.next())
            return;
        const QVariant id = former.value(0);
        bool free = !id.isNull();
        // A pupil archived as 57 returns as 57 unless a present pupil now holds that ID; then, or
        // when no ID was kept, another one is given.
        if (free) {
            QSqlQuery taken = c.exec(QStringLiteral("SELECT count(*) FROM %1 WHERE ID = ?").arg(quoted(t::Eleves)), {id});
            free = taken.next() && taken.value(0).toInt() == 0;
        }
        QStringList columns = pupilColumns();
        QStringList source = columns;
        if (!free)
            source.first() = QStringLiteral("NULL"); // numbered by the engine
        QSqlQuery back = c.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE Rad_Id = ?")
                                    .arg(quoted(t::Eleves), columns.join(QStringLiteral(", ")),
                                         source.join(QStringLiteral(", ")), quoted(t::Radies)),
                                {archiveId});
        if (back.numRowsAffected() != 1)
            throw StoreError(StoreError::Failed, c.path(), QStringLiteral("réinscription"));
        const int given = free ? id.toInt() : back.lastInsertId().toInt();
        c.exec(QStringLiteral("DELETE FROM %1 WHERE Rad_Id = ?").arg(quoted(t::Radies)), {archiveId});
        number = given;
    });
    return number;
}

namespace {

// Serves both to compare values and to write the log. Only a value that reads as a date and is
// exactly ten characters long is reformatted; longer text stays as it is.
QString traceValue(const QVariant &v)
{
    if (v.isNull())
        return QString();
    const QDate d = dateFromStored(v);
    return d.isValid() && v.toString().size() == 10 ? d.toString(QStringLiteral("dd/MM/yyyy")) : v.toString();
}

} // namespace

// Updates one archived record and logs each change in its Corrections field. Returns nothing when
// there is no such record, otherwise the number of fields really changed, possibly 0. A refused
// field throws, which also undoes the changes already applied from the list.
std::optional<int> correctRemovedPupil(const Connection &c, int archiveId, const QList<FieldChange> &changes,
                                       const QDate &today)
{
    const TableDef &def = archiveTable();
    std::optional<int> changed;
    inTransaction(c, [&] {
        if (!hasArchive(c))
            return;
        QSqlQuery now = c.exec(QStringLiteral("SELECT * FROM %1 WHERE Rad_Id = ?").arg(quoted(t::Radies)), {archiveId});
        if (!now.next())
            return;
        const QSqlRecord before = now.record();
        QStringList trace;
        int n = 0;
        for (const FieldChange &change : changes) {
            const auto f = std::find_if(def.fields.begin(), def.fields.end(),
                                        [&](const FieldDef &d) { return d.name == change.field; });
            // Refuses unknown names, the key (first field), the former ID and the log itself. The
            // name goes into the SQL text, where a bound parameter cannot stand, so it has to
            // match the table definition.
            if (f == def.fields.end() || f == def.fields.begin() || f->name == QLatin1String("ID")
                || f->name == QLatin1String("Corrections"))
                throw StoreError(StoreError::Failed, c.path(), QStringLiteral("champ ") + change.field);
            QVariant value = change.value;
            if (value.typeId() == QMetaType::QDate)
                value = dateToStored(value.toDate());
            if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
                value = QVariant(QMetaType::fromType<QString>());
            const QVariant former = before.value(f->name);
            // NULL and '' give the same text, so the second test is needed for a stored ''
            // replaced by NULL to count as a change.
            if (traceValue(former) == traceValue(value) && former.isNull() == value.isNull())
                continue;
            c.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE Rad_Id = ?").arg(quoted(t::Radies), quoted(f->name)),
                   {value, archiveId});
            // One arg() call takes all four values, so a "%1" typed inside a value is not mistaken
            // for a placeholder. A line ends like: Destination: "Lyon" -> "Lille".
            trace << QStringLiteral("%1 %2: \"%3\" -> \"%4\"")
                         .arg(today.toString(QStringLiteral("dd/MM/yyyy")), f->name, traceValue(former), traceValue(value));
            ++n;
        }
        if (!trace.isEmpty()) {
            // Earlier lines are kept and the new ones go after them.
            const QString old = before.value(QStringLiteral("Corrections")).toString();
            c.exec(QStringLiteral("UPDATE %1 SET Corrections = ? WHERE Rad_Id = ?").arg(quoted(t::Radies)),
                   {(old.isEmpty() ? QString() : old + QLatin1Char('\n')) + trace.join(QLatin1Char('\n')), archiveId});
        }
        changed = n;
    });
    return changed;
}

// This one list drives the selection, the preview and the erasure, so a field added here is taken
// into account by all three. Each name must be a field of the archive table.
const QStringList &lightenedFields()
{
    static const QStringList fields{QStringLiteral("téldom"),       QStringLiteral("télpère"),
                                    QStringLiteral("télmère"),      QStringLiteral("Tel4"),
                                    QStringLiteral("email"),        QStringLiteral("Observations"),
                                    QStringLiteral("Informations")};
    return fields;
}

namespace {

// Records removed before the day that hold one of the lightened fields.
QString lighteningWhere()
{
    QStringList filled;
    for (const QString &f : lightenedFields())
        filled << QStringLiteral("(%1 IS NOT NULL AND %1 <> '')").arg(quoted(f));
    // The comparison is strict: with 1 September 2020, a pupil removed that very day is left out,
    // as is one without a removal date. The parentheses keep every OR term under the date
    // condition. Callers bind the day to the single question mark.
    return QStringLiteral(" WHERE \"Radiéle\" < ? AND (%1)").arg(filled.join(QStringLiteral(" OR ")));
}

} // namespace

QList<LighteningCandidate> lighteningPreview(const Connection &c, const QDate &before)
{
    QList<LighteningCandidate> out;
    if (!hasArchive(c))
        return out;
    QStringList columns{QStringLiteral("Rad_Id"), QStringLiteral("NOMS"), quoted(QStringLiteral("Prénoms")),
                        quoted(QStringLiteral("Radiéle"))};
    for (const QString &f : lightenedFields())
        columns << quoted(f);
    QSqlQuery q = c.exec(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), quoted(t::Radies))
                             + lighteningWhere() + QStringLiteral(" ORDER BY \"Radiéle\", Rad_Id"),
                         {dateToStored(before)});
    while (q.next()) {
        LighteningCandidate r{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), dateFromStored(q.value(3)), {}};
        // Columns 0 to 3 are the key, the names and the date, so column 4 + i belongs to
        // lightenedFields()[i].
        for (int i = 0; i < lightenedFields().size(); ++i)
            if (!q.value(4 + i).isNull() && !q.value(4 + i).toString().isEmpty())
                r.filled << lightenedFields()[i];
        out << r;
    }
    return out;
}

int lightenRemovedPupils(const Connection &c, const QDate &before)
{
    int n = 0;
    inTransaction(c, [&] {
        if (!hasArchive(c))
            return;
        QStringList set;
        for (const QString &f : lightenedFields())
            set << quoted(f) + QStringLiteral(" = NULL");
        // With the same condition as the preview, the same day and unchanged data, the count
        // equals the records listed there. Erased records no longer match, so a second run gives
        // 0.
        QSqlQuery q = c.exec(QStringLiteral("UPDATE %1 SET %2").arg(quoted(t::Radies), set.join(QStringLiteral(", ")))
                                 + lighteningWhere(),
                             {dateToStored(before)});
        n = q.numRowsAffected();
    });
    return n;
}

// A single DELETE is atomic by itself, hence no inTransaction. The row is copied nowhere first, so
// a safety copy is up to the caller.
bool purgeRemovedPupil(const Connection &c, int archiveId)
{
    if (!hasArchive(c))
        return false;
    return c.exec(QStringLiteral("DELETE FROM %1 WHERE Rad_Id = ?").arg(quoted(t::Radies)), {archiveId}).numRowsAffected() == 1;
}

std::optional<PromotionDone> lastPromotion(const Connection &c)
{
    if (!hasTable(c, t::Passages))
        return std::nullopt;
    // The school year's text decides, then the highest Pas_Id, not the date done: a promotion for
    // 2023 recorded after the one for 2024 does not replace it.
    QSqlQuery q = c.exec(QStringLiteral("SELECT \"Annéescolaire\", \"Passéle\" FROM %1 "
                                        "ORDER BY \"Annéescolaire\" DESC, Pas_Id DESC LIMIT 1")
                             .arg(quoted(t::Passages)));
    if (!q.next())
        return std::nullopt;
    return PromotionDone{q.value(0).toString(), dateFromStored(q.value(1))};
}

// Adds a row at each call, even for a school year already recorded, and creates the table when it
// is absent.
void recordPromotion(const Connection &c, const PromotionDone &done)
{
    if (!hasTable(c, t::Passages))
        c.exec(createTableSql(promotionsTable()));
    c.exec(QStringLiteral("INSERT INTO %1 (\"Annéescolaire\", \"Passéle\") VALUES (?, ?)").arg(quoted(t::Passages)),
           {done.schoolYear, dateToStored(done.doneOn)});
}

} // namespace tivolan::store
