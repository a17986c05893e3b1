// Any bytes as an agenda note file: the month is read, and its notes are
// written back and read again unchanged.
#include "agenda/notes.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

using namespace tivolan::agenda;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = NoteFilePath(folder.path(), 9, 2007);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const MonthNotes notes = ReadMonthNotes(folder.path(), 9, 2007);
    for (int day = 1; day <= 31; ++day)
        if (notes.slots[day].size() != NoteLength)
            std::abort();
    if (SaveMonthNotes(notes, folder.path(), 9, 2007)) {
        const MonthNotes again = ReadMonthNotes(folder.path(), 9, 2007);
        for (int day = 1; day <= 30; ++day) // 30 September: the 31st is not a day of the month
            if (TrimBlanks(again.slots[day]) != TrimBlanks(notes.slots[day]))
                std::abort();
    }
    QFile::remove(path);
    return 0;
}
