#pragma once
// Calendar arithmetic of the agenda: leap years, a continuous day count,
// weekdays, ISO week numbers, Easter and the movable feasts, French public
// holidays and the feast labels of the "Fêtes" column.
//
// All functions are pure and exact on 1900-2099. A day past the end of its
// month (31 April, 30 February) counts on into the next month: the agenda
// relies on it for the rows that show the first days of the next month.

#include <QString>
#include <optional>

namespace tivolan::agenda {

bool IsLeapYear(int year);

// Days of a month (1..12) of a year; 0 for a month outside 1..12.
int DaysInMonth(int month, int year);

// Day count with 1 January of year 1 (proleptic Gregorian) as day 1:
// 1 January 1900 is 693596, 31 December 2099 is 766644.
int DayNumber(int day, int month, int year);

// Day of the year, 1 for 1 January.
int DayOfYear(int day, int month, int year);

// 0 = Sunday, 1 = Monday, ..., 6 = Saturday.
int WeekdayIndex(int day, int month, int year);

// ISO 8601 week number right-aligned in two characters (" 1" .. "53").
QString WeekLabel(int day, int month, int year);

// Day of the year of Easter Sunday.
int EasterDayOfYear(int year);

// Days of the year of the feasts and fixed holidays of one year.
struct FeastTable {
    int easterMonday = 0;
    int whitMonday = 0;
    int ascension = 0;
    int epiphany = 0;
    int easter = 0;
    int pentecost = 0;
    int lentFirstSunday = 0;
    int shroveTuesday = 0;
    int ashWednesday = 0;
    int palmSunday = 0;
    int corpusChristi = 0;
    int goodFriday = 0;
    int mayFirst = 0;
    int mayEighth = 0;
    int julyFourteenth = 0;
    int novemberEleventh = 0;
};

FeastTable FeastTableOf(int year);

bool IsPublicHoliday(int day, int month, int year);

// The label of a movable feast or civic day, or nothing (the agenda then
// shows the saint of the day).
std::optional<QString> FeastLabel(int day, int month, int year);

} // namespace tivolan::agenda
