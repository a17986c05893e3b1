#include "agenda/notes.h"

#include "agenda/calendar.h"
#include "common/cp1252.h"

#include <QDir>
#include <QFile>
#include "common/safe_file.h"

namespace tivolan::agenda {

MonthNotes::MonthNotes()
{
    clear();
}

void MonthNotes::clear()
{
    for (QString &slot : slots)
        slot = QString(NoteLength, QLatin1Char(' '));
}

QString NoteFileName(int month, int year)
{
    return QStringLiteral("%1%2.cal").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

QString NoteFilePath(const QString &folder, int month, int year)
{
    return QDir(folder).filePath(NoteFileName(month, year));
}

QString TrimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

QString FixedNote(const QString &text)
{
    return text.left(NoteLength).leftJustified(NoteLength, QLatin1Char(' '));
}

MonthNotes ReadMonthNotes(const QString &folder, int month, int year)
{
    MonthNotes notes;
    QFile file(NoteFilePath(folder, month, year));
    if (!file.exists())
        return notes;
    notes.fileAbsent = false;
    if (!file.open(QIODevice::ReadOnly))
        return notes;

    // Only the month's lines are read, and of each only what a note can
    // hold: a damaged or foreign file of any size costs no more than a
    // pass over its first lines. A line ends at CR LF; a lone CR or LF is
    // taken as an end of line too.
    const int days = DaysInMonth(month, year);
    int day = 0;
    QByteArray line;
    bool afterCr = false;
    const auto endLine = [&] {
        ++day;
        notes.slots[day] = FixedNote(decodeCp1252(line));
        line.clear();
    };
    while (day < days) {
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        for (const char c : chunk) {
            if (afterCr) {
                afterCr = false;
                if (c == '\n')
                    continue;
            }
            if (c == '\r' || c == '\n') {
                afterCr = c == '\r';
                endLine();
                if (day == days)
                    break;
            } else if (line.size() < NoteLength) {
                line += c;
            }
        }
    }
    if (day < days && !line.isEmpty())
        endLine();
    return notes;
}

bool SaveMonthNotes(const MonthNotes &notes, const QString &folder, int month, int year)
{
    const QString path = NoteFilePath(folder, month, year);
    bool empty = true;
    for (int r = 1; r <= 31; ++r) {
        if (!TrimBlanks(notes.slots[r]).isEmpty())
            empty = false;
    }
    if (empty)
        return !QFile::exists(path) || QFile::remove(path);

    QByteArray bytes;
    for (int r = 1; r <= 31; ++r)
        bytes += encodeCp1252(TrimBlanks(notes.slots[r])) + "\r\n";

    // The new content goes to a work file that replaces the old one only once
    // it is complete and on the disk.
    return !writeFileSafely(path, bytes);
}

void StoreEditedNote(MonthNotes &notes, int row, const QString &edited, const QString &folder,
                     int month, int year)
{
    if (row < 1 || row > 31)
        return;
    notes.slots[row] = FixedNote(TrimBlanks(edited));
    if (!TrimBlanks(notes.slots[row]).isEmpty() || !notes.fileAbsent)
        SaveMonthNotes(notes, folder, month, year);
}

} // namespace tivolan::agenda
