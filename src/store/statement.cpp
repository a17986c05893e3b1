/*
 * Runs one SQL statement directly on the SQLite handle that belongs to a Qt connection. The
 * constructor prepares and binds, next() steps to a row, and the column readers then apply to that
 * row until the following step. The connection is held by reference and must outlive the
 * statement. Engine errors go through failure(), which turns them into a StoreError.
 */
#include "statement.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace tivolan::store {

sqlite3 *nativeHandle(const QSqlDatabase &db)
{
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The driver returns its handle as an untyped variant, so the type name is checked before the
    // cast; another driver's handle gives null.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

Statement::Statement(const Connection &c, const QString &sql, const QVariantList &values)
    : c_(c), db_(nativeHandle(c.db()))
{
    if (!db_)
        throw StoreError(StoreError::Failed, c.path(), QStringLiteral("connexion fermée"));
    const QByteArray utf8 = sql.toUtf8();
    // A failed prepare leaves stmt_ null, so there is nothing to finalize before throwing.
    if (const int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt_, nullptr); rc != SQLITE_OK)
        throw failure(rc);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        int rc = SQLITE_OK;
        if (v.isNull())
            rc = sqlite3_bind_null(stmt_, i + 1);
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            rc = sqlite3_bind_int64(stmt_, i + 1, v.toLongLong());
        else if (v.typeId() == QMetaType::Double)
            rc = sqlite3_bind_double(stmt_, i + 1, v.toDouble());
        else {
            const QByteArray text = v.toString().toUtf8();
            // SQLite numbers parameters from 1, hence i + 1. SQLITE_TRANSIENT makes it copy the
            // bytes, which is needed because text is destroyed at the end of this block, before
            // the first step.
            rc = sqlite3_bind_text(stmt_, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            // The destructor does not run when a constructor throws, so the statement is finalized
            // here. The error is built first, while the engine still holds its message.
            const StoreError e = failure(rc);
            sqlite3_finalize(stmt_);
            throw e;
        }
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

StoreError Statement::failure(int code) const
{
    // The low byte of an extended result code is its primary code: 517 (SQLITE_BUSY_SNAPSHOT)
    // gives 5, SQLITE_BUSY.
    const int primary = code & 0xff;
    const bool busy = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    return StoreError(busy ? StoreError::InUse : StoreError::Failed, c_.path(), QString::fromUtf8(sqlite3_errmsg(db_)));
}

bool Statement::next()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw failure(rc);
}

QStringList Statement::columnNames() const
{
    QStringList names;
    for (int i = 0; i < sqlite3_column_count(stmt_); ++i)
        names << QString::fromUtf8(sqlite3_column_name(stmt_, i));
    return names;
}

// To be asked before text() or bytes() on the same column, as a conversion made by those leaves
// the reported type undefined.
bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

QString Statement::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    if (!bytes)
        return QString();
    // The length is asked for after sqlite3_column_text, so that it counts the UTF-8 form just
    // produced.
    return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt_, column));
}

std::string_view Statement::bytes(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    if (!bytes)
        return {};
    return {bytes, size_t(sqlite3_column_bytes(stmt_, column))};
}

int Statement::integer(int column) const { return sqlite3_column_int(stmt_, column); }

} // namespace tivolan::store
