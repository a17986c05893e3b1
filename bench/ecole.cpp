/*
 * Builds a made-up school database and keeps it on disk for later runs. schoolFolder is the entry
 * point: it returns a finished folder if there is one, otherwise it creates the database in a side
 * folder, has fill write the rows through Db, and renames the folder at the end. fill takes its
 * varied values from one Random seeded by the number of pupils, so adding, removing or moving a
 * draw changes everything drawn after it. classCount is shared by fill and criterionRows, so that
 * the class chosen for measuring exists.
 */
#include "ecole.h"

#include "store/connection.h"
#include "store/schema.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace tivolan::bench {

namespace {

// Raise when the content changes, so that schools cached by an earlier
// version are built again.
constexpr int kGeneratorVersion = 2;

const QStringList kRoots{
    "LEFÈVRE", "ÉTIENNE",  "DIAYE",    "FONTAINE", "MÜLLER",   "ARGENSON", "LEOD",     "JUST",     "ÇELIK",
    "LEMAÎTRE", "DUPRÉ",   "BÉRARD",   "GARÇON",   "NOËL",     "CHÂTELAIN", "FAURÉ",   "HÉBERT",   "RENÉ",
    "GIRAUD",  "MOREAU",   "BLANC",    "ROUSSEAU", "OLIVIER",  "FOURNIER", "GAUTHIER", "MERCIER",  "BONNET",
    "FRANÇOIS", "GUÉRIN",  "BOYER",    "PERRIN",   "ROUX",     "ANDRÉ",    "MARCHAND", "DUVAL",    "LÉGER",
    "CÔTÉ",    "CARON",    "HOARAU",   "NGUYEN",   "TRAN",     "DA SILVA", "FERREIRA", "BENAÏSSA", "YILMAZ",
    "KOÇ",     "ÖZTÜRK",   "SCHNEIDER", "O'BRIEN", "VAN DAMME"};
// Blank entries make the plain surname the most frequent.
const QStringList kPrefixes{"", "", "", "", "DE ", "DE LA ", "D'", "LE ", "SAINT-", "MAC", "N'", "DU ", "DES "};
// Half of the entries are blank, so about 4/13 x 1/2, or 15 %, of the surnames are a bare root.
const QStringList kSuffixes{"", "", "", "", "", "-MARTIN", " BOREL", "-DUPONT", " Y SOLER", "-BLANC"};
// Must stay as long as kBoys: className takes the length of this list as the bound for both.
const QStringList kGirls{"Éloïse", "Anaïs",  "Zoé",    "Léa",      "Chloé",   "Noémie", "Inès",   "Hélène",
                         "Gaëlle", "Agnès",  "Céline", "Marie-Ève", "Aïcha",  "Dolorès", "Amélie", "Françoise",
                         "Maëlys", "Océane", "Émma",   "Bérénice", "Léonie",  "Clémence", "Sofía", "Ànna", "Åsa"};
const QStringList kBoys{"Jérôme", "Maël",   "Benoît",   "Raphaël", "Mathéo", "Loïc",    "Théo",   "Clément",
                        "Jean-Noël", "Oğuz", "Björn",   "Ludovic", "Hugo",   "Noé",     "Gaël",   "Élie",
                        "Jérémie", "Anaël", "François", "Côme",    "Léon",   "Timothée", "Joël",  "Aurélien", "Émile"};
const QStringList kStreets{"rue des Écoles",      "avenue Émile-Zola",    "place de l'Église",  "rue du Général-de-Gaulle",
                           "boulevard Jean-Jaurès", "impasse des Lilas", "rue Pasteur",        "allée Victor-Hugo",
                           "cours de la République", "chemin Saint-Exupéry", "rue de l'Hôtel-de-Ville", "quai Lamartine"};
const QStringList kLevels{"PS", "MS", "GS", "CP", "CE1", "CE2", "CM1", "CM2"};
// The first town is the one fill favours. Codes are single letters counted from 'A', so the list
// should not grow beyond 26 entries.
const QStringList kTowns{"SAINT-ÉTIENNE",  "LYON",           "VILLEURBANNE",       "L'ISLE-D'ABEAU", "ÉCULLY",
                         "SAINT-PRIEST",   "BRON",           "VÉNISSIEUX",         "CALUIRE-ET-CUIRE", "OULLINS",
                         "RILLIEUX-LA-PAPE", "DÉCINES-CHARPIEU", "MEYZIEU",        "SAINTE-FOY-LÈS-LYON",
                         "TASSIN-LA-DEMI-LUNE", "CHAMPAGNE-AU-MONT-D'OR", "FRANCHEVILLE", "GIVORS", "VAULX-EN-VELIN",
                         "CHÂTILLON-D'AZERGUES"};
// The first entry is the one fill favours, and criterionRows relies on it being the most frequent.
const QStringList kNations{"FRANÇAISE", "ALGÉRIENNE", "PORTUGAISE", "ITALIENNE",
                           "TURQUE",    "MAROCAINE",  "SÉNÉGALAISE", "ALLEMANDE"};
struct Tariff {
    const char *code, *text;
    double price; // below 0: none
};
// The order matters: fill draws a priced tariff from the first three entries and takes the fourth
// by its index for pupils who do not eat at school.
const Tariff kTariffs[]{{"A", "Demi-pension 4 jours", 3.85},
                        {"B", "Quotient familial réduit", 1.20},
                        {"C", "Repas occasionnel", 4.60},
                        {"N", "Ne mange pas à la cantine", -1}};
// In this list and the two below, the initials differ once accents are removed, because choices
// makes each code from the initial.
const QStringList kStudies{"Étude du soir 16h30-18h", "Lundi et jeudi", "Mardi et vendredi"};
const QStringList kActivitiesA{"Piscine", "Théâtre", "Échecs"};
const QStringList kActivitiesB{"Chorale", "Judo", "Danse"};

// Pieces of surnames written in mixed case: words capitalised, particles
// in lower case ("de", "la", "d'"), "Mac" glued to a capitalised word.
QString mixedCase(const QString &piece)
{
    // "le" is not in the list, so "LE " becomes "Le " while "DE LA " becomes "de la ".
    static const QStringList particles{"de", "la", "du", "des", "d'"};
    QString out;
    QString word;
    // Ends the current word and adds the separator; a null QChar stands for no separator. An empty
    // word still passes its separator on, which is how "-MARTIN" keeps its hyphen and becomes
    // "-Martin".
    auto flush = [&](QChar separator) {
        QString w = word.toLower();
        if (!particles.contains(w) && !w.isEmpty())
            w[0] = w[0].toUpper();
        out += w;
        if (!separator.isNull())
            out += separator;
        word.clear();
    };
    for (QChar c : piece) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('-')) {
            flush(c);
        } else if (c == QLatin1Char('\'')) {
            // The apostrophe joins the word before the flush, so that "d'" can match the
            // particles. "O'BRIEN" is flushed as "O'" and then "Brien", giving "O'Brien".
            word += c;
            flush(QChar());
        } else {
            word += c;
        }
    }
    // The last word has no separator after it and would be lost without this call.
    flush(QChar());
    return out;
}

