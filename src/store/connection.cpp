#include "connection.h"

#include "collation.h"
#include "schema.h"
#include "statement.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>
#include <algorithm>

namespace tivolan::store {

namespace {

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("tivolan-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Opens the file through a URI so that SQLite itself refuses to create it.
QSqlDatabase openNamed(const QString &name, const QString &path, const char *mode)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    uri += QStringLiteral("?mode=") + QLatin1String(mode);
    db.setDatabaseName(uri);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    return db;
}

void dropConnection(const QString &name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// SQLite's "database is locked" (SQLITE_BUSY) or "table is locked" (SQLITE_LOCKED).
bool isBusy(const QSqlError &error)
{
    const int code = error.nativeErrorCode().toInt();
    return (code & 0xff) == 5 || (code & 0xff) == 6;
}

enum class Probe { Ours, Foreign, Busy };

// Equal texts when ASCII letters are compared without their case, as the
// engine compares table names.
bool sameAsciiCaseless(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    const auto lower = [](QChar c) { return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// The fields an older shape of an added table lacks, to be added at its end.
struct Missing {
    QString table;
    QList<FieldDef> fields;
};

// Ours when every table of the schema is there with its fields in order. The
// tables added beside the nine may be missing (files made before they
// existed); when one is there its fields are checked the same way, except
// that a register made before its last fields were added is ours too: those
// fields are given in `upgrade`.
Probe probeSchema(const Connection &c, QList<Missing> &upgrade)
{
    try {
        // The names of the file's tables: reading them reads the schema, or
        // finds that the file is locked or is not a database.
        QStringList names;
        Statement read(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        while (read.next())
            names << read.text(0);
        // Table names compare as the engine compares them (ASCII letters in any case).
        const auto stored = [&names](const QString &table) -> const QString * {
            for (const QString &name : names)
                if (name.compare(table, Qt::CaseSensitive) == 0 || sameAsciiCaseless(name, table))
                    return &name;
            return nullptr;
        };
        QList<TableDef> tables = schema();
        const qsizetype nine = tables.size();
        // The added tables are checked only where they are.
        for (const TableDef &added : addedTables())
            if (stored(added.name))
                tables << added;
        for (qsizetype i = 0; i < tables.size(); ++i) {
            const TableDef &table = tables[i];
            const QString *name = stored(table.name);
            if (!name)
                return Probe::Foreign;
            // The fields of a table, in order, as a read of all of them names them.
            QStringList expected;
            for (const FieldDef &f : table.fields)
                expected << f.name;
            const QStringList found = Statement(c, QStringLiteral("SELECT * FROM main.") + quoted(*name)).columnNames();
            if (found == expected)
                continue;
            const int oldest = table.name == t::Radies ? archiveFirstFieldCount() : int(expected.size());
            if (i < nine || found.size() < oldest || found.size() > expected.size() || expected.mid(0, found.size()) != found)
                return Probe::Foreign;
            upgrade << Missing{*name, table.fields.mid(found.size())};
        }
        return Probe::Ours;
    } catch (const StoreError &e) {
        // A file locked by another program is not a damaged file.
        return e.kind == StoreError::InUse ? Probe::Busy : Probe::Foreign;
    }
}

} // namespace

StoreError::StoreError(Kind k, QString p, QString d)
    : std::runtime_error(d.isEmpty() ? p.toStdString() : (p + QStringLiteral(": ") + d).toStdString()),
      kind(k), path(std::move(p)), detail(std::move(d))
{
}

Connection::Connection(const QString &path) : name_(nextConnectionName()), path_(QDir::toNativeSeparators(path))
{
    if (QFileInfo(path).isSymLink())
        throw StoreError(StoreError::Linked, path_);
    if (!QFileInfo(path).isFile())
        throw StoreError(StoreError::Missing, path_);
    QSqlDatabase db = openNamed(name_, path, "rw");
    if (!db.open()) {
        const QString detail = db.lastError().text();
        const bool busy = isBusy(db.lastError());
        db = QSqlDatabase();
        dropConnection(name_);
        if (!QFileInfo::exists(path))
            throw StoreError(StoreError::Missing, path_);
        throw StoreError(busy ? StoreError::InUse : StoreError::Failed, path_, detail);
    }
    QList<Missing> upgrade;
    const Probe probe = probeSchema(*this, upgrade);
    if (probe != Probe::Ours) {
        db = QSqlDatabase();
        dropConnection(name_);
        // A file locked by another program is not a damaged file.
        throw StoreError(probe == Probe::Busy ? StoreError::InUse : StoreError::Foreign, path_);
    }
    // A commit is durable once it returns: with synchronous=EXTRA the engine
    // also syncs the folder after deleting the journal, so that a power cut
    // just after a success message cannot bring the journal back and undo
    // the commit. The rollback journal (not WAL) keeps a closed database one
    // self-contained file.
    QSqlQuery durable(db);
    if (!durable.exec(QStringLiteral("PRAGMA synchronous = EXTRA"))) {
        const StoreError error = failure(durable.lastError());
        durable = QSqlQuery();
        db = QSqlDatabase();
        dropConnection(name_);
        throw error;
    }
    durable = QSqlQuery();
    // A register of an older shape gets its new fields, all in one step.
    if (!upgrade.isEmpty()) {
        QString failure;
        bool busy = false;
        if (!db.transaction()) {
            failure = db.lastError().text();
            busy = isBusy(db.lastError());
        }
        for (const Missing &m : upgrade)
            for (const FieldDef &f : m.fields) {
                if (!failure.isEmpty())
                    break;
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoted(m.table), columnSql(f)))) {
                    failure = q.lastError().text();
                    busy = isBusy(q.lastError());
                }
            }
        if (failure.isEmpty() && !db.commit()) {
            failure = db.lastError().text();
            busy = isBusy(db.lastError());
        }
        if (!failure.isEmpty()) {
            db.rollback();
            db = QSqlDatabase();
            dropConnection(name_);
            throw StoreError(busy ? StoreError::InUse : StoreError::Failed, path_, failure);
        }
    }
    if (!registerCollation(db)) {
        db = QSqlDatabase();
        dropConnection(name_);
        throw StoreError(StoreError::Failed, path_, QStringLiteral("collation"));
    }
}

Connection::~Connection() { dropConnection(name_); }

QSqlDatabase Connection::db() const { return QSqlDatabase::database(name_, false); }

StoreError Connection::failure(const QSqlError &error) const
{
    return StoreError(isBusy(error) ? StoreError::InUse : StoreError::Failed, path_, error.text());
}

QSqlQuery Connection::exec(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw failure(q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw failure(q.lastError());
    return q;
}

void Connection::begin()
{
    if (!db().transaction())
        throw failure(db().lastError());
}

void Connection::commit()
{
    if (!db().commit()) {
        const StoreError error = failure(db().lastError());
        db().rollback();
        throw error;
    }
}

void Connection::rollback() { db().rollback(); }

void Connection::create(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (QFileInfo::exists(path))
        throw StoreError(StoreError::AlreadyExists, native);
    const QString name = nextConnectionName();
    {
        QSqlDatabase db = openNamed(name, path, "rwc");
        if (!db.open()) {
            const QString detail = db.lastError().text();
            db = QSqlDatabase();
            dropConnection(name);
            throw StoreError(StoreError::Failed, native, detail);
        }
        QString failure;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) || !q.exec(QStringLiteral("PRAGMA synchronous=EXTRA")))
            failure = q.lastError().text();
        if (failure.isEmpty() && !db.transaction())
            failure = db.lastError().text();
        QList<TableDef> tables = schema();
        tables << addedTables();
        for (const auto &table : tables) {
            if (!failure.isEmpty())
                break;
            if (!q.exec(createTableSql(table)))
                failure = q.lastError().text();
        }
        if (failure.isEmpty() && !db.commit())
            failure = db.lastError().text();
        if (!failure.isEmpty())
            db.rollback();
        q = QSqlQuery();
        db = QSqlDatabase();
        dropConnection(name);
        if (!failure.isEmpty())
            throw StoreError(StoreError::Failed, native, failure);
    }
}

QString describe(const StoreError &error)
{
    switch (error.kind) {
    case StoreError::Missing:
        return QStringLiteral("Le fichier \"%1\" est introuvable.").arg(error.path);
    case StoreError::AlreadyExists:
        return QStringLiteral("Le fichier \"%1\" existe déjà.").arg(error.path);
    case StoreError::NoCurrentRow:
        return QStringLiteral("Aucun enregistrement ne correspond.");
    case StoreError::Foreign:
        return QStringLiteral("Le fichier \"%1\"\n\rn'est pas une base de données de TIVOLAN, ou il est endommagé."
                              "\n\rIl n'a pas été modifié.\n\r\n\r"
                              "Déplacez ou renommez ce fichier, puis relancez TIVOLAN\n\r"
                              "pour créer une base ou partir de la base d'exemple.")
            .arg(error.path);
    case StoreError::InUse:
        return QStringLiteral("La base de données \"%1\"\n\rest en cours d'utilisation par un autre programme\n\r"
                              "(un autre TIVOLAN, un outil de sauvegarde, un antivirus...).\n\r"
                              "Elle n'a pas été modifiée.\n\r\n\r"
                              "Fermez cet autre programme, puis réessayez.")
            .arg(error.path);
    case StoreError::Linked:
        return QStringLiteral("Le fichier \"%1\"\n\rest un lien symbolique vers un autre fichier.\n\r"
                              "TIVOLAN ne travaille que sur le fichier lui-même: il ne l'a ni ouvert ni modifié.\n\r\n\r"
                              "Remplacez le lien par le fichier qu'il désigne (ou placez le dossier\n\r"
                              "du programme là où se trouve ce fichier, avec l'option --dossier),\n\r"
                              "puis relancez TIVOLAN.")
            .arg(error.path);
    case StoreError::Failed:
        break;
    }
    return QStringLiteral("La base de données \"%1\"\n\rn'a pas pu être lue ou écrite.").arg(error.path);
}

} // namespace tivolan::store
