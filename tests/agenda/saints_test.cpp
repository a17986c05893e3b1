/*
 * Checks SaintOfDay(), which gives the name for a row of the month, against a fixed list and then
 * against itself. It answers for 31 rows in every month, so a row past the month's end carries
 * over to the first days of the next one, and February's last rows depend on the leap year. The
 * tests go from known names to the carry-over for 1900 to 2099, then to a count over two full
 * years.
 */
#include "agenda/saints.h"

#include <QDate>
#include <QSet>
#include <gtest/gtest.h>

using namespace tivolan::agenda;

struct SaintCase {
    int day, month, year;
    const char16_t *name;
};

TEST(Saints, NamesAsTheSchoolHasThem)
{
    // February 2008 has 29 days, so its row 31 is 31 - 29 = 2 March, Charles le Bon. In 1900 it
    // has 28, and row 31 is 3 March, Guénolé.
    const SaintCase cases[] = {
        {1, 1, 2007, u"NOUVEL AN"},          {31, 1, 2007, u"Marcelle"},
        {2, 2, 2007, u"Présentation Seigneur"}, {11, 2, 2007, u"Notre-Dame de Lourde"},
        {28, 2, 2007, u"Romain"},            {31, 3, 2007, u"Benjamin"},
        {7, 4, 2007, u"J-B de la Salle"},    {31, 5, 2007, u"Visitation"},
        {16, 6, 2007, u"Jean-F. Régis"},     {16, 7, 2007, u"N-D du Mont Carmel"},
        {18, 7, 2007, u"frédéric"},          {6, 8, 2007, u"Tranfiguration"},
        {15, 8, 2007, u"ASSOMPTION"},        {29, 8, 2007, u"sabine"},
        {5, 9, 2007, u"Raïssa"},             {17, 9, 2007, u"Renaud"},
        {19, 10, 2007, u"rené"},             {1, 11, 2007, u"TOUSSAINT"},
        {2, 11, 2007, u"Défunts"},           {28, 11, 2007, u"Jacques de la M."},
        {20, 12, 2007, u"Abraham-Théophile"}, {25, 12, 2007, u"NOEL"},
        {31, 12, 2007, u"Sylvestre"},
        // February's last rows, by year.
        {29, 2, 2000, u"Auguste"},           {29, 2, 2007, u"Aubin"},
        {30, 2, 2008, u"Aubin"},             {31, 2, 2008, u"Charles le Bon"},
        {30, 2, 1900, u"Charles le Bon"},    {31, 2, 1900, u"Guénolé"},
        // Day 31 of a 30-day month names the 1st of the next month.
        {31, 4, 2007, u"Muguet-Jérémie"},    {31, 6, 2007, u"Thierry"},
        {31, 9, 2007, u"Thérèse"},           {31, 11, 2007, u"Florence"},
        // Outside the table.
        {0, 1, 2007, u""},                   {32, 1, 2007, u""},
        {1, 13, 2007, u""},                  {1, 0, 2007, u""},
    };
    for (const SaintCase &c : cases)
        EXPECT_EQ(SaintOfDay(c.day, c.month, c.year), QString::fromUtf16(c.name))
            << c.day << "/" << c.month << "/" << c.year;
}

TEST(Saints, RowsPastTheMonthsEndNameTheDaysTheyShow)
{
    for (int year = 1900; year <= 2099; ++year) {
        // December is left out: it has 31 days, so no row is past its end, and month + 1 would be
        // 13.
        for (int month = 1; month <= 11; ++month) {
            const int dim = QDate(year, month, 1).daysInMonth();
            for (int day = dim + 1; day <= 31; ++day)
                ASSERT_EQ(SaintOfDay(day, month, year), SaintOfDay(day - dim, month + 1, year))
                    << day << "/" << month << "/" << year;
        }
    }
}

TEST(Saints, TableHoldsEveryNameOnce)
{
    QSet<QString> names;
    qsizetype longest = 0;
    // One common and one leap year, so that both forms of February are read.
    for (int year : {2007, 2008}) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {
                const QString name = SaintOfDay(day, month, year);
                ASSERT_FALSE(name.isEmpty()) << day << "/" << month;
                ASSERT_EQ(name, name.trimmed());
                names.insert(name);
                longest = qMax(longest, name.size());
            }
        }
    }
    EXPECT_EQ(names.size(), 362);
    // Reached by "Présentation Seigneur": 12 + 1 + 8 characters.
    EXPECT_EQ(longest, 21);
}
