/*
 * Works out weekdays, week numbers, holidays and feasts by arithmetic on one running day count.
 * DayNumber turns a date into that count; weekdays are its remainder by 7 and days of the year a
 * difference of two counts. EasterDayOfYear gives the day on which FeastTableOf hangs the movable
 * feasts, and IsPublicHoliday and FeastLabel compare a date with that table. In the day count, a
 * day past the month's end runs on into the next month, which the agenda's last rows use.
 */
#include "agenda/calendar.h"

#include <cmath>

namespace tivolan::agenda {

bool IsLeapYear(int year)
{
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

int DaysInMonth(int month, int year)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && IsLeapYear(year))
        return 29;
    return days[month - 1];
}

int DayNumber(int day, int month, int year)
{
    // January and February count as months 13 and 14 of the previous year,
    // so that the leap day falls at the end of the counted year.
    int m = month;
    int y = year;
    if (m <= 2) {
        m += 12;
        y -= 1;
    }
    const int a = y / 100;
    // Drops the leap days of century years not divisible by 400.
    const int b = 2 - a + a / 4;
    // 17 September 2007 gives 733056 + 306 + 17 - 13 - 430 = 732936, whose remainder by 7 is 1, a
    // Monday. Using 30.6001 rather than 30.6 keeps products such as 5 * 30.6 = 153 from rounding
    // down to 152.
    const double sum = std::floor(365.25 * y) + std::floor(30.6001 * (m + 1)) + day + b - 430;
    return static_cast<int>(sum);
}

int DayOfYear(int day, int month, int year)
{
    return DayNumber(day, month, year) - DayNumber(1, 1, year) + 1;
}

int WeekdayIndex(int day, int month, int year)
{
    return DayNumber(day, month, year) % 7;
}

QString WeekLabel(int day, int month, int year)
{
    // The ISO week of a date is the week of the Thursday of its week, counted
    // in the year that Thursday belongs to.
    const int n = DayNumber(day, month, year);
    const int isoWeekday = (n + 6) % 7 + 1; // Monday 1 .. Sunday 7
    const int thursday = n - isoWeekday + 4;
    // Starts a year ahead because late December can belong to week 1 of the next year: the
    // Thursday of Monday 31 December 2007 is 3 January 2008, so y stops at 2008 and the week is 2
    // / 7 + 1 = 1.
    int y = year + 1;
    while (DayNumber(1, 1, y) > thursday)
        --y;
    const int week = (thursday - DayNumber(1, 1, y)) / 7 + 1;
    return QStringLiteral("%1").arg(week, 2);
}

int EasterDayOfYear(int year)
{
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (15 + 19 * a + b - d - g) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * (e + i) - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    // h + l - 7 * m + 1 is the number of days after 21 March. For 2007, h = 12, l = 5 and m = 0
    // give 80 + 18 = 98, which is 8 April.
    return DayOfYear(21, 3, year) + h + l - 7 * m + 1;
}

FeastTable FeastTableOf(int year)
{
    const int e = EasterDayOfYear(year);
    FeastTable t;
    t.easterMonday = e + 1;
    t.whitMonday = e + 50;
    t.ascension = e + 39;
    // The first Sunday after 1 January: 7 January in 2007, which began on a Monday, and 8 January
    // when the year begins on a Sunday.
    t.epiphany = 8 - DayNumber(1, 1, year) % 7;
    t.easter = e;
    t.pentecost = e + 49;
    t.lentFirstSunday = e - 42;
    t.shroveTuesday = e - 47;
    t.ashWednesday = e - 46;
    t.palmSunday = e - 7;
    t.corpusChristi = e + 63;
    t.goodFriday = e - 2;
    t.mayFirst = DayOfYear(1, 5, year);
    t.mayEighth = DayOfYear(8, 5, year);
    t.julyFourteenth = DayOfYear(14, 7, year);
    t.novemberEleventh = DayOfYear(11, 11, year);
    return t;
}

bool IsPublicHoliday(int day, int month, int year)
{
    const FeastTable t = FeastTableOf(year);
    const int q = DayOfYear(day, month, year);
    // Fixed holidays are matched on the day and month as given; each counts
    // from the year it was instituted.
    struct Fixed {
        int day, month, since;
    };
    static const Fixed fixed[] = {
        {1, 1, 1811},  {1, 5, 1947},   {8, 5, 1986},   {14, 7, 1880},
        {15, 8, 1802}, {1, 11, 1802},  {11, 11, 1922}, {25, 12, 1802},
    };
    for (const Fixed &f : fixed) {
        if (day == f.day && month == f.month && year >= f.since)
            return true;
    }
    if (q == t.easterMonday && year >= 1886)
        return true;
    if (q == t.whitMonday && year >= 1886)
        return true;
    if (q == t.ascension && year >= 1802)
        return true;
    return false;
}

std::optional<QString> FeastLabel(int day, int month, int year)
{
    const FeastTable t = FeastTableOf(year);
    const int q = DayOfYear(day, month, year);
    auto upper = [](const char16_t *lower) { return QString::fromUtf16(lower).toUpper(); };

    // The first match decides.
    if (q == t.epiphany)
        return upper(u"épiphanie");
    if (q == t.shroveTuesday)
        return QStringLiteral("MARDI GRAS");
    if (q == t.ashWednesday)
        return QStringLiteral("CENDRES");
    if (q == t.lentFirstSunday)
        return upper(u"carême");
    if (q == t.palmSunday)
        return QStringLiteral("RAMEAUX");
    if (q == t.goodFriday)
        return QStringLiteral("VENDREDI SAINT");
    if (q == t.easter)
        return upper(u"pâques");
    if (q == t.pentecost)
        return upper(u"pentecôte");
    if (q == t.corpusChristi)
        return upper(u"fête dieu");
    // Tested before Ascension because the two can meet, as on 1 May 2008, and then share a label.
    if (q == t.mayFirst) {
        if (year >= 1947)
            return q == t.ascension ? upper(u"fête travail - ascension") : upper(u"fête du travail");
        if (q == t.ascension)
            return QStringLiteral("ASCENSION");
        return std::nullopt;
    }
    if (q == t.ascension) {
        // Both fall on 8 May in 1997, for example.
        if (q == t.mayEighth && year >= 1986)
            return QStringLiteral("VICTOIRE 1945-ASCENSION");
        return QStringLiteral("ASCENSION");
    }
    if (q == t.mayEighth)
        return year >= 1986 ? std::optional<QString>(QStringLiteral("VICTOIRE 1945")) : std::nullopt;
    if (q == t.julyFourteenth)
        return year >= 1880 ? std::optional<QString>(upper(u"fête nationale")) : std::nullopt;
    if (q == t.novemberEleventh)
        return year >= 1922 ? std::optional<QString>(QStringLiteral("ARMISTICE 1418")) : std::nullopt;
    return std::nullopt;
}

} // namespace tivolan::agenda
