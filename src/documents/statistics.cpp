/*
 * Counts the pupils in one pass and prints the counts as four fixed-width tables: by class,
 * nationality, town, and year of birth with level and sex. Reference rows are read first, then
 * each pupil goes straight from the query into SurveyTally, which keeps counts by value and turns
 * them into lists parallel to the reference rows at the end. The composers work from those lists
 * and rows alone, without the store. The same references and counts are kept for the spreadsheet
 * export, so it agrees with the printed text. A missing reference row set, an empty survey and an
 * exception all end in one failure message.
 */
#include "statistics.h"

#include "common/paths.h"
#include "store/lookups.h"
#include "store/readers.h"
#include "store/schema.h"
#include "store/statement.h"

#include <QHash>
#include <QSqlQuery>
#include <cmath>
#include <exception>

namespace tivolan::documents {

namespace {

// A line end followed by a carriage return: the line, then an empty line.
const QString PARA = QStringLiteral("\n\r");

// The rule under every column header and between the blocks of the tables.
const QString kRule = QLatin1Char(' ') + QString(80, QLatin1Char('-'));

QString textOf(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// A reference row's identifier: " 5", "12", "123".
QString rowId(int id) { return QString::number(id).rightJustified(2, QLatin1Char(' ')); }

QString classRowText(const store::ClassRow &r)
{
    return rowId(r.id) + QStringLiteral("- ") + r.code + QStringLiteral(" - ") + Column(r.nom, 30, 31) + r.sigle;
}

QString nationRowText(const store::NationRow &r)
{
    return rowId(r.id) + QStringLiteral("- ") + r.code + QStringLiteral("    Nationalité ") + Column(r.nationalite, 18, 19)
           + r.sigle;
}

QString townRowText(const store::TownRow &r)
{
    return rowId(r.id) + QStringLiteral("- ") + r.code + Blanks(4) + r.codePostal + Blanks(8) + Column(r.nomVille, 20, 21)
           + r.sigle;
}

// One row of tables 1 to 3: the row text after one blank, then the count
// with its last digit in column `lastColumn`. A row too long for that keeps
// the count's own blank as separator.
QString countedRow(const QString &rowText, int count, int lastColumn)
{
    // With a line of 40 characters, a count of 25 (" 25" with its own blank) and lastColumn 51, 51
    // - 40 - 3 = 8 blanks go between, and the 5 lands in column 51.
    const QString line = QLatin1Char(' ') + rowText;
    const QString number = PlainNumber(count);
    return line + Blanks(lastColumn - line.size() - number.size()) + number + LF;
}

// A count of table 4, right-aligned in 6 columns (always after one blank).
QString field(int n) { return QLatin1Char(' ') + QString::number(n).rightJustified(5, QLatin1Char(' ')); }

// One six-column field per level, then their sum in a field of the same width, under "Totaux".
QString fields(const std::array<int, kSchoolLevelCount> &levels)
{
    QString s;
    int sum = 0;
    for (int n : levels) {
        s += field(n);
        sum += n;
    }
    return s + field(sum);
}

QString threeParas() { return PARA + PARA + PARA; }

// Counts of pupils by their value of one field, then one count per
// reference row from its key.
template<typename Row, typename Key>
QList<int> countPerRow(const QList<Row> &rows, const QHash<QString, int> &byValue, Key key)
{
    // The result keeps the order of the rows: count i belongs to row i, which the tables rely on.
    // A row nobody matches gets 0, and rows sharing a key each get the full count. A value found
    // in no row appears in no line, so the lines can add up to less than the total.
    QList<int> out;
    out.reserve(rows.size());
    for (const Row &r : rows)
        out.append(byValue.value(key(r), 0));
    return out;
}

// The total is the number of pupils counted, not the sum of the lines above it. Boys and girls can
// add up to less than it, since a pupil whose sex is neither code counts in the total only.
QString table1(const SurveyReferences &refs, const SurveyCounts &c)
{
    QString s = QStringLiteral(" Tableau 1 - Répartition des élèves de l'école par classe") + PARA
                + QStringLiteral(" n° Code        NOM DE LA CLASSE        Sigle  Effectif") + LF + kRule + LF;
    for (qsizetype i = 0; i < refs.classes.size(); ++i)
        s += countedRow(classRowText(refs.classes[i]), c.classes.value(i), 51);
    s += kRule + LF;
    s += QStringLiteral(" Total:") + Blanks(40) + PlainNumber(c.total) + QStringLiteral(" dont") + PlainNumber(c.boys)
         + QStringLiteral(" garçons et") + PlainNumber(c.girls) + QStringLiteral(" filles") + PARA;
    return s + threeParas();
}

QString table2(const SurveyReferences &refs, const SurveyCounts &c)
{
    QString s = QStringLiteral(" Tableau 2 - Répartition des élèves de l'école selon leur nationalité") + PARA
                + QStringLiteral(" n° Code  Nationalité                   Sigle  Effectif") + LF + kRule + LF;
    for (qsizetype i = 0; i < refs.nations.size(); ++i)
        s += countedRow(nationRowText(refs.nations[i]), c.nations.value(i), 51);
    s += kRule + LF;
    // The first nationality of the table is the country's own.
    const int f = c.nations.value(0);
    // Everyone outside the first row counts as foreign here, pupils with no recorded nationality
    // included. With 200 pupils of whom 180 are in the first row, the line reads 180 + 20 = 200
    // and the percentages below 90 and 10.
    const QString s2 = PlainNumber(f) + QStringLiteral(" français +") + PlainNumber(c.total - f) + QStringLiteral(" étrangers = ");
    s += QStringLiteral(" Total:  ") + s2 + Blanks(38 - s2.size()) + PlainNumber(c.total) + QStringLiteral(" élèves inscrits")
         + PARA;
    s += QStringLiteral(" Pourcentages: Français:") + SurveyPercentage(f, c.total) + QStringLiteral("% + Etrangers:")
         + SurveyPercentage(c.total - f, c.total) + QStringLiteral("% = Total: 100%") + LF + PARA;
    return s + threeParas();
}

QString table3(const SurveyReferences &refs, const SurveyCounts &c)
{
    QString s = QStringLiteral(" Tableau 3 - Répartition des élèves de l'école selon la commune de domicile") + PARA
                + QStringLiteral(" n° Code Code Postal   Commune              Abrégé      Effectif") + LF + kRule + LF;
    for (qsizetype i = 0; i < refs.towns.size(); ++i)
        s += countedRow(townRowText(refs.towns[i]), c.towns.value(i), 61);
    s += kRule + LF;
    // The first town of the table is the school's own commune.
    const int f = c.towns.value(0);
    // As in table 2, the second figure is the remainder: it takes in pupils whose postal code is
    // missing or matches no town. The text is built apart so that its length can set the blanks
    // before the total.
    const QString s3 = QStringLiteral("Elèves sur la commune:") + PlainNumber(f) + QStringLiteral(" + Hors commune:")
                       + PlainNumber(c.total - f) + QStringLiteral(" =");
    s += QStringLiteral(" Total:  ") + s3 + Blanks(48 - s3.size()) + PlainNumber(c.total) + QStringLiteral(" élèves") + PARA;
    s += QStringLiteral(" Pourcentages: Commune:") + SurveyPercentage(f, c.total) + QStringLiteral("% + Hors commune:")
         + SurveyPercentage(c.total - f, c.total) + QStringLiteral("% = Total: 100%") + LF + PARA;
    return s + threeParas();
}

// Its totals are summed from the printed rows, so they can be lower than the total of the other
// tables: a pupil without a usable sex, birth date or year row is absent here.
QString table4(const SurveyCounts &c)
{
    QString s = QStringLiteral(" Tableau 4 - Répartition des élèves par année de naissance, classe et sexe") + PARA + PARA
                + QStringLiteral(" ANNEES               MAT   CP    CE1   CE2   CM1   CM2  CLIN  SPEC Totaux") + LF + kRule + LF;
    std::array<int, kSchoolLevelCount> boys{}, girls{}, both{};
    for (int row = 0; row < kSurveyYearCount; ++row) {
        // Row 0 is the youngest year and each row goes one year back, the same numbering as in
        // SurveyTally::add.
        const QString year = PlainNumber(c.youngestYear - row);
        s += year + QStringLiteral("    Garçons: ") + fields(c.boysByYear[row]) + LF;
        s += year + QStringLiteral("     Filles: ") + fields(c.girlsByYear[row]) + LF;
        s += kRule + LF;
        for (int l = 0; l < kSchoolLevelCount; ++l) {
            boys[l] += c.boysByYear[row][l];
            girls[l] += c.girlsByYear[row][l];
        }
    }
    for (int l = 0; l < kSchoolLevelCount; ++l)
        both[l] = boys[l] + girls[l];
    // Each label here is 18 characters wide, like the year labels above (" 2022" plus 13
    // characters), so the figures stay in their columns. A changed label must keep that width.
    s += QStringLiteral(" TOTAUX:  GARCONS:") + fields(boys) + LF;
    s += Blanks(9) + QStringLiteral(" FILLES: ") + fields(girls) + LF;
    s += kRule + LF;
    s += QStringLiteral(" TOTAL PAR NIVEAU:") + fields(both) + LF;
    return s + threeParas();
}

// The dashboard is already hidden when the survey fails, so this is where it is brought back; the
// hook may be empty.
void failSurvey(CommandContext &ctx)
{
    ctx.dialogs.inform(kSurveyFailureTitle, surveyFailureText(), Icon::Critical);
    if (ctx.showDashboard)
        ctx.showDashboard();
}

// The order within each list matters beyond the layout: tables 2 and 3 take row 0 as home and
// derive their percentages from it.
SurveyReferences readReferences(const store::Connection &conn)
{
    // A missing text in a reference row reads as empty text, as everywhere
    // else in the program: a class typed without its abbreviation is still
    // a class and gets its row.
    return {store::readClasses(conn), store::readNations(conn), store::readTowns(conn)};
}

// The one query for the pupils: those with a class, with the five fields
// the survey needs. Each pupil is handed to `take` as it is read; values
// that repeat from pupil to pupil are decoded once.
template<typename Take> void forEachSurveyPupil(const store::Connection &conn, Take take)
{
    // Pupils whose class is missing or empty are left out of the whole survey, totals included.
    // The columns are read by position below, 0 to 4, so the order of this SELECT must not change
    // alone.
    const QString sql = QStringLiteral("SELECT Classe, \"Nationalité\", CodePostal, Sexe, \"néle\" FROM %1"
                                       " WHERE Classe IS NOT NULL AND Classe <> ?")
                            .arg(store::quoted(store::t::Eleves));
    // Bound as an empty text, not as a missing one.
    store::Statement rows(conn, sql, {QStringLiteral("")});
    const auto decode = [](std::string_view b) { return QString::fromUtf8(b.data(), qsizetype(b.size())); };
    // A stored date that cannot be read gives no year, the same result as a missing one.
    const auto yearOf = [&decode](std::string_view b) -> std::optional<int> {
        const QDate born = store::dateFromStored(decode(b));
        return born.isValid() ? std::optional<int>(born.year()) : std::nullopt;
    };
    // One cache per text column, indexed by the column's number; the years have their own because
    // they decode to another type.
    store::SharedValues<QString> texts[4];
    store::SharedValues<std::optional<int>> years;
    // Reused for every row, so `take` must copy whatever it wants to keep after it returns.
    SurveyPupil p;
    while (rows.next()) {
        const auto text = [&](int column, const QString &missing) {
            // The replacement stands in for NULL only. An empty text stays empty and is counted
            // under the empty value, not under kUnknown.
            return rows.isNull(column) ? missing : texts[column].get(rows.bytes(column), decode);
        };
        p.classe = text(0, QString());
        p.nationalite = text(1, store::kUnknown);
        p.codePostal = text(2, store::kUnknown);
        p.sexe = text(3, QString());
        p.birthYear = rows.isNull(4) ? std::nullopt : years.get(rows.bytes(4), yearOf);
        take(p);
    }
}

// The counts, one pupil at a time.
class SurveyTally {
public:
    // Table 4 starts two years back: a survey made in 2024 has 2022 as its first row.
    explicit SurveyTally(int currentYear) { c_.youngestYear = currentYear - 2; }

    void add(const SurveyPupil &p)
    {
        ++c_.total;
        ++byClass_[p.classe];
        ++byNation_[p.nationalite];
        ++byPostalCode_[p.codePostal];
        // Sex is stored as text, "1" for a boy and "2" for a girl. Any other value leaves both
        // false: the pupil counts in tables 1 to 3 but has no place in table 4.
        const bool boy = p.sexe == QLatin1String("1");
        const bool girl = p.sexe == QLatin1String("2");
        if (boy)
            ++c_.boys;
        if (girl)
            ++c_.girls;
        // A pupil without a date of birth has no row in table 4 but counts
        // in every other table.
        if (!(boy || girl) || !p.birthYear)
            return;
        // Surveyed in 2024, a pupil born in 2016 gives 2022 - 2016 = row 6, while one born in 2023
        // gives -1. Rows outside the table are dropped here, before they can index the arrays.
        const int row = c_.youngestYear - *p.birthYear;
        if (row < 0 || row >= kSurveyYearCount)
            return;
        // The level's numeric value is the column index, so the order of SchoolLevel must match
        // the headings of table 4, from MAT to SPEC.
        const int level = static_cast<int>(ClassLevel(p.classe));
        ++(boy ? c_.boysByYear : c_.girlsByYear)[row][level];
    }

    // Works on a copy and leaves the tally as it was. The keys must equal the pupils' values
    // exactly, case included: full names for classes and nationalities, but the postal code for
    // towns, not the town's name.
    SurveyCounts counts(const SurveyReferences &references) const
    {
        SurveyCounts c = c_;
        c.classes = countPerRow(references.classes, byClass_, [](const store::ClassRow &r) { return r.nom; });
        c.nations = countPerRow(references.nations, byNation_, [](const store::NationRow &r) { return r.nationalite; });
        c.towns = countPerRow(references.towns, byPostalCode_, [](const store::TownRow &r) { return r.codePostal; });
        return c;
    }

private:
    SurveyCounts c_;
    QHash<QString, int> byClass_, byNation_, byPostalCode_;
};

} // namespace

SchoolLevel ClassLevel(const QString &className)
{
    // No prefix is the beginning of another, so their order does not affect the result; a new one
    // such as "C" would have to come after the longer ones.
    static const std::pair<QLatin1String, SchoolLevel> prefixes[] = {
        {QLatin1String("CP"), SchoolLevel::CP},     {QLatin1String("CE1"), SchoolLevel::CE1},
        {QLatin1String("CE2"), SchoolLevel::CE2},   {QLatin1String("CM1"), SchoolLevel::CM1},
        {QLatin1String("CM2"), SchoolLevel::CM2},   {QLatin1String("CLIN"), SchoolLevel::CLIN},
        {QLatin1String("SPE"), SchoolLevel::SPEC},
    };
    // "CE1 A" gives CE1, but "ce1 A" matches nothing and falls to MAT.
    for (const auto &[prefix, level] : prefixes)
        if (className.startsWith(prefix, Qt::CaseSensitive))
            return level;
    // MAT is the catch-all: any class name without a known prefix is counted there, not only
    // nursery classes.
    return SchoolLevel::MAT;
}

QString SchoolLevelName(SchoolLevel level)
{
    switch (level) {
    case SchoolLevel::MAT: return QStringLiteral("MAT");
    case SchoolLevel::CP: return QStringLiteral("CP");
    case SchoolLevel::CE1: return QStringLiteral("CE1");
    case SchoolLevel::CE2: return QStringLiteral("CE2");
    case SchoolLevel::CM1: return QStringLiteral("CM1");
    case SchoolLevel::CM2: return QStringLiteral("CM2");
    case SchoolLevel::CLIN: return QStringLiteral("CLIN");
    case SchoolLevel::SPEC: return QStringLiteral("SPEC");
    }
    // Reached only by a value that is none of the enumerators, such as one cast from an integer.
    return QString();
}

// The counterpart of the streaming path for pupils already in memory, using the same tally. It
// does not filter: pupils without a class, which the query leaves out, would be counted if passed
// in.
SurveyCounts CountSurvey(const QList<SurveyPupil> &pupils, const SurveyReferences &references, int currentYear)
{
    SurveyTally tally(currentYear);
    for (const SurveyPupil &p : pupils)
        tally.add(p);
    return tally.counts(references);
}

QString SurveyPercentage(int n, int total)
{
    // Only a survey without pupils has no total; it is never composed.
    if (total == 0)
        return QStringLiteral(" 0");
    // Converted before dividing, since integer division would give 0 for every share below the
    // whole.
    const double v = static_cast<double>(n) / total * 100.0;
    QString digits;
    // Zero is handled apart because its logarithm is minus infinity, which cannot be turned into
    // an exponent.
    if (v == 0.0) {
        digits = QStringLiteral("0");
    } else {
        // 15 significant digits in plain decimal form, trailing zeros dropped.
        const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(v))));
        // The exponent sets the decimals: 33.33... has exponent 1 and gets 13 of them, 0.5 has
        // exponent -1 and gets 15, and 100 has exponent 2 and gets 12.
        digits = QString::number(v, 'f', std::max(0, 14 - exponent));
        // Zeros are dropped only behind a decimal point, and the point stops the loop:
        // "100.000000000000" becomes "100." and then "100", never "1".
        if (digits.contains(QLatin1Char('.'))) {
            while (digits.endsWith(QLatin1Char('0')))
                digits.chop(1);
            if (digits.endsWith(QLatin1Char('.')))
                digits.chop(1);
        }
        // A share below one loses its leading zero: 1 of 200 prints as " .5".
        if (digits.startsWith(QLatin1String("0.")))
            digits.remove(0, 1);
    }
    // Cut to a blank and five characters, not rounded: 1 of 3 prints " 33.33" and 2 of 3 " 66.66",
    // so two printed shares need not add up to 100.
    return (QLatin1Char(' ') + digits).left(6);
}

