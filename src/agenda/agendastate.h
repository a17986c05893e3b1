#pragma once
// What the agenda window shows, without widgets: the displayed month, the
// texts and colour of each row of the grid, the captions and the places of
// the grid that react to the mouse.

#include "agenda/notes.h"
#include "common/dialogs.h"

#include <QColor>
#include <QString>
#include <array>

namespace tivolan::agenda {

inline constexpr int FirstYear = 1900;
inline constexpr int LastYear = 2099;
// Scroll values run over every month of the range: 0 is January 1900.
inline constexpr int LastScrollValue = (LastYear - FirstYear + 1) * 12 - 1; // 2399

struct AgendaState {
    int displayedMonth = 1;
    int displayedYear = FirstYear;
    int todayDay = 1;
    int todayMonth = 1;
    int todayYear = FirstYear;
    // Weekday of each row (index 1..31), filled while drawing.
    std::array<int, 32> rowWeekdays{};
    bool linesOption = true;
    // Row under the mouse, 1..31 (or beyond, below the last row).
    int currentRow = 1;
    MonthNotes notes;
    QString noteFileName;

    int daysInDisplayedMonth() const;
};

// "Janvier  " .. "Décembre ": padded to 9 characters ("Octobre " to 8).
QString MonthName(int month);
// "DIM" .. "SAM", index = WeekdayIndex (0 = Sunday).
QString DayAbbreviation(int weekday);
// "Dimanche" .. "Samedi".
QString DayName(int weekday);

int ScrollValueOf(int month, int year);
int MonthOfScrollValue(int value);
int YearOfScrollValue(int value);

// "Septembre 2007".
QString MonthYearCaption(int month, int year);
// "Lundi 17 Septembre 2007".
QString DayCaption(int weekday, int day, int month, int year);

// Row colours of the grid.
inline const QColor RowBlack(0, 0, 0);
inline const QColor HolidayBlue(0, 0, 255);
inline const QColor TodayRed(255, 0, 0);
inline const QColor TodayHolidayGreen(0, 192, 0);
inline const QColor NextMonthGrey(128, 128, 128);

// The texts of one row of the grid and the colour they are drawn in. Rows
// past the month's end show the first days of the next month, in grey.
struct RowContent {
    int weekday = 0;
    QString day;       // "LUN  1"
    QString dayOfYear; // "  1", " 45", "365"
    QString feast;     // feast label, or the saint of the day
    QString note;
    QString week;      // Mondays only: " 1" .. "53"
    QColor colour;
};

RowContent ComposeRow(const AgendaState &state, int row);

// Row under the pointer at height y of the grid: |y - 19| rounded to the
// nearest integer (halves to even), divided by 14, plus 1.
int CurrentRowAt(double y);

// The note column for the pointer and clicks, and for the caption.
bool InNoteColumn(double x, double y, int row, int daysInMonth);
bool InNoteCaptionColumn(double x, double y, int row, int daysInMonth);
// The day, day-of-year and feast columns, where the caption names the saint.
bool InSaintColumns(double x, double y, int row, int daysInMonth);

// Caption of the information strip for a pointer at (x, y) on the grid.
QString GridCaption(const AgendaState &state, double x, double y);

QString AboutText();
QString InstructionsTitle();
QString InstructionsText();
QString LowResolutionText();

// The agenda needs a screen at least 600 pixels high; below that it warns
// (the window opens anyway).
void CheckScreenResolution(Dialogs &dialogs, int screenHeightPixels);

} // namespace tivolan::agenda
