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
    const int c = collator().compare(va, vb);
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
