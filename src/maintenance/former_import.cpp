// Import of the former MS-DOS program's files.
//
// Stage one converts each former file and saves it in Database; stage two
// writes the nine tables from the converted files inside one transaction, so
// that a failure leaves the new database as empty as it was. Text values
// longer than their field are cut to the field's size.
#include "former_import.h"

#include "common/cp1252.h"
#include "common/safe_file.h"
#include "common/paths.h"
#include "common/text.h"
#include "database_files.h"
#include "store/collation.h"
#include "store/readers.h"
#include "store/schema.h"
#include "store/writers.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <cerrno>
#include <iconv.h>
#include <optional>
#include <tuple>

namespace tivolan::maintenance {

namespace {

// Stands in the text columns for a former field that was empty. orVide puts it there, so a lookup
// or a report on the new tables meets this word where the old file held nothing.
const QString kVide = QStringLiteral("vide");
const QString kNonInscrit = QStringLiteral("Elève non inscrit(e)");
// recupgestion asks about, converts and saves the files in this order. Each name serves twice, as
// the former file's name and, with .txt added, as the converted file's name that the import
// functions look up, so a change here must be matched there.
const QStringList kFormerFiles{QStringLiteral("FICHIER"), QStringLiteral("CLASSES"), QStringLiteral("NATIONS"),
                               QStringLiteral("VILLES"),  QStringLiteral("RESTO"),   QStringLiteral("ECOLE")};

// Sample values of the school's record and of the pupils' e-mail.
const QString kSchoolFax = QStringLiteral("01 23 45 67 89");
const QString kSchoolEmail = QStringLiteral("ecole@") + kFictitiousMailDomain;
const QString kSchoolSite = QStringLiteral("www.") + kFictitiousMailDomain;

// A file of `folder` whose name equals `name` without regard to case; the
// exact name when there is none.
QString entryInFolder(const QString &folder, const QString &name, QDir::Filters kind)
{
    // The exact name is tried first, so it wins over entries that differ from it only in case. The
    // folder is listed only when that test fails, which matters on file systems that distinguish
    // case.
    const QDir dir(folder);
    if (!dir.exists(name)) {
        const QStringList entries = dir.entryList(kind | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &e : entries)
            if (e.compare(name, Qt::CaseInsensitive) == 0)
                return QDir::toNativeSeparators(dir.filePath(e));
    }
    // With no match the plain path is still returned. Callers then fail when they open it, with a
    // path they can show, or create it, as recupgestion does for the Database folder.
    return QDir::toNativeSeparators(dir.filePath(name));
}

// Only a field of length zero is replaced; a quoted field made of blanks keeps its blanks.
QString orVide(const QString &field) { return field.isEmpty() ? kVide : field; }

// Cuts every text value to the size of its field (counted in the report),
// then adds the row.
void addRow(const store::Connection &c, const QString &table, QVariantMap values, ImportReport *report)
{
    // The loop runs over the fields of the schema, not over the given values, so a value whose
    // name is not a field of the table reaches insertRow unchanged. The map is taken by value,
    // which keeps the cuts out of the caller's data.
    for (const auto &f : store::tableDef(table).fields) {
        auto it = values.find(f.name);
        // Numbers and typed nulls of another type are passed over. A string literal in a row
        // becomes a QString variant and is therefore checked like text read from a file, and a
        // null text has size 0 and is left as it is.
        if (it != values.end() && f.type == store::FieldType::Text && it->typeId() == QMetaType::QString) {
            const QString s = it->toString();
            if (s.size() > f.size) {
                *it = s.left(f.size);
                // The key names table, field and size, so every cut in the same field adds to one
                // counter. QMap creates a missing counter at 0, and the first cut makes it 1.
                if (report)
                    ++report->cut[QStringLiteral("%1, champ %2 (%3 caractères)").arg(table, f.name).arg(f.size)];
            }
        }
    }
    store::insertRow(c, table, values);
}

// Shows the progress window while it lives.
class ProgressShown {
public:
    // A null sink is accepted and makes the whole object do nothing, so recuptableleves needs no
    // test of its own.
    explicit ProgressShown(documents::ProgressSink *p) : p_(p)
    {
        if (p_) {
            p_->showProgress();
            p_->setProgress(0);
        }
    }
    // Hiding in the destructor closes the window on the error paths too: a bad date throws out of
    // the pupil loop, and the window still goes away.
    ~ProgressShown()
    {
        if (p_)
            p_->hideProgress();
    }
    void at(qsizetype done, qsizetype total)
    {
        // Whole-number division rounds down: record 2 of 300 gives 0, record 3 gives 1, and 300 of
        // 300 gives 100. A total of zero counts as finished, which avoids dividing by zero.
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        // The sink is called only when the percentage changes, so thousands of pupils cause at
        // most 101 updates from this loop.
        if (p_ && percent != last_) {
            last_ = percent;
            p_->setProgress(percent);
        }
    }

private:
    // Not owned; the sink must outlive this object.
    documents::ProgressSink *p_;
    // Outside the range 0 to 100, so that the first call of at() is passed on even when it
    // computes 0.
    int last_ = -1;
};

// The import numbers its rows itself, starting at 1, so rows already present could clash with the
// new identifiers. The exception leaves the caller's transaction before anything is added to the
// table.
void requireEmpty(const store::Connection &c, const QString &table)
{
    if (store::countRows(c, table) != 0)
        throw FormerImportError(QStringLiteral("La table \"%1\" de la base de données n'est pas vide.").arg(table));
}

// Both the folder and the file are matched without regard to case. The path may name a file that
// does not exist; readConvertedFile reports that case.
QString convertedPath(const QString &programFolder, const QString &name)
{
    return entryInFolder(convertedFolder(programFolder), name + QStringLiteral(".txt"), QDir::Files);
}

// Names the place of an error for the messages; record counts from 1.
QString where(const QString &path, int record)
{
    return QStringLiteral("%1, enregistrement%2").arg(QFileInfo(path).fileName(), PlainNumber(record));
}

// A two-digit year: above 80 in the 1900s, otherwise in the 2000s.
int fullYear(int yy) { return yy > 80 ? 1900 + yy : 2000 + yy; }

// The form must capture day, month and year in that order, as both patterns in recuptableleves do.
// With the birth form, 150395 gives 15 March 1995 and 010105 gives 1 January 2005.
std::optional<QDate> formerDate(const QString &text, const QRegularExpression &form)
{
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern only proves that there are digits. QDate rejects impossible days and months:
    // 310299 matches the form, but 31 February is invalid and gives no date.
    const QDate d(fullYear(m.captured(3).toInt()), m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// Code → text of the first row (lowest identifier) holding that code, codes
// compared as the database compares texts.
class CodeTable {
public:
    // The whole table is read once here, so an object shows the rows as they were at its
    // construction. The reference tables must therefore be filled before it is built, on the same
    // connection while their transaction is still open.
    CodeTable(const store::Connection &c, const QString &table, const QString &codeField, const QString &textField)
    {
        // Relies on the schema listing the identifier as the first field of the table; the sort
        // order, and with it the choice among duplicate codes, depends on that.
        const QString key = store::quoted(store::tableDef(table).fields.first().name);
        QSqlQuery q = c.exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %4")
                                 .arg(store::quoted(codeField), store::quoted(textField), store::quoted(table), key));
        while (q.next()) {
            if (q.value(0).isNull())
                continue;
            const QString k = store::foldKey(q.value(0).toString());
            // Rows come in rising order of identifier, so keeping the first entry makes the lowest
            // one win. Using insert without this test would let the last duplicate win instead.
            if (!map_.contains(k))
                map_.insert(k, q.value(1));
        }
    }
    // No value (a null variant) when the code is empty or has no row.
    QVariant find(const QString &code) const
    {
        // The null carries the text type, so addRow can treat it like any other text value.
        if (code.isEmpty())
            return QVariant(QMetaType::fromType<QString>());
        return map_.value(store::foldKey(code), QVariant(QMetaType::fromType<QString>()));
    }

private:
    QHash<QString, QVariant> map_;
};

// Abbreviations of the postal codes of Lyon.
QString lyonAbbreviation(const QString &postalCode)
{
    static const QHash<QString, QString> lyon{
        {QStringLiteral("69001"), QStringLiteral("LYON-1er")},  {QStringLiteral("69002"), QStringLiteral("LYON-2ème")},
        {QStringLiteral("69003"), QStringLiteral("LYON-3ème")}, {QStringLiteral("69004"), QStringLiteral("LYON-4ème")},
        {QStringLiteral("69005"), QStringLiteral("LYON-5ème")}, {QStringLiteral("69006"), QStringLiteral("LYON-6ème")},
        {QStringLiteral("69007"), QStringLiteral("LYON-7ème")}, {QStringLiteral("69008"), QStringLiteral("LYON-8ème")},
        {QStringLiteral("69009"), QStringLiteral("LYON-9ème")}};
    // Any other postal code gives an empty string, which recuptablesannexes takes as the sign to
    // shorten the town's name instead.
    return lyon.value(postalCode);
}

// Field reader over the text of a converted file.
class FieldReader {
public:
    explicit FieldReader(const QString &text) : s_(text) {}

    // Commas and line ends separate fields alike, so the caller alone decides where a record ends.
    // The text "A,B",  12 followed by a line end gives the fields A,B and 12, then no value. Two
    // commas in a row give an empty field, which differs from no value: the latter means the text
    // is used up.
    std::optional<QString> next()
    {
        // Only spaces are skipped, and this must come before the test for a quote, or a quoted
        // field after a blank would be read with its quotes. Blanks at the end of an unquoted
        // field stay in it.
        while (i_ < s_.size() && s_[i_] == QLatin1Char(' '))
            ++i_;
        if (i_ >= s_.size())
            return std::nullopt;
        QString field;
        if (s_[i_] == QLatin1Char('"')) {
            const qsizetype start = ++i_;
            // A line end also closes a quoted field, so a missing closing quote spoils one field
            // and does not swallow the rest of the file.
            while (i_ < s_.size() && s_[i_] != QLatin1Char('"') && !atLineEnd())
                ++i_;
            field = s_.mid(start, i_ - start);
            // The quote is absent when the field was stopped by a line end or by the end of the
            // text; then there is nothing to step over.
            if (i_ < s_.size() && s_[i_] == QLatin1Char('"'))
                ++i_;
            // Whatever stands between the closing quote and the separator is ignored.
            while (i_ < s_.size() && s_[i_] != QLatin1Char(',') && !atLineEnd())
                ++i_;
        } else {
            const qsizetype start = i_;
            while (i_ < s_.size() && s_[i_] != QLatin1Char(',') && !atLineEnd())
                ++i_;
            field = s_.mid(start, i_ - start);
        }
        // The separator is consumed now, so the next call starts on the following field. Without
        // this step the next call would stand on the same comma and return an empty field.
        skipSeparator();
        return field;
    }

private:
    // Reads the current character without a bounds test; the loops above check i_ against the size
    // first and rely on short-circuit evaluation.
    bool atLineEnd() const { return s_[i_] == QLatin1Char('\r') || s_[i_] == QLatin1Char('\n'); }
    void skipSeparator()
    {
        if (i_ >= s_.size())
            return;
        // CR LF counts as one separator. Taken as two, each line end would add an empty field and
        // shift all the fields after it.
        if (s_[i_] == QLatin1Char('\r') && i_ + 1 < s_.size() && s_[i_ + 1] == QLatin1Char('\n'))
            ++i_;
        ++i_;
    }

    QString s_;
    // Position of the next unread character; it only moves forward, so a reader serves for one
    // pass over its text.
    qsizetype i_ = 0;
};

// The last line promises an unchanged database, so this text suits only failures that undo the
// transaction, as in stage two of recupgestion.
QString stopLines(const QString &cause)
{
    return joinLines({QStringLiteral("L'opération a été impossible,"), QStringLiteral("pour une cause indéterminée..."),
                      QString(), cause, QString(),
                      QStringLiteral("La base de données est restée telle qu'elle était avant le transfert.")});
}

} // namespace

// The bytes go through iconv to UTF-8 and then through Windows-1252 and back. Byte 0x82 becomes é,
// which both code pages have; byte 0xC9, a box corner, has no place in Windows-1252 and becomes a
// question mark. Each input byte ends as one character, and readConvertedFile depends on this when
// it derives record counts from file size.
QString Dos2Win(const QByteArray &cp850)
{
    // Nothing from the first NUL onward is converted. The caller measures the loss itself from the
    // raw bytes, since the returned text gives no sign of it.
    const qsizetype nul = cp850.indexOf('\0');
    QByteArray in = nul < 0 ? cp850 : cp850.left(nul);
    if (in.isEmpty())
        return {};

    iconv_t cd = iconv_open("UTF-8", "CP850");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw FormerImportError(QStringLiteral("La conversion depuis la page de code 850 n'est pas disponible sur cet ordinateur."));
    QByteArray out(in.size() * 4, Qt::Uninitialized); // a character of code page 850 takes at most 3 bytes in UTF-8
    // iconv wants a pointer to writable characters. The call to data() on the local array detaches
    // it from the caller's bytes.
    char *src = in.data();
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    // iconv advances both pointers and lowers both counts as it works. One call normally converts
    // everything; the loop is there to resume after a byte it refuses.
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
            if (errno == E2BIG)
                break; // cannot happen with the room given above
            // A byte without a character: stands as "?".
            ++src;
            // Pointer and count must move together, on the input as on the output. The input count
            // ends the loop, and the output count gives the final length.
            --srcLeft;
            *dst++ = '?';
            --dstLeft;
        }
    }
    iconv_close(cd);
    // The room left over tells how much was written. For three bytes standing for a, é, b the
    // buffer has 12 bytes, 8 stay free, and the 4 bytes of UTF-8 are kept.
    out.truncate(out.size() - qsizetype(dstLeft));
    // Keep to the Windows-1252 repertoire: what it lacks becomes "?".
    return decodeCp1252(encodeCp1252(QString::fromUtf8(out)));
}

