#pragma once
// A value typed by the user into a window that edits the database (the record
// window, the table editor), read and checked against its field. Both windows
// refuse a value with the same words.

#include "store/schema.h"

#include <QString>
#include <QVariant>

namespace tivolan::store {

struct TypedValue {
    QVariant value;  // what is stored: NULL for an empty entry, a date as ISO text
    QString refusal; // empty when the value is accepted
};

// `label` is the name the window gives the field. Texts longer than their
// field, dates that are not JJ/MM/AAAA and numbers that are not numbers
// (a decimal comma is accepted) are refused.
TypedValue typedValue(const FieldDef &field, const QString &label, const QString &typed);

} // namespace tivolan::store
