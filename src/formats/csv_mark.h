#pragma once
// Fields a spreadsheet would turn into something else when it opens a CSV
// file: a formula ("=1+1", "@x", "+33 6…" read as a sum), a code whose
// leading zero it drops ("01000"). They leave with an apostrophe before them
// and between quotes, so that they are read as text and shown whole.

#include <QByteArrayView>
#include <QString>

namespace tivolan::formats {

// A field starting like a formula ("=", "+", "-", "@", a tab, a CR), unless
// it is a plain signed number; or a code of digits with a leading zero.
bool csvNeedsMark(QByteArrayView field);

// For a file that comes back in (the register's own CSV): the field with its
// apostrophe when it needs one, and also when it already starts with an
// apostrophe before such a field ("'=x" leaves as "''=x"), so that
// `csvUnmarked` gives back exactly what left.
QString csvMarked(const QString &field);
QString csvUnmarked(const QString &field);

} // namespace tivolan::formats
