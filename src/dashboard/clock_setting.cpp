/*
 * Lets the user set the computer's time or date from a typed answer. Each command proposes the
 * current value, parses the reply strictly, completes it with the other half read from the clock,
 * and passes the whole moment to a SystemTimeSetter. The setter defined here checks the moment and
 * hands its parts to the platform layer. False means that nothing was confirmed as set, whether by
 * cancelling, a bad entry or a failure.
 */
#include "clock_setting.h"

#include "common/platform.h"

#include <QFile>
#include <QRegularExpression>

namespace tivolan::dashboard {

namespace {

const QString kSixBlanks = QStringLiteral("      ");

QString askedLine(const QString &current) { return kSixBlanks + current + QStringLiteral(" ?"); }

// The answer of an input box, or nothing when cancelled or left empty.
std::optional<QString> typedAnswer(Dialogs &dialogs, const QString &title, const QStringList &lines,
                                   const QString &proposed)
{
    auto answer = dialogs.input(title, joinLines(lines), proposed);
    // Trimming serves only this test; the text is returned as typed and the parsers trim it
    // themselves.
    if (!answer || answer->trimmed().isEmpty())
        return std::nullopt;
    return answer;
}

} // namespace

// Seconds are optional: "8:05" gives 08:05:00. "24:00" fits the pattern but is refused by the
// validity test.
std::optional<QTime> parseTypedTime(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?$"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int seconds = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), seconds);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

std::optional<QDate> parseTypedDate(const QString &text)
{
    // The same separator twice: 15/12/2026, 15.12.2026 or 15-12-2026.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,2})([/.-])([0-9]{1,2})\\2([0-9]{4})$"));
    // The pattern's \2 repeats the first separator, so "15/12-2026" fails. "31/02/2026" matches
    // but is no real date and is refused below.
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // QDate wants year, month, day, the reverse of the typed order.
    const QDate d(m.captured(4).toInt(), m.captured(3).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

bool setTimeOfDay(Dialogs &dialogs, const Clock &clock, SystemTimeSetter &setter)
{
    const QString current = clock.now().time().toString(QStringLiteral("HH:mm:ss"));
    const auto answer = typedAnswer(dialogs, QStringLiteral("Réglage de la pendule"),
                                    {QStringLiteral("Voulez-vous modifier l'heure en cours:"), QString(),
                                     askedLine(current), QString(), QStringLiteral("Format obligatoire: HH:MN:SS")},
                                    current);
    if (!answer)
        return false;
    // An entry that cannot be read ends the command without a message, like a cancel.
    const auto time = parseTypedTime(*answer);
    if (!time)
        return false;
    // The date is read again: the box may have stayed open past midnight.
    return setter.setDateTime(QDateTime(clock.today(), *time));
}

bool setDate(Dialogs &dialogs, const Clock &clock, SystemTimeSetter &setter)
{
    const QString current = clock.today().toString(QStringLiteral("dd/MM/yyyy"));
    const auto answer = typedAnswer(dialogs, QStringLiteral("Réglage du calendrier"),
                                    {QStringLiteral("Voulez-vous modifier la date en cours:"), QString(),
                                     askedLine(current), QString(), QStringLiteral("Format obligatoire: JJ/MM/AAAA")},
                                    current);
    if (!answer)
        return false;
    const auto date = parseTypedDate(*answer);
    if (!date)
        return false;
    // The time of day at the moment of setting, not when the box opened.
    return setter.setDateTime(QDateTime(*date, clock.now().time()));
}

TimedatectlSetter::TimedatectlSetter(QString program, int timeoutMs)
    : program_(std::move(program)), timeoutMs_(timeoutMs)
{
}

// Fractions of a second are dropped, since the platform structure stops at seconds.
bool TimedatectlSetter::setDateTime(const QDateTime &moment)
{
    if (!moment.isValid())
        return false;
    const QDate d = moment.date();
    const QTime t = moment.time();
    const platform::LocalDateTime when{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
    // The program name is converted to the file system's encoding; only a result of 0 counts as
    // success.
    return platform::setLocalDateTime(when, QFile::encodeName(program_).toStdString(), timeoutMs_) == 0;
}

} // namespace tivolan::dashboard
