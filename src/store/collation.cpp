#include "collation.h"

#include <QCollator>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

namespace tivolan::store {

namespace {

QStringView withoutTrailingBlanks(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.first(n);
}

const QCollator &collator()
{
    thread_local QCollator c = [] {
        QCollator x{QLocale(QLocale::French, QLocale::France)};
        x.setCaseSensitivity(Qt::CaseInsensitive);
        x.setNumericMode(false);
        return x;
    }();
    return c;
}

// Apostrophes, hyphens and blanks: a directory sets N'DIAYE beside NDIAYE and
// SAINT-JEAN beside SAINTJEAN, whatever punctuation the name carries.
bool isSeparator(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'\'':
    case u'-':
    case 0x00A0: // no-break space
    case 0x2010: // hyphen
    case 0x2011: // no-break hyphen
    case 0x2019: // typographic apostrophe
        return true;
    default:
        return false;
    }
}

// The text without its separators; the view itself when it has none.
QStringView withoutSeparators(QStringView s, QString &buffer)
{
    qsizetype i = 0;
    while (i < s.size() && !isSeparator(s[i]))
        ++i;
    if (i == s.size())
        return s;
    buffer.clear();
    buffer.reserve(s.size());
    buffer.append(s.first(i));
    for (; i < s.size(); ++i)
        if (!isSeparator(s[i]))
            buffer.append(s[i]);
    return buffer;
}

int compareUtf8(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    const QString sa = QString::fromUtf8(static_cast<const char *>(a), lengthA);
    const QString sb = QString::fromUtf8(static_cast<const char *>(b), lengthB);
    return frenchCompare(sa, sb);
}

} // namespace

QString foldKey(const QString &text)
{
    return withoutTrailingBlanks(text).toString().toCaseFolded();
}

int frenchCompare(const QString &a, const QString &b)
{
    const QStringView va = withoutTrailingBlanks(a);
    const QStringView vb = withoutTrailingBlanks(b);
    const QString ka = va.toString().toCaseFolded();
    const QString kb = vb.toString().toCaseFolded();
    if (ka == kb)
        return 0;
    // First the letters alone, then the whole texts, punctuation included:
    // case and accents weigh as the collator weighs them in both.
    QString bufferA, bufferB;
    int c = collator().compare(withoutSeparators(va, bufferA), withoutSeparators(vb, bufferB));
    if (c != 0)
        return c;
    c = collator().compare(va, vb);
    if (c != 0)
        return c;
    // The collator sees no difference where the folded texts differ: keep a
    // strict order so that equality means exactly equal keys.
    return ka < kb ? -1 : 1;
}

bool registerCollation(QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *native = *static_cast<sqlite3 *const *>(handle.data());
    if (!native)
        return false;
    const QByteArray name = kCollation.toUtf8();
    return sqlite3_create_collation_v2(native, name.constData(), SQLITE_UTF8, nullptr,
                                       &compareUtf8, nullptr) == SQLITE_OK;
}

} // namespace tivolan::store
