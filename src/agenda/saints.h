#pragma once
// The saint (or fixed feast) of each day of the year, as the agenda shows it
// in its "Fêtes" column when no feast label applies.

#include <QString>

namespace tivolan::agenda {

// Every month answers for days 1..31: day 31 of a 30-day month names the
// 1st of the next month, and February 29..31 name the leap day or the first
// days of March according to the year. A day outside 1..31 or a month outside
// 1..12 gives an empty text. The year matters only for February 29..31.
QString SaintOfDay(int day, int month, int year);

} // namespace tivolan::agenda
