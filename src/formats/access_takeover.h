#pragma once
// Taking over the register of the former Windows program: the offer made at
// start-up when Mabase.mdb is an Access file, and the conversion of any
// Access file chosen by the user into the place of the register in service.
// Decision flow only: the dialogs, the clock, the program folder and the
// converter are passed in.

#include "access_conversion.h"
#include "common/clock.h"
#include "common/dialogs.h"

#include <QString>
#include <QStringList>

#include <chrono>

namespace tivolan::formats {

// What a conversion gave: the report's lines and the pupils written.
struct AccessConversion {
    QString heading; // "Registre Jet 3 converti : NOUVEAU", as the command line says it
    QStringList lines;
    qint64 pupils = 0;
};

// Does the conversion of an Access file into a new register file (that
// must not exist). Throws AccessError; AccessCancelled when `progress`
// cancels. Either way the new file is not there afterwards.
class AccessConverter {
public:
    virtual ~AccessConverter() = default;
    virtual AccessConversion convert(const QString &access, const QString &newRegister, const AccessProgress &progress) = 0;
};

// In this process (the tests, the command line).
class InProcessAccessConverter : public AccessConverter {
public:
    AccessConversion convert(const QString &access, const QString &newRegister, const AccessProgress &progress) override;
};

// In a child process: `program` run with --convertir-access (an argument
// list, never a shell). A crash or a hang of the reading there (no progress
// for `silence`) ends with a clear refusal; this process goes on.
class ChildAccessConverter : public AccessConverter {
public:
    explicit ChildAccessConverter(QString program, std::chrono::milliseconds silence = std::chrono::seconds(60));
    AccessConversion convert(const QString &access, const QString &newRegister, const AccessProgress &progress) override;

private:
    QString program_;
    std::chrono::milliseconds silence_;
};

struct TakeoverOutcome {
    bool replaced = false; // a converted register is now Mabase.mdb: reload the dashboard
    QString original;      // where the original was kept (start-up offer), or the safety copy
};

// At start-up, when the program folder's Mabase.mdb is an Access file:
// explains and offers the conversion. Yes: the original is kept, byte for
// byte, in Database/ as "Mabase (Access, AAAA-MM-JJ).mdb", the converted
// register takes its place, the final message gives the report. No: nothing
// is touched. Does nothing when Mabase.mdb is not an Access file.
TakeoverOutcome offerAccessConversionAtStartup(Dialogs &dialogs, const Clock &clock, const QString &folder,
                                               AccessConverter &converter, const AccessProgress &progress = {});

// Converts the Access file `access` into the place of the register in
// service (the menu item, the first-run welcome): asks for confirmation,
// keeps a safety copy of the register in service in Database/ (when there is
// one), converts, puts the new register in place and shows the report. The
// windows holding Mabase.mdb must have let go of it first.
TakeoverOutcome convertAccessIntoRegister(Dialogs &dialogs, const Clock &clock, const QString &folder,
                                          const QString &access, AccessConverter &converter,
                                          const AccessProgress &progress = {});

// The name under which the original Access register is kept in Database/.
QString keptOriginalName(const QDate &today, int n = 1);

inline const QString kAccessTitle = QStringLiteral("Registre de l'ancien logiciel");

} // namespace tivolan::formats
