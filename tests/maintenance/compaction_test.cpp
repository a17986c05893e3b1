// Compaction with alphabetical renumbering and anonymisation, on real files.
#include "maintenance/database_files.h"
#include "store/readers.h"
#include "store/schema.h"
#include "store/writers.h"
#include "support/files.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::testing::contents;
using tivolan::testing::DbFixture;
using tivolan::testing::writeFile;
using tivolan::testing::ScriptedDialogs;

namespace {

// The day is fixed so that file names built from the date are known in advance, such as
// "Basedu15-12-26.mdb" in the tests below.
const FixedClock kClock(QDate(2026, 12, 15));
using Rows = QList<QVariantList>;

// Every row of a table, every field, in the given order (SQL).
Rows rowsOf(const QString &path, const QString &table, const QString &orderBy)
{
    store::Connection c(path);
    // The order is pasted in as SQL, unquoted, so a caller can pass an expression such as "NOMS
    // COLLATE FRENCH"; a field name that needs quoting must arrive already quoted. The query goes
    // through store::Connection, where that collation is known.
    QSqlQuery q = c.exec("SELECT * FROM " + store::quoted(table) + " ORDER BY " + orderBy);
    Rows rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

// The values of one field, in key order.
QVariantList column(const Rows &rows, int field)
{
    // The order is that of the rows received, so the result is in key order only if the caller
    // read them that way.
    QVariantList values;
    for (const auto &r : rows)
        values << r[field];
    return values;
}

int field(const QString &table, const QString &name)
{
    // The position in the schema is used as an index into rows read with SELECT *, so it is right
    // only while the table's columns stand in schema order. An unknown name throws, so a misspelt
    // field stops the test instead of reading another column.
    const auto &fields = store::tableDef(table).fields;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name == name)
            return i;
    throw std::out_of_range(name.toStdString());
}

// A row with every field but the key filled with a value of its type.
QVariantMap filled(const QString &table, int seed, const QVariantMap &overrides = {})
{
    QVariantMap row;
    for (const auto &f : store::tableDef(table).fields) {
        switch (f.type) {
        // The key stays out of the row unless an override supplies it.
        case store::FieldType::Id: break;
        // The text is cut from the left, so the seed at its end survives in a short field and rows
        // stay distinct. "Prénoms" with seed 2 in a field of size 5 would give "noms2".
        case store::FieldType::Text: row[f.name] = (f.name + QString::number(seed)).right(f.size); break;
        // Small seeds keep the dates in 2015: seed 1 gives 2015-01-02 and seed 5 gives 2015-01-06.
        // The anonymisation test relies on that year in the matricules it expects.
        case store::FieldType::Date: row[f.name] = QDate(2015, 1, 1).addDays(seed).toString(Qt::ISODate); break;
        // A quarter has an exact binary form, so the value can be compared for equality after
        // being stored and read back.
        case store::FieldType::Real: row[f.name] = seed + 0.25; break;
        case store::FieldType::Integer: row[f.name] = seed; break;
        }
    }
    // Applied last, so an override replaces the generated value and can also add the key or set a
    // field to null.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        row[it.key()] = it.value();
    return row;
}

// Subfolders are left out and the names come sorted, so the result can be compared directly with a
// sorted list.
QStringList filesOf(const QString &dir) { return QDir(dir).entryList(QDir::Files, QDir::Name); }

void expectCompactionBoxes(const ScriptedDialogs &d)
{
    // The indexes below need all three boxes: the warning, the question and the result. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(d.shown.size(), 3);
    EXPECT_EQ(d.shown[0].title, "Recompactage de la base");
    EXPECT_EQ(d.shown[0].buttons, Buttons::Ok);
    EXPECT_EQ(d.shown[0].icon, Icon::Critical);
    // The texts are compared whole, so the line breaks must match too; they are "\n\r", in that
    // order.
    EXPECT_EQ(d.shown[0].text, "Attention, cette opération va restructurer\n\rvotre base de données et les numéros\n\r"
                               "d'enregistrement affectés à chaque élève\n\rvont être modifiés suite au reclassement\n\r"
                               "alphabétique des élèves et au recompactage\n\rde la base de de données...");
    EXPECT_EQ(d.shown[1].title, "Recompactage de la base");
    EXPECT_EQ(d.shown[1].buttons, Buttons::YesNo);
    EXPECT_EQ(d.shown[1].icon, Icon::None);
    EXPECT_EQ(d.shown[1].text, "Cliquez sur \"OUI\" pour lancer le\n\rrecompactage de votre base de\n\r"
                               "données ou sur \"NON\" pour annuler\n\rcette opération...");
    EXPECT_EQ(d.shown[2].title, "Compactage de la base de données");
    EXPECT_EQ(d.shown[2].icon, Icon::Information);
    EXPECT_EQ(d.shown[2].text, "La base de données a été compactée avec succès !\n\r\n\r"
                               "Les enregistrements ont été reclassés\n\rselon l'ordre alphabétique des élèves\n\r"
                               "et les lignes \"vides\" correspondant aux\n\rradiations successives ont été supprimées...");
}

// Only the opening of the failure message: the box goes on with a blank line and the details, so
// the test compares it with startsWith.
const QString kFailure = "Impossible de copier la base de données !\n\rSoit elle existe déjà, soit une erreur\n\r"
                         "a bloqué le processus de copie ...";

// Compaction and anonymisation have the same signature, so one pointer type serves for both. The
// answer is queued before the command starts because the command asks its question while it runs,
// and the fixture must be closed by then.
maintenance::FileOutcome run(decltype(&maintenance::compactDatabase) command, const DbFixture &fx, ScriptedDialogs &d)
{
    d.answer(Answer::Yes);
    return command(d, kClock, fx.folder());
}

// Two or three rows in every table, stored out of order, every field filled.
void fillEveryTable(DbFixture &fx)
{
    namespace t = store::t;
    // B is stored before A, so a copy that merely kept the stored order would be noticed.
    fx.row(t::Classes, filled(t::Classes, 1, {{"Code_Classe", "B"}}));
    fx.row(t::Classes, filled(t::Classes, 2, {{"Code_Classe", "A"}}));
    // Codes and names sort in opposite directions: by code the towns run VILLEURBANNE, LYON, BRON,
    // by name BRON, LYON, VILLEURBANNE. The compaction is expected to follow the code and the
    // anonymisation the name, and this data tells them apart.
    fx.row(t::Villes, filled(t::Villes, 1, {{"Code_Ville", "C"}, {"Nom_Ville", "BRON"}}));
    fx.row(t::Villes, filled(t::Villes, 2, {{"Code_Ville", "A"}, {"Nom_Ville", "VILLEURBANNE"}}));
    fx.row(t::Villes, filled(t::Villes, 3, {{"Code_Ville", "B"}, {"Nom_Ville", "LYON"}}));
    fx.row(t::Nations, filled(t::Nations, 1, {{"Code_Nation", "F"}}));
    // The lower case is deliberate: a plain byte comparison puts "F" before "e", while the French
    // collation puts "e" first.
    fx.row(t::Nations, filled(t::Nations, 2, {{"Code_Nation", "e"}}));
    fx.row(t::Resto, filled(t::Resto, 1, {{"Code_tarif", "2"}}));
    fx.row(t::Resto, filled(t::Resto, 2, {{"Code_tarif", "1"}}));
    // A single row whose key is 3, so that renumbering to 1 is visible even in a table with
    // nothing to sort.
    fx.row(t::Ecole, filled(t::Ecole, 4, {{"Eco_Id", 3}}));
    for (const auto &table : {t::Etudesurv, t::ActiviteA, t::ActiviteB}) {
        // Field 0 is the key and field 1 the code by which these three tables are sorted.
        const QString code = store::tableDef(table).fields[1].name;
        fx.row(table, filled(table, 1, {{code, "Z"}}));
        fx.row(table, filled(table, 2, {{code, "Y"}}));
    }
    fx.row(t::Eleves, filled(t::Eleves, 1, {{"ID", 1}, {"NOMS", "DURAND"}}));
    fx.row(t::Eleves, filled(t::Eleves, 2, {{"ID", 2}, {"NOMS", "ABEL"}}));
    // Numbers 3 and 4 are missing, as after removals, so the renumbering has a gap to close.
    fx.row(t::Eleves, filled(t::Eleves, 5, {{"ID", 5}, {"NOMS", "MARTIN"}}));
}

} // namespace