// Fields are dealt out by count alone, so a missing or extra field in one record shifts every
// record after it. Text beyond the last requested record is ignored, and a count of zero gives an
// empty list.
QList<QStringList> readRecords(const QString &text, int records, int fieldsPerRecord, const QString &fileName)
{
    QList<QStringList> result;
    FieldReader reader(text);
    for (int r = 0; r < records; ++r) {
        QStringList fields;
        for (int f = 0; f < fieldsPerRecord; ++f) {
            const auto field = reader.next();
            if (!field)
                throw FormerImportError(
                    QStringLiteral("Le fichier %1 s'arrête à l'enregistrement%2 alors que sa taille en annonce%3.")
                        .arg(fileName, PlainNumber(r + 1), PlainNumber(records)));
            // Every record returned therefore has exactly fieldsPerRecord entries, which lets the
            // importers index f[0], f[1] and so on without checking.
            fields << *field;
        }
        result << fields;
    }
    return result;
}

// recordSize is the length of a record in the former file, used only to find how many there are;
// the fields themselves are then read by their separators.
QList<QStringList> readConvertedFile(const QString &path, int recordSize, int fieldsPerRecord, int fewer)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FormerImportError(QStringLiteral("Le fichier converti %1 est introuvable ou illisible.").arg(path));
    const QByteArray bytes = file.readAll();
    file.close();
    // The saved text ends with a CR LF added by recupgestion, which the division normally drops:
    // three pupils of 500 bytes make 1502 bytes, still 3 records. With fewer at 1, 642 bytes in
    // records of 128 give 5 - 1 = 4. The lower bound of 0 covers a file shorter than one record.
    const int records = std::max<qsizetype>(0, bytes.size() / recordSize - fewer);
    return readRecords(decodeCp1252(bytes), records, fieldsPerRecord, QFileInfo(path).fileName());
}