// Tables 1 to 3 need counts made from these same references, since they pair rows and counts by
// index; table 4 needs the counts alone.
QString ComposeStatisticalTables(const SurveyReferences &references, const SurveyCounts &counts,
                                 const SchoolFrame &frame, const QDate &today)
{
    QString s = frame.entete;
    s += QStringLiteral("           TABLEAUX STATISTIQUES CONCERNANT L'ENSEMBLE DES ELEVES INSCRITS") + LF;
    s += QStringLiteral("           ===============================================================") + LF + CR + LF;
    s += table1(references, counts);
    s += table2(references, counts);
    s += table3(references, counts);
    s += table4(counts);
    s += QStringLiteral(" Tableaux édités le ") + today.toString(QStringLiteral("dd/MM/yyyy")) + Blanks(20) + frame.leboss
         + LF + CR;
    return s;
}

std::optional<QString> buildStatisticalDocument(const store::Connection &conn, const QString &anneeScolaire,
                                                const QDate &today, RowsMaker *rows)
{
    const SchoolFrame frame = entetecole(store::readSchool(conn), anneeScolaire);
    const SurveyReferences references = readReferences(conn);
    // Checked before the pupils are read: one empty reference table is enough to give no document.
    // Store errors are not caught here but reach the caller.
    if (references.classes.isEmpty() || references.nations.isEmpty() || references.towns.isEmpty())
        return std::nullopt;
    // The current year is the year of today's date; the pupils are counted
    // as they are read, never all held.
    SurveyTally tally(today.year());
    forEachSurveyPupil(conn, [&tally](const SurveyPupil &p) { tally.add(p); });
    const SurveyCounts counts = tally.counts(references);
    if (counts.total == 0)
        return std::nullopt;
    // Set only on success. The maker holds its own copies of the references and counts, so it can
    // run long after the connection is closed.
    if (rows)
        *rows = [references, counts] { return statisticsRows(references, counts); };
    return ComposeStatisticalTables(references, counts, frame, today);
}

