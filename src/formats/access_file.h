#pragma once
// Reading an Access file (Jet 3 or Jet 4, the engine of the former Windows
// program) through libmdb. Only ever reads: the file is opened read-only.
//
// Before libmdb sees a file its header is checked here (signature, version,
// page size, whole pages, password), so that the common kinds of wrong or
// damaged files get a clear French refusal without reaching the library.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

namespace tivolan::formats {

// The file cannot be read as an Access register; the message is French.
class AccessError : public std::runtime_error {
public:
    explicit AccessError(const QString &message) : std::runtime_error(message.toStdString()), message(message) {}
    QString message;
};

// What the first bytes of a file say it is.
enum class AccessKind { NotAccess, Jet3, Jet4, Newer };

// Reads the header only; never throws. A file that cannot be opened is NotAccess.
AccessKind accessKindOf(const QString &path);
AccessKind accessKindOfHeader(const QByteArray &firstBytes);

// Kinds of column values as the reader hands them over.
enum class AccessType { Integer, Real, Single, Date, Text, Other };

struct AccessColumn {
    QString name;
    AccessType type = AccessType::Other;
    int libType = 0; // the column type as libmdb numbers it
};

struct AccessTable {
    QString name;
    QList<AccessColumn> columns;
};

class AccessFile {
public:
    // Opens `path` for reading; throws AccessError (missing, unreadable, not
    // an Access file, damaged, protected by a password).
    explicit AccessFile(const QString &path);
    // The same from bytes in memory (the fuzz target).
    explicit AccessFile(QByteArray bytes);
    ~AccessFile();
    AccessFile(const AccessFile &) = delete;
    AccessFile &operator=(const AccessFile &) = delete;

    AccessKind kind() const { return kind_; }
    // The user tables, in the order of the file's catalogue.
    const QList<AccessTable> &tables() const { return tables_; }

    // Hands over each row of `table` (an index into tables()): one value per
    // column, in column order. NULL is a null QVariant; Integer a qint64; Real
    // a double; Single a float; Date a QDate (the day of the raw value, any
    // time of day dropped); Text a QString (UTF-8 decoded by libmdb); Other
    // the text libmdb gives. `row` returns false to stop. Returns the rows
    // read; throws AccessError when the table cannot be read.
    qint64 readRows(int table, const std::function<bool(const QVariantList &row)> &row);

    // The rows the table's definition announces (for progress only).
    qint64 announcedRows(int table) const;

private:
    void open(const QByteArray &header, qint64 size);
    struct Handle;
    std::unique_ptr<Handle> h_;
    QString name_;
    AccessKind kind_ = AccessKind::NotAccess;
    QList<AccessTable> tables_;
};

// The day a Jet date value names: days since 30/12/1899, the fraction being
// the time of day (counted positive for days before that one). Invalid when
// the value is not a finite date within years 100 to 9999.
QDate jetDay(double value);

} // namespace tivolan::formats