TEST(Compaction, RenumbersEveryTableInItsOrderAndCopiesEveryField)
{
    DbFixture fx;
    fx.create();
    fillEveryTable(fx);
    fx.close();
    // What each table should hold: the former rows in the copy order, keys aside.
    const QMap<QString, QString> order{{store::t::Classes, "Code_Classe"}, {store::t::Villes, "Code_Ville"},
                                       {store::t::Nations, "Code_Nation"}, {store::t::Resto, "Code_tarif"},
                                       {store::t::Ecole, "Eco_Id"},        {store::t::Etudesurv, "Codetude"},
                                       {store::t::ActiviteA, "CodeactiviteA"}, {store::t::ActiviteB, "CodeactiviteB"},
                                       {store::t::Eleves, "NOMS"}};
    // Read before the run, because the command replaces the file they come from.
    QMap<QString, Rows> expected;
    // Each table of the schema needs its entry in the map above: the map is const, so a missing
    // name would give an empty string and an invalid ORDER BY.
    for (const auto &def : store::schema())
        expected[def.name] = rowsOf(fx.dbPath(), def.name, order[def.name] + " COLLATE FRENCH");

    ScriptedDialogs d;
    const auto out = run(&maintenance::compactDatabase, fx, d);
    EXPECT_TRUE(out.reload);
    EXPECT_FALSE(out.nombase);
    expectCompactionBoxes(d);
    // Neither a work file nor a .BAK copy may remain after a success.
    EXPECT_EQ(filesOf(fx.folder()), QStringList{"Mabase.mdb"});

    for (const auto &def : store::schema()) {
        SCOPED_TRACE(def.name.toStdString());
        Rows after = rowsOf(fx.dbPath(), def.name, store::quoted(def.fields[0].name));
        ASSERT_EQ(after.size(), expected[def.name].size());
        for (int k = 0; k < after.size(); ++k) {
            // The keys run from 1 without gaps, in the order of the copy.
            EXPECT_EQ(after[k][0].toInt(), k + 1);
            // The new key has been checked, so the former one is put back to let whole rows be
            // compared at once. ABEL, formerly 2, now has key 1; his 1 is overwritten with 2
            // before the comparison.
            after[k][0] = expected[def.name][k][0];
        }
        EXPECT_EQ(after, expected[def.name]);
    }
    const Rows pupils = rowsOf(fx.dbPath(), store::t::Eleves, "ID");
    EXPECT_EQ(column(pupils, field(store::t::Eleves, "NOMS")), (QVariantList{"ABEL", "DURAND", "MARTIN"}));
    // Class A was stored second and now holds the first place.
    EXPECT_EQ(rowsOf(fx.dbPath(), store::t::Classes, "Cla_Id")[0][1], QVariant("A"));

    // The next enrolment receives the number that follows the last one.
    store::Connection c(fx.dbPath());
    // Three pupils remain, so the next number is 4. A counter carried over from the former file,
    // where the highest number was 5, would give 6.
    EXPECT_EQ(store::insertRow(c, store::t::Eleves, {{"NOMS", "ZOLA"}}), 4);
}

