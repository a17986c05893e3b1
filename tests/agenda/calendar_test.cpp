// Calendar arithmetic checked against Qt's own calendar over the whole range
// the agenda shows, and feast rules against known years.

#include "agenda/calendar.h"

#include <QDate>
#include <gtest/gtest.h>
#include <optional>

using namespace tivolan::agenda;

namespace {

// Julian day of 31 December of year 0 (proleptic Gregorian): the day number
// counts from 1 January of year 1 = 1.
constexpr qint64 ordinalOffset = 1721425;

// Both ends belong to the range: 200 years with 49 leap days make 73049 dates, which matches
// 766644 - 693596 + 1.
const QDate firstDay(1900, 1, 1);
const QDate lastDay(2099, 12, 31);

QString label(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Easter by Gauss's method, a different computation from the agenda's.
QDate gaussEaster(int y)
{
    const int a = y % 19, b = y % 4, c = y % 7;
    const int k = y / 100, p = (13 + 8 * k) / 25, q = k / 4;
    // For 1900 to 2099 these come out as M = 24 and N = 5. In 2007, a = 12, b = 3 and c = 5 give d
    // = 12 and e = 5, so Easter is 17 days after 22 March: 8 April.
    const int M = (15 - p + k - q) % 30, N = (4 + k - q) % 7;
    const int d = (19 * a + M) % 30, e = (2 * b + 4 * c + 6 * d + N) % 7;
    // Without these two exceptions the sum would give 26 April here and 25 April in the next case;
    // both move one week earlier. 25 April remains possible through d = 29 and e = 5, as in 2038.
    if (d == 29 && e == 6)
        return QDate(y, 4, 19);
    if (d == 28 && e == 6 && (11 * M + 11) % 30 < 19)
        return QDate(y, 4, 18);
    return QDate(y, 3, 22).addDays(d + e);
}

// Day 1 is 1 January, hence the q - 1.
QDate fromDayOfYear(int year, int q)
{
    return QDate(year, 1, 1).addDays(q - 1);
}

} // namespace

TEST(Calendar, RangeEndsHaveTheirKnownDayNumbers)
{
    EXPECT_EQ(DayNumber(1, 1, 1900), 693596);
    // Weekdays count from Sunday = 0, so this Monday is 1.
    EXPECT_EQ(WeekdayIndex(1, 1, 1900), 1);
    EXPECT_EQ(DayNumber(31, 12, 2099), 766644);
}

TEST(Calendar, EveryDateOfTheRangeAgreesWithQDate)
{
    for (QDate d = firstDay; d <= lastDay; d = d.addDays(1)) {
        const int day = d.day(), month = d.month(), year = d.year();
        // ASSERT stops at the first wrong date; EXPECT could report tens of thousands of them.
        ASSERT_EQ(DayNumber(day, month, year), d.toJulianDay() - ordinalOffset) << label(d).toStdString();
        ASSERT_EQ(DayOfYear(day, month, year), d.dayOfYear()) << label(d).toStdString();
        // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 and leaves the others
        // alone.
        ASSERT_EQ(WeekdayIndex(day, month, year), d.dayOfWeek() % 7) << label(d).toStdString();
        // The label is the ISO week padded to two places. It exists for each day here, although
        // the grid shows it on Mondays only.
        ASSERT_EQ(WeekLabel(day, month, year), QStringLiteral("%1").arg(d.weekNumber(), 2))
            << label(d).toStdString();
    }
}

TEST(Calendar, DaysPastTheMonthsEndCountOnIntoTheNextMonth)
{
    for (int year = 1900; year <= 2099; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const int dim = QDate(year, month, 1).daysInMonth();
            ASSERT_EQ(DaysInMonth(month, year), dim) << month << "/" << year;
            // Months of 31 days skip this loop. December is one of them, so no counted-on day
            // reaches the next year.
            for (int day = dim + 1; day <= 31; ++day) {
                const QDate shown = QDate(year, month, 1).addDays(day - 1);
                ASSERT_EQ(DayNumber(day, month, year), shown.toJulianDay() - ordinalOffset)
                    << day << "/" << month << "/" << year;
                ASSERT_EQ(WeekdayIndex(day, month, year), shown.dayOfWeek() % 7);
                ASSERT_EQ(WeekLabel(day, month, year), QStringLiteral("%1").arg(shown.weekNumber(), 2));
            }
        }
    }
    // 30 February 2007 is two days past the 28th, so 2 March: 31 + 28 + 2 = 61.
    EXPECT_EQ(DayOfYear(30, 2, 2007), 61);
    EXPECT_EQ(DayOfYear(2, 3, 2007), 61);
    EXPECT_EQ(DayOfYear(31, 4, 2007), DayOfYear(1, 5, 2007));
}

