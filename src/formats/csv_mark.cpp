#include "csv_mark.h"

#include <algorithm>

namespace tivolan::formats {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A plain number: an optional sign, digits, an optional decimal part.
bool isPlainNumber(QByteArrayView f)
{
    qsizetype i = 0;
    if (i < f.size() && (f[i] == '+' || f[i] == '-'))
        ++i;
    const qsizetype digits = i;
    while (i < f.size() && isDigit(f[i]))
        ++i;
    if (i == digits)
        return false;
    if (i < f.size() && (f[i] == ',' || f[i] == '.')) {
        const qsizetype decimals = ++i;
        while (i < f.size() && isDigit(f[i]))
            ++i;
        if (i == decimals)
            return false;
    }
    return i == f.size();
}

bool needsMark(const QString &field)
{
    qsizetype i = 0;
    while (i < field.size() && field[i] == QLatin1Char('\''))
        ++i;
    return csvNeedsMark(field.mid(i).toUtf8());
}

} // namespace

bool csvNeedsMark(QByteArrayView f)
{
    if (f.isEmpty())
        return false;
    const char c = f[0];
    // What a spreadsheet would take for a formula (OWASP's list); a plain
    // signed number stays a number.
    if (c == '=' || c == '@' || c == '\t' || c == '\r')
        return true;
    if (c == '+' || c == '-')
        return !isPlainNumber(f);
    // A code of digits whose leading zero a spreadsheet would drop.
    return c == '0' && f.size() > 1 && std::all_of(f.begin(), f.end(), isDigit);
}

QString csvMarked(const QString &field)
{
    return needsMark(field) ? QLatin1Char('\'') + field : field;
}

QString csvUnmarked(const QString &field)
{
    return field.startsWith(QLatin1Char('\'')) && needsMark(field.mid(1)) ? field.mid(1) : field;
}

} // namespace tivolan::formats
