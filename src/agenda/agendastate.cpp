/*
 * Turns a month and a row of the grid into the words and colour to draw, and a pointer position
 * into a row and a caption. ComposeRow asks the calendar functions about a row and gathers the
 * answers in a RowContent, while GridCaption names the day, the saint or the month under the
 * pointer. Both read an AgendaState without changing it. GridCaption relies on currentRow, so
 * CurrentRowAt has to be applied to the pointer's height first.
 */
#include "agenda/agendastate.h"

#include "agenda/calendar.h"
#include "agenda/saints.h"

#include <cmath>

namespace tivolan::agenda {

int AgendaState::daysInDisplayedMonth() const
{
    return DaysInMonth(displayedMonth, displayedYear);
}

QString MonthName(int month)
{
    static const char16_t *names[] = {
        u"Janvier  ", u"Février  ", u"Mars     ", u"Avril    ", u"Mai      ", u"Juin     ",
        u"Juillet  ", u"Août     ", u"Septembre", u"Octobre ",  u"Novembre ", u"Décembre ",
    };
    if (month < 1 || month > 12)
        return QString();
    return QString::fromUtf16(names[month - 1]);
}

QString DayAbbreviation(int weekday)
{
    static const char *names[] = {"DIM", "LUN", "MAR", "MER", "JEU", "VEN", "SAM"};
    return weekday >= 0 && weekday <= 6 ? QString::fromLatin1(names[weekday]) : QString();
}

QString DayName(int weekday)
{
    static const char *names[] = {"Dimanche", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi"};
    return weekday >= 0 && weekday <= 6 ? QString::fromLatin1(names[weekday]) : QString();
}

int ScrollValueOf(int month, int year)
{
    // September 2007 gives 107 * 12 + 8 = 1292; the two functions below undo it with 1292 % 12 + 1
    // = 9 and 1292 / 12 + 1900 = 2007. They need a value of 0 or more, as the remainder would turn
    // negative below it.
    return (year - FirstYear) * 12 + (month - 1);
}

int MonthOfScrollValue(int value)
{
    return value % 12 + 1;
}

int YearOfScrollValue(int value)
{
    return value / 12 + FirstYear;
}

QString MonthYearCaption(int month, int year)
{
    return MonthName(month).trimmed() + QLatin1Char(' ') + QString::number(year);
}

QString DayCaption(int weekday, int day, int month, int year)
{
    return DayName(weekday) + QLatin1Char(' ') + QString::number(day) + QLatin1Char(' ')
        + MonthYearCaption(month, year);
}

RowContent ComposeRow(const AgendaState &state, int row)
{
    const int month = state.displayedMonth;
    const int year = state.displayedYear;
    const int dim = state.daysInDisplayedMonth();

    RowContent c;
    c.weekday = WeekdayIndex(row, month, year);
    const bool holiday = IsPublicHoliday(row, month, year);
    c.colour = RowBlack;
    if (holiday)
        c.colour = HolidayBlue;
    // Later tests override earlier ones: today replaces the holiday blue, and the grey below
    // replaces both for rows past the month's end.
    if (row == state.todayDay && month == state.todayMonth && year == state.todayYear)
        c.colour = holiday ? TodayHolidayGreen : TodayRed;
    if (row > dim)
        c.colour = NextMonthGrey;

    // In April, row 31 shows day 1. WeekdayIndex and DayOfYear still get 31, which their day count
    // takes as 1 May.
    const int shownDay = row > dim ? row - dim : row;
    c.day = DayAbbreviation(c.weekday) + QLatin1Char(' ') + QStringLiteral("%1").arg(shownDay, 2);
    c.dayOfYear = QStringLiteral("%1").arg(DayOfYear(row, month, year), 3);
    c.feast = FeastLabel(row, month, year).value_or(SaintOfDay(row, month, year));
    c.note = row <= dim ? state.notes.slots[row] : QString();
    if (c.weekday == 1)
        c.week = WeekLabel(row, month, year);
    return c;
}

// Height 33 gives 14 / 14 + 1 = row 2. The absolute value makes height 0 give 19 / 14 + 1 = row 2
// as well, which is why the column tests below also demand y > 18.
int CurrentRowAt(double y)
{
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<int>(std::nearbyint(std::fabs(y - 19.0))) / 14 + 1;
}

bool InNoteColumn(double x, double y, int row, int daysInMonth)
{
    return x > 278 && x < 497 && y > 18 && row <= daysInMonth;
}

bool InNoteCaptionColumn(double x, double y, int row, int daysInMonth)
{
    // Starts one pixel before the click column: at x = 278 the caption names the day but a click
    // opens no note.
    return x > 277 && x < 497 && y > 18 && row <= daysInMonth;
}

bool InSaintColumns(double x, double y, int row, int daysInMonth)
{
    return x > 0 && x < 278 && y > 18 && row <= daysInMonth;
}

QString GridCaption(const AgendaState &state, double x, double y)
{
    const int row = state.currentRow;
    const int dim = state.daysInDisplayedMonth();
    const int month = state.displayedMonth;
    const int year = state.displayedYear;
    // Between 277 and 278 both column tests hold, so the note column wins by coming first.
    if (InNoteCaptionColumn(x, y, row, dim))
        return DayCaption(WeekdayIndex(row, month, year), row, month, year);
    if (InSaintColumns(x, y, row, dim))
        return SaintOfDay(row, month, year);
    return MonthYearCaption(month, year);
}

QString AboutText()
{
    return QStringLiteral("Calendrier perpétuel et agenda de janvier 1900 à décembre 2099");
}

QString InstructionsTitle()
{
    return QStringLiteral("Mode d'Emploi - ") + AboutText();
}

QString InstructionsText()
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("- Cliquez le bouton Droit de la souris pour obtenir le MENU flottant.") + crlf + crlf
        + QStringLiteral("- Cliquez le bouton Gauche de la souris, dans la colonne MESSAGES,   ") + crlf
        + QStringLiteral("  pour Créer, Modifier ou Supprimer un message.") + crlf + crlf
        + QStringLiteral("- Cliquez le bouton RETOUR pour afficher le mois courant.") + crlf + crlf
        + QStringLiteral("* Ligne Rouge = Aujourd'hui") + crlf
        + QStringLiteral("* Lignes bleues = Jours Fériés") + crlf
        + QStringLiteral("* Ligne verte = Aujourd'hui est un jour férié") + crlf + crlf;
}

QString LowResolutionText()
{
    return QStringLiteral("Ce Programme nécessite une résolution de 800 X 600 minimum.");
}

void CheckScreenResolution(Dialogs &dialogs, int screenHeightPixels)
{
    if (screenHeightPixels < 600)
        dialogs.inform(QStringLiteral("TIVOLAN"), LowResolutionText(), Icon::Critical);
}

} // namespace tivolan::agenda