// Reduces the engine's output with a plain modulo, since the results of the standard distributions
// may differ between libraries. The bias is negligible for the small ranges used here. Both below
// and pick need a range of at least one value, as zero would divide by zero.
class Random {
public:
    explicit Random(unsigned seed) : engine_(seed) {}
    // 0 .. n-1; mt19937's output is the same everywhere.
    int below(int n) { return int(engine_() % unsigned(n)); }
    bool percent(int p) { return below(100) < p; }
    // Returns a reference into the list, so the list must outlive its use.
    template<typename List> const auto &pick(const List &l) { return l[below(int(l.size()))]; }

private:
    std::mt19937 engine_;
};

QString surname(Random &r)
{
    // All three parts are drawn before the choice of case, so both branches use up the same number
    // of draws.
    const QString prefix = r.pick(kPrefixes), root = r.pick(kRoots), suffix = r.pick(kSuffixes);
    if (r.percent(60))
        return prefix + root + suffix;
    // Each part is converted separately, so that "MAC" and "FONTAINE" give "MacFontaine";
    // converted as one word they would give "Macfontaine".
    return mixedCase(prefix) + mixedCase(root) + mixedCase(suffix);
}

QString firstNames(Random &r, bool boy)
{
    QString s = r.pick(boy ? kBoys : kGirls);
    if (r.percent(20))
        s += QLatin1Char(' ') + r.pick(boy ? kBoys : kGirls);
    if (r.percent(4))
        s = s.toLower(); // typed without capitals
    // Two names from the present lists take at most 19 characters, so the limit matters only if
    // longer ones are added.
    return s.left(25);
}

