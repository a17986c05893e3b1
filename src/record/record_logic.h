#pragma once
// What the pupil record window decides without widgets: the fields it shows,
// how typed values are read and checked, the derived displays (sex in words,
// counter, position bar, pictures) and the texts of its messages.

#include "store/readers.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace tivolan::record {

enum class FieldKind { Text, Date };

// A field of Elèves shown in an editable control of the record window.
struct BoundField {
    QString control;     // the control's objectName
    QString field;       // the field of Elèves
    QString label;       // how the office calls it, in messages
    FieldKind kind = FieldKind::Text;
    QString placeholder; // shown while the box is empty
    bool dropDown = false; // a list fed by a reference table
};

// Every editable field, in the order of the window (left to right, top to bottom).
const QList<BoundField> &boundFields();

// The field names that the window writes besides its boxes.
inline const QString kSexField = QStringLiteral("Sexe");
inline const QString kPhotoField = QStringLiteral("Photos");
inline const QString kNoPhoto = QStringLiteral("pas de photo");

// " masculin" for "1", " féminin" for "2", nothing for any other code.
std::optional<QString> sexWords(const QString &code);

// Record counter: " 12 / 250".
QString counterCaption(int number, int count);
// Position bar: number × 100 / count, nothing when the bar must not move
// (no number, no records, or a number beyond the count).
std::optional<double> barPosition(int number, int count);
// The integer part of a number shown as text (" 12" gives 12), 0 when none.
int shownNumber(const QString &caption);

// The surname in capitals; the first names with their first letter raised.
QString surnameInCapitals(const QString &typed);
QString firstNamesCapitalised(const QString &typed);

// Dates typed and shown as JJ/MM/AAAA, as in every window that edits pupils.
using store::displayDate;
using store::parseTypedDate;

// A value typed in a box turned into what is stored: an empty box stores
// nothing (NULL), a date its ISO text. Returns the refusal message instead
// when the value cannot be stored (date not valid, text too long, photo
// name leading out of PHOTOS).
struct StoredValue {
    QVariant value;
    QString refusal; // empty when the value is accepted
};
StoredValue storedValue(const QString &field, const QString &label, FieldKind kind, const QString &typed);

// A photo name designates a file directly inside PHOTOS: no folder, no "..".
bool isPlainFileName(const QString &name);
// The photo file of that name in the folder's PHOTOS (a name differing only
// by case is accepted), or an empty text when there is none.
QString photoFile(const QString &folder, const QString &name);
// GARCON.bmp for "1", FILLE.bmp for "2", in the program folder; an empty
// text for any other code.
QString defaultPicture(const QString &folder, const QString &sexCode);

// Messages of the window.
namespace text {
inline const QString enrolTitle = QStringLiteral("Inscription d'un(e) nouvel(le) élève");
QString enrolQuestion(bool fromDashboard);
inline const QString warningTitle = QStringLiteral("Saisie d'un nouvel enregistrement");
QString enrolWarning();
inline const QString cancelTitle = QStringLiteral("Inscription annulée");
QString cancelQuestion(const QString &shownNumber);
QString cancelReport(int number);
QString changesAbandoned(int number);
inline const QString compactTitle = QStringLiteral("Recompacter la base de données");
QString compactionAdvice();
inline const QString countTitle = QStringLiteral("Gestion de la base de données: \"Mabase.mdb\"");
QString exactCount(int count);
inline const QString activitiesTitle = QStringLiteral("Paramétrage des activités extra-scolaires");
inline const QString refusalTitle = QStringLiteral("Erreur dans les données");
QString numberTaken(int wanted, int given);
QString notWritten(const QStringList &lostValues);
QString writeFailed();
QString noSchoolRecord();
QString surnameMissing();
QString surnameKept();
inline const QString sheetTitle = QStringLiteral("Impossible d'éditer ce document");
QString noRecordShown();
QString emptyRecordSheet(int number);
} // namespace text

} // namespace tivolan::record
