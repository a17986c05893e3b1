#pragma once
// A statement run straight on the engine under a connection, for the reads
// that go over every pupil: values come as text without the per-row and
// per-field records of the generic query layer. Values are always bound.

#include "connection.h"

#include <QString>
#include <QVariantList>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace tivolan::store {

// The engine's handle of an open connection; null when it has none.
sqlite3 *nativeHandle(const QSqlDatabase &db);

// Hashes UTF-8 texts kept as std::string and looked up by view, without
// making a string for each look-up.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Values made once per distinct text of a column: the rows that hold the
// same class, town or surname share one value instead of each its own copy.
template<typename Value> class SharedValues {
public:
    template<typename Make> const Value &get(std::string_view bytes, Make make)
    {
        if (const auto it = values_.find(bytes); it != values_.end())
            return it->second;
        return values_.emplace(std::string(bytes), make(bytes)).first->second;
    }

private:
    std::unordered_map<std::string, Value, TextHash, std::equal_to<>> values_;
};

class Statement {
public:
    // Prepares the statement and binds the values (text, integer, real or
    // null); throws StoreError (InUse, Failed).
    Statement(const Connection &c, const QString &sql, const QVariantList &values = {});
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Moves to the next row; false after the last. Throws StoreError.
    bool next();

    bool isNull(int column) const;
    QString text(int column) const; // a missing value is an empty text
    // The value's UTF-8 bytes, valid until the next step; empty when missing.
    std::string_view bytes(int column) const;
    int integer(int column) const;

private:
    StoreError failure(int code) const;
    const Connection &c_;
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
};

} // namespace tivolan::store