TEST(Calendar, LeapYearsFollowTheGregorianRule)
{
    // Of these century years outside the agenda's range, only 1600 and 2400 are leap years, being
    // divisible by 400.
    for (int year : {1600, 1700, 1800, 2100, 2400})
        EXPECT_EQ(IsLeapYear(year), QDate::isLeapYear(year)) << year;
    for (int year = 1900; year <= 2099; ++year)
        ASSERT_EQ(IsLeapYear(year), QDate::isLeapYear(year)) << year;
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_EQ(DayOfYear(31, 12, 1900), 365);
    EXPECT_EQ(DayOfYear(31, 12, 2000), 366);
}

TEST(Calendar, EasterAgreesWithGaussForEveryYear)
{
    QList<int> earliest, latest;
    for (int year = 1900; year <= 2099; ++year) {
        const QDate easter = fromDayOfYear(year, EasterDayOfYear(year));
        ASSERT_EQ(easter, gaussEaster(year)) << year;
        ASSERT_EQ(easter.dayOfWeek(), Qt::Sunday) << year;
        // The years at both limits are collected, so the lists below show that each limit is
        // really reached, and in which years.
        if (easter == QDate(year, 3, 23))
            earliest << year;
        if (easter == QDate(year, 4, 25))
            latest << year;
        // The Gregorian Easter can fall on 22 March, but does not in these two centuries.
        ASSERT_GE(easter, QDate(year, 3, 23));
        ASSERT_LE(easter, QDate(year, 4, 25));
    }
    EXPECT_EQ(earliest, QList<int>({1913, 2008}));
    EXPECT_EQ(latest, QList<int>({1943, 2038}));
}

TEST(Calendar, EasterKnownDates)
{
    const QDate known[] = {{1900, 4, 15}, {2000, 4, 23}, {2007, 4, 8}, {2008, 3, 23},
                           {2011, 4, 24}, {2038, 4, 25}, {2099, 4, 12}};
    // These dates are written out, so they depend on neither of the two computations.
    for (const QDate &d : known)
        EXPECT_EQ(EasterDayOfYear(d.year()), d.dayOfYear()) << d.year();
}

TEST(Calendar, FeastTableDaysFallOnTheirWeekdays)
{
    for (int year = 1900; year <= 2099; ++year) {
        // The table holds days of the year, not dates. Weekdays are checked for all years here;
        // the 2007 cases of the next test also fix how far the feasts lie from Easter.
        const FeastTable t = FeastTableOf(year);
        const int easter = EasterDayOfYear(year);
        auto weekday = [&](int q) { return fromDayOfYear(year, q).dayOfWeek(); };
        ASSERT_EQ(t.easter, easter);
        ASSERT_EQ(weekday(t.easterMonday), Qt::Monday);
        ASSERT_EQ(weekday(t.whitMonday), Qt::Monday);
        ASSERT_EQ(weekday(t.ascension), Qt::Thursday);
        ASSERT_EQ(weekday(t.pentecost), Qt::Sunday);
        ASSERT_EQ(weekday(t.lentFirstSunday), Qt::Sunday);
        ASSERT_EQ(weekday(t.shroveTuesday), Qt::Tuesday);
        ASSERT_EQ(weekday(t.ashWednesday), Qt::Wednesday);
        ASSERT_EQ(weekday(t.palmSunday), Qt::Sunday);
        ASSERT_EQ(weekday(t.corpusChristi), Qt::Sunday);
        ASSERT_EQ(weekday(t.goodFriday), Qt::Friday);
        // Epiphany: the first Sunday after 1 January.
        ASSERT_EQ(weekday(t.epiphany), Qt::Sunday) << year;
        // When 1 January is itself a Sunday, as in 2006, the feast waits until the 8th; when it is
        // a Saturday, as in 2000, it falls on the 2nd.
        ASSERT_GE(t.epiphany, 2);
        ASSERT_LE(t.epiphany, 8);
        // The date is fixed but its day of the year is not: 14 July is day 195, or 196 in a leap
        // year.
        ASSERT_EQ(fromDayOfYear(year, t.julyFourteenth), QDate(year, 7, 14));
        ASSERT_EQ(fromDayOfYear(year, t.novemberEleventh), QDate(year, 11, 11));
    }
    EXPECT_EQ(FeastTableOf(2006).epiphany, 8);
    EXPECT_EQ(FeastTableOf(2007).epiphany, 7);
    EXPECT_EQ(FeastTableOf(2000).epiphany, 2);
}

