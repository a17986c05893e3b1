/*
 * Turns what is typed or stored for a pupil into what the record window shows, stores or says,
 * without touching a widget or the database. A typed value goes through storedValue, which applies
 * the photo name rule itself and leaves dates and lengths to the store's typedValue. Photo display
 * goes through the same isPlainFileName test, so a name refused on entry is not looked up either.
 * The functions keep no state between calls beyond two constants built on first use, the field
 * table and a regular expression. The texts at the end are pure functions that join fixed lines
 * around the numbers they receive.
 */
#include "record_logic.h"

#include "common/dialogs.h"
#include "common/text.h"
#include "store/readers.h"
#include "store/schema.h"
#include "store/typed_values.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tivolan::record {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QList<BoundField> &boundFields()
{
    using K = FieldKind;
    // Each row gives control, field, label, kind, placeholder and, for lists, true. The second
    // column has to match the field name in the schema letter for letter, accents included:
    // storedValue finds the size limit by that name, and updateFields throws on a name it does not
    // know. Row order carries meaning too, since it follows the window.
    static const QList<BoundField> fields = {
        {"Noms_Elèves", "NOMS", "NOM", K::Text, "NOM de l'élève"},
        {"Prenoms", "Prénoms", "Prénom", K::Text, "Prénom"},
        {"nomnation", "Nationalité", "Nationalité", K::Text, {}, true},
        {"Date_naissance", "néle", "né(e) le", K::Date, "date de naissance"},
        {"Text1", "néà", "né(e) à", K::Text, "lieu de naissance"},
        {"Adresse", "Adresse", "Adresse", K::Text, "adresse - n° - rue"},
        {"CodePOSTAL", "CodePostal", "Ville (code postal)", K::Text, {}, true},
        {"photo", "Photos", "nom photo", K::Text, " nom photo"},
        {"Nom_père", "Père", "Père", K::Text, "Père de l'élève"},
        {"Text2", "Mère", "Mère", K::Text, "Mère de l'élève"},
        {"Text3", "inscritle", "Inscrit(e) le", K::Date, "Date d'inscription"},
        {"nomdelaclasse", "Classe", "CLASSE", K::Text, {}, true},
        {"observations", "Observations", "Observations", K::Text, " Observations diverses"},
        {"informations", "Informations", "Informations", K::Text, "Informations complémentaires"},
        {"numatricule", "matricule", "N° registre élèves inscrits", K::Text, "n° matricule"},
        {"Text5", "téldom", "Domicile", K::Text, {}},
        {"Text6", "télpère", "Tél père", K::Text, {}},
        {"Text7", "télmère", "Tél mère", K::Text, {}},
        {"Text11", "Tel4", "Tél +", K::Text, {}},
        {"DBCombo1", "Tarifcantine", "Tarif des repas", K::Text, {}, true},
        {"DBCombo2", "Etudesurveillée", "Etude surveillée", K::Text, {}, true},
        {"Text9", "ActivitéA", "Activité A", K::Text, {}, true},
        {"DBCombo3", "ActivitéB", "Activité B", K::Text, {}, true},
        {"mailfamille", "email", "Email", K::Text, "Email = adresse électronique de la famille"},
    };
    return fields;
}

// The leading space belongs to the result, so a comparison with the bare word fails.
std::optional<QString> sexWords(const QString &code)
{
    if (code == QLatin1String("1"))
        return QStringLiteral(" masculin");
    if (code == QLatin1String("2"))
        return QStringLiteral(" féminin");
    return std::nullopt;
}

// No space follows the slash here because PlainNumber brings its own leading one: 12 and 250 give
// " 12" + " /" + " 250".
QString counterCaption(int number, int count) { return PlainNumber(number) + QStringLiteral(" /") + PlainNumber(count); }

// The result is a percentage: record 12 of 250 gives 12 * 100.0 / 250 = 4.8. The 100.0 keeps the
// division in floating point; with integers the bar would stop at 4.
std::optional<double> barPosition(int number, int count)
{
    // Testing the count first also rules out a division by zero on an empty table. A number beyond
    // the count can be legitimate, because numbers may have gaps: with IDs 1, 2 and 5 the count is
    // 3, and record 5 has no position.
    if (number == 0 || count <= 0 || number > count)
        return std::nullopt;
    return number * 100.0 / count;
}

// Reads back what counterCaption writes: " 12 / 250" gives 12, since the pattern skips leading
// spaces and stops at the first character that is not a digit. Text before the number, as in "n°
// 12", gives 0, and so does a number too large for an int.
int shownNumber(const QString &caption)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*(-?\\d+)"));
    const auto m = leading.match(caption);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString surnameInCapitals(const QString &typed) { return typed.toUpper(); }