QString convertedFolder(const QString &programFolder)
{
    return entryInFolder(programFolder, QStringLiteral("Database"), QDir::Dirs);
}

// Each table is numbered from 1 in the order of its file, with any fixed rows first. That order
// has meaning later, because CodeTable gives a duplicate code to the lowest identifier.
void recuptablesannexes(const store::Connection &c, const QString &programFolder, ImportReport *report)
{
    namespace t = store::t;
    // All eight tables are checked before the first row is written, so a filled one is reported
    // before any work is done.
    for (const QString &table : {t::Classes, t::Villes, t::Nations, t::Resto, t::Ecole, t::Etudesurv, t::ActiviteA, t::ActiviteB})
        requireEmpty(c, table);

    int id = 0;
    for (const QStringList &f : readConvertedFile(convertedPath(programFolder, QStringLiteral("CLASSES")), 128, 3))
        addRow(c, t::Classes, {{"Cla_Id", ++id}, {"Code_Classe", orVide(f[0])}, {"Nom_Classe", orVide(f[1])},
                               {"SIGLE_Classe", orVide(f[2])}}, report);

    id = 0;
    for (const QStringList &f : readConvertedFile(convertedPath(programFolder, QStringLiteral("VILLES")), 200, 2)) {
        // An empty town code is stored as an asterisk, not as the word used for the other empty
        // fields.
        QVariantMap row{{"Vil_Id", ++id}, {"Code_Ville", f[0].isEmpty() ? QStringLiteral("*") : f[0]}};
        if (f[1].isEmpty()) {
            row["Code_Postal"] = kVide;
            row["Nom_Ville"] = kVide;
            row["SIGLE_ville"] = kVide;
        } else {
            // The second field holds the postal code in its first five characters, three
            // characters of separation, then the name. From 69003 - LYON come 69003, LYON and the
            // abbreviation LYON-3ème; from 42000 - SAINT-ETIENNE the abbreviation is the first ten
            // characters, SAINT-ETIE.
            const QString postal = f[1].left(5);
            const QString name = f[1].mid(8);
            const QString lyon = lyonAbbreviation(postal);
            row["Code_Postal"] = postal;
            row["Nom_Ville"] = name;
            row["SIGLE_ville"] = lyon.isEmpty() ? name.left(10) : lyon;
        }
        addRow(c, t::Villes, row, report);
    }

    // This row is fixed and does not come from the file. The file is then read with one record
    // fewer than its size announces; the one left unread is the last.
    addRow(c, t::Nations, {{"Nat_Id", 1}, {"Code_Nation", "0"}, {"Nationalité", "française"}, {"SIGLE_nation", "FRA"}}, report);
    // Identifier 1 is taken by the fixed row, so the first record of the file receives 2.
    id = 1;
    for (const QStringList &f : readConvertedFile(convertedPath(programFolder, QStringLiteral("NATIONS")), 128, 3, 1))
        addRow(c, t::Nations, {{"Nat_Id", ++id}, {"Code_Nation", orVide(f[0])}, {"Nationalité", orVide(f[1])},
                               {"SIGLE_nation", orVide(f[2])}}, report);

    // As for the nations, a fixed row comes first and the file's records follow from identifier 2.
    // Holding the lowest identifier, it also prevails if the file repeats the code N.
    addRow(c, t::Resto, {{"Rest_Id", 1}, {"Code_tarif", "N"}, {"Tarif_en_clair", kNonInscrit}, {"Tarif_nb", 0.0}}, report);
    id = 1;
    const QString restoPath = convertedPath(programFolder, QStringLiteral("RESTO"));
    for (const QStringList &f : readConvertedFile(restoPath, 128, 3, 1)) {
        ++id;
        // The price of a meal; an empty field is no charge.
        double price = 0;
        const QString text = f[2].trimmed();
        if (!text.isEmpty()) {
            bool ok = false;
            price = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            // The fixed row shifts the identifiers by one, so id - 1 is the record's number in the
            // file: the first record has identifier 2 and is reported as 1.
            if (!ok)
                throw FormerImportError(QStringLiteral("%1: le prix \"%2\" n'est pas un nombre.").arg(where(restoPath, id - 1), text));
        }
        addRow(c, t::Resto, {{"Rest_Id", id}, {"Code_tarif", orVide(f[0])}, {"Tarif_en_clair", orVide(f[1])}, {"Tarif_nb", price}}, report);
    }

    id = 0;
    for (const QStringList &f : readConvertedFile(convertedPath(programFolder, QStringLiteral("ECOLE")), 128, 7)) {
        // Director's sex: 1 or 2; anything else leaves it without value.
        const QString sex = f[5].trimmed();
        // The null is typed as an integer, the type the column receives when the sex is known.
        const QVariant sexeDir = (sex == QLatin1String("1") || sex == QLatin1String("2")) ? QVariant(sex.toInt())
                                                                                          : QVariant(QMetaType::fromType<int>());
        // Seven values come from the file, and the fax, e-mail, site and two activity names are
        // the same for every row.
        addRow(c, t::Ecole, {{"Eco_Id", ++id}, {"Nom_école", orVide(f[0])}, {"adresse_école", orVide(f[1])},
                             {"code_postal", orVide(f[2])}, {"commune_école", orVide(f[3])}, {"Tél_école", orVide(f[4])},
                             {"FAX", kSchoolFax}, {"Email", kSchoolEmail}, {"Sitecole", kSchoolSite},
                             {"sexe_dir", sexeDir}, {"Nom_dirlo", orVide(f[6])}, {"DiversA", "Activité A"},
                             {"DiversB", "Activité B"}}, report);
    }

    // The codes are those looked up for the fourth character of a pupil's code field, so changing
    // one here leaves the pupils who carry it without a value. The position in the list gives the
    // identifier.
    const QList<std::pair<QString, QString>> studies{
        {"0", kNonInscrit},          {"1", "Lun Mar Jeu Ven"},      {"L", "Etude les lundis"}, {"M", "Etude les mardis"},
        {"J", "Etude les jeudis"}, {"V", "Etude les vendredis"}, {"E", "Etude occasionnelle"}};
    id = 0;
    for (const auto &[code, text] : studies)
        addRow(c, t::Etudesurv, {{"EtuID", ++id}, {"Codetude", code}, {"inscrit", text}}, report);
    // The two activity tables get the same two rows and differ only in the names of their
    // identifier and code fields.
    for (const auto &[table, idField, codeField] :
         {std::tuple{t::ActiviteA, "DivAID", "CodeactiviteA"}, std::tuple{t::ActiviteB, "DivBID", "CodeactiviteB"}}) {
        addRow(c, table, {{idField, 1}, {codeField, "0"}, {"inscrit", kNonInscrit}}, report);
        addRow(c, table, {{idField, 2}, {codeField, "1"}, {"inscrit", "Elève inscrit(e)"}}, report);
    }
}

