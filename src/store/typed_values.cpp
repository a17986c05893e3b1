/*
 * Turns what the user typed into a value ready to store, or into a refusal message in French. An
 * empty entry becomes a null of the field's type at once; otherwise the field type picks the
 * parsing. A refusal carries an invalid value, so callers must look at refusal before using value.
 */
#include "typed_values.h"

#include "common/dialogs.h"
#include "store/readers.h"

namespace tivolan::store {

namespace {

// The null keeps the field's type, and isNull() is true for it, which is what Statement tests to
// bind NULL.
QVariant nullOf(FieldType type)
{
    switch (type) {
    case FieldType::Real:
        return QVariant(QMetaType::fromType<double>());
    case FieldType::Id:
    case FieldType::Integer:
        return QVariant(QMetaType::fromType<int>());
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}

} // namespace

TypedValue typedValue(const FieldDef &field, const QString &label, const QString &typed)
{
    // Blanks alone count as empty for dates and numbers, but in a text field they are kept as
    // typed.
    if (typed.isEmpty() || (field.type != FieldType::Text && typed.trimmed().isEmpty()))
        return {nullOf(field.type), {}};
    switch (field.type) {
    case FieldType::Date: {
        const auto d = parseTypedDate(typed);
        if (!d)
            return {{},
                    joinLines({QStringLiteral("La date saisie dans la rubrique \"%1\" n'est pas valide: %2").arg(label, typed),
                               QStringLiteral("tapez-la sous la forme JJ/MM/AAAA (par exemple 03/05/2016).")})};
        // Day and month order is settled here: 3/5/2016 is stored as 2016-05-03.
        return {d->toString(Qt::ISODate), {}};
    }
    case FieldType::Real: {
        bool ok = false;
        // The comma becomes a point before parsing, so "3,50" reads as 3.5, while "1,234,5"
        // becomes "1.234.5" and is refused.
        const double v = typed.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            return {{},
                    joinLines({QStringLiteral("La rubrique \"%1\" attend un nombre: %2").arg(label, typed),
                               QStringLiteral("tapez-le avec une virgule (par exemple 3,50).")})};
        return {v, {}};
    }
    case FieldType::Id:
    case FieldType::Integer: {
        bool ok = false;
        // toInt also fails on "2,5" and on numbers beyond the range of int, which get the same
        // refusal.
        const int v = typed.trimmed().toInt(&ok);
        if (!ok)
            return {{},
                    joinLines({QStringLiteral("La rubrique \"%1\" attend un nombre entier: %2").arg(label, typed),
                               QStringLiteral("tapez-le en chiffres (par exemple 2).")})};
        return {v, {}};
    }
    case FieldType::Text:
        break;
    }
    // A size of 0 means no limit. With a size of 5, "75012" passes and "750120" is refused with
    // its count of 6; blanks at either end count, as the text is not trimmed.
    if (field.size > 0 && typed.size() > field.size)
        return {{},
                joinLines({QStringLiteral("La rubrique \"%1\" accepte au plus %2 %3;")
                               .arg(label)
                               .arg(field.size)
                               .arg(field.size > 1 ? QStringLiteral("caractères") : QStringLiteral("caractère")),
                           QStringLiteral("vous en avez saisi %1. Raccourcissez-la, s'il vous plaît.").arg(typed.size())})};
    return {typed, {}};
}

} // namespace tivolan::store