TEST(Compaction, OrdersPupilsByTheFrenchCollationThenByFormerNumber)
{
    DbFixture fx;
    fx.create();
    for (const auto &[id, noms] : QList<std::pair<int, QString>>{
             {1, "ÉMERY"}, {2, "DURAND"}, {3, "de GAULLE"}, {4, "Durand "}, {6, "DURAND"}, {7, "EMERY"},
             {8, "ONEIL"}, {9, "OEUVRE"}, {10, "O'NEIL"}})
        fx.row(store::t::Eleves, {{"ID", id}, {"NOMS", noms}});
    fx.close();
    ScriptedDialogs d;
    run(&maintenance::compactDatabase, fx, d);
    const Rows pupils = rowsOf(fx.dbPath(), store::t::Eleves, "ID");
    // Case and a trailing space do not count, so the three Durands tie and keep their former order
    // 2, 4, 6. Accents and apostrophes only separate names that are otherwise equal: EMERY (7)
    // comes before ÉMERY (1), and O'NEIL (10) before ONEIL (8). OEUVRE precedes both of these
    // because E comes before N once the apostrophe is ignored.
    EXPECT_EQ(column(pupils, 2), (QVariantList{"de GAULLE", "DURAND", "Durand ", "DURAND", "EMERY", "ÉMERY", "OEUVRE", "O'NEIL", "ONEIL"}));
}

