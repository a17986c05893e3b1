#pragma once
// A statement run straight on the engine under a connection, for the reads
// that go over every pupil: values come as text without the per-row and
// per-field records of the generic query layer. Values are always bound.

#include "connection.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <string>
#include <string_view>
#include <algorithm>
#include <vector>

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
// The texts seen are kept one after the other in one buffer, found again
// through an open table of their hashes: no allocation per distinct text.
template<typename Value> class SharedValues {
public:
    // The value made by `make` the first time these bytes were seen. The
    // reference holds until the next call.
    template<typename Make> const Value &get(std::string_view bytes, Make make)
    {
        if ((values_.size() + 1) * 4 > slots_.size() * 3)
            grow();
        const size_t hash = TextHash{}(bytes);
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = slots_[i];
            if (slot.value == kEmpty) {
                slot = {hash, values_.size(), keys_.size(), bytes.size()};
                keys_.append(bytes);
                values_.push_back(make(bytes));
                return values_.back();
            }
            if (slot.hash == hash && keyOf(slot) == bytes)
                return values_[slot.value];
        }
    }

private:
    static constexpr size_t kEmpty = ~size_t(0);
    struct Slot {
        size_t hash = 0;
        size_t value = kEmpty; // index in values_
        size_t offset = 0;     // of the text in keys_
        size_t length = 0;
    };
    std::string_view keyOf(const Slot &s) const { return std::string_view(keys_).substr(s.offset, s.length); }
    void grow()
    {
        std::vector<Slot> slots(std::max<size_t>(16, slots_.size() * 2));
        const size_t mask = slots.size() - 1;
        for (const Slot &s : slots_)
            if (s.value != kEmpty) {
                size_t i = s.hash & mask;
                while (slots[i].value != kEmpty)
                    i = (i + 1) & mask;
                slots[i] = s;
            }
        slots_ = std::move(slots);
    }

    std::vector<Slot> slots_;
    std::string keys_;
    std::vector<Value> values_;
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
    // The names of the statement's columns, in order.
    QStringList columnNames() const;

private:
    StoreError failure(int code) const;
    const Connection &c_;
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
};

} // namespace tivolan::store
