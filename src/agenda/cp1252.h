#pragma once
// Windows-1252, the single-byte code page of the note files.

#include <QByteArray>
#include <QString>

namespace tivolan::agenda {

// A character the code page lacks becomes "?".
QByteArray EncodeCp1252(const QString &text);

// Every byte decodes; the five bytes the code page leaves undefined decode
// to the control character of the same value, as Windows does.
QString DecodeCp1252(const QByteArray &bytes);

} // namespace tivolan::agenda