// Missing and empty surnames, and equal ones in their many spellings: the
// engine's copy keeps the order the collation gives, then the former numbers.
TEST(Compaction, MissingSurnamesComeFirstAndEqualOnesKeepTheirFormerOrder)
{
    DbFixture fx;
    fx.create();
    // The first name repeats the former number, because the compaction overwrites the ID and the
    // pupils could not be told apart afterwards.
    for (const auto &[id, noms] : QList<std::pair<int, QVariant>>{{1, "martin"},
                                                                  {2, QVariant()},
                                                                  {3, ""},
                                                                  {4, "MARTIN  "},
                                                                  {5, QVariant()},
                                                                  {6, "Martin"},
                                                                  {7, "ÉLOI"},
                                                                  {8, "eloi"}})
        fx.row(store::t::Eleves, {{"ID", id}, {"NOMS", noms}, {"Prénoms", QString::number(id)}});
    fx.close();
    ScriptedDialogs d;
    run(&maintenance::compactDatabase, fx, d);
    const Rows pupils = rowsOf(fx.dbPath(), store::t::Eleves, "ID");
    QStringList formerNumbers;
    for (const QVariant &v : column(pupils, 3))
        formerNumbers << v.toString();
    // The null surnames come first (2, 5), then the empty one (3). "eloi" (8) precedes "ÉLOI" (7)
    // because the accent decides, while the spellings of Martin tie and stay in the order 1, 4, 6.
    EXPECT_EQ(formerNumbers, (QStringList{"2", "5", "3", "8", "7", "1", "4", "6"}));
}

TEST(Compaction, ASecondRunTheSameDaySucceeds)
{
    DbFixture fx;
    fx.create();
    fx.addPupil("MARTIN", "Léa", "2", QDate(2019, 4, 1), "CP");
    fx.addPupil("ABEL", "Jean", "1", QDate(2019, 5, 1), "CP");
    fx.close();
    // The clock does not move, so both runs use the same dated names; anything the first left
    // behind would stand in the way of the second.
    for (int i = 0; i < 2; ++i) {
        ScriptedDialogs d;
        EXPECT_TRUE(run(&maintenance::compactDatabase, fx, d).reload);
        EXPECT_EQ(d.titles().last(), "Compactage de la base de données");
    }
    EXPECT_EQ(filesOf(fx.folder()), QStringList{"Mabase.mdb"});
    EXPECT_EQ(column(rowsOf(fx.dbPath(), store::t::Eleves, "ID"), 2), (QVariantList{"ABEL", "MARTIN"}));
}