// Only the very first character changes; the rest stays as typed, so "jean-pierre" becomes
// "Jean-pierre" and "marie anne" becomes "Marie anne".
QString firstNamesCapitalised(const QString &typed)
{
    if (typed.isEmpty())
        return typed;
    return typed.left(1).toUpper() + typed.mid(1);
}

// The order of the tests matters: empty input is settled first, then the photo name, then the
// general check by typedValue. Callers should look at refusal before using value, because a
// refused photo name comes with an invalid variant.
StoredValue storedValue(const QString &field, const QString &label, FieldKind kind, const QString &typed)
{
    // A null variant that still has the QString type, with no refusal. This has to come before the
    // other tests: isPlainFileName rejects an empty name, so clearing the photo box would
    // otherwise be refused.
    if (typed.isEmpty())
        return {QVariant(QMetaType::fromType<QString>()), {}};
    if (kind == FieldKind::Text && field == kPhotoField && !isPlainFileName(typed))
        return {{},
                joinLines({QStringLiteral("Tapez seulement le nom du fichier de la photo (par exemple DUPONT.jpg):"),
                           QStringLiteral("le fichier doit se trouver dans le dossier PHOTOS.")})};
    // The type comes from the kind the caller passes, not from the schema; only the size is taken
    // from the table. It stays 0 when the field is not found there.
    store::FieldDef def{field, kind == FieldKind::Date ? store::FieldType::Date : store::FieldType::Text, 0};
    for (const auto &f : store::tableDef(store::t::Eleves).fields)
        if (f.name == field)
            def.size = f.size;
    const store::TypedValue v = store::typedValue(def, label, typed);
    return {v.value, v.refusal};
}

// The test is on the text alone and does not look at the disk. Both slashes and the colon are
// refused on every platform, so a name accepted on one computer is accepted on another. Two dots
// in a row are refused anywhere, which also turns down "photo..jpg"; "DUPONT.jpg" and "pas de
// photo" pass.
bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':'));
}

// The exact name is tried first and the folder is listed only if that fails, so an exact match
// wins over one that differs by case. The path returned carries the name as found on disk:
// "dupont.JPG" can lead to "DUPONT.jpg".
QString photoFile(const QString &folder, const QString &name)
{
    if (!isPlainFileName(name))
        return {};
    const QDir photos(QDir(folder).filePath(QStringLiteral("PHOTOS")));
    if (QFileInfo(photos.filePath(name)).isFile())
        return photos.filePath(name);
    // Photos copied from another computer may differ by the case of their names.
    const QStringList files = photos.entryList(QDir::Files);
    // The first match in the listing is taken when several names differ only by case. A missing
    // PHOTOS folder gives an empty list, hence an empty result.
    for (const QString &f : files)
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return photos.filePath(f);
    return {};
}

// Only builds the path; whether the picture exists is left to the caller.
QString defaultPicture(const QString &folder, const QString &sexCode)
{
    if (sexCode == QLatin1String("1"))
        return QDir(folder).filePath(QStringLiteral("GARCON.bmp"));
    if (sexCode == QLatin1String("2"))
        return QDir(folder).filePath(QStringLiteral("FILLE.bmp"));
    return {};
}

