#pragma once
// The agenda's notes: one note of at most 30 characters per day, the notes
// of a month kept in one file "YYYYMM.cal" in the program folder. The file
// is Windows-1252 text of exactly 31 lines, each ended by CR LF; line k is
// the note of day k, trimmed, or empty. The file exists only while the month
// has at least one note.

#include <QString>
#include <array>

namespace tivolan::agenda {

inline constexpr int NoteLength = 30;

struct MonthNotes {
    // Index 1..31 = day of the month; each slot is exactly NoteLength
    // characters (padded with blanks). Index 0 is unused.
    std::array<QString, 32> slots;
    // True when no file existed for the month at the last reading.
    bool fileAbsent = true;
    // Why the month's file was not read (or only its beginning), in French
    // for a message; empty when it was read.
    QString problem;

    MonthNotes();
    void clear();
};

// "200709.cal" for September 2007.
QString NoteFileName(int month, int year);
// The note file of a month inside the program folder.
QString NoteFilePath(const QString &folder, int month, int year);

// Removes leading and trailing blanks (spaces only).
QString TrimBlanks(const QString &text);
// Cuts or pads with blanks to exactly NoteLength characters.
QString FixedNote(const QString &text);

// Reads the notes of a month. Days past the end of the month are empty; so
// are the days a short file has no line for. A missing or unreadable file
// means no notes. Only a regular file is read (never a pipe or a device,
// even through a link), and only its first NotesFileLimit bytes: a file
// that is not a note file costs no wait, and `problem` then says why.
inline constexpr qint64 NotesFileLimit = 64 * 1024;
MonthNotes ReadMonthNotes(const QString &folder, int month, int year);

// Writes the month's file from the slots, replacing the previous one in one
// step (never a half-written file), or deletes it when every slot is empty.
// Returns false when the file could not be written or deleted.
bool SaveMonthNotes(const MonthNotes &notes, const QString &folder, int month, int year);

// Stores the result of editing the note of day `row` (the text typed on OK,
// or the former note on Annuler) and saves the month when it has a file
// already or the note is not empty: a month without notes never gets a file.
void StoreEditedNote(MonthNotes &notes, int row, const QString &edited, const QString &folder,
                     int month, int year);

} // namespace tivolan::agenda