// Must run after recuptablesannexes and on the same connection, because it translates codes
// through the tables written there. Any bad record throws, and it is up to the caller's
// transaction to remove the pupils already added.
void recuptableleves(const store::Connection &c, const QString &programFolder, ImportReport *report,
                     documents::ProgressSink *progress)
{
    namespace t = store::t;
    requireEmpty(c, t::Eleves);
    // The lookups store the text found and not an identifier, so a later change of a class name
    // does not by itself reach the pupils. They are loaded once, which spares a query for each
    // code of each pupil.
    const CodeTable classes(c, t::Classes, QStringLiteral("Code_Classe"), QStringLiteral("Nom_Classe"));
    const CodeTable nations(c, t::Nations, QStringLiteral("Code_Nation"), QStringLiteral("Nationalité"));
    const CodeTable studies(c, t::Etudesurv, QStringLiteral("Codetude"), QStringLiteral("inscrit"));
    const CodeTable tariffs(c, t::Resto, QStringLiteral("Code_tarif"), QStringLiteral("Tarif_en_clair"));
    const CodeTable towns(c, t::Villes, QStringLiteral("Code_Ville"), QStringLiteral("Code_Postal"));

    // Birth dates are six digits without separators, enrolment dates have slashes. The anchors
    // demand the whole field, so a date with a four-digit year is refused, not read in part.
    static const QRegularExpression birthForm(QStringLiteral("^(\\d\\d)(\\d\\d)(\\d\\d)$"));
    static const QRegularExpression enrolmentForm(QStringLiteral("^(\\d\\d)/(\\d\\d)/(\\d\\d)$"));
    const QString path = convertedPath(programFolder, QStringLiteral("FICHIER"));
    const QList<QStringList> records = readConvertedFile(path, 500, 11);
    // Created after the file has been read, so a missing or short file is reported without the
    // progress window appearing.
    ProgressShown shown(progress);
    int i = 0;
    for (const QStringList &f : records) {
        ++i;
        shown.at(i, records.size());
        const QString codes = orVide(f[0]);
        // One character per code, by position: 0 sex, 1 class, 2 nationality, 3 study, 4 canteen
        // tariff, 5 town. From 1A01N3 the class is A, the nationality 0 and the tariff N. A
        // position beyond the end gives an empty string, which CodeTable::find turns into a null.
        const auto code = [&](int k) { return codes.mid(k, 1); };

        // An empty birth date is stored as 1 January 2000. Only the empty field has this default;
        // any other text that is not a date stops the import.
        const QString birthText = f[3].isEmpty() ? QStringLiteral("010100") : f[3];
        const auto nele = formerDate(birthText, birthForm);
        if (!nele)
            throw FormerImportError(QStringLiteral("%1: la date de naissance \"%2\" n'est pas de la forme jjmmaa.")
                                        .arg(where(path, i), f[3]));
        const auto inscritle = formerDate(f[8], enrolmentForm);
        // Enrolment has no default, so an empty field stops the import here as well.
        if (!inscritle)
            throw FormerImportError(QStringLiteral("%1: la date d'inscription \"%2\" n'est pas de la forme jj/mm/aa.")
                                        .arg(where(path, i), f[8]));

        // The record's number serves as ID and also makes the e-mail and photo names distinct.
        // Nationality 0 is answered directly, with the same text as the fixed first row of
        // Nations; other codes without a row leave their column null.
        addRow(c, t::Eleves,
               {{"ID", i},
                {"Sexe", f[0].isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(code(0))},
                {"NOMS", orVide(f[1])},
                {"Prénoms", orVide(f[2])},
                {"néle", store::dateToStored(*nele)},
                {"néà", orVide(f[4])},
                {"Adresse", orVide(f[5])},
                {"Père", orVide(f[6])},
                {"Mère", orVide(f[7])},
                {"inscritle", store::dateToStored(*inscritle)},
                {"téldom", orVide(f[9])},
                {"télpère", orVide(f[10])},
                {"télmère", "00 00 00 00 00"},
                {"Tel4", "00 00 00 00 00"},
                {"email", QStringLiteral("EmailFamille") + PlainNumber(i) + QLatin1Char('@') + kFictitiousMailDomain},
                {"Photos", QStringLiteral("Photo") + PlainNumber(i) + QStringLiteral(".bmp")},
                {"Observations", "Observations diverses"},
                {"Informations", "Informations particulières"},
                {"Classe", classes.find(code(1))},
                {"Nationalité", code(2) == QLatin1String("0") ? QVariant(QStringLiteral("française")) : nations.find(code(2))},
                {"Etudesurveillée", studies.find(code(3))},
                {"Tarifcantine", tariffs.find(code(4))},
                {"CodePostal", towns.find(code(5))},
                {"ActivitéA", "non inscrit(e)"},
                {"ActivitéB", "non inscrit(e)"},
                {"matricule", "n° matricule"}}, report);
        // Kept up to date after each row and compared at the end with the number of records in the
        // former file.
        if (report)
            report->pupils = i;
    }
}

