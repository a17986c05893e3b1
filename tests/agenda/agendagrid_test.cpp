// The month grid: the texts of each row and what the drawn image shows.

#include "agenda/agendagrid.h"
#include "agenda/notes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tivolan::agenda;

namespace {

// Checks the month grid from two sides: ComposeRow must give the right texts and colour for a row,
// and RenderAgendaGrid must show them in the image, where pixels are counted by exact colour. The
// state built here goes into both. Drawing also writes weekdays, notes and the note file name into
// that state, so these are read after RenderAgendaGrid has run. Rows count from 1 like the days;
// rows past the month's end show the next month's first days.
AgendaState stateFor(int month, int year, QDate today)
{
    AgendaState s;
    s.displayedMonth = month;
    s.displayedYear = year;
    s.todayDay = today.day();
    s.todayMonth = today.month();
    s.todayYear = today.year();
    return s;
}

// Pixels of one colour in the text band of a row (clear of the rules above
// and below it), the column rules left out.
int pixelsInRow(const QImage &image, int row, const QColor &colour)
{
    int count = 0;
    // Lines +2 to +12 are read. Rows lie 14 lines apart, and a Monday's rule can also fill the
    // line just above its row, which is +13 of the row before.
    for (int y = RowTop(row) + 2; y < RowTop(row) + 13; ++y) {
        for (int x = GridLeft + 1; x < GridRight; ++x) {
            // The column rules are black: left in, four of them over 11 lines would add 44 black
            // pixels, enough to pass the threshold in rowColours.
            if (x == 54 || x == 92 || x == 277 || x == 499)
                continue;
            if (image.pixelColor(x, y) == colour)
                ++count;
        }
    }
    return count;
}

// The colour each row is drawn in, read back from the image.
QList<QColor> rowColours(const QImage &image)
{
    QList<QColor> colours;
    for (int r = 1; r <= 31; ++r) {
        QColor found;
        for (const QColor &c : {RowBlack, HolidayBlue, TodayRed, TodayHolidayGreen, NextMonthGrey}) {
            // More than 20 pixels make the row count as that colour. A second colour in the same
            // row resets the entry to an invalid QColor, which no test expects.
            if (pixelsInRow(image, r, c) > 20)
                found = found.isValid() ? QColor() : c;
        }
        colours << found;
    }
    return colours;
}

bool isBlack(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y) == RowBlack;
}

// A new folder for each test keeps the notes saved by one test out of another's drawings.
class GridTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

} // namespace

// The texts keep their padding: day and week numbers are two wide, days of the year three. The
// week is empty except on Mondays.
struct RowCase {
    int month, year, row;
    const char16_t *day, *dayOfYear, *feast, *week;
    QColor colour;
};

TEST(GridRows, TextsAndColours)
{
    const QDate today(2007, 9, 17);
    // Row 31 of September is 1 October, day 273 + 1 = 274. Row 31 of April takes the feast of 1
    // May but stays grey. Monday 29 December 2014 already belongs to week 1 of 2015 by ISO
    // numbering.
    const RowCase cases[] = {
        {1, 1900, 1, u"LUN  1", u"  1", u"NOUVEL AN", u" 1", HolidayBlue},
        {9, 2007, 17, u"LUN 17", u"260", u"Renaud", u"38", TodayRed},
        {9, 2007, 31, u"LUN  1", u"274", u"Thérèse", u"40", NextMonthGrey},
        {2, 2007, 29, u"JEU  1", u" 60", u"Aubin", u"", NextMonthGrey},
        {2, 2007, 30, u"VEN  2", u" 61", u"Charles le Bon", u"", NextMonthGrey},
        {2, 2007, 31, u"SAM  3", u" 62", u"Guénolé", u"", NextMonthGrey},
        {2, 2008, 29, u"VEN 29", u" 60", u"Auguste", u"", RowBlack},
        {2, 2008, 30, u"SAM  1", u" 61", u"Aubin", u"", NextMonthGrey},
        {2, 2008, 31, u"DIM  2", u" 62", u"Charles le Bon", u"", NextMonthGrey},
        {4, 2007, 31, u"MAR  1", u"121", u"FÊTE DU TRAVAIL", u"", NextMonthGrey},
        {5, 2008, 1, u"JEU  1", u"122", u"FÊTE TRAVAIL - ASCENSION", u"", HolidayBlue},
        {12, 2099, 31, u"JEU 31", u"365", u"Sylvestre", u"", RowBlack},
        {12, 2014, 29, u"LUN 29", u"363", u"David", u" 1", RowBlack},
    };
    for (const RowCase &c : cases) {
        const AgendaState s = stateFor(c.month, c.year, today);
        const RowContent row = ComposeRow(s, c.row);
        const auto where = QStringLiteral("%1 %2/%3").arg(c.row).arg(c.month).arg(c.year).toStdString();
        EXPECT_EQ(row.day, QString::fromUtf16(c.day)) << where;
        EXPECT_EQ(row.dayOfYear, QString::fromUtf16(c.dayOfYear)) << where;
        EXPECT_EQ(row.feast, QString::fromUtf16(c.feast)) << where;
        EXPECT_EQ(row.week, QString::fromUtf16(c.week)) << where;
        EXPECT_EQ(row.colour, c.colour) << where;
    }
}

