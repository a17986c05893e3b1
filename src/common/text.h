#pragma once

#include <QString>

namespace tivolan {

// A number as every count, record number and total is written in labels,
// messages and documents: one blank in the place of the sign of a positive
// number (7 gives " 7"), the minus sign otherwise.
inline QString PlainNumber(qint64 n)
{
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

} // namespace tivolan