QStringList importReportLines(const ImportReport &r)
{
    QStringList lines;
    // A negative count means that the former file was not measured, so only the number of pupils
    // written can be given.
    if (r.formerPupilRecords >= 0)
        lines << QStringLiteral("Élèves importés:%1 sur%2 enregistrement(s) du fichier FICHIER.")
                     .arg(PlainNumber(r.pupils), PlainNumber(int(r.formerPupilRecords)));
    else
        lines << QStringLiteral("Élèves importés:%1.").arg(PlainNumber(r.pupils));
    for (const auto &[file, bytes] : r.dropped)
        lines << QString() << QStringLiteral("Attention: le fichier %1 contient un caractère nul;").arg(file)
              << QStringLiteral("la conversion s'arrête là et les%1 octet(s) qui le suivent").arg(PlainNumber(int(bytes)))
              << QStringLiteral("ont été ignorés.");
    // The map is sorted by key, so the cut fields of one table stand together in the report.
    if (!r.cut.isEmpty()) {
        lines << QString() << QStringLiteral("Valeurs trop longues, coupées à la taille de leur champ:");
        for (auto it = r.cut.cbegin(); it != r.cut.cend(); ++it)
            lines << QStringLiteral(" - %1:%2 valeur(s)").arg(it.key(), PlainNumber(it.value()));
    }
    return lines;
}

