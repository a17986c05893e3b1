/*
 * Reads and writes the rows of Elèves by ID, along with the activity names in Ecole and the lists
 * that feed the drop-downs. The single-ID lookups go through oneId, which turns "no row" and NULL
 * alike into an empty optional. Values are bound as parameters, while table and column names,
 * which cannot be bound, come from the schema or are quoted. To add a pupil, a number is obtained
 * from nextFreeId and then passed to insertRecord; nothing is reserved between the two calls.
 */
#include "record_store.h"

#include "store/readers.h"
#include "store/schema.h"
#include "store/writers.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace tivolan::record {

namespace {

const QString &pupils()
{
    static const QString name = store::quoted(store::t::Eleves);
    return name;
}

std::optional<int> oneId(const store::Connection &c, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = c.exec(sql, values);
    // Both tests are needed: min() and max() over no rows still return one row, holding NULL,
    // which toInt would turn into 0.
    if (!q.next() || q.value(0).isNull())
        return std::nullopt;
    return q.value(0).toInt();
}

} // namespace

std::optional<int> firstId(const store::Connection &c) { return oneId(c, QStringLiteral("SELECT min(ID) FROM ") + pupils()); }
std::optional<int> lastId(const store::Connection &c) { return oneId(c, QStringLiteral("SELECT max(ID) FROM ") + pupils()); }

// Steps over gaps, and id itself need not exist: with IDs 1, 2 and 5, the next after 2 or 3 is 5,
// and after 5 there is none.
std::optional<int> nextId(const store::Connection &c, int id)
{
    return oneId(c, QStringLiteral("SELECT min(ID) FROM ") + pupils() + QStringLiteral(" WHERE ID > ?"), {id});
}

std::optional<int> previousId(const store::Connection &c, int id)
{
    return oneId(c, QStringLiteral("SELECT max(ID) FROM ") + pupils() + QStringLiteral(" WHERE ID < ?"), {id});
}

bool idExists(const store::Connection &c, int id)
{
    return oneId(c, QStringLiteral("SELECT ID FROM ") + pupils() + QStringLiteral(" WHERE ID = ?"), {id}).has_value();
}

int countPupils(const store::Connection &c) { return store::countRows(c, store::t::Eleves); }

// Count plus one is tried first and may fill a gap: IDs 1, 2, 5 give 4. When it is taken, as with
// 1, 2, 4, the highest ID plus one is used: 5.
int nextFreeId(const store::Connection &c)
{
    const int wanted = countPupils(c) + 1;
    if (!idExists(c, wanted))
        return wanted;
    return lastId(c).value_or(0) + 1;
}

std::optional<QVariantMap> readFields(const store::Connection &c, int id)
{
    QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM ") + pupils() + QStringLiteral(" WHERE ID = ?"), {id});
    if (!q.next())
        return std::nullopt;
    const QSqlRecord r = q.record();
    QVariantMap values;
    for (int i = 0; i < r.count(); ++i)
        values[r.fieldName(i)] = r.value(i);
    return values;
}

bool updateFields(const store::Connection &c, int id, const QVariantMap &values)
{
    // An empty SET list would be invalid SQL, so only the row's existence is reported.
    if (values.isEmpty())
        return idExists(c, id);
    QStringList sets;
    QVariantList bound;
    for (auto it = values.begin(); it != values.end(); ++it) {
        bool known = false;
        for (const auto &f : store::tableDef(store::t::Eleves).fields)
            known = known || f.name == it.key();
        // The name goes into the SQL text, so it must be a schema field. The throw happens before
        // anything is written.
        if (!known)
            throw store::StoreError(store::StoreError::Failed, c.path(), QStringLiteral("champ inconnu: ") + it.key());
        sets << store::quoted(it.key()) + QStringLiteral(" = ?");
        bound << it.value();
    }
    // The id is bound last, to match the final "?" after those of the SET list.
    bound << id;
    QSqlQuery q = c.exec(QStringLiteral("UPDATE ") + pupils() + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                             + QStringLiteral(" WHERE ID = ?"),
                         bound);
    return q.numRowsAffected() > 0;
}

void insertRecord(const store::Connection &c, int id, const QVariantMap &values)
{
    QVariantMap all = values;
    // Overrides any ID already present in values.
    all[QStringLiteral("ID")] = id;
    store::insertRow(c, store::t::Eleves, all);
}

std::optional<std::pair<QString, QString>> readActivityNames(const store::Connection &c)
{
    QSqlQuery q = c.exec(QStringLiteral("SELECT DiversA, DiversB FROM Ecole ORDER BY Eco_Id LIMIT 1"));
    if (!q.next())
        return std::nullopt;
    return std::make_pair(q.value(0).toString(), q.value(1).toString());
}

// Targets the row with the lowest Eco_Id, the same one readActivityNames reads. With Ecole empty,
// the subquery is NULL and no row changes.
void writeActivityNames(const store::Connection &c, const QString &a, const QString &b)
{
    c.exec(QStringLiteral("UPDATE Ecole SET DiversA = ?, DiversB = ? WHERE Eco_Id = (SELECT min(Eco_Id) FROM Ecole)"),
           {a, b});
}

// Sorted by the table's first field, whichever column is asked for. NULLs are left out; duplicates
// and empty texts stay.
QStringList referenceValues(const store::Connection &c, const QString &table, const QString &column)
{
    const auto &def = store::tableDef(table);
    QSqlQuery q = c.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                             .arg(store::quoted(column), store::quoted(def.name), store::quoted(def.fields[0].name)));
    QStringList values;
    while (q.next())
        if (!q.value(0).isNull())
            values << q.value(0).toString();
    return values;
}

} // namespace tivolan::record
