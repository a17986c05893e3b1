#pragma once
// The record window's cursor over Elèves and its writes. Records are browsed
// in stored order, which is the order of their numbers.

#include "store/connection.h"

#include <QVariantMap>
#include <optional>

namespace tivolan::record {

std::optional<int> firstId(const store::Connection &c);
std::optional<int> lastId(const store::Connection &c);
std::optional<int> nextId(const store::Connection &c, int id);
std::optional<int> previousId(const store::Connection &c, int id);
bool idExists(const store::Connection &c, int id);
int countPupils(const store::Connection &c);

// The number a new pupil receives: the number of records plus one when no
// record has it, otherwise one more than the highest number in use.
int nextFreeId(const store::Connection &c);

// Every field of one record by name, or nothing when there is no such record.
std::optional<QVariantMap> readFields(const store::Connection &c, int id);

// Writes the given fields of an existing record; false when the record is
// no longer there. Throws StoreError when the engine refuses.
bool updateFields(const store::Connection &c, int id, const QVariantMap &values);
// Adds a record under that number. Throws StoreError when the engine refuses.
void insertRecord(const store::Connection &c, int id, const QVariantMap &values);

// The two activity names of the first school record (missing names as empty
// texts), nothing when there is no school record.
std::optional<std::pair<QString, QString>> readActivityNames(const store::Connection &c);
void writeActivityNames(const store::Connection &c, const QString &a, const QString &b);

// One column of a reference table, in the order of its identifiers.
QStringList referenceValues(const store::Connection &c, const QString &table, const QString &column);

} // namespace tivolan::record
