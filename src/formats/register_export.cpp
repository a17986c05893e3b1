/*
 * Builds the register table as a list of QVariant rows and writes it out as CSV text. The column
 * list is the single source for the headers and types of both outputs, while the row builder fills
 * its values by position, so the two must change together. Readers fetch pupils, classes and towns
 * from the store; the rows then go to the CSV writer, or elsewhere beside the sheet columns. The
 * CSV writer chooses how to print a value from the type held in its QVariant, not from the
 * column's declared type.
 */
#include "register_export.h"

#include "csv_mark.h"

#include "common/text.h"
#include "store/connection.h"
#include "store/readers.h"

#include <QHash>

namespace tivolan::formats {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QList<RegisterColumn> &registerColumns()
{
    using T = ColumnType;
    // The order here is the order of the values in registerRows: the nineteenth entry, the class
    // abbreviation, must meet the nineteenth value there. A column added or moved on one side only
    // would put values under the wrong header, and nothing checks it.
    static const QList<RegisterColumn> columns = {
        {QStringLiteral("N° de fiche"), T::Number, Target::Id},
        {QStringLiteral("Sexe"), T::Text, Target::Sexe},
        {QStringLiteral("NOM"), T::Text, Target::Noms},
        {QStringLiteral("Prénoms"), T::Text, Target::Prenoms},
        {QStringLiteral("Né(e) le"), T::Date, Target::Nele},
        {QStringLiteral("Né(e) à"), T::Text, Target::NeA},
        {QStringLiteral("Adresse"), T::Text, Target::Adresse},
        {QStringLiteral("Père"), T::Text, Target::Pere},
        {QStringLiteral("Mère"), T::Text, Target::Mere},
        {QStringLiteral("Inscrit(e) le"), T::Date, Target::Inscritle},
        {QStringLiteral("Tél. domicile"), T::Text, Target::Teldom},
        {QStringLiteral("Tél. père"), T::Text, Target::Telpere},
        {QStringLiteral("Tél. mère"), T::Text, Target::Telmere},
        {QStringLiteral("Tél. urgence"), T::Text, Target::Tel4},
        {QStringLiteral("Photo"), T::Text, Target::Photos},
        {QStringLiteral("Observations"), T::Text, Target::Observations},
        {QStringLiteral("Informations"), T::Text, Target::Informations},
        {QStringLiteral("Classe"), T::Text, Target::Classe},
        {QStringLiteral("Sigle de la classe"), T::Text, Target::Niveau},
        {QStringLiteral("Nationalité"), T::Text, Target::Nationalite},
        {QStringLiteral("Code postal"), T::Text, Target::CodePostal},
        {QStringLiteral("Commune"), T::Text, Target::Commune},
        {QStringLiteral("Tarif cantine"), T::Text, Target::Tarifcantine},
        {QStringLiteral("Etude surveillée"), T::Text, Target::Etudesurveillee},
        {QStringLiteral("Activité A"), T::Text, Target::ActiviteA},
        {QStringLiteral("Activité B"), T::Text, Target::ActiviteB},
        {QStringLiteral("Email"), T::Text, Target::Email},
        {QStringLiteral("N° registre"), T::Text, Target::Matricule},
    };
    return columns;
}

QList<QVariantList> registerRows(const QList<store::Pupil> &pupils, const QList<store::ClassRow> &classes,
                                 const QList<store::TownRow> &towns)
{
    // The first row of the table wins, as the look-ups read it.
    QHash<QString, QString> sigles, townNames;
    // The test before the insert matters, since QHash::insert replaces the value of a key already
    // there and would let the last row win.
    for (const store::ClassRow &c : classes)
        if (!sigles.contains(c.nom))
            sigles.insert(c.nom, c.sigle);
    // Towns that share a postal code come down to one name: with 38000 listed first for town A and
    // then for town B, each pupil at 38000 gets A.
    for (const store::TownRow &t : towns)
        if (!townNames.contains(t.codePostal))
            townNames.insert(t.codePostal, t.nomVille);
    QList<QVariantList> rows;
    rows.reserve(pupils.size());
    for (const store::Pupil &p : pupils) {
        // An empty class or postal code gives an empty text without a look-up, so a table row with
        // a blank key cannot lend its name to these pupils. A key absent from the hash also gives
        // an empty QString, which keeps the value a text for registerCsv.
        rows << QVariantList{p.id, p.sexe, p.noms, p.prenoms, p.nele, p.neA, p.adresse, p.pere, p.mere, p.inscritle,
                             p.teldom, p.telpere, p.telmere, p.tel4, p.photos, p.observations, p.informations,
                             p.classe, p.classe.isEmpty() ? QString() : sigles.value(p.classe), p.nationalite,
                             p.codePostal, p.codePostal.isEmpty() ? QString() : townNames.value(p.codePostal),
                             p.tarifcantine, p.etudesurveillee, p.activiteA, p.activiteB, p.email, p.matricule};
    }
    return rows;
}

QList<QVariantList> readRegisterRows(const store::Connection &c)
{
    QList<store::Pupil> pupils = store::readPupilsSorted(c, QStringLiteral("1"), {}).toList();
    // The order by record number is made here and does not depend on the order the store returns.
    std::sort(pupils.begin(), pupils.end(), [](const store::Pupil &a, const store::Pupil &b) { return a.id < b.id; });
    return registerRows(pupils, store::readClasses(c), store::readTowns(c));
}

namespace {

void appendField(QString &out, const QString &field)
{
    // Beyond the cases that CSV syntax needs, a field that begins with an apostrophe is quoted
    // too. For example a;"b" becomes "a;""b""".
    if (field.contains(QLatin1Char(';')) || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\r'))
        || field.contains(QLatin1Char('\n')) || field.startsWith(QLatin1Char('\''))) {
        out += QLatin1Char('"');
        out += QString(field).replace(QLatin1Char('"'), QStringLiteral("\"\""));
        out += QLatin1Char('"');
    } else {
        out += field;
    }
}

} // namespace

QByteArray registerCsv(const QList<QVariantList> &rows)
{
    QString text;
    const QList<RegisterColumn> &columns = registerColumns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i)
            text += QLatin1Char(';');
        appendField(text, columns[i].header);
    }
    text += QStringLiteral("\r\n");
    for (const QVariantList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i)
                text += QLatin1Char(';');
            const QVariant &v = row[i];
            // The record number reaches the last branch and so is never passed to csvMarked, while
            // a text made of digits, such as a phone number, is.
            if (v.typeId() == QMetaType::QDate)
                appendDayMonthYear(text, v.toDate());
            else if (v.typeId() == QMetaType::QString)
                appendField(text, csvMarked(v.toString())); // read back by the import, unmarked
            else
                appendField(text, v.toString());
        }
        text += QStringLiteral("\r\n");
    }
    // The mark is put in as raw bytes because toUtf8 does not add one; spreadsheets use it to tell
    // UTF-8 from a local code page.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QList<SheetColumn> registerSheetColumns()
{
    QList<SheetColumn> columns;
    // A column type other than Number or Date becomes a Text cell, so a new ColumnType needs its
    // own case here.
    for (const RegisterColumn &column : registerColumns())
        columns.append({column.header, column.type == ColumnType::Number ? CellType::Number
                                       : column.type == ColumnType::Date ? CellType::Date
                                                                         : CellType::Text});
    return columns;
}

} // namespace tivolan::formats