// Gives each class number its own name, which matters because pupils are tied to their class by
// name. The level changes fastest, then the title, the surname and the first name. Class 0 is "PS
// Mme Éloïse LEFÈVRE", class 8 "PS M. Jérôme LEFÈVRE", class 16 "PS Mme Éloïse ÉTIENNE" and class
// 800 "PS Mme Anaïs LEFÈVRE".
QString className(int i)
{
    const int t = i / int(kLevels.size());
    const bool madame = t % 2 == 0;
    const QString root = kRoots[(t / 2) % kRoots.size()];
    const QString first = (madame ? kGirls : kBoys)[(t / 2 / kRoots.size()) % kGirls.size()];
    QString name = QStringLiteral("%1 %2 %3 %4")
                       .arg(kLevels[i % kLevels.size()], madame ? QStringLiteral("Mme") : QStringLiteral("M."), first, root);
    // With 50 surnames and 25 first names the combinations run out at class 20,000; from there a
    // number, starting at 2, keeps the names distinct.
    if (t / 2 / kRoots.size() >= kGirls.size())
        name += QStringLiteral(" %1").arg(t / 2 / kRoots.size() / kGirls.size() + 1);
    return name.left(40);
}

QString base36(int n, int width)
{
    // Padding does not shorten a longer number, so different numbers give different texts: 35 in
    // width 3 is "00Z" and 36 is "010".
    return QString::number(n, 36).toUpper().rightJustified(width, QLatin1Char('0'));
}

// Statements of the C API, with a failure as an exception.
class Db {
public:
    explicit Db(const QString &path)
    {
        // Without the create flag a missing file is an error, so the database must have been
        // created beforehand with its tables.
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("ouverture");
    }
    ~Db()
    {
        // Statements are finalized first, because sqlite3_close refuses to close a connection that
        // still has some. Closing with a transaction open rolls it back, which is what happens
        // when fill throws before its COMMIT.
        for (sqlite3_stmt *s : statements_)
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    void exec(const char *sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    // A prepared INSERT into `table` naming `columns`.
    sqlite3_stmt *insert(const QString &table, const QStringList &columns)
    {
        // The values are given later to row, in the order of `columns`. Db keeps ownership of the
        // statement, so the caller must not finalize it.
        QStringList names, marks;
        for (const QString &c : columns) {
            names << store::quoted(c);
            marks << QStringLiteral("?");
        }
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(store::quoted(table), names.join(", "), marks.join(", "))
                                   .toUtf8();
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.constData(), -1, &s, nullptr) != SQLITE_OK)
            fail(sql.constData());
        statements_.push_back(s);
        return s;
    }
    // Binds the values in order (an invalid QVariant or a null text: NULL), runs, resets.
    void row(sqlite3_stmt *s, const QVariantList &values)
    {
        // SQLite numbers its parameters from 1, hence the i + 1 in the calls below. If fewer
        // values than columns are given, the remaining columns are NULL.
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values[i];
            int rc;
            if (!v.isValid() || v.isNull())
                rc = sqlite3_bind_null(s, i + 1);
            else if (v.typeId() == QMetaType::Double)
                rc = sqlite3_bind_double(s, i + 1, v.toDouble());
            else if (v.typeId() == QMetaType::Int)
                rc = sqlite3_bind_int(s, i + 1, v.toInt());
            else {
                const QByteArray t = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes; `t` is gone at the end of this
                // block, before the statement runs.
                rc = sqlite3_bind_text(s, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK)
                fail("bind");
        }
        if (sqlite3_step(s) != SQLITE_DONE)
            fail("insert");
        // A statement must be reset before it can be bound again; clearing the bindings keeps a
        // value of this row from reaching the next one.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }

private:
    // Reads the connection's last error, so it has to be called before any other SQLite call on
    // that connection.
    [[noreturn]] void fail(const char *what)
    {
        throw std::runtime_error(std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "?"));
    }
    sqlite3 *db_ = nullptr;
    std::vector<sqlite3_stmt *> statements_;
};

// Gives an invalid QVariant for an empty text, which row binds as NULL; an empty string would be
// stored as a value.
QVariant orNull(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }

