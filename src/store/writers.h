#pragma once
// Writing rows. Field names are checked against the schema; values are bound.

#include "connection.h"
#include "records.h"

#include <QVariantMap>

namespace tivolan::store {

// Adds a row; fields not named stay NULL. Returns the row's identifier.
// An identifier given in the values is written as such.
int insertRow(const Connection &c, const QString &table, const QVariantMap &values);

// The values of a pupil record, keyed by field name (identifier included when not 0).
QVariantMap pupilValues(const Pupil &p);

} // namespace tivolan::store
