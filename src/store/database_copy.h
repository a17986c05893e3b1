#pragma once
// Whole copies of a database file, made through SQLite's online backup and
// checked before anyone is told they are done.

#include "common/safe_file.h"

#include <QList>
#include <QPair>
#include <QString>

namespace tivolan::store {

// Row count of every table of a database file, in the order of its schema.
using TableCounts = QList<QPair<QString, qint64>>;

// Opens the file read-only, runs PRAGMA quick_check and counts the rows of
// every table. Empty when the file is sound (counts written to `counts`);
// otherwise the French reason.
FileFailure checkDatabaseFile(const QString &path, TableCounts *counts = nullptr);

// Copies the database file `from` as `to`: the copy is made under a work
// name beside `to`, checked (it opens, passes quick_check, holds as many rows
// as the source in every table), flushed to the disk, then renamed over `to`
// in one step. A link at `to` is replaced, never written through. On failure
// `to` is as it was and no work file is left.
FileFailure copyDatabaseFile(const QString &from, const QString &to);

} // namespace tivolan::store