void fill(const QString &dbPath, int pupils)
{
    // The size is part of the seed, so a larger school is not a smaller one with pupils added.
    Random r(20261216u + unsigned(pupils));
    Db db(dbPath);
    // A single transaction spares SQLite a commit for each row, which would dominate the time with
    // thousands of pupils.
    db.exec("BEGIN");

    sqlite3_stmt *ecole = db.insert(store::t::Ecole, {"Nom_école", "adresse_école", "code_postal", "commune_école",
                                                       "Tél_école", "FAX", "Email", "Sitecole", "sexe_dir", "Nom_dirlo",
                                                       "DiversA", "DiversB"});
    db.row(ecole, {"École élémentaire Jean-Jaurès", "12 rue des Écoles", "42000", "SAINT-ÉTIENNE", "04 77 00 00 00",
                   "04 77 00 00 01", "ecole.jaures@exemple.fr", "www.ecole-jaures.exemple.fr", 2,
                   "Mme Hélène LEFÈVRE", "Natation", "Chorale"});

    const int classes = classCount(pupils);
    QStringList classNames;
    sqlite3_stmt *cls = db.insert(store::t::Classes, {"Code_Classe", "Nom_Classe", "SIGLE_Classe"});
    for (int i = 0; i < classes; ++i) {
        classNames << className(i);
        // The letter code starts again at 'A' with the 27th class, so it does not identify a
        // class; the name and the base 36 abbreviation do.
        db.row(cls, {QString(QChar('A' + i % 26)), classNames.last(), base36(i + 1, 3)});
    }

    sqlite3_stmt *nat = db.insert(store::t::Nations, {"Code_Nation", "Nationalité", "SIGLE_nation"});
    for (int i = 0; i < kNations.size(); ++i)
        db.row(nat, {QString(QChar('A' + i)), kNations[i], kNations[i].left(3)});

    QStringList postalCodes;
    sqlite3_stmt *towns = db.insert(store::t::Villes, {"Code_Ville", "Code_Postal", "Nom_Ville", "SIGLE_ville"});
    for (int i = 0; i < kTowns.size(); ++i) {
        // Steps of 7 give each town its own code, from 69100 for the first to 69233 for the
        // twentieth. Pupils are linked to their town by this code.
        postalCodes << QStringLiteral("69%1").arg(100 + i * 7, 3, 10, QLatin1Char('0'));
        db.row(towns, {QString(QChar('A' + i)), postalCodes.last(), kTowns[i], QString(kTowns[i]).remove(' ').left(10)});
    }

    sqlite3_stmt *resto = db.insert(store::t::Resto, {"Code_tarif", "Tarif_en_clair", "Tarif_nb"});
    // Only a negative price becomes NULL; a price of 0 would be stored as 0.
    for (const Tariff &t : kTariffs)
        db.row(resto, {t.code, QString::fromUtf8(t.text), t.price < 0 ? QVariant() : QVariant(t.price)});

    // Fills one of the small choice tables. The code is the initial without its accent: form D
    // splits "É" into "E" and a combining accent, and left(1) keeps the "E".
    auto choices = [&](const QString &table, const QString &codeField, const QStringList &texts) {
        sqlite3_stmt *s = db.insert(table, {codeField, "inscrit"});
        for (const QString &t : texts)
            db.row(s, {t.left(1).toUpper().normalized(QString::NormalizationForm_D).left(1), t});
    };
    choices(store::t::Etudesurv, "Codetude", kStudies);
    choices(store::t::ActiviteA, "CodeactiviteA", kActivitiesA);
    choices(store::t::ActiviteB, "CodeactiviteB", kActivitiesB);

    sqlite3_stmt *pupil = db.insert(store::t::Eleves,
                                    {"Sexe", "NOMS", "Prénoms", "néle", "néà", "Adresse", "Père", "Mère", "inscritle",
                                     "téldom", "Classe", "Nationalité", "CodePostal", "Tarifcantine", "Etudesurveillée",
                                     "ActivitéA", "ActivitéB", "email", "matricule"});
    int written = 0;
    while (written < pupils) {
        // A family: one to three children with the father's surname, the
        // same parents and address; the same tariff and town.
        const QString family = surname(r);
        // The father bears the children's surname, whereas the mother gets one of her own. Both
        // are cut to 40 characters, and the few unknown parents end up as NULL.
        const QString pere = r.percent(6) ? QString() : (family + QLatin1Char(' ') + r.pick(kBoys)).left(40);
        const QString mere = r.percent(4) ? QString() : (surname(r) + QLatin1Char(' ') + r.pick(kGirls)).left(40);
        const QString adresse = r.percent(2) ? QString()
                                             : QStringLiteral("%1%2 %3").arg(1 + r.below(250)).arg(r.percent(5) ? QStringLiteral(" bis") : QString(),
                                                                                                      r.pick(kStreets));
        // The first town gets 40 % directly and a twentieth of the other 60 %, about 43 % in all.
        const int town = r.percent(40) ? 0 : r.below(int(kTowns.size()));
        // The first nationality likewise reaches 60 % plus an eighth of 40 %, or 65 %.
        const QString nation = r.percent(60) ? kNations[0] : r.pick(kNations);
        // One draw splits the families: 10 % without a tariff, 15 % with the unpriced one, and 75
        // % with one of the three priced ones.
        const int t = r.below(100);
        const QString tarif = t < 10 ? QString() : t < 25 ? QString::fromUtf8(kTariffs[3].text)
                                                          : QString::fromUtf8(kTariffs[r.below(3)].text);
        // 35 % of the families have two or three children. The minimum cuts the last family short,
        // so that the total is exact: with one pupil left, a family of three is written as one.
        const int children = std::min(pupils - written, 1 + (r.percent(35) ? 1 + r.below(2) : 0));
        // `written` advances with each child, not each family, because it also numbers the e-mail
        // addresses and the matricules.
        for (int c = 0; c < children; ++c, ++written) {
            const bool boy = r.percent(50);
            // The years run from 2015 to 2023 and so include kBirthYear; one pupil in a hundred
            // has no date of birth.
            const QDate born = r.percent(1) ? QDate() : QDate(2015 + r.below(9), 1 + r.below(12), 1 + r.below(28));
            // The values must follow the order of the 19 columns named in the INSERT above. First
            // name, place of birth, class and activities are drawn for each child, so brothers and
            // sisters may be in different classes.
            db.row(pupil, {boy ? "1" : "2", family, firstNames(r, boy), born.isValid() ? born.toString(Qt::ISODate) : QVariant(),
                           r.pick(kTowns).toLower(), orNull(adresse), orNull(pere), orNull(mere),
                           QDate(2023 + r.below(4), 9, 1 + r.below(5)).toString(Qt::ISODate),
                           QStringLiteral("04 77 %1 %2").arg(r.below(100), 2, 10, QLatin1Char('0')).arg(r.below(100), 2, 10, QLatin1Char('0')),
                           classNames[r.below(classes)], nation, postalCodes[town], orNull(tarif),
                           r.percent(30) ? QVariant(r.pick(kStudies)) : QVariant(),
                           r.percent(25) ? QVariant(r.pick(kActivitiesA)) : QVariant(),
                           r.percent(20) ? QVariant(r.pick(kActivitiesB)) : QVariant(),
                           r.percent(30) ? QVariant(QStringLiteral("famille%1@exemple.fr").arg(written)) : QVariant(),
                           base36(written + 1, 6)});
        }
    }
    db.exec("COMMIT");
}

} // namespace

