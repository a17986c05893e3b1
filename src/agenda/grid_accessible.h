#pragma once
// The agenda's month grid as a screen reader meets it: a list of the days of
// the month, each read as its date, its feast or saint and its note, the day
// chosen with the arrows being the focused one.
//
// The grid widget publishes its days through two properties: "dayTexts" (a
// QStringList, one text per day of the month) and "currentDay" (1-based, 0
// for none).

class QWidget;

namespace tivolan::agenda {

// Makes the accessibility layer read widgets named "P2" that publish their days.
void installDayGridAccessibility();

// Tells the screen reader the grid's days or its current day changed.
void announceDayGrid(QWidget *grid, bool daysChanged);

// Draws a highlight line under the widget while it has the focus (a scroll
// bar's style shows none).
void underlineWhileFocused(QWidget *widget);

} // namespace tivolan::agenda
