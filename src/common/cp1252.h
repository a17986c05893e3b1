#pragma once
// Windows-1252, the single-byte code page of saved documents and agenda notes.

#include <QByteArray>
#include <QString>

namespace tivolan {

// A character the code page lacks becomes "?".
QByteArray encodeCp1252(const QString &text);

// Every byte decodes; the five bytes the code page leaves undefined decode
// to the control character of the same value, as Windows does.
QString decodeCp1252(const QByteArray &bytes);

} // namespace tivolan