bool importReportWarns(const ImportReport &r)
{
    // The comparison needs a known record count; with -1 only dropped bytes and cut values can
    // cause a warning. For example, 118 pupils written out of 120 records is enough to warn.
    return (r.formerPupilRecords >= 0 && r.pupils < r.formerPupilRecords) || !r.dropped.isEmpty() || !r.cut.isEmpty();
}

// Each refusal or failure returns at once with the flags reached so far. Leaving during stage one
// reports nothing as converted, yet the files already saved stay in the Database folder; only
// stage two is undone as a whole.
ImportOutcome recupgestion(Dialogs &dialogs, documents::DocumentSink &work, const QString &programFolder,
                           const QString &formerFolder, documents::ProgressSink *progress)
{
    ImportOutcome outcome;
    ImportReport report;
    const QString formerShown = QDir::toNativeSeparators(formerFolder);
    if (dialogs.ask(QStringLiteral("Récupération de données MS-DOS"),
                    joinLines({QStringLiteral("Cet utilitaire ne peut fonctionner qu'avec les fichiers"),
                               QStringLiteral("de données créés et utilisés avec les logiciels"),
                               QStringLiteral("de TIVOLAN Versions BASIC avant 1995 et"),
                               QStringLiteral("Visual Basic de 1995 à 2000, développés par"),
                               QStringLiteral("Zelmor dans l'environnement MS-DOS ..."),
                               QStringLiteral("Ces fichiers doivent se trouver dans le répertoire"),
                               QStringLiteral("\"%1\" pour être lus et convertis...").arg(formerShown), QString(),
                               QStringLiteral("Vous devez préalablement avoir supprimé, renommé"),
                               QStringLiteral("ou déplacé la base de données existante puis recréé la"),
                               QStringLiteral("structure de la base de données en cliquant sur:"),
                               QStringLiteral("\"Base de données\" puis sur \"Créer la structure de"),
                               QStringLiteral("la base de données\"..."), QString(),
                               QStringLiteral("Si toutes ces conditions sont remplies, cliquez"),
                               QStringLiteral("sur \"OUI\" pour continuer...")}),
                    Buttons::YesNo) != Answer::Yes)
        return outcome;

    if (dialogs.ask(QStringLiteral("Conversion des fichiers MS-DOS"),
                    joinLines({QStringLiteral("Les fichiers suivants vont être convertis"),
                               QStringLiteral("de MSDOS vers WINDOWS:"), QString(),
                               QStringLiteral(" 1- FICHIER (Données élèves)"),
                               QStringLiteral(" 2- CLASSES(Liste des classes)"),
                               QStringLiteral(" 3- NATIONS(Liste des nationalités)"),
                               QStringLiteral(" 4 - VILLES(Liste des communes)"),
                               QStringLiteral(" 5 - RESTO (Liste des tarifs cantine)"),
                               QStringLiteral(" 6- ECOLE (Coordonnées de l'école)")}),
                    Buttons::OkCancel) != Answer::Ok)
        return outcome;

    // Stage one: the document window is the conversion's work area.
    work.ShowDocument(QString());
    // Found once before the loop; the folder may not exist yet and is created just before a file
    // is written.
    const QString target = convertedFolder(programFolder);
    for (const QString &name : kFormerFiles) {
        const QString source = entryInFolder(formerFolder, name, QDir::Files);
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly)) {
            dialogs.inform(QStringLiteral("Conversion des fichiers MS-DOS"),
                           joinLines({QStringLiteral("Le fichier ") + name + QStringLiteral(" de l'ancien logiciel"),
                                      QStringLiteral("est introuvable ou illisible:"), QStringLiteral(" ") + source,
                                      QString(), QStringLiteral("La conversion est abandonnée.")}),
                           Icon::Critical);
            return outcome;
        }
        const QByteArray raw = in.readAll();
        in.close();
        // The raw bytes are shown as if they were Windows-1252, so accented letters look wrong
        // here and right in the converted text displayed after it.
        work.ShowDocument(decodeCp1252(raw));
        // Counted on the raw file with the same 500 bytes that recuptableleves uses. As this
        // precedes the cut at a NUL, the final report can show how many pupils were lost by it.
        if (name == QLatin1String("FICHIER"))
            report.formerPupilRecords = raw.size() / 500;
        const qsizetype nul = raw.indexOf('\0');
        // Counts from the NUL itself to the end of the file: 1000 bytes with a NUL at offset 900
        // give 100.
        const qint64 dropped = nul < 0 ? 0 : raw.size() - nul;

        if (dialogs.ask(QStringLiteral("MSDOS > WINDOWS"), QStringLiteral("Convertir le fichier ") + name + QStringLiteral(" ?"),
                        Buttons::OkCancel) != Answer::Ok)
            return outcome;
        QString converted;
        // Handled here because the handlers of stage two do not cover the conversion. At this
        // point nothing has been written for the current file.
        try {
            converted = Dos2Win(raw);
        } catch (const FormerImportError &e) {
            dialogs.inform(QStringLiteral("Conversion des fichiers MS-DOS"), e.message, Icon::Critical);
            return outcome;
        }
        work.ShowDocument(converted);

        if (dialogs.ask(QStringLiteral("Enregistrer le fichier"),
                        QStringLiteral("Enregistrer le fichier ") + name + QStringLiteral(" converti ?"),
                        Buttons::OkCancel) != Answer::Ok)
            return outcome;
        const QString path = QDir::toNativeSeparators(QDir(target).filePath(name + QStringLiteral(".txt")));
        // Written whole or not at all: a full disk leaves the former file as it was.
        FileFailure failure;
        // mkpath also succeeds when the folder is already there. It tells only success or failure,
        // so a refused access is given as the cause.
        if (!QDir().mkpath(target))
            failure = fileErrorReason(EACCES);
        // The file is written only if the folder is in place; otherwise the first cause would be
        // replaced by a less useful one.
        if (!failure)
            failure = writeFileSafely(path, encodeCp1252(converted + CRLF));
        if (failure) {
            dialogs.inform(QStringLiteral("Enregistrement du fichier après conversion"),
                           joinLines({QStringLiteral("Impossible d'enregistrer le fichier converti:"),
                                      QStringLiteral(" ") + path, QStringLiteral("Cause: ") + *failure + QLatin1Char('.'),
                                      QString(), QStringLiteral("La conversion est abandonnée.")}),
                           Icon::Critical);
            return outcome;
        }
        dialogs.inform(QStringLiteral("Enregistrement du fichier après conversion"),
                       QStringLiteral("Le document a été enregistré sous") + CR + path + CR + LF + LF);
        // Recorded only once the file is saved, so the report lists losses in files that were
        // really converted.
        if (dropped > 0) {
            report.dropped << qMakePair(name, dropped);
            dialogs.inform(QStringLiteral("Conversion des fichiers MS-DOS"),
                           joinLines({QStringLiteral("Attention: le fichier %1 contient un caractère nul;").arg(name),
                                      QStringLiteral("la conversion s'arrête là et les%1 octet(s) qui le suivent")
                                          .arg(PlainNumber(int(dropped))),
                                      QStringLiteral("ont été ignorés.")}),
                           Icon::Exclamation);
        }
    }
    // Reached only when all six files were saved, and kept true even if the transfer is then
    // declined or fails.
    outcome.converted = true;
    dialogs.inform(QStringLiteral("Fin de la conversion"), QStringLiteral("Tous les fichiers ont été convertis ..."), Icon::None);

    // No and Cancel have the same effect: the converted files remain and the database is not
    // opened.
    if (dialogs.ask(QStringLiteral("Transfert des données dans la nouvelle base"),
                    QStringLiteral("Voulez-vous à présent transférer les données") + CR + CR + LF +
                        QStringLiteral("converties dans la nouvelle base de données ?"),
                    Buttons::YesNoCancel) != Answer::Yes)
        return outcome;

    // Stage two: every table in one transaction; the messages follow once it is committed.
    const QString dbPath = databasePath(programFolder);
    // The connection lives inside this block, so it is gone before any of the messages below is
    // shown.
    try {
        store::Connection c(dbPath);
        // The order is required: the pupils' codes are looked up in the tables that the first call
        // fills. An exception from either call must leave the lambda, because catching it inside
        // would let a partial import be committed.
        c.transaction([&] {
            recuptablesannexes(c, programFolder, &report);
            recuptableleves(c, programFolder, &report, progress);
        });
    } catch (const FormerImportError &e) {
        // The report is not shown on this path, as its counts would describe rows that were not
        // kept.
        dialogs.inform(QStringLiteral("Récupération impossible"), stopLines(e.message), Icon::Critical);
        return outcome;
    } catch (const store::StoreError &e) {
        dialogs.inform(QStringLiteral("Récupération impossible"), stopLines(store::describe(e)), Icon::Critical);
        return outcome;
    }
    outcome.transferred = true;

    dialogs.inform(QStringLiteral("Création de la base de données"),
                   joinLines({QStringLiteral(" Les 8 tables de données annexes ont été créées"),
                              QStringLiteral("avec succès dans la base de données:"), QString(),
                              QStringLiteral(" - CLASSES"), QStringLiteral(" - NATIONS"), QStringLiteral(" - VILLES"),
                              QStringLiteral(" - RESTO"), QStringLiteral(" - Etudesurv"), QStringLiteral(" - ActiviteA"),
                              QStringLiteral(" - ActiviteB")}));
    dialogs.inform(QStringLiteral("Création de la table de données Elèves"),
                   joinLines({QStringLiteral("Importation des données"), QStringLiteral("concernant les élèves dans la table"),
                              QStringLiteral("de données principale \"Elèves\"...")}));
    dialogs.inform(QStringLiteral("Création de la base de données"),
                   joinLines({QStringLiteral("Les données concernant les élèves ont été importées"),
                              QStringLiteral("avec succès dans la nouvelle base de données!")}));
    dialogs.inform(QStringLiteral("Copie de la base"),
                   joinLines({QStringLiteral("La base de données a été sauvegardée"), QStringLiteral(" sous ") + dbPath}));
    // What was imported against what the former files held.
    dialogs.inform(QStringLiteral("Bilan de l'importation"), joinLines(importReportLines(report)),
                   importReportWarns(report) ? Icon::Exclamation : Icon::Information);
    return outcome;
}

} // namespace tivolan::maintenance
