/*
 * Builds the table of text fields behind a list, turns such a table into CSV, and finds a free
 * numbered name for an exported file. The row builders fill a `DocumentRows`: a header, then a
 * `RowTable` written field by field, where a new row has to be started before its fields.
 * `csvBytes` reads that table back as views on its UTF-8 block, so the rows reach the CSV without
 * being decoded. Header and fields are matched by position alone, so a column added to one must be
 * added at the same place in the other. `documentTitle` works on the composed text instead and
 * uses no rows.
 */
#include "export.h"

#include "document_text.h"
#include "electoral_list.h"

#include "common/dialogs.h"
#include "common/safe_file.h"
#include "common/text.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace tivolan::documents {

namespace {

QString dateText(const QDate &d) { return dayMonthYear(d); }

constexpr char kFieldEnd = '\xFF'; // never a byte of UTF-8

} // namespace

namespace {

// A field as a CSV file holds it: between quotes, its quotes doubled, when it
// holds a ";", a quote, a CR or an LF; as it is otherwise.
void appendCsvField(QByteArray &out, QByteArrayView field)
{
    // A marked field is put between quotes even when it holds no separator. The apostrophe goes in
    // first, then the quotes are doubled: =A1&"x" comes out as "'=A1&""x""".
    if (csvNeedsMark(field)) {
        QByteArray marked("'");
        marked.append(field);
        out.append('"');
        for (const char c : std::as_const(marked)) {
            if (c == '"')
                out.append('"');
            out.append(c);
        }
        out.append('"');
        return;
    }
    const auto special = [](char c) { return c == ';' || c == '"' || c == '\r' || c == '\n'; };
    if (std::none_of(field.begin(), field.end(), special)) {
        out.append(field);
        return;
    }
    out.append('"');
    // The field a"b is written "a""b": a reader takes a doubled quote as one quote of the text,
    // where a single one would end the field.
    for (const char c : field) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

QString numberText(int n) { return QString::number(n); }

// A title written letter by letter ("C E R T I F I C A T   D E") as words.
QString unspaced(const QString &title)
{
    // Three blanks part the words and one blank parts the letters, so "C E R T I F I C A T   D E"
    // gives "CERTIFICAT DE".
    const QStringList words = title.split(QStringLiteral("   "));
    QStringList out;
    for (const QString &word : words) {
        const QStringList letters = word.split(QLatin1Char(' '));
        // One piece that is not made of at least two single characters is enough to return the
        // whole title untouched. An ordinary title such as "LISTE DES ELEVES" stops here on
        // "LISTE", and so would a spaced title containing a one-letter word.
        if (letters.size() < 2 || std::any_of(letters.begin(), letters.end(), [](const QString &l) { return l.size() != 1; }))
            return title;
        out.append(letters.join(QString()));
    }
    return out.join(QLatin1Char(' '));
}

const QString kNumber = QStringLiteral("N°");
const QString kRecord = QStringLiteral("N° de fiche");

// Number, surname, first names: the start of every pupil row.
void lead(RowTable &rows, int n, const store::Pupil &p)
{
    // Opens the row itself, so callers only append their remaining fields after it.
    rows.startRow();
    rows << n << p.noms << p.prenoms;
}

DocumentRows standardRows(const store::PupilRows &pupils, const PupilCodes &codes, bool withAddresses)
{
    DocumentRows out;
    out.header = {kNumber,
                  QStringLiteral("Nom"),
                  QStringLiteral("Prénoms"),
                  QStringLiteral("Né(e) le"),
                  QStringLiteral("Nationalité"),
                  QStringLiteral("Classe"),
                  QStringLiteral("Commune")};
    // The same flag must steer the header here and the fields in the loop: eight columns without
    // the addresses, eleven with them. The record number stays last in both cases.
    if (withAddresses)
        out.header << QStringLiteral("Adresse") << QStringLiteral("Code postal") << QStringLiteral("Ville");
    out.header << kRecord;
    out.rows.reserve(pupils.size());
    for (qsizetype i = 0; i < pupils.size(); ++i) {
        const store::Pupil p = pupils[i];
        // One lookup by postal code serves two columns: the short form under "Commune" and, with
        // the addresses, the full name under "Ville".
        const store::TownNames town = codes.town(p.codePostal);
        lead(out.rows, int(i + 1), p);
        out.rows << dateText(p.nele) << codes.sigleNation(p.nationalite) << codes.sigleClasse(p.classe) << town.sigleville;
        if (withAddresses)
            out.rows << p.adresse << p.codePostal << town.nomtown;
        out.rows << p.id;
    }
    return out;
}

DocumentRows callRows(const store::PupilRows &pupils)
{
    DocumentRows out;
    out.header = {kNumber, QStringLiteral("Nom"), QStringLiteral("Prénoms"), kRecord};
    out.rows.reserve(pupils.size());
    for (qsizetype i = 0; i < pupils.size(); ++i) {
        const store::Pupil p = pupils[i];
        lead(out.rows, int(i + 1), p);
        out.rows << p.id;
    }
    return out;
}

QString exportedText(const QString &what, const QString &path)
{
    return joinLines({what, QDir::toNativeSeparators(path), QString(),
                      QStringLiteral("Voulez-vous ouvrir le dossier DOCUMENTS ?")});
}

} // namespace

RowTable::RowTable(std::initializer_list<QStringList> rows)
{
    for (const QStringList &row : rows)
        append(row);
}

RowTable::RowTable(const QList<QStringList> &rows)
{
    for (const QStringList &row : rows)
        append(row);
}

// An empty list still adds a row, one with no fields, so the row count follows the number of
// calls.
void RowTable::append(const QStringList &row)
{
    startRow();
    for (const QString &field : row)
        *this << field;
}

// A row is only the offset at which its first field will begin; it ends where the next row starts,
// or at the end of the block. A field written before the first call would belong to no row.
void RowTable::startRow() { starts_.append(bytes_.size()); }

RowTable &RowTable::operator<<(QStringView field)
{
    // Plain ASCII, by far the most common, goes in as it is.
    if (std::all_of(field.begin(), field.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        // Each ASCII character takes exactly one byte, so the block grows by the field's length
        // and is filled directly, without a temporary. The pointer is taken after the resize
        // because growing may move the block.
        const qsizetype at = bytes_.size();
        bytes_.resize(at + field.size());
        char *out = bytes_.data() + at;
        for (const QChar c : field)
            *out++ = char(c.unicode());
    } else {
        bytes_.append(field.toUtf8());
    }
    // Written after an empty field too: that lone byte is what keeps an empty column in its place.
    bytes_.append(kFieldEnd);
    return *this;
}

RowTable &RowTable::operator<<(int number)
{
    bytes_.append(QByteArray::number(number));
    bytes_.append(kFieldEnd);
    return *this;
}

// Makes room for the row offsets only; the block of text still grows as fields are added.
void RowTable::reserve(qsizetype rows) { starts_.reserve(rows); }

// `i` must be a valid row index. The views point into `bytes_`, so they hold only while the table
// exists and is not changed.
QList<QByteArrayView> RowTable::fieldsOf(qsizetype i) const
{
    const qsizetype begin = starts_.at(i);
    const qsizetype end = i + 1 < starts_.size() ? starts_.at(i + 1) : bytes_.size();
    QList<QByteArrayView> fields;
    // A row holding "A" and an empty text is stored as 41 FF FF: the first pass finds the end byte
    // at offset 1 and takes one character, the second finds it at offset 2 and takes an empty
    // view, then `at` reaches 3 and the loop stops. The search cannot miss, since both `<<`
    // operators close their field with the end byte.
    for (qsizetype at = begin; at < end;) {
        const qsizetype stop = bytes_.indexOf(kFieldEnd, at);
        fields.append(QByteArrayView(bytes_.constData() + at, stop - at));
        at = stop + 1;
    }
    return fields;
}

QStringList RowTable::at(qsizetype i) const
{
    // The texts returned are copies, so unlike the views of `fieldsOf` they outlive a change to
    // the table.
    QStringList out;
    for (const QByteArrayView field : fieldsOf(i))
        out.append(QString::fromUtf8(field));
    return out;
}

QList<QStringList> RowTable::toList() const
{
    QList<QStringList> out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(at(i));
    return out;
}

QByteArray csvBytes(const DocumentRows &rows)
{
    QByteArray out("\xEF\xBB\xBF");
    // Generic because the header comes as byte arrays and the rows as views; both go through the
    // same quoting.
    const auto line = [&out](const auto &fields) {
        // A flag decides on the separator, not the length of what was written, so an empty first
        // field is still followed by its ";".
        bool first = true;
        for (const auto &field : fields) {
            if (!first)
                out.append(';');
            first = false;
            appendCsvField(out, field);
        }
        out.append("\r\n");
    };
    QList<QByteArray> header;
    for (const QString &name : rows.header)
        header.append(name.toUtf8());
    line(header);
    for (qsizetype i = 0; i < rows.rows.size(); ++i)
        line(rows.rows.fieldsOf(i));
    return out;
}

// With stem "Document" and n = 3, tries "Document 3.rtf", then "Document 3.pdf" and so on,
// stopping at the first name taken.
bool numberTaken(const QString &folder, const QString &stem, qint64 n)
{
    for (const QString &extension : kNumberedExtensions)
        if (nameTaken(QDir(folder).filePath(QStringLiteral("%1 %2.%3").arg(stem).arg(n).arg(extension))))
            return true;
    return false;
}

std::optional<QString> freeExportName(const QString &programFolder, const QString &stem, const QString &extension,
                                      QString &error)
{
    const QDir root(programFolder);
    const QString folder = root.filePath(QStringLiteral("DOCUMENTS"));
    // DOCUMENTS is made only when it is not already a folder; a failure ends here with the message
    // in `error`, which is left alone on success.
    if (!QFileInfo(folder).isDir() && !root.mkpath(QStringLiteral("DOCUMENTS"))) {
        error = exportFailedText(folder, QStringLiteral("le dossier des documents n'a pas pu être créé"));
        return std::nullopt;
    }
    // Counting restarts at 1 on each call, so gaps are filled: with "Document 1.rtf" and "Document
    // 3.pdf" present, the answer is number 2. The file itself is not created here.
    for (qint64 n = 1;; ++n) {
        const QString path = QDir(folder).filePath(QStringLiteral("%1 %2.%3").arg(stem).arg(n).arg(extension));
        // The exact path is tested as well because `extension` may be one that
        // `kNumberedExtensions` does not list.
        if (!nameTaken(path) && !numberTaken(folder, stem, n))
            return path;
    }
}

QString documentTitle(const QString &raw)
{
    // A form feed counts as a line break, so a title right after a page break stands on its own
    // line. The replacement works in place, hence the copy of `raw`.
    const QStringList lines = displayText(QString(raw).replace(QLatin1Char('\f'), QLatin1Char('\n'))).split(QLatin1Char('\n'));
    auto isUnderline = [](const QString &line) {
        const QString t = line.trimmed();
        // Blanks around the signs are ignored, as underlines are indented like their titles; fewer
        // than three "=" do not count.
        return t.size() >= 3 && std::all_of(t.begin(), t.end(), [](QChar c) { return c == QLatin1Char('='); });
    };
    // The title must sit directly above its underline. The bound stops one line early so that
    // `lines[i + 1]` exists, and a line of "=" is not taken as the title of another one below it.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty() && !isUnderline(lines[i]) && isUnderline(lines[i + 1]))
            return unspaced(lines[i].trimmed());
    // Reached only when no underlined title was found; this line is returned as it stands, without
    // joining spaced letters.
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    return QString();
}

DocumentRows criterionRows(int seliste, const store::PupilRows &pupils, const PupilCodes &codes)
{
    switch (layoutOf(seliste)) {
    case CriterionLayout::CallList:
        return callRows(pupils);
    case CriterionLayout::WithAddresses:
        return standardRows(pupils, codes, true);
    case CriterionLayout::Standard:
        break;
    }
    // The standard layout leaves the switch to end here, so a layout without a case of its own
    // would also get these rows.
    return standardRows(pupils, codes, false);
}

DocumentRows registerRows(const store::PupilRows &pupils, const PupilCodes &codes, bool withAddresses)
{
    return standardRows(pupils, codes, withAddresses);
}

DocumentRows canteenRows(const store::PupilRows &pupils, const PupilCodes &codes, bool callListRows)
{
    if (callListRows)
        return callRows(pupils);
    DocumentRows out;
    out.header = {kNumber,
                  QStringLiteral("Nom"),
                  QStringLiteral("Prénoms"),
                  QStringLiteral("Né(e) le"),
                  QStringLiteral("Classe"),
                  QStringLiteral("Tarif des repas"),
                  kRecord};
    // Replaces the nationality and town columns of the standard rows with the meal tariff, taken
    // from the pupil's record without a lookup.
    out.rows.reserve(pupils.size());
    for (qsizetype i = 0; i < pupils.size(); ++i) {
        const store::Pupil p = pupils[i];
        lead(out.rows, int(i + 1), p);
        out.rows << dateText(p.nele) << codes.sigleClasse(p.classe) << p.tarifcantine << p.id;
    }
    return out;
}

DocumentRows birthYearRows(const store::PupilRows &pupils, const PupilCodes &codes)
{
    return standardRows(pupils, codes, false);
}

// Ten names in the order in which `appendElectoralRows` writes its fields; the two must change
// together.
QStringList electoralHeader()
{
    return {QStringLiteral("Famille n°"), QStringLiteral("Père"),   QStringLiteral("Mère"),
            QStringLiteral("Nom"),        QStringLiteral("Prénoms"), QStringLiteral("Classe"),
            QStringLiteral("Adresse"),    QStringLiteral("Code postal"), QStringLiteral("Ville"),
            kRecord};
}

void appendElectoralRows(RowTable &rows, const ElectoralFamily &family, const store::PupilRows &pupils, qsizetype first)
{
    // The family was built from its children in this order, from `first` on.
    for (qsizetype k = 0; k < family.children.size() && first + k < pupils.size(); ++k) {
        // A family whose first child is pupil 3 and which has two children reads pupils 3 and 4.
        // `pupils` must therefore be the same sequence, in the same order, as the one the families
        // were grouped from.
        const store::Pupil p = pupils[first + k];
        rows.startRow();
        // Parents and address come from the pupil, not the family, so the placeholders printed for
        // missing values do not enter the rows: a father never recorded gives an empty field.
        // Postal code and town come from the family, as in the printed entry, and are thus the
        // last child's on each of its rows.
        rows << family.number << p.pere << p.mere << p.noms << p.prenoms << family.children[k].sigleClasse << p.adresse
             << family.codePostal << family.townName << p.id;
    }
}

DocumentRows nationalityRows(const QList<store::NationRow> &rows)
{
    DocumentRows out;
    out.header = {kNumber, QStringLiteral("Code"), QStringLiteral("Nationalité"), QStringLiteral("Sigle")};
    // The first column is the record's id, not a running count as in the pupil lists.
    for (const store::NationRow &r : rows)
        out.rows.append({numberText(r.id), r.code, r.nationalite, r.sigle});
    return out;
}

DocumentRows tariffRows(const QList<store::TariffRow> &rows)
{
    DocumentRows out;
    out.header = {kNumber, QStringLiteral("Code"), QStringLiteral("Tarif des repas"), QStringLiteral("Tarif chiffré")};
    for (const store::TariffRow &r : rows)
        out.rows.append({numberText(r.id), r.code, r.tarif, tariffNumber(r.prix)});
    return out;
}

DocumentRows classRows(const QList<store::ClassRow> &rows)
{
    // As the listing prints them: the ids 1 to N first, then every other id.
    QList<store::ClassRow> ordered = rows;
    // `n` is the number of classes, not the highest id. The ids 7, 2, 0, 1 give n = 4, so 1 and 2
    // come first, then 0 and 7.
    const int n = int(rows.size());
    std::stable_sort(ordered.begin(), ordered.end(), [n](const store::ClassRow &a, const store::ClassRow &b) {
        const bool aIn = a.id >= 1 && a.id <= n, bIn = b.id >= 1 && b.id <= n;
        // When just one of the two ids lies in 1 to n it goes first; otherwise the smaller id
        // does. Rows with equal ids keep their incoming order, because the sort is stable.
        return aIn != bIn ? aIn : a.id < b.id;
    });
    DocumentRows out;
    out.header = {kNumber, QStringLiteral("Code"), QStringLiteral("Nom de la classe"), QStringLiteral("Sigle")};
    for (const store::ClassRow &r : ordered)
        out.rows.append({numberText(r.id), r.code, r.nom, r.sigle});
    return out;
}

QString pdfDoneText(const QString &path)
{
    return exportedText(QStringLiteral("Le document a été exporté en PDF sous"), path);
}

QString csvDoneText(const QString &path)
{
    return exportedText(QStringLiteral("La liste a été exportée pour un tableur sous"), path);
}

// `path` may also be a folder: `freeExportName` passes DOCUMENTS itself when it cannot be created.
QString exportFailedText(const QString &path, const QString &reason)
{
    return joinLines({QStringLiteral("Le fichier n'a pas pu être écrit:"), QDir::toNativeSeparators(path),
                      QStringLiteral("(") + reason + QStringLiteral(")"), QString(),
                      QStringLiteral("Le texte reste affiché; rien n'a été modifié.")});
}

QString nothingToExportText()
{
    return joinLines({QStringLiteral("Le document est vide: il n'y a rien à exporter."), QString(),
                      QStringLiteral("Editez de nouveau le document ou la liste voulue,"),
                      QStringLiteral("puis choisissez l'exportation.")});
}

QString editedRowsText()
{
    return joinLines({QStringLiteral("Le texte affiché a été modifié."), QString(),
                      QStringLiteral("L'exportation vers un tableur reprend les lignes"),
                      QStringLiteral("de la liste telles qu'elles ont été tirées de la"),
                      QStringLiteral("base de données, sans ces modifications (le PDF,"),
                      QStringLiteral("lui, reprend le texte affiché)."), QString(),
                      QStringLiteral("Voulez-vous exporter les lignes de la liste ?")});
}

QString noRowsText()
{
    return joinLines({QStringLiteral("Ce document n'est pas une liste tirée de la base"),
                      QStringLiteral("de données: il ne peut pas être exporté vers un tableur."), QString(),
                      QStringLiteral("Les listes d'élèves et les listes des tables"),
                      QStringLiteral("(classes, nationalités, tarifs) peuvent l'être.")});
}

} // namespace tivolan::documents
