#pragma once
// A short-lived connection to the database file. Opening never creates the
// file: a missing file is "no database"; a file that is not a database of
// this program is reported and never touched.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <stdexcept>

namespace tivolan::store {

class StoreError : public std::runtime_error {
public:
    enum Kind {
        Missing,       // the file does not exist: there is no database
        AlreadyExists, // creation over an existing file
        NoCurrentRow,  // a record was expected and there is none
        Foreign,       // the file is not a database of this program
        InUse,         // another program holds a lock on the file
        Failed,        // any other failure of the engine or the file system
        Linked,        // the name is a symbolic link: the program works only on the file itself
    };
    StoreError(Kind kind, QString path, QString detail = {});
    Kind kind;
    QString path;
    QString detail;
};

class Connection {
public:
    // Opens an existing database file; throws StoreError (Missing, Foreign,
    // Linked, Failed). Every write transaction of the connection is on the
    // disk, the journal's removal included, when its commit returns.
    explicit Connection(const QString &path);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Creates a new database file holding the nine empty tables and the empty
    // register of removed pupils; throws StoreError AlreadyExists when a file of that name is there.
    static void create(const QString &path);

    QSqlDatabase db() const;
    const QString &path() const { return path_; }

    // Prepares and runs a statement with bound values; throws StoreError Failed.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {}) const;

    // Runs the work inside one transaction, committed at the end, rolled back
    // if it throws.
    template<typename Work> void transaction(Work work)
    {
        begin();
        try {
            work();
        } catch (...) {
            rollback();
            throw;
        }
        commit();
    }

private:
    StoreError failure(const QSqlError &error) const;
    void begin();
    void commit();
    void rollback();
    QString name_;
    QString path_;
};

// Human-readable French explanation of a store error, naming the file.
QString describe(const StoreError &error);

} // namespace tivolan::store
