#pragma once
// Whole copies of a database file, made through SQLite's online backup and
// checked before anyone is told they are done.

#include "common/safe_file.h"

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace tivolan::store {

// Row count of every table of a database file, in the order of its schema.
using TableCounts = QList<QPair<QString, qint64>>;

// Opens the file read-only, runs PRAGMA quick_check and counts the rows of
// every table. Empty when the file is sound (counts written to `counts`);
// otherwise the French reason.
FileFailure checkDatabaseFile(const QString &path, TableCounts *counts = nullptr);

// The number of rows of one table of a database file, read without writing
// anything (read-only, never through a link); nothing when it cannot be read.
std::optional<qint64> countRowsOf(const QString &path, const QString &table);

// Copies the database file `from` as `to`: the copy is made under a work
// name beside `to`, checked (it opens, passes quick_check, holds as many rows
// as the source in every table), flushed to the disk, then renamed over `to`
// in one step. A link at `to` is replaced, never written through. On failure
// `to` is as it was and no work file is left.
// With `replace` false nothing that has the name `to` is ever replaced: the
// copy fails ("un fichier de ce nom existe déjà") and `to` stays as it was.
FileFailure copyDatabaseFile(const QString &from, const QString &to, bool replace = true);

} // namespace tivolan::store
