/*
 * Reads present and removed pupils from the database as one list in order of admission, then turns
 * that list into printable text and spreadsheet rows. readMatricule is the source of the entries;
 * composeMatricule and matriculeRows work from the list alone and touch no database.
 * buildMatricule returns both forms at once, while runMatricule hands over the text and leaves the
 * rows to be made on demand. A school year is named by its first calendar year.
 */
#include "matricule.h"

#include "common/paths.h"
#include "common/text.h"
#include "store/archive.h"
#include "store/collation.h"
#include "store/readers.h"
#include "store/schema.h"
#include "store/statement.h"

#include <QHash>

namespace tivolan::reg {

namespace {

// dd/MM/yyyy, written directly: three dates a pupil, on registers of
// hundreds of thousands of pupils.
QString day(const QDate &d)
{
    // An invalid date gives an empty string: matriculeRows relies on it for blank cells, while
    // composeMatricule tests the date first and prints "?".
    if (!d.isValid())
        return {};
    int y = 0, m = 0, dd = 0;
    d.getDate(&y, &m, &dd);
    // The arithmetic below fills exactly four places for the year, so other years go through Qt's
    // formatter.
    if (y < 1000 || y > 9999)
        return d.toString(QStringLiteral("dd/MM/yyyy"));
    // For 5 March 2012 the day splits into 0 and 5, the year into 2, 0, 1, 2. The array has no
    // terminator, so the length 10 must be given to QString.
    const char16_t text[10] = {char16_t(u'0' + dd / 10), char16_t(u'0' + dd % 10), u'/', char16_t(u'0' + m / 10),
                               char16_t(u'0' + m % 10),  u'/', char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10),
                               char16_t(u'0' + y / 10 % 10), char16_t(u'0' + y % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

// A stored date, read from the engine's bytes.
QDate dateOf(const store::Statement &s, int column)
{
    return s.isNull(column) ? QDate() : store::dateOfBytes(s.bytes(column));
}

QString schoolYearLabel(int first) { return QStringLiteral("Année scolaire %1 - %2").arg(first).arg(first + 1); }

} // namespace

QList<MatriculeEntry> readMatricule(const store::Connection &c, std::optional<int> firstYear)
{
    // Both SELECTs must list the same sixteen columns in the same order: UNION ALL pairs them by
    // position and the loop below reads them by index. The column names come from this first one,
    // so the class left by a removed pupil arrives under Classe.
    const QString present = QStringLiteral(
        "SELECT 0 AS radie, matricule, NOMS, \"Prénoms\", Sexe, \"néle\", \"néà\", \"Père\", \"Mère\", Adresse, CodePostal, "
        "inscritle, Classe, NULL AS radiele, NULL AS destination, ID FROM \"Elèves\"");
    // The archive table is created by ensureArchive when first needed; naming it before it exists
    // would make the whole query fail.
    const bool archive = store::hasArchive(c);
    const QString removed = QStringLiteral(
        "SELECT 1, matricule, NOMS, \"Prénoms\", Sexe, \"néle\", \"néà\", \"Père\", \"Mère\", Adresse, CodePostal, "
        "inscritle, \"Classequittée\", \"Radiéle\", Destination, ID FROM \"Radiés\"");
    QString sql = QStringLiteral("SELECT * FROM (") + present + (archive ? QStringLiteral(" UNION ALL ") + removed : QString())
                  + QStringLiteral(")");
    QVariantList values;
    if (firstYear) {
        // For 2024 this keeps admissions up to 31 August 2025 and removals from 1 September 2024.
        // A missing date excludes nobody, so present pupils, whose radiele is NULL, are bounded by
        // admission alone.
        sql += QStringLiteral(" WHERE (inscritle IS NULL OR inscritle <= ?) AND (radiele IS NULL OR radiele >= ?)");
        values << store::dateToStored(QDate(*firstYear + 1, 8, 31)) << store::dateToStored(QDate(*firstYear, 9, 1));
    }
    // SQLite sorts NULL first, hence the leading IS NULL test that sends pupils without an
    // admission date to the end.
    sql += QStringLiteral(" ORDER BY inscritle IS NULL, inscritle, matricule COLLATE %1, NOMS COLLATE %1, ID")
               .arg(store::kCollation);
    // Town names read once.
    QHash<QString, QString> towns;
    {
        // When several towns share a postal code, the lowest Vil_Id wins; an unknown code gives an
        // empty town.
        store::Statement t(c, QStringLiteral("SELECT Code_Postal, Nom_Ville FROM Villes ORDER BY Vil_Id"));
        while (t.next())
            if (!towns.contains(t.text(0)))
                towns.insert(t.text(0), t.text(1));
    }
    // Room for every record at once: growing a list of large entries row
    // by row would move them all again at each step.
    QList<MatriculeEntry> out;
    {
        // The count ignores the year filter, so it is an upper bound.
        store::Statement n(c, QStringLiteral("SELECT (SELECT count(*) FROM \"Elèves\")")
                                  + (archive ? QStringLiteral(" + (SELECT count(*) FROM \"Radiés\")") : QString()));
        if (n.next())
            out.reserve(n.integer(0));
    }
    store::Statement s(c, sql, values);
    while (s.next()) {
        MatriculeEntry e;
        e.removed = s.integer(0) != 0;
        e.number = s.text(1);
        e.noms = s.text(2);
        e.prenoms = s.text(3);
        e.sexe = s.text(4);
        e.nele = dateOf(s, 5);
        e.neA = s.text(6);
        e.pere = s.text(7);
        e.mere = s.text(8);
        e.adresse = s.text(9);
        e.codePostal = s.text(10);
        e.town = towns.value(e.codePostal);
        e.admitted = dateOf(s, 11);
        e.classe = s.text(12);
        e.removedOn = dateOf(s, 13);
        e.destination = s.text(14);
        out.append(std::move(e));
    }
    return out;
}

// Lists the years from the current one back to that of the earliest admission in either table.
// Without a usable date, only the current year is given.
QList<int> matriculeYears(const store::Connection &c, const QDate &today)
{
    // The current year changes over in August, but admissions are placed by the 1 September
    // boundary: one of August 2024 counts for 2023, one of September 2024 for 2024.
    const int last = today.month() >= 8 ? today.year() : today.year() - 1;
    int first = last;
    const auto earliest = [&](const QString &sql) {
        store::Statement s(c, sql);
        if (s.next() && !s.isNull(0)) {
            const QDate d = store::dateFromStored(s.text(0));
            if (d.isValid())
                first = std::min(first, d.month() >= 9 ? d.year() : d.year() - 1);
        }
    };
    earliest(QStringLiteral("SELECT min(inscritle) FROM \"Elèves\""));
    if (store::hasArchive(c))
        earliest(QStringLiteral("SELECT min(inscritle) FROM \"Radiés\""));
    QList<int> out;
    // The cap of 200 bounds the list when an admission date is absurdly old.
    for (int y = last; y >= first && out.size() < 200; --y)
        out << y;
    return out;
}

QString composeMatricule(const QList<MatriculeEntry> &entries, const documents::SchoolFrame &frame,
                         std::optional<int> firstYear, const QDate &today)
{
    QString t = frame.entete;
    const QString title = QStringLiteral("REGISTRE MATRICULE DES ELEVES INSCRITS");
    t += Blanks(18) + title + LF + Blanks(18) + QString(title.size(), QLatin1Char('=')) + LF + CR;
    t += Blanks(18) + (firstYear ? schoolYearLabel(*firstYear) : QStringLiteral("Tous les élèves inscrits depuis l'origine"))
         + LF + CR + LF;
    // 260 characters a pupil is an estimate; longer entries still fit, at the cost of a
    // reallocation.
    t.reserve(t.size() + entries.size() * 260);
    int present = 0, removed = 0;
    const QString indent = Blanks(14);
    for (const MatriculeEntry &e : entries) {
        // An empty sex takes the masculine wording, any value other than "1" the feminine.
        // matriculeRows differs: it leaves the cell blank unless the value is "1" or "2".
        const bool boy = e.sexe.isEmpty() || e.sexe == QLatin1String("1");
        (e.removed ? removed : present)++;
        // Number, names, birth.
        t += QLatin1Char(' ');
        const QString number = e.number.isEmpty() ? QStringLiteral("-") : e.number;
        t += number;
        // Number and padding fill 13 columns so that names line up: a 4-character number gets 9
        // blanks. A number of 13 or more still gets one, to stay apart from the name.
        t += Blanks(std::max<qsizetype>(1, 13 - number.size()));
        t += e.noms;
        t += QLatin1Char(' ');
        t += e.prenoms;
        t += boy ? QStringLiteral(", né le ") : QStringLiteral(", née le ");
        t += e.nele.isValid() ? day(e.nele) : QStringLiteral("?");
        if (!e.neA.isEmpty()) {
            t += QStringLiteral(" à ");
            t += e.neA;
        }
        t += LF;
        // Parents and address.
        t += indent;
        t += QStringLiteral("Parents: ");
        if (e.pere.isEmpty() && e.mere.isEmpty())
            t += QStringLiteral("non indiqués");
        t += e.pere;
        if (!e.pere.isEmpty() && !e.mere.isEmpty())
            t += QStringLiteral(" et ");
        t += e.mere;
        t += QStringLiteral(" - ");
        // simplified() removes the spaces left by missing parts, so three empty parts give an
        // empty string and the fallback wording.
        const QString address = QStringList{e.adresse, e.codePostal, e.town}.join(QLatin1Char(' ')).simplified();
        t += address.isEmpty() ? QStringLiteral("adresse non indiquée") : address;
        t += LF;
        // Admission, class, removal.
        t += indent;
        t += boy ? QStringLiteral("Admis le ") : QStringLiteral("Admise le ");
        t += e.admitted.isValid() ? day(e.admitted) : QStringLiteral("?");
        t += QStringLiteral(" - Classe: ");
        t += e.classe;
        if (e.removed) {
            t += boy ? QStringLiteral(" - Radié le ") : QStringLiteral(" - Radiée le ");
            t += e.removedOn.isValid() ? day(e.removedOn) : QStringLiteral("?");
            if (!e.destination.isEmpty()) {
                t += QStringLiteral(" - Destination: ");
                t += e.destination;
            }
        } else {
            t += boy ? QStringLiteral(" - Présent") : QStringLiteral(" - Présente");
        }
        t += LF;
        t += CR;
    }
    t += LF + CR + QStringLiteral("  ") + PlainNumber(present + removed).trimmed() + QStringLiteral(" élève(s) au registre: ")
         + PlainNumber(present).trimmed() + QStringLiteral(" présent(s), ") + PlainNumber(removed).trimmed()
         + QStringLiteral(" radié(s).") + LF + CR + LF + CR;
    t += documents::DateLine(today, frame.leboss);
    t += documents::ContactLines(frame.numfax, frame.nomsite);
    return t;
}

documents::DocumentRows matriculeRows(const QList<MatriculeEntry> &entries)
{
    documents::DocumentRows out;
    out.header = {QStringLiteral("Numéro"),      QStringLiteral("Nom"),           QStringLiteral("Prénoms"),
                  QStringLiteral("Sexe"),        QStringLiteral("Né(e) le"),      QStringLiteral("Lieu de naissance"),
                  QStringLiteral("Père"),        QStringLiteral("Mère"),          QStringLiteral("Adresse"),
                  QStringLiteral("Code postal"), QStringLiteral("Commune"),       QStringLiteral("Admis(e) le"),
                  QStringLiteral("Classe"),      QStringLiteral("Radié(e) le"),   QStringLiteral("Destination")};
    out.rows.reserve(entries.size());
    for (const MatriculeEntry &e : entries) {
        // Each pupil needs startRow() first, then fifteen cells in the order of the header above.
        out.rows.startRow();
        out.rows << e.number << e.noms << e.prenoms
                 << (e.sexe == QLatin1String("2") ? QStringLiteral("F") : e.sexe == QLatin1String("1") ? QStringLiteral("M") : QString())
                 << day(e.nele) << e.neA << e.pere << e.mere << e.adresse << e.codePostal << e.town << day(e.admitted)
                 << e.classe << day(e.removedOn) << e.destination;
    }
    return out;
}

// Unlike runMatricule, lets StoreError pass to the caller and returns a document even when no
// pupil matches.
MatriculeDocument buildMatricule(const QString &folder, const QDate &today, std::optional<int> firstYear)
{
    const store::Connection c(databasePath(folder));
    const QList<MatriculeEntry> entries = readMatricule(c, firstYear);
    const int label = firstYear.value_or(today.month() >= 8 ? today.year() : today.year() - 1);
    const documents::SchoolFrame frame = documents::entetecole(store::readSchool(c), schoolYearLabel(label));
    return {composeMatricule(entries, frame, firstYear, today), matriculeRows(entries), int(entries.size())};
}

bool runMatricule(documents::CommandContext &ctx, std::optional<int> firstYear)
{
    try {
        const store::Connection c(databasePath(ctx.folder));
        auto entries = std::make_shared<const QList<MatriculeEntry>>(readMatricule(c, firstYear));
        // An empty register is reported as information, and the sink is left untouched.
        if (entries->isEmpty()) {
            ctx.dialogs.inform(kMatriculeTitle,
                               joinLines({QStringLiteral("Aucun élève n'est inscrit au registre"),
                                          firstYear ? QStringLiteral("pour l'") + schoolYearLabel(*firstYear).toLower() + QLatin1Char('.')
                                                    : QStringLiteral("de la base de données.")}),
                               Icon::Information);
            return false;
        }
        const documents::SchoolFrame frame =
            documents::entetecole(store::readSchool(c), firstYear ? schoolYearLabel(*firstYear) : ctx.anneeScolaire);
        ctx.sink.ShowDocument(composeMatricule(*entries, frame, firstYear, ctx.clock.today()));
        // The lambda shares ownership of the entries, so the rows can be built after this function
        // has returned, from the very list the text was composed from and without a second query.
        ctx.sink.setDocumentRowsMaker([entries] { return matriculeRows(*entries); });
        return true;
    } catch (const store::StoreError &e) {
        ctx.dialogs.inform(kMatriculeTitle,
                           e.kind == store::StoreError::Missing ? QStringLiteral("Aucune base de données en service.")
                                                                : store::describe(e),
                           Icon::Critical);
        return false;
    }
}

} // namespace tivolan::reg