TEST_F(GridTest, TodayIsRedAndDaysOfTheNextMonthGrey)
{
    AgendaState s = stateFor(9, 2007, QDate(2007, 9, 17));
    const QImage image = RenderAgendaGrid(s, dir.path());
    ASSERT_EQ(image.size(), QSize(526, 458));
    // Comparing whole lists also proves that the other 29 rows, Sundays included, stay black.
    QList<QColor> expected(31, RowBlack);
    expected[17 - 1] = TodayRed;
    expected[31 - 1] = NextMonthGrey;
    EXPECT_EQ(rowColours(image), expected);
    // The drawing records each row's weekday for the captions.
    EXPECT_EQ(s.rowWeekdays[17], 1);
    // The weekdays are indexed by row number, not from 0; 1 October comes two weeks after the
    // 17th, so it is a Monday (1) too.
    EXPECT_EQ(s.rowWeekdays[31], 1);
}

TEST_F(GridTest, HolidaysBlueTodayOnAHolidayGreen)
{
    AgendaState onHoliday = stateFor(5, 2008, QDate(2008, 5, 1));
    QList<QColor> expected(31, RowBlack);
    expected[1 - 1] = TodayHolidayGreen; // Labour Day and Ascension
    expected[8 - 1] = HolidayBlue;       // Victory 1945
    expected[12 - 1] = HolidayBlue;      // Whit Monday
    EXPECT_EQ(rowColours(RenderAgendaGrid(onHoliday, dir.path())), expected);

    AgendaState otherDay = stateFor(5, 2008, QDate(2008, 5, 2));
    expected[1 - 1] = HolidayBlue;
    expected[2 - 1] = TodayRed;
    EXPECT_EQ(rowColours(RenderAgendaGrid(otherDay, dir.path())), expected);
}

TEST_F(GridTest, FebruaryRowsPastTheEndAreGrey)
{
    AgendaState common = stateFor(2, 2007, QDate(2007, 9, 17));
    const QList<QColor> c = rowColours(RenderAgendaGrid(common, dir.path()));
    EXPECT_EQ(c[28 - 1], RowBlack);
    EXPECT_EQ(c.mid(28), QList<QColor>(3, NextMonthGrey));

    AgendaState leap = stateFor(2, 2008, QDate(2007, 9, 17));
    const QList<QColor> l = rowColours(RenderAgendaGrid(leap, dir.path()));
    EXPECT_EQ(l[29 - 1], RowBlack);
    EXPECT_EQ(l.mid(29), QList<QColor>(2, NextMonthGrey));
}

TEST_F(GridTest, RulesWithAndWithoutTheLinesOption)
{
    // September 2007: Mondays on the 3rd, 10th, 17th and 24th. The note
    // column is empty, so only rules can be black there.
    const int x = 450;
    AgendaState s = stateFor(9, 2007, QDate(2007, 9, 17));
    QImage on = RenderAgendaGrid(s, dir.path());
    s.linesOption = false;
    QImage off = RenderAgendaGrid(s, dir.path());

    // Row 1 is left out because the header rule borders it. Row 31 is 1 October, a Monday.
    for (int r = 2; r <= 31; ++r) {
        const bool monday = r == 3 || r == 10 || r == 17 || r == 24 || r == 31;
        // With the option on, each row has a rule at RowTop and a Monday a second line above it.
        // With it off, only Mondays keep a rule, one line thick.
        EXPECT_TRUE(isBlack(on, x, RowTop(r))) << r;
        EXPECT_EQ(isBlack(on, x, RowTop(r) - 1), monday) << r;
        EXPECT_EQ(isBlack(off, x, RowTop(r)), monday) << r;
        EXPECT_FALSE(isBlack(off, x, RowTop(r) - 1)) << r;
    }
    // Header rule and column rules stay.
    EXPECT_TRUE(isBlack(off, x, 18));
    for (int column : {54, 92, 277, 499})
        EXPECT_TRUE(isBlack(off, column, 300)) << column;
}

TEST_F(GridTest, AMonthStartingOnMondayHasNoWeekRuleAboveRowOne)
{
    // October 2007 begins on a Monday: week 40 on row 1, nothing above it
    // but the header rule.
    AgendaState s = stateFor(10, 2007, QDate(2007, 9, 17));
    EXPECT_EQ(ComposeRow(s, 1).week, QStringLiteral("40"));
    const QImage image = RenderAgendaGrid(s, dir.path());
    EXPECT_FALSE(isBlack(image, 450, 17));
    EXPECT_GT(pixelsInRow(image, 1, RowBlack), 0);
}

TEST_F(GridTest, NotesAreReadAndDrawnOnTheirRows)
{
    MonthNotes notes;
    notes.slots[5] = FixedNote(QStringLiteral("Piscine"));
    // The file must exist before the drawing, which loads the month's notes from the folder into
    // the state.
    ASSERT_TRUE(SaveMonthNotes(notes, dir.path(), 9, 2007));

    AgendaState s = stateFor(9, 2007, QDate(2007, 9, 17));
    const QImage image = RenderAgendaGrid(s, dir.path());
    EXPECT_FALSE(s.notes.fileAbsent);
    EXPECT_EQ(ComposeRow(s, 5).note.trimmed(), QStringLiteral("Piscine"));
    EXPECT_EQ(s.noteFileName, QStringLiteral("200709.cal"));

    auto inkInNotes = [&](int row) {
        int n = 0;
        // This band reaches +13, where a Monday's rule could show; rows 5 and 6 are a Wednesday
        // and a Thursday, so no such rule follows them.
        for (int y = RowTop(row) + 1; y < RowTop(row) + 14; ++y)
            for (int x = 280; x < 497; ++x)
                n += isBlack(image, x, y);
        return n;
    };
    EXPECT_GT(inkInNotes(5), 0);
    EXPECT_EQ(inkInNotes(6), 0);
}
