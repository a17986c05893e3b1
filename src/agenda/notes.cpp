#include "agenda/notes.h"

#include "agenda/calendar.h"
#include "common/cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "common/safe_file.h"

#include <algorithm>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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
    const QString path = NoteFilePath(folder, month, year);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return notes;
    notes.fileAbsent = false;
    const QString shown = QDir::toNativeSeparators(path);
    if (!info.isFile()) {
        notes.problem = QStringLiteral("Le fichier des notes \"%1\" n'est pas un fichier ordinaire: il n'a pas été lu.").arg(shown);
        return notes;
    }
    QFile file(path);
#ifdef Q_OS_UNIX
    // Opened without waiting (a pipe put there meanwhile would block the
    // window), then checked to be a regular file once open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0)
        return notes;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        notes.problem = QStringLiteral("Le fichier des notes \"%1\" n'est pas un fichier ordinaire: il n'a pas été lu.").arg(shown);
        return notes;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return notes;
    }
#else
    if (!file.open(QIODevice::ReadOnly))
        return notes;
#endif
    if (file.size() > NotesFileLimit)
        notes.problem = QStringLiteral("Le fichier des notes \"%1\" est trop grand (%2 octets) pour être un fichier"
                                       " de notes: seul son début a été lu.")
                            .arg(shown)
                            .arg(file.size());
    qint64 budget = NotesFileLimit;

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
        const QByteArray chunk = file.read(std::min<qint64>(budget, 64 * 1024));
        if (chunk.isEmpty())
            break;
        budget -= chunk.size();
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
