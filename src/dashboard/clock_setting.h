#pragma once
// Setting the computer's time of day (pendule) and date (calendrier).
// The typed text is checked and rebuilt from its numbers before anything
// reaches the system; the system itself is behind SystemTimeSetter.

#include "common/clock.h"
#include "common/dialogs.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tivolan::dashboard {

// Sets the operating system's local date and time.
class SystemTimeSetter {
public:
    virtual ~SystemTimeSetter() = default;
    // False when the system refused (no permission, automatic time
    // synchronisation active, command missing...).
    virtual bool setDateTime(const QDateTime &) = 0;
};

// Runs `timedatectl set-time "YYYY-MM-DD HH:MM:SS"` (no shell involved).
class TimedatectlSetter : public SystemTimeSetter {
public:
    // The program to run; another one can stand in for it (tests).
    explicit TimedatectlSetter(QString program = QStringLiteral("timedatectl"), int timeoutMs = 60000);
    bool setDateTime(const QDateTime &moment) override;

private:
    QString program_;
    int timeoutMs_;
};

// "HH:MN:SS" (hours may have one digit; "HH:MN" means seconds 00).
std::optional<QTime> parseTypedTime(const QString &text);
// "JJ/MM/AAAA" (day and month may have one digit; "." or "-" may stand for "/").
std::optional<QDate> parseTypedDate(const QString &text);

// pendule: asks for the time of day and sets it, today's date kept.
// True when the time was set (the dashboard is then reloaded).
bool setTimeOfDay(Dialogs &dialogs, const Clock &clock, SystemTimeSetter &setter);
// calendrier: asks for the date and sets it, the time of day kept.
bool setDate(Dialogs &dialogs, const Clock &clock, SystemTimeSetter &setter);

} // namespace tivolan::dashboard
