#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <optional>

namespace tivolan {

// A number as every count, record number and total is written in labels,
// messages and documents: one blank in the place of the sign of a positive
// number (7 gives " 7"), the minus sign otherwise.
inline QString PlainNumber(qint64 n)
{
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

// A date written dd/MM/yyyy, as QDate::toString writes it with that format
// but without going through the locale's machinery (lists write one per
// pupil); empty for an invalid date. A four-digit year is written without
// allocating anything.
class DayMonthYear {
public:
    explicit DayMonthYear(const QDate &d)
    {
        if (!d.isValid())
            return;
        int year = 0, month = 0, day = 0;
        d.getDate(&year, &month, &day); // one conversion for the three parts
        if (year < 1000 || year > 9999) {
            odd_ = d.toString(QStringLiteral("dd/MM/yyyy"));
            return;
        }
        const char16_t text[10] = {char16_t(u'0' + day / 10),       char16_t(u'0' + day % 10),   u'/',
                                   char16_t(u'0' + month / 10),     char16_t(u'0' + month % 10), u'/',
                                   char16_t(u'0' + year / 1000),    char16_t(u'0' + year / 100 % 10),
                                   char16_t(u'0' + year / 10 % 10), char16_t(u'0' + year % 10)};
        std::copy(text, text + 10, plain_);
        size_ = 10;
    }
    QStringView view() const { return size_ ? QStringView(plain_, size_) : QStringView(odd_); }

private:
    char16_t plain_[10] = {};
    qsizetype size_ = 0;
    QString odd_;
};

// The date as dd/MM/yyyy appended to a text; nothing for an invalid date.
inline void appendDayMonthYear(QString &out, const QDate &d) { out += DayMonthYear(d).view(); }

inline QString dayMonthYear(const QDate &d) { return DayMonthYear(d).view().toString(); }

// n blanks; none when n is not positive (a filling never goes negative).
inline QString Blanks(qsizetype n) { return n > 0 ? QString(n, QLatin1Char(' ')) : QString(); }

// Text cut to `keep` characters, then blanks up to `width` columns: the
// fixed columns of lists and documents.
inline QString Column(const QString &text, int keep, int width)
{
    const QString kept = text.left(keep);
    return kept + Blanks(width - kept.size());
}

// An amount as the program writes it: decimal comma, no trailing zeros
// ("2,5", "3"); empty when there is none.
inline QString tariffNumber(const std::optional<double> &price)
{
    if (!price)
        return {};
    QString s = QString::number(*price, 'f', 6);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace tivolan
