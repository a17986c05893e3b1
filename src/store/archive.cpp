#include "archive.h"

#include "collation.h"
#include "readers.h"
#include "schema.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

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

QString archiveSelect()
{
    return QStringLiteral("SELECT Rad_Id, %1, %2, %3 FROM %4")
        .arg(pupilColumns().join(QStringLiteral(", ")), quoted(QStringLiteral("Radiéle")),
             quoted(QStringLiteral("Classequittée")), quoted(t::Radies));
}

RemovedPupil removedFrom(const QSqlRecord &r)
{
    const int n = tableDef(t::Eleves).fields.size();
    QSqlRecord pupil;
    for (int i = 0; i < n; ++i)
        pupil.append(r.field(i + 1));
    RemovedPupil out;
    out.archiveId = r.value(0).toInt();
    out.pupil = pupilFromRecord(pupil);
    out.removedOn = dateFromStored(r.value(n + 1));
    out.classLeft = r.value(n + 2).isNull() ? QString() : r.value(n + 2).toString();
    return out;
}

// Runs the work in one transaction on the connection, rolled back if it throws.
template<typename Work> void inTransaction(const Connection &c, Work work)
{
    QSqlDatabase db = c.db();
    if (!db.transaction())
        throw StoreError(StoreError::Failed, c.path(), db.lastError().text());
    try {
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

bool hasArchive(const Connection &c)
{
    QSqlQuery q = c.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
                         {t::Radies});
    return q.next() && q.value(0).toInt() > 0;
}

void ensureArchive(const Connection &c)
{
    if (!hasArchive(c))
        c.exec(createTableSql(archiveTable()));
}

bool archivePupilRow(const Connection &c, int id, const QDate &removedOn)
{
    ensureArchive(c);
    const QString columns = pupilColumns().join(QStringLiteral(", "));
    QSqlQuery copy = c.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) SELECT %2, ?, Classe FROM %5 WHERE ID = ?")
                                .arg(quoted(t::Radies), columns, quoted(QStringLiteral("Radiéle")),
                                     quoted(QStringLiteral("Classequittée")), quoted(t::Eleves)),
                            {dateToStored(removedOn), id});
    if (copy.numRowsAffected() != 1)
        return false;
    QSqlQuery gone = c.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(quoted(t::Eleves)), {id});
    if (gone.numRowsAffected() != 1)
        throw StoreError(StoreError::Failed, c.path(), QStringLiteral("radiation"));
    return true;
}

bool archivePupil(const Connection &c, int id, const QDate &removedOn)
{
    bool done = false;
    inTransaction(c, [&] { done = archivePupilRow(c, id, removedOn); });
    return done;
}

QList<RemovedPupil> readRemovedPupils(const Connection &c)
{
    QList<RemovedPupil> out;
    if (!hasArchive(c))
        return out;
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

} // namespace tivolan::store