bool BuildStatisticalTables(CommandContext &ctx)
{
    // Asked before the dashboard is hidden, so a refusal has nothing to restore.
    if (ctx.dialogs.ask(kSurveyConfirmTitle, surveyConfirmationText(), Buttons::YesNo, Icon::None) != Answer::Yes)
        return false;
    if (ctx.hideDashboard)
        ctx.hideDashboard();
    // Declared outside the try block so that the connection is closed again before any window or
    // message is shown.
    std::optional<QString> text;
    RowsMaker rows;
    try {
        const store::Connection conn(databasePath(ctx.folder));
        text = buildStatisticalDocument(conn, ctx.anneeScolaire, ctx.clock.today(), &rows);
    } catch (const std::exception &) {
        // An exception is reduced to "no document", so it shares the path of an empty survey
        // below.
        text.reset();
    }
    if (!text) {
        failSurvey(ctx);
        return false;
    }
    // The dashboard comes back when the user leaves the document window.
    ctx.sink.ShowDocument(*text);
    // Must follow ShowDocument, because the rows belong to the document just handed over. A sink
    // that does not keep the maker runs it at once.
    ctx.sink.setDocumentRowsMaker(rows);
    return true;
}

QString surveyConfirmationText()
{
    return joinLines({QStringLiteral("Cette fonctionnalité va vous permettre l'édition"),
                      QStringLiteral("des tableaux statistiques traditionnellement"),
                      QStringLiteral("demandés par l'administration chaque année"),
                      QStringLiteral("après la rentrée scolaire..."), QString(),
                      QStringLiteral(" Il est conseillé de lire les conseils avant d'éditer"),
                      QStringLiteral("ce document: cliquez sur \" ? \" puis recherchez"),
                      QStringLiteral("dans l'index de l'aide: \"Enquête statistique\"..."), QString(),
                      QStringLiteral("Voulez-vous continuer ?")});
}

// Covers an exception, an empty reference table and a survey without pupils alike, since an absent
// text does not tell them apart.
QString surveyFailureText()
{
    return joinLines({QStringLiteral("Une erreur de fonctionnement a bloqué le logiciel"),
                      QStringLiteral("pour une raison indéterminée. Vérifiez l'état"),
                      QStringLiteral("de votre base de données et la logique des ren"),
                      QStringLiteral("seignements fournis...")});
}

} // namespace tivolan::documents