// 200 pupils give the minimum of 10 classes, 20,000 give 800.
int classCount(int pupils) { return std::max(10, pupils / 25); }

CriterionRows criterionRows(int pupils)
{
    CriterionRows rows;
    // A class from the middle of the table, within 1 to classCount: row 6 of 10, row 401 of 800.
    rows.classe = classCount(pupils) / 2 + 1;
    return rows;
}

QString schoolFolder(const QString &cacheRoot, int pupils, QString &error)
{
    QDir root(cacheRoot);
    const QString name = QStringLiteral("ecole-%1-v%2").arg(pupils).arg(kGeneratorVersion);
    const QString folder = root.filePath(name);
    // The presence of the database under the final name is the only test of a finished school; its
    // content is not looked at.
    if (QFileInfo::exists(QDir(folder).filePath("Mabase.mdb")))
        return folder;
    const QString side = root.filePath(name + ".en-cours");
    // Removes what an interrupted build may have left, so that the new database starts from an
    // empty folder.
    QDir(side).removeRecursively();
    if (!root.mkpath(side)) {
        error = QStringLiteral("impossible de créer le dossier %1").arg(side);
        return {};
    }
    try {
        const QString db = QDir(side).filePath("Mabase.mdb");
        store::Connection::create(db);
        // The connection used by fill is closed when it returns, so the file is no longer held
        // open at the rename.
        fill(db, pupils);
    } catch (const store::StoreError &e) {
        error = store::describe(e);
        return {};
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        return {};
    }
    // Reached only when the folder has no Mabase.mdb; any leftover under the final name would make
    // the rename fail.
    QDir(folder).removeRecursively();
    if (!root.rename(name + ".en-cours", name)) {
        error = QStringLiteral("impossible de renommer %1").arg(side);
        return {};
    }
    return folder;
}

} // namespace tivolan::bench
