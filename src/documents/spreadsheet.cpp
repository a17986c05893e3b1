/*
 * Types each column from its header, then turns each text field into a number, a date or text as
 * the writer asks for rows. A field that does not fit its column's type stays text, so no value is
 * lost.
 */
#include "spreadsheet.h"

#include <QLocale>

namespace tivolan::documents {

formats::CellType columnTypeOf(const QString &header)
{
    // Matched whole, case and accents included; a header spelled otherwise falls through to text.
    static const QStringList numbers{QStringLiteral("N°"),       QStringLiteral("N° de fiche"),
                                     QStringLiteral("Famille n°"), QStringLiteral("Effectif"),
                                     QStringLiteral("Tarif chiffré"), QStringLiteral("Année")};
    if (numbers.contains(header))
        return formats::CellType::Number;
    if (header == QStringLiteral("Né(e) le") || header.startsWith(QStringLiteral("Date")))
        return formats::CellType::Date;
    return formats::CellType::Text;
}

QVariant cellOf(const QString &field, formats::CellType type)
{
    if (field.isEmpty())
        return QVariant();
    if (type == formats::CellType::Number) {
        bool ok = false;
        // Accepts a decimal comma: "12,50" becomes "12.50" and then the number 12.5.
        const double n = QString(field).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok)
            return n;
    } else if (type == formats::CellType::Date) {
        const QDate d = QDate::fromString(field, QStringLiteral("dd/MM/yyyy"));
        if (d.isValid())
            return d;
    }
    return field;
}

FileFailure writeRowsXlsx(const QString &path, const QString &sheetName, const DocumentRows &rows)
{
    QList<formats::SheetColumn> columns;
    for (const QString &header : rows.header)
        columns.append({header, columnTypeOf(header)});
    // Called with a row index; fields beyond the last header are dropped, and a short row gives
    // fewer cells.
    const auto row = [&rows, &columns](qsizetype i, QVariantList &cells) {
        const QStringList fields = rows.rows.at(i);
        for (qsizetype c = 0; c < fields.size() && c < columns.size(); ++c)
            cells.append(cellOf(fields.at(c), columns.at(c).type));
    };
    QString error;
    // Failure always carries a reason, because an empty return means success.
    if (!formats::writeXlsx(path, sheetName, columns, rows.rows.size(), row, &error))
        return error.isEmpty() ? QStringLiteral("le classeur n'a pas pu être écrit") : error;
    return std::nullopt;
}

} // namespace tivolan::documents
