#pragma once
// Conversion of the register of the former Windows program (an Access file)
// into a new register of this program.
//
// The Access file is only read. The new register is written under a work
// name beside its final name, in one transaction, checked, flushed to the
// disk and only then given its name: a run stopped at any moment leaves no
// new register, or a whole one.

#include "access_file.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tivolan::formats {

// The user cancelled; nothing was created.
class AccessCancelled : public AccessError {
public:
    AccessCancelled() : AccessError(QStringLiteral("Conversion annulée : rien n'a été créé.")) {}
};

struct AccessTableCount {
    QString table;    // the table of this program
    qint64 read = 0;  // rows read in the Access file
    qint64 written = 0;
};

struct AccessReport {
    AccessKind kind = AccessKind::NotAccess;
    QList<AccessTableCount> tables; // the nine tables, in creation order
    QStringList warnings;           // missing and unknown tables and fields, ...
    qint64 pupils() const;
};

// The report in French: one line per table (rows read, rows written), then
// each warning on its own line.
QStringList accessReportLines(const AccessReport &report);

// Called as rows are written: rows done, rows in all. False cancels.
using AccessProgress = std::function<bool(qint64 done, qint64 total)>;

// Converts the Access file `accessPath` into the new register file
// `newRegister`, which must not exist. Throws AccessError (AccessCancelled
// when `progress` cancels); then `newRegister` is not created and no work
// file is left.
AccessReport convertAccessRegister(const QString &accessPath, const QString &newRegister,
                                   const AccessProgress &progress = {});

// The same reading and checking without writing anything (the fuzz target,
// and a quick look at a file): the report the conversion would give.
AccessReport inspectAccessRegister(AccessFile &file);

// "Jet 3 (Access 97)", "Jet 4 (Access 2000-2003)", ...
QString accessKindName(AccessKind kind);

} // namespace tivolan::formats