TEST(Compaction, FailuresLeaveTheDatabaseInServiceUnchanged)
{
    enum Setup { LeftoverWorkFile, LeftoverBak, NoDatabase, ForeignDatabase };
    for (const Setup setup : {LeftoverBak, NoDatabase, ForeignDatabase}) {
        // The trace prints the enumerator's number: 1 for the leftover .BAK, 2 for no database, 3
        // for a foreign one.
        SCOPED_TRACE(int(setup));
        DbFixture fx;
        if (setup != NoDatabase) {
            fx.create();
            fx.addPupil("DURAND", "Paul", "1", QDate(2018, 1, 1), "CE1");
            fx.addPupil("ABEL", "Léa", "2", QDate(2018, 2, 1), "CE1");
            fx.close();
        }
        // The list of files expected at the end starts from what the fixture made and grows with
        // each file added below.
        QStringList files = filesOf(fx.folder());
        // The lambda returns nothing because ASSERT_TRUE leaves with a bare return. A name already
        // listed is not added again, which matters when Mabase.mdb itself is overwritten.
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile f(fx.path(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            if (!files.contains(name))
                files << name;
        };
        if (setup == LeftoverWorkFile)
            write("Basedu15-12-26.mdb", "reste d'un essai");
        if (setup == LeftoverBak)
            write("Mabase.BAK", "ancienne base");
        // Opening with WriteOnly truncates the file, so the valid database made above is replaced
        // by plain text under the same name.
        if (setup == ForeignDatabase)
            write("Mabase.mdb", "pas une base");
        // Names were appended at the end, while filesOf returns them sorted.
        files.sort();
        const QByteArray before = contents(fx.dbPath());

        ScriptedDialogs d;
        const auto out = run(&maintenance::compactDatabase, fx, d);
        EXPECT_FALSE(out.reload);
        // The warning and the question come first in each case, so the failure is always the third
        // box, in the place where success would be announced.
        ASSERT_EQ(d.shown.size(), 3);
        EXPECT_EQ(d.shown[2].title, "Création base de données");
        EXPECT_EQ(d.shown[2].icon, Icon::Critical);
        // The Part's text, then why and what was kept; a file left by an
        // earlier run is named, and found before any work is done.
        EXPECT_TRUE(d.shown[2].text.startsWith(kFailure + "\n\r\n\r")) << d.shown[2].text.toStdString();
        if (setup == LeftoverWorkFile)
            EXPECT_TRUE(d.shown[2].text.contains(fx.path("Basedu15-12-26.mdb")));
        if (setup == LeftoverBak)
            EXPECT_TRUE(d.shown[2].text.contains(fx.path("Mabase.BAK")));
        // A byte comparison, stricter than comparing rows: even a rewrite with the same contents
        // could fail it.
        EXPECT_EQ(contents(fx.dbPath()), before);
        // No work file may be left behind, and when there was no database none may have been
        // created.
        EXPECT_EQ(filesOf(fx.folder()), files);
        if (setup == LeftoverWorkFile) {
            EXPECT_EQ(contents(fx.path("Basedu15-12-26.mdb")), "reste d'un essai");
        }
        if (setup == LeftoverBak) {
            EXPECT_EQ(contents(fx.path("Mabase.BAK")), "ancienne base");
        }
    }
}

// The new file is built under a work name: what an earlier run left under
// that name is only part of a copy and goes; a file named like the day's
// "Basedu" name is someone's, and neither blocks the run nor is touched.
TEST(Compaction, WorkFilesOfAnEarlierRunDoNotBlockIt)
{
    DbFixture fx;
    fx.create();
    fx.addPupil("DURAND", "Paul", "1", QDate(2018, 1, 1), "CE1");
    fx.close();
    // This is not a database, so the run can succeed only by discarding it and starting afresh.
    writeFile(fx.path("Basedu15-12-26.mdb.en-cours"), "reste d'un essai");
    writeFile(fx.path("Basedu15-12-26.mdb"), "un fichier de l'utilisateur");
    ScriptedDialogs d;
    EXPECT_TRUE(run(&maintenance::compactDatabase, fx, d).reload);
    EXPECT_EQ(filesOf(fx.folder()), (QStringList{"Basedu15-12-26.mdb", "Mabase.mdb"}));
    EXPECT_EQ(contents(fx.path("Basedu15-12-26.mdb")), "un fichier de l'utilisateur");
}

TEST(Compaction, OnlyYesStartsTheWork)
{
    DbFixture fx;
    fx.create();
    fx.addPupil("DURAND", "Paul", "1", QDate(2018, 1, 1), "CE1");
    fx.close();
    // Taken once, before both commands, so the single comparison after the loop catches a change
    // made by either.
    const QByteArray before = contents(fx.dbPath());
    for (const auto command : {&maintenance::compactDatabase, &maintenance::anonymiseDatabase}) {
        ScriptedDialogs d;
        d.answer(Answer::No);
        EXPECT_FALSE(command(d, kClock, fx.folder()).reload);
        // Only the warning and the question are shown; after a No there is no result box.
        EXPECT_EQ(d.shown.size(), 2);
        EXPECT_EQ(d.shown[0].buttons, Buttons::Ok);
    }
    EXPECT_EQ(contents(fx.dbPath()), before);
    EXPECT_EQ(filesOf(fx.folder()), QStringList{"Mabase.mdb"});
}

TEST(Anonymisation, WritesFictitiousFamilyDataAndKeepsTheRest)
{
    namespace t = store::t;
    DbFixture fx;
    fx.create();
    fillEveryTable(fx);
    // These two rows add the null cases: a pupil without a surname but with a birth date in 2017,
    // and one with a surname but no birth date. With the three from fillEveryTable that makes
    // five.
    fx.row(t::Eleves, filled(t::Eleves, 8, {{"ID", 8}, {"NOMS", QVariant()}, {"néle", "2017-05-06"}}));
    fx.row(t::Eleves, filled(t::Eleves, 9, {{"ID", 9}, {"NOMS", "ZOLA"}, {"néle", QVariant()}}));
    fx.close();
    // Fields that must come through unchanged, the surname and birth date among them; the loop
    // below compares them with the source.
    const QStringList kept{"Sexe",     "NOMS",        "Prénoms",      "néle",            "néà",       "inscritle",
                           "Classe",   "Nationalité", "Tarifcantine", "Etudesurveillée", "ActivitéA", "ActivitéB"};
    // Sorted as the new file is numbered, so source row k - 1 is the pupil who receives number k.
    const Rows source = rowsOf(fx.dbPath(), t::Eleves, "NOMS COLLATE FRENCH");
    QMap<QString, Rows> others;
    for (const auto &def : store::schema())
        others[def.name] = rowsOf(fx.dbPath(), def.name, store::quoted(def.fields[0].name));

    ScriptedDialogs d;
    const auto out = run(&maintenance::anonymiseDatabase, fx, d);
    EXPECT_TRUE(out.reload);
    expectCompactionBoxes(d); // the same words as the compaction
    EXPECT_EQ(filesOf(fx.folder()), QStringList{"Mabase.mdb"});

    const Rows pupils = rowsOf(fx.dbPath(), t::Eleves, "ID");
    ASSERT_EQ(pupils.size(), 5);
    // Takes the pupil's new number, which starts at 1, while the rows start at 0.
    const auto at = [&](int k, const char *name) { return pupils[k - 1][field(t::Eleves, name)]; };
    // The pupil without a name sorts first.
    struct Expected {
        int k;
        QVariant noms, pere, email, matricule;
    };
    // The null is given the QString type because a plain QVariant() has no type and would not
    // compare equal to a null text value.
    const QVariant none(QMetaType::fromType<QString>());
    // The father and the email are built from the surname and stay null without one. The matricule
    // joins the birth year and the new number: born 2017-05-06 and numbered 1 gives "2017- 1", and
    // ZOLA, without a birth date, has none.
    for (const Expected &e :
         {Expected{1, none, none, none, "2017- 1"}, Expected{2, "ABEL", "André ABEL", "ABEL@example.org", "2015- 2"},
          Expected{3, "DURAND", "André DURAND", "DURAND@example.org", "2015- 3"},
          Expected{4, "MARTIN", "André MARTIN", "MARTIN@example.org", "2015- 4"},
          Expected{5, "ZOLA", "André ZOLA", "ZOLA@example.org", none}}) {
        SCOPED_TRACE(e.k);
        EXPECT_EQ(at(e.k, "ID").toInt(), e.k);
        EXPECT_EQ(at(e.k, "NOMS"), e.noms);
        // The new number serves as the house number, so pupil 2 lives at " 2, Boulevard des
        // Batignoles", leading space included.
        EXPECT_EQ(at(e.k, "Adresse"), QString(" %1, Boulevard des Batignoles").arg(e.k));
        EXPECT_EQ(at(e.k, "Père"), e.pere);
        // From here on the values are constants, the same for each pupil even where the source
        // field was filled differently; only the email and the matricule depend on the row.
        EXPECT_EQ(at(e.k, "Mère"), "Simone TARTEMPION");
        EXPECT_EQ(at(e.k, "téldom"), "01 23 45 67 89");
        EXPECT_EQ(at(e.k, "télpère"), "02 34 56 78 90");
        EXPECT_EQ(at(e.k, "télmère"), "03 45 67 89 01");
        EXPECT_EQ(at(e.k, "Tel4"), "04 56 78 90 12");
        EXPECT_EQ(at(e.k, "email"), e.email);
        EXPECT_EQ(at(e.k, "Photos"), "nophoto.bmp");
        EXPECT_EQ(at(e.k, "Observations"), "néant");
        EXPECT_EQ(at(e.k, "Informations"), "néant");
        EXPECT_EQ(at(e.k, "CodePostal"), "69340");
        EXPECT_EQ(at(e.k, "matricule"), e.matricule);
        for (const QString &name : kept)
            EXPECT_EQ(pupils[e.k - 1][field(t::Eleves, name)], source[e.k - 1][field(t::Eleves, name)])
                << name.toStdString();
    }

    // Towns follow their names; Ecole and the other tables keep their contents.
    const Rows towns = rowsOf(fx.dbPath(), t::Villes, "Vil_Id");
    // BRON has the last code, C, yet comes first: here the towns are sorted by name and not by
    // code.
    EXPECT_EQ(column(towns, field(t::Villes, "Nom_Ville")), (QVariantList{"BRON", "LYON", "VILLEURBANNE"}));
    EXPECT_EQ(column(towns, 0), (QVariantList{1, 2, 3}));
    for (const auto &def : store::schema()) {
        if (def.name == t::Eleves)
            continue;
        SCOPED_TRACE(def.name.toStdString());
        Rows after = rowsOf(fx.dbPath(), def.name, store::quoted(def.fields[0].name));
        Rows before = others[def.name];
        // Keys and row order may both change, so the key is dropped and the rows are sorted by
        // their next field before comparing. In this data that field differs from row to row
        // within a table, so the sorted order is unambiguous.
        const auto withoutKey = [](Rows rows) {
            for (auto &r : rows)
                r.removeFirst();
            std::sort(rows.begin(), rows.end(), [](const QVariantList &a, const QVariantList &b) {
                return a[0].toString() < b[0].toString();
            });
            return rows;
        };
        EXPECT_EQ(withoutKey(after), withoutKey(before));
    }
    // The comparison above ignores keys, so the renumbering is checked apart: the row was stored
    // with key 3.
    EXPECT_EQ(rowsOf(fx.dbPath(), t::Ecole, "Eco_Id")[0][0].toInt(), 1);
}