namespace text {

QString enrolQuestion(bool fromDashboard)
{
    if (fromDashboard)
        return joinLines({QStringLiteral("Confirmez-vous votre demande d'inscription d'un(e)"),
                          QStringLiteral("nouvel(le)élève dans la base de données ?")});
    return joinLines({QStringLiteral("Confirmez-vous votre demande d'inscription"),
                      QStringLiteral("d'un(e) nouvel(le) élève dans la base de données?")});
}

QString enrolWarning()
{
    // The empty QString() among the lines makes a blank line in the message, here and in the texts
    // below.
    return joinLines({QStringLiteral("Attention, si vous commencez l'inscription"),
                      QStringLiteral("d'un(e) nouvel(le)élève dans la base"),
                      QStringLiteral("de données,vous devrez renseigner toutes"),
                      QStringLiteral("les rubriques afin d'éviter des erreurs"),
                      QStringLiteral("d'affichage des listings d'élèves..."),
                      QString(),
                      QStringLiteral("Cliquez immédiatement sur"),
                      QStringLiteral("\"Annuler INSCRIPTION en cours...\""),
                      QStringLiteral("si vous voulez annuler l'enregistrement"),
                      QStringLiteral("en cours et si vous n'avez encore rien saisi...")});
}

// Takes the number as text and adds no space after "n°", so the caller's text must bring it: " 12"
// gives "n° 12 ?".
QString cancelQuestion(const QString &shownNumber)
{
    return joinLines({QStringLiteral("Confirmez-vous l'annulation de l'inscription"),
                      QStringLiteral("en cours de la fiche n°") + shownNumber + QStringLiteral(" ?")});
}

QString cancelReport(int number)
{
    return joinLines({QStringLiteral("L'enregistrement n°") + PlainNumber(number) + QStringLiteral(" a été supprimé"),
                      QStringLiteral("de la base de données...")});
}

QString changesAbandoned(int number)
{
    return joinLines({QStringLiteral("Les modifications en cours de la fiche n°") + PlainNumber(number),
                      QStringLiteral("ont été abandonnées."), QString(),
                      QStringLiteral("Cette fiche était déjà enregistrée: elle reste"),
                      QStringLiteral("dans la base de données. Pour la supprimer,"),
                      QStringLiteral("utilisez la radiation à partir du Tableau de bord...")});
}

QString compactionAdvice()
{
    return joinLines({QStringLiteral("Cliquez sur \"Base de données\" puis"),
                      QStringLiteral("\"Recompacter la base de données\"...")});
}

QString exactCount(int count)
{
    // QString::number is used here because the literal already ends with a space; PlainNumber
    // would add a second one.
    return joinLines({QStringLiteral("Détermination du nombre d'enregistrements"),
                      QStringLiteral("de la table  \"Elèves\"  de la base de données:"),
                      QString(),
                      QStringLiteral("Nombre exact d'enregistrements: ") + QString::number(count),
                      QString(),
                      QStringLiteral("Ce nombre peut différer du dernier numéro"),
                      QStringLiteral("affiché si vous avez effectué des radiations"),
                      QStringLiteral("sans procéder à un recompactage de la base"),
                      QStringLiteral("de données. (A partir du Tableau de bord,"),
                      QStringLiteral("cliquez sur \"Base de données\" puis sur"),
                      QStringLiteral("\"Recompacter la base de données\"...")});
}

// The two numbers differ when the wanted one was taken in the meantime: wanted 13, given 14, for
// example.
QString numberTaken(int wanted, int given)
{
    return joinLines({QStringLiteral("Le numéro") + PlainNumber(wanted) + QStringLiteral(" est déjà celui d'un(e) autre élève:"),
                      QStringLiteral("la nouvelle fiche est enregistrée sous le numéro") + PlainNumber(given) + QStringLiteral(".")});
}

// Each entry of lostValues becomes one line of the message, between the heading and the closing
// advice. An empty list still yields both, so the caller decides whether there is anything to
// report.
QString notWritten(const QStringList &lostValues)
{
    QStringList lines{QStringLiteral("Ces valeurs saisies n'ont pas pu être enregistrées:"), QString()};
    lines << lostValues;
    lines << QString() << QStringLiteral("Notez-les pour les saisir à nouveau.");
    return joinLines(lines);
}

QString writeFailed()
{
    return joinLines({QStringLiteral("La fiche n'a pas pu être enregistrée"),
                      QStringLiteral("dans la base de données \"Mabase.mdb\"..."), QString(),
                      QStringLiteral("Vérifiez que la base de données est bien présente.")});
}

QString noSchoolRecord()
{
    return joinLines({QStringLiteral("L'école n'est pas encore identifiée dans la base de données:"),
                      QStringLiteral("identifiez-la d'abord à partir du Tableau de bord"),
                      QStringLiteral("(menu \"ECOLE\")...")});
}

QString surnameMissing()
{
    return joinLines({QStringLiteral("La fiche n'a pas été enregistrée:"),
                      QStringLiteral("le NOM de l'élève n'est pas saisi."), QString(),
                      QStringLiteral("Tapez le NOM de l'élève, ou cliquez sur"),
                      QStringLiteral("\"Annuler INSCRIPTION en cours\" pour abandonner"),
                      QStringLiteral("ce qui a été saisi sur cette fiche...")});
}

QString surnameKept() { return QStringLiteral("NOM: effacé (le NOM enregistré est conservé)"); }

QString noRecordShown()
{
    return joinLines({QStringLiteral("Aucune fiche n'est affichée:"),
                      QStringLiteral("choisissez d'abord un(e) élève dans la base de données...")});
}

QString emptyRecordSheet(int number)
{
    return joinLines({QStringLiteral("La fiche n°") + PlainNumber(number) + QStringLiteral(" est encore vide:"),
                      QStringLiteral("elle n'est pas enregistrée dans la base de données."), QString(),
                      QStringLiteral("Saisissez au moins le NOM de l'élève,"),
                      QStringLiteral("puis imprimez sa fiche...")});
}

} // namespace text

} // namespace tivolan::record