// Label and holiday are independent: no label means the calendar names no feast, yet the day may
// still be a public holiday, as Easter Monday is.
struct FeastCase {
    int day, month, year;
    std::optional<QString> label;
    bool holiday;
};

TEST(Calendar, FeastLabelsAndPublicHolidays)
{
    using std::nullopt;
    // Easter 2007 is day 98, so Ascension is 98 + 39 = 137, 17 May, and Whit Monday 98 + 50 = 148,
    // 28 May. The pairs 1985/1986 and 1921/1922 sit on either side of the year in which a civic
    // day begins to count.
    const FeastCase cases[] = {
        // Movable feasts of 2007 (Easter 8 April).
        {7, 1, 2007, QStringLiteral("ÉPIPHANIE"), false},
        {20, 2, 2007, QStringLiteral("MARDI GRAS"), false},
        {21, 2, 2007, QStringLiteral("CENDRES"), false},
        {25, 2, 2007, QStringLiteral("CARÊME"), false},
        {1, 4, 2007, QStringLiteral("RAMEAUX"), false},
        {6, 4, 2007, QStringLiteral("VENDREDI SAINT"), false},
        {8, 4, 2007, QStringLiteral("PÂQUES"), false},
        {9, 4, 2007, nullopt, true}, // Easter Monday: the saint is shown
        {17, 5, 2007, QStringLiteral("ASCENSION"), true},
        {27, 5, 2007, QStringLiteral("PENTECÔTE"), false},
        {28, 5, 2007, nullopt, true}, // Whit Monday
        {10, 6, 2007, QStringLiteral("FÊTE DIEU"), false},
        // Fixed holidays labelled by the saints table, not here.
        {1, 1, 2007, nullopt, true},
        {15, 8, 2007, nullopt, true},
        {1, 11, 2007, nullopt, true},
        {25, 12, 2007, nullopt, true},
        {17, 9, 2007, nullopt, false},
        // Civic days and the years they count from; coincidences with Ascension.
        {1, 5, 2007, QStringLiteral("FÊTE DU TRAVAIL"), true},
        {1, 5, 2008, QStringLiteral("FÊTE TRAVAIL - ASCENSION"), true},
        {1, 5, 1913, QStringLiteral("ASCENSION"), true},
        {1, 5, 1946, nullopt, false},
        {8, 5, 2007, QStringLiteral("VICTOIRE 1945"), true},
        {8, 5, 1986, QStringLiteral("VICTOIRE 1945-ASCENSION"), true},
        {8, 5, 1975, QStringLiteral("ASCENSION"), true},
        {8, 5, 1985, nullopt, false},
        {14, 7, 1900, QStringLiteral("FÊTE NATIONALE"), true},
        {11, 11, 1921, nullopt, false},
        {11, 11, 1922, QStringLiteral("ARMISTICE 1418"), true},
        // A day past the month's end takes the feast of the day it counts to,
        // but the fixed holidays go by the day and month as given.
        {31, 4, 2007, QStringLiteral("FÊTE DU TRAVAIL"), false},
    };
    for (const FeastCase &c : cases) {
        const QString date = QStringLiteral("%1/%2/%3").arg(c.day).arg(c.month).arg(c.year);
        EXPECT_EQ(FeastLabel(c.day, c.month, c.year), c.label) << date.toStdString();
        EXPECT_EQ(IsPublicHoliday(c.day, c.month, c.year), c.holiday) << date.toStdString();
    }
}
