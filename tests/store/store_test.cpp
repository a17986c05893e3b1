/*
 * Checks the storage layer from the structure of a new database to the refusal of files that are
 * not its own. Tests that need a database make their own through the fixture, add rows, then read
 * them back through the store's functions, so none depends on another having run. Expected results
 * are written by hand, taken from Qt, or obtained by a second route that must agree, such as a
 * direct query against a loaded cache. The tests on opening files hash the file before and after,
 * because a refused file must keep its bytes.
 */
#include "store/collation.h"
#include "store/connection.h"
#include "store/lookups.h"
#include "store/readers.h"
#include "store/schema.h"
#include "support/db_fixture.h"

#include "common/text.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <numeric>
#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::store;
using tivolan::testing::DbFixture;

namespace {

// Hashes the whole content, so two equal results mean that no byte changed in between; the file's
// dates are not covered.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// The file's structure, field by field, as the data model gives it.
TEST(Schema, NewDatabaseHoldsTheNineTablesAndTheRegisterWithTheirFieldsInOrder)
{
    // Each entry gives a table and its fields separated by blanks, with ":size" after those of
    // limited length. "Sexe:1 néle" reads as a field Sexe of one character and a field néle
    // without a limit.
    const QList<QPair<QString, QString>> expected = {
        {"Elèves", "ID Sexe:1 NOMS:30 Prénoms:25 néle néà:50 Adresse:50 Père:40 Mère:40 inscritle téldom:25 "
                   "télpère:25 télmère:25 Tel4:25 Photos:25 Observations:80 Informations:80 Classe:50 "
                   "Nationalité:40 CodePostal:5 Tarifcantine:40 Etudesurveillée:40 ActivitéA:40 ActivitéB:40 "
                   "email:50 matricule:25"},
        {"Classes", "Cla_Id Code_Classe:1 Nom_Classe:40 SIGLE_Classe:4"},
        {"Nations", "Nat_Id Code_Nation:1 Nationalité:40 SIGLE_nation:3"},
        {"Villes", "Vil_Id Code_Ville:1 Code_Postal:5 Nom_Ville:40 SIGLE_ville:10"},
        {"Resto", "Rest_Id Code_tarif:1 Tarif_en_clair:40 Tarif_nb"},
        {"Ecole", "Eco_Id Nom_école:50 adresse_école:50 code_postal:5 commune_école:50 Tél_école:20 FAX:20 "
                  "Email:50 Sitecole:80 sexe_dir Nom_dirlo:40 DiversA:25 DiversB:25"},
        {"Etudesurv", "EtuID Codetude:1 inscrit:25"},
        {"ActiviteA", "DivAID CodeactiviteA:1 inscrit:25"},
        {"ActiviteB", "DivBID CodeactiviteB:1 inscrit:25"},
        // The register of removed pupils, beside the nine.
        {"Radiés", "Rad_Id ID Sexe:1 NOMS:30 Prénoms:25 néle néà:50 Adresse:50 Père:40 Mère:40 inscritle téldom:25 "
                   "télpère:25 télmère:25 Tel4:25 Photos:25 Observations:80 Informations:80 Classe:50 "
                   "Nationalité:40 CodePostal:5 Tarifcantine:40 Etudesurveillée:40 ActivitéA:40 ActivitéB:40 "
                   "email:50 matricule:25 Radiéle Classequittée:50 Destination:80 Sigleclasse:4 Nomécole:50 "
                   "Directeur:40 Sexedir Corrections:20000"},
        // The promotions done.
        {"Passages", "Pas_Id Annéescolaire:9 Passéle"},
    };
    DbFixture fx;
    fx.create();

    // Tables in creation order, straight from the file.
    QStringList tables;
    // The order by rowid gives the order of creation, and the name filter leaves out the tables
    // SQLite keeps for itself.
    QSqlQuery q = fx.conn().exec("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
    while (q.next())
        tables << q.value(0).toString();
    QStringList expectedNames;
    for (const auto &e : expected)
        expectedNames << e.first;
    EXPECT_EQ(tables, expectedNames);

    // The structure is checked from two sides: the names as the file holds them, and the names
    // with their sizes as the program's own definition gives them. A change made to one side only
    // fails here.
    for (const auto &[table, fields] : expected) {
        QStringList actual;
        // The name is quoted because some tables have accents in theirs; column 1 of the result is
        // the field's name.
        QSqlQuery info = fx.conn().exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
        while (info.next())
            actual << info.value(1).toString();
        QStringList names, described;
        for (const QString &f : fields.split(' '))
            names << f.section(':', 0, 0);
        EXPECT_EQ(actual, names) << table.toStdString();
        // A size of 0 means no limit and is written as the bare name, to match the notation of the
        // expected list.
        for (const auto &f : tableDef(table).fields)
            described << (f.size ? f.name + ":" + QString::number(f.size) : f.name);
        EXPECT_EQ(described.join(' '), fields) << table.toStdString();
        EXPECT_EQ(countRows(fx.conn(), table), 0);
    }
}

TEST(Schema, IdentifiersStartAtOneAndAreNeverReused)
{
    DbFixture fx;
    fx.create();
    EXPECT_EQ(fx.addClass("A", "CP", "CP"), 1);
    EXPECT_EQ(fx.addClass("B", "CE1", "CE1"), 2);
    const int third = fx.addClass("C", "CE2", "CE2");
    // The highest identifier is the one deleted on purpose: taking the largest left plus one would
    // give 3 again, whereas the next class must get 4.
    fx.conn().exec("DELETE FROM Classes WHERE Cla_Id = ?", {third});
    EXPECT_EQ(fx.addClass("D", "CM1", "CM1"), 4);
    QList<int> ids;
    for (const auto &c : readClasses(fx.conn()))
        ids << c.id;
    EXPECT_EQ(ids, (QList<int>{1, 2, 4}));
}

TEST(Schema, TextLongerThanItsFieldIsRefused)
{
    DbFixture fx;
    fx.create();
    EXPECT_THROW(fx.addClass("AB", "CP", "CP"), StoreError);
    // All three fields are filled exactly to their limits: 1, 40 and 4 characters. One more in the
    // code or the name is an error, not a silent cut.
    EXPECT_NO_THROW(fx.addClass("A", QString(40, 'x'), "ABCD"));
    EXPECT_THROW(fx.addClass("A", QString(41, 'x'), "ABCD"), StoreError);
}

// Trailing blanks are ignored but leading ones count, and a text made only of blanks equals the
// empty one.
TEST(Collation, EqualityIgnoresCaseAndTrailingBlanksButNotAccents)
{
    struct Case { const char *a, *b; bool equal; };
    const Case cases[] = {
        {"DUPONT", "dupont", true},
        {"Dupont   ", "dupont", true},
        {"été", "ÉTÉ", true},
        {"Eric", "Éric", false},
        {" dupont", "dupont", false},
        {"", "   ", true},
    };
    for (const auto &c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        EXPECT_EQ(frenchCompare(a, b) == 0, c.equal) << c.a << " / " << c.b;
        // Two texts must have the same key exactly when the comparison gives 0, so that a lookup
        // by key and a comparison find the same matches.
        EXPECT_EQ(foldKey(a) == foldKey(b), c.equal) << c.a << " / " << c.b;
    }
}

TEST(Collation, PupilsSortAlphabeticallyWithAccentsBesideTheirLetters)
{
    DbFixture fx;
    fx.create();
    // Accents do not push names to the end: éloi comes before Emile because l precedes m, and
    // Ézéchiel after Eve because z follows v. The two spellings of Dupont are equal, so the one
    // stored first stays first.
    for (const char *n : {"Zola", "éloi", "DURAND", "Emile", "dupont", "Eve", "Ézéchiel", "Dupont"})
        fx.addPupil(QString::fromUtf8(n), "X", "1", QDate(2018, 1, 1), "CP");
    QStringList order;
    for (const auto &p : readPupilsByName(fx.conn()))
        order << p.noms;
    // Equal surnames keep their record order.
    EXPECT_EQ(order.join(','), QString::fromUtf8("dupont,Dupont,DURAND,éloi,Emile,Eve,Ézéchiel,Zola"));
}

// Names are first compared as if their punctuation were absent: SAINT JEAN reads as SAINTJEAN,
// hence after SAINTE and before SAINTS. Only then does it settle ties, with the blank before the
// hyphen and the hyphen before nothing.
TEST(Collation, ApostrophesHyphensAndBlanksCountOnlyWhenAllElseIsEqual)
{
    // Each list in its expected order, checked in memory and by the query.
    const QList<QStringList> orders = {
        {"NABIL", "N'DIAYE", "NDIAYE", "NDOYE"},
        {"OEUVRE", "Œuvre", "O'NEIL", "ONEIL", "ONFRAY"},
        {"SAINTE", "SAINT JEAN", "SAINT-JEAN", "SAINTJEAN", "SAINTS"},
        {"DEBRAY", "DE GAULLE", "de Lattre", "DELON", "D'ESTAING", "DESTIN"},
    };
    for (const QStringList &order : orders) {
        SCOPED_TRACE(order.join(',').toStdString());
        // Every pair is compared, not just neighbours, and in both directions, so an order that
        // contradicts itself is caught: five names give ten pairs, each tried twice.
        for (qsizetype i = 0; i + 1 < order.size(); ++i)
            for (qsizetype j = i + 1; j < order.size(); ++j) {
                EXPECT_LT(frenchCompare(order[i], order[j]), 0) << order[i].toStdString() << " < " << order[j].toStdString();
                EXPECT_GT(frenchCompare(order[j], order[i]), 0) << order[j].toStdString() << " > " << order[i].toStdString();
            }
        DbFixture fx;
        fx.create();
        // Stored from last to first, so that the record order cannot pass for the expected one.
        // The test comes before the decrement, so index 0 is still used.
        for (qsizetype i = order.size(); i-- > 0;)
            fx.addPupil(order[i], "X", "1", QDate(2018, 1, 1), "CP");
        QStringList read;
        for (const auto &p : readPupilsByName(fx.conn()))
            read << p.noms;
        EXPECT_EQ(read, order);
    }
    // Equality is unchanged: the punctuation still tells names apart.
    EXPECT_NE(frenchCompare("N'DIAYE", "NDIAYE"), 0);
    EXPECT_EQ(frenchCompare("n'diaye ", "N'DIAYE"), 0);
}

// The order is found three ways: by comparing two texts, by ranking the
// distinct texts of a list once (the lists of the whole school), and by the
// engine through the registered collation (which settles plain ASCII texts
// without decoding them). All three must give one and the same order.
TEST(Collation, ComparingRankingAndTheEngineGiveTheSameOrder)
{
    // The pieces mix plain letters, separators, ligatures, a letter followed by a combining accent
    // and a sign that is not a letter, so joined texts go through both the plain ASCII and the
    // decoded comparisons.
    const QStringList pieces{"a", "A", "b", "B", "z", "Z", "e", "é", "É", "è", "0", "9", " ", "'", "-", "’", ".",
                             "oe", "œ", "ç", "N'", "SAINT", "de ", "à", "Â", "Ç", "ê", "Ï", "ô", "ü", "ÿ", "Ý", "Å", "ñ", "æ",
                             "Æ", "ß", "ss", "ø", "o", "y", "n", "c", "i", "u", "e\u0301", "×"};
    // The fixed seed gives the same texts at each run, so a failure can be reproduced.
    QRandomGenerator random(20261216);
    // These are chosen for near ties, such as "ndiaye " and "NDIAYE  ", or Zoé, ZOE and Zoë, which
    // random joining would seldom produce.
    QStringList texts{"",      " ",     "  ",     "-",       "N'DIAYE", "NDIAYE", "ndiaye ", "NDIAYE  ", "O'NEIL",
                      "ONEIL", "a",     "ab",     "A-B",     "abc",     "SAINT",  "SAINTE",  "SAINT E",  "0",
                      "09",    "9",     "a9",     "a0",      "Z",       "zz",     "Zz9",     "ÉA",       "EA",
                      "PS Mme Noémie", "PS Mme Éloïse", "PS M. Jérôme", "CM1 Zoé", "ps mme noemie", "Pa É", "Pb",
                      "Élodie", "ELODIE", "elodie", "Élodie ", "É-LODIE", "Zoé", "ZOE", "Zoe", "Zoë", "Müller", "MULLER",
                      "Muller", "Ñuñez", "Nunez", "Çelik", "Celik", "Cœur", "Coeur", "Cæsar", "Caesar", "Straße", "Strasse"};
    // Random texts of one to six pieces complete the list up to 1000; repeats are allowed and must
    // simply tie.
    while (texts.size() < 1000) {
        QString t;
        for (int n = 1 + int(random.bounded(6)); n > 0; --n)
            t += pieces[random.bounded(int(pieces.size()))];
        texts << t;
    }
    // Positions are sorted rather than texts. The stable sort leaves equal texts in their original
    // order, so the three results can be compared number by number.
    QList<int> byCompare(texts.size());
    std::iota(byCompare.begin(), byCompare.end(), 0);
    std::stable_sort(byCompare.begin(), byCompare.end(), [&](int a, int b) { return frenchCompare(texts[a], texts[b]) < 0; });

    // Texts that compare equal must share a rank even when written differently. Each text must
    // also be in the result: a missing one would read as rank 0.
    const QHash<QString, int> ranks = frenchRanks(texts);
    QList<int> byRank(texts.size());
    std::iota(byRank.begin(), byRank.end(), 0);
    std::stable_sort(byRank.begin(), byRank.end(), [&](int a, int b) { return ranks[texts[a]] < ranks[texts[b]]; });
    EXPECT_EQ(byRank, byCompare);
    // The same order does not prove the same ties: two equal texts given different ranks could
    // still fall in the right places. Neighbours must therefore share a rank exactly when they
    // compare equal.
    for (qsizetype i = 0; i + 1 < byRank.size(); ++i) {
        const QString &a = texts[byRank[i]], &b = texts[byRank[i + 1]];
        EXPECT_EQ(ranks[a] == ranks[b], frenchCompare(a, b) == 0) << a.toStdString() << " / " << b.toStdString();
    }

    DbFixture fx;
    fx.create();
    fx.conn().exec("CREATE TEMP TABLE t (k INTEGER, v TEXT)");
    for (int i = 0; i < texts.size(); ++i)
        fx.conn().exec("INSERT INTO t VALUES (?, ?)", {i, texts[i]});
    QList<int> byEngine;
    // Sorting on k after the text does what the stable sort does above; without it the engine
    // could return equal texts in any order.
    QSqlQuery q = fx.conn().exec("SELECT k FROM t ORDER BY v COLLATE FRENCH, k");
    while (q.next())
        byEngine << q.value(0).toInt();
    EXPECT_EQ(byEngine, byCompare);
}

// Whole-school lists read only the fields they print (the surname always:
// the order is made on it); values shared between pupils stay each pupil's own.
TEST(Readers, OnlyTheAskedFieldsAreReadAndRepeatedValuesStayPerPupil)
{
    DbFixture fx;
    fx.create();
    fx.addPupil("MARTIN", "Léa", "2", QDate(2018, 3, 4), "CP A");
    fx.addPupil("ABEL", "Théo", "1", QDate(2018, 3, 4), "CP A");
    fx.row(t::Eleves, {{"NOMS", "MARTIN"}, {"Classe", ""}, {"Adresse", "3 rue Haute"}});
    fx.row(t::Eleves, {{"Prénoms", "Sans nom"}}); // a missing surname comes first, as the engine orders it
    // The surname is not among the fields asked for, yet it is read. The expected order is record
    // 4 (no surname), ABEL, then the two MARTIN in record order, 1 and 3.
    const QList<Pupil> read = readPupilsByName(fx.conn(), {"néle", "Classe"});
    ASSERT_EQ(read.size(), 4);
    EXPECT_EQ(read[0].id, 4);
    EXPECT_TRUE(read[0].noms.isNull());
    EXPECT_EQ(read[1].noms, "ABEL");
    EXPECT_EQ(read[2].id, 1);
    EXPECT_EQ(read[3].id, 3);
    // ABEL and the first MARTIN share a birth date and a class, while the second MARTIN shares
    // only the surname. A value carried over from one pupil to the next would show in the third
    // record.
    EXPECT_EQ(read[1].nele, QDate(2018, 3, 4));
    EXPECT_EQ(read[2].nele, QDate(2018, 3, 4));
    EXPECT_FALSE(read[3].nele.isValid());
    EXPECT_EQ(read[2].classe, "CP A");
    EXPECT_TRUE(read[3].classe.isEmpty());
    // These fields are stored for some of the pupils but were not asked for, so they must come
    // back empty; the full reading below shows that the values were there.
    for (const Pupil &p : read) {
        EXPECT_TRUE(p.prenoms.isEmpty());
        EXPECT_TRUE(p.adresse.isEmpty());
        EXPECT_TRUE(p.sexe.isEmpty());
    }
    const QList<Pupil> whole = readPupilsByName(fx.conn());
    EXPECT_EQ(whole[3].adresse, "3 rue Haute");
    EXPECT_EQ(whole[1].prenoms, QString::fromUtf8("Théo"));
}

// Values read for each pupil are kept as bytes until asked for: missing and
// empty stay apart, long values and many rows come back whole.
TEST(Readers, EachPupilsOwnValuesComeBackWholeMissingOrEmpty)
{
    DbFixture fx;
    fx.create();
    const QString accents = QString(79, QChar(0x00E9)); // 158 bytes: a length written on two bytes
    // This pupil and C are opposites: here the address is missing and the father empty, there the
    // reverse, so confusing the two states in either field is caught.
    fx.row(t::Eleves, {{"NOMS", "B"}, {"Adresse", QVariant()}, {"Père", QString("")}});
    // With the added digit the observations reach exactly their limit of 80 characters. The emoji
    // takes four bytes in UTF-8 and two units in a QString, so a length counted in the wrong unit
    // would cut or shift the value.
    fx.row(t::Eleves, {{"NOMS", "A"}, {"Observations", accents + "1"}, {"Mère", QString::fromUtf8("Zoë 😀")}, {"néle", "2016-05-03"}});
    fx.row(t::Eleves, {{"NOMS", "C"}, {"Adresse", QString("")}, {"Père", QVariant()}});
    // Enough pupils for their values to fill more than one block of memory.
    fx.conn().exec("BEGIN");
    // The number makes each text different and, with at most four digits before 75 characters,
    // stays within the limit of 80.
    for (int i = 0; i < 7000; ++i)
        fx.row(t::Eleves, {{"NOMS", "D"}, {"Observations", QString::number(i) + accents.left(75)}, {"Informations", accents}});
    // A single transaction covers the 7000 insertions; without it each one would be committed
    // separately, which is far slower.
    fx.conn().exec("COMMIT");
    const QList<Pupil> read = readPupilsByName(fx.conn());
    ASSERT_EQ(read.size(), 7003);
    EXPECT_EQ(read[0].observations, accents + "1");
    EXPECT_EQ(read[0].mere, QString::fromUtf8("Zoë 😀"));
    EXPECT_TRUE(read[0].adresse.isNull());
    EXPECT_TRUE(read[1].adresse.isNull());
    EXPECT_FALSE(read[1].pere.isNull());
    EXPECT_TRUE(read[1].pere.isEmpty());
    EXPECT_FALSE(read[2].adresse.isNull());
    EXPECT_TRUE(read[2].adresse.isEmpty());
    EXPECT_TRUE(read[2].pere.isNull());
    // The surnames D all tie, so these pupils keep their record order after A, B and C: the one
    // numbered i is at position 3 + i.
    for (int i = 0; i < 7000; ++i) {
        ASSERT_EQ(read[3 + i].observations, QString::number(i) + accents.left(75)) << i;
        ASSERT_EQ(read[3 + i].informations, accents) << i;
    }
    // Asked again, a pupil is made again the same.
    const PupilRows rows = readPupilsByName(fx.conn(), {"Adresse"});
    EXPECT_EQ(rows[2].adresse, rows.at(2).adresse);
    EXPECT_TRUE(rows[1].adresse.isNull());
    EXPECT_TRUE(rows[0].mere.isNull()) << "a field not asked for stays empty";

    // One record filled from pupil to pupil takes each one's values, the
    // missing ones included, as a record made afresh does.
    const PupilRows all = readPupilsByName(fx.conn());
    Pupil reused;
    for (qsizetype i = 0; i < 4; ++i) {
        // The same record goes from A, which has a mother and a birth date, to B, which has
        // neither. Anything not reset by fill would differ from the fresh record.
        all.fill(i, reused);
        const Pupil fresh = all.at(i);
        EXPECT_EQ(reused.id, fresh.id) << i;
        EXPECT_EQ(reused.nele, fresh.nele) << i;
        for (QString Pupil::*f : {&Pupil::noms, &Pupil::adresse, &Pupil::pere, &Pupil::mere, &Pupil::observations}) {
            EXPECT_EQ(reused.*f, fresh.*f) << i;
            // Qt holds a null and an empty string to be equal, so the comparison above cannot tell
            // missing from empty; this one does.
            EXPECT_EQ((reused.*f).isNull(), (fresh.*f).isNull()) << i;
        }
    }
    // Confirms that the first pupil does have a date, without which the passage to a pupil lacking
    // one would prove nothing.
    EXPECT_FALSE(all.at(0).nele.isNull());
}

// A stored date is read as Qt reads ISO dates, whatever the file holds.
TEST(Dates, StoredDatesAreReadAsQtReadsThem)
{
    DbFixture fx;
    fx.create();
    // The list covers leap years (2019-02-29 does not exist, 2020-02-29 does), months and days out
    // of range, a time after the date, short forms and text that is no date.
    const QStringList stored{"2018-03-04", "2018-03-04T10:20:30", "2019-02-29", "2020-02-29", "2019-13-01",
                             "2019-00-10", "0000-01-01", "9999-12-31", "2018-3-4",  "04/03/2018",
                             "abcd-ef-gh", "2018-03-0",  "",           "2018/03/04", "+018-03-04"};
    // The raw text is also stored as the surname, so each pupil carries the input that its date
    // must be judged by, whatever the order of reading.
    for (const QString &text : stored)
        fx.row(t::Eleves, {{"NOMS", text}, {"néle", text}});
    // Only the first ten characters count: "2018-03-04T10:20:30" is read as 2018-03-04. An invalid
    // text must give an invalid date on both sides.
    for (const Pupil &p : readPupilsByName(fx.conn(), {"néle"}))
        EXPECT_EQ(p.nele, QDate::fromString(p.noms.left(10), Qt::ISODate)) << p.noms.toStdString();
}

TEST(Dates, WrittenDayMonthYearAsQtWritesThem)
{
    // Years of three and five digits are included because a writer that assumes four would go
    // wrong there; Qt's own formatting gives the expected text.
    for (const QDate &d : {QDate(2026, 1, 5), QDate(1999, 12, 31), QDate(1000, 1, 1), QDate(9999, 12, 31),
                           QDate(999, 6, 7), QDate(10000, 1, 1), QDate(2024, 2, 29)})
        EXPECT_EQ(dayMonthYear(d), d.toString("dd/MM/yyyy")) << d.toString(Qt::ISODate).toStdString();
    EXPECT_TRUE(dayMonthYear(QDate()).isEmpty());
}

TEST(Queries, SelectionsBindTheirValues)
{
    DbFixture fx;
    fx.create();
    fx.addPupil("O'NEIL", "Sean", "1", QDate(2017, 3, 4), "CE1 l'autre");
    // The class is written in another case and with trailing blanks, and must still be found with
    // O'NEIL's. The apostrophe in the value would end a literal if it were pasted into the query.
    fx.addPupil("MARTIN", "Léa", "2", QDate(2018, 5, 6), "ce1 L'AUTRE  ");
    fx.addPupil("BERNARD", "Tom", "1", QDate(2017, 9, 9), "CP");
    EXPECT_EQ(readPupilsWhere(fx.conn(), "Classe", "CE1 l'autre").size(), 2);
    // The field's name is accepted in lower case too, and only BERNARD is outside the class.
    EXPECT_EQ(readPupilsWhereNot(fx.conn(), "classe", "CE1 l'autre").size(), 1);
    ASSERT_EQ(findPupilsByName(fx.conn(), "o'neil", "SEAN ").size(), 1);
    QStringList born2017;
    for (const auto &p : readPupilsBornIn(fx.conn(), 2017))
        born2017 << p.noms;
    // Both dates fall within 2017 and the 2018 one is left out; the result is sorted by surname,
    // not by birth date or record.
    EXPECT_EQ(born2017, (QStringList{"BERNARD", "O'NEIL"}));
    // A field name cannot be bound as a value, so anything that is not a field must be refused. As
    // a condition, this text would have selected every pupil.
    EXPECT_THROW(readPupilsWhere(fx.conn(), "Classe = Classe OR 1", "x"), StoreError);
}

TEST(Queries, MissingValuesReadAsEmptyAndMissingDatesAsInvalid)
{
    DbFixture fx;
    fx.create();
    const int id = fx.row(t::Eleves, {{"NOMS", "SANSDATE"}});
    const auto p = readPupil(fx.conn(), id);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->prenoms.isEmpty());
    EXPECT_FALSE(p->nele.isValid());
    // The following identifier belongs to no one: a pupil not found gives an empty result, not an
    // exception.
    EXPECT_FALSE(readPupil(fx.conn(), id + 1));
    fx.addSchool({{"Email", QVariant(QMetaType::fromType<QString>())}});
    const auto s = readSchool(fx.conn());
    ASSERT_TRUE(s);
    // The school's email keeps the difference between missing and empty, since a stored null
    // leaves the optional without a value.
    EXPECT_FALSE(s->email.has_value());
    EXPECT_EQ(s->sexeDir, 2);
}

TEST(Lookups, MissesAndNullsGiveUnknownAndBothFormsAgree)
{
    DbFixture fx;
    fx.create();
    fx.addClass("A", "COURS PREPARATOIRE", "CP");
    fx.row(t::Classes, {{"Code_Classe", "B"}, {"Nom_Classe", "SANS SIGLE"}});
    fx.addNation("A", "française", "FRA");
    fx.addTown("A", "69100", "VILLEURBANNE", "VIL");
    fx.row(t::Villes, {{"Code_Postal", "69003"}, {"SIGLE_ville", "LY3"}});
    // Loaded once the rows exist, so that both forms have the same data to answer from.
    const auto cache = ReferenceLookups::load(fx.conn());

    struct Case { QString input; QString classe; QString nation; };
    // The first case differs from the stored name by its case and a trailing blank and is still
    // found. SANS SIGLE exists but has no abbreviation, so it gives the same answer as an unknown
    // class.
    const QList<Case> cases = {
        {"cours preparatoire ", "CP", "???"},
        {"SANS SIGLE", "???", "???"},
        {"FRANÇAISE", "???", "FRA"},
        {"inconnue", "???", "???"},
        {QString(), "???", "???"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(trouverclasse(fx.conn(), c.input), c.classe) << c.input.toStdString();
        EXPECT_EQ(cache.sigleClasse(c.input), c.classe) << c.input.toStdString();
        EXPECT_EQ(trouvernation(fx.conn(), c.input), c.nation) << c.input.toStdString();
        EXPECT_EQ(cache.sigleNation(c.input), c.nation) << c.input.toStdString();
    }
    struct TownCase { QString cp, sigle, nom; };
    // The three towns are one complete, one without a name, whose abbreviation must still come
    // through, and one absent, for which both parts are unknown.
    for (const auto &c : QList<TownCase>{{"69100", "VIL", "VILLEURBANNE"}, {"69003", "LY3", "???"}, {"75001", "???", "???"}}) {
        const auto q = trouverville(fx.conn(), c.cp);
        const auto m = cache.town(c.cp);
        EXPECT_EQ(q.sigleville, c.sigle);
        EXPECT_EQ(q.nomtown, c.nom);
        EXPECT_EQ(m.sigleville, c.sigle);
        EXPECT_EQ(m.nomtown, c.nom);
    }
    EXPECT_EQ(recordClassAbbreviation(fx.conn(), "cours preparatoire"), "CP");
    EXPECT_EQ(recordClassAbbreviation(fx.conn(), "SANS SIGLE"), "");
    EXPECT_EQ(recordTownName(fx.conn(), "69003"), "");
    EXPECT_EQ(recordTownName(fx.conn(), "69100"), "VILLEURBANNE");
}

TEST(Files, TheThreeErrorCasesAreToldApart)
{
    // The fixture's create is not called: only its path is used, and no file exists there yet.
    DbFixture fx;
    try {
        Connection c(fx.dbPath());
        FAIL() << "opened a missing file";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.kind, StoreError::Missing);
    }
    EXPECT_FALSE(QFile::exists(fx.dbPath())) << "opening must never create the file";

    Connection::create(fx.dbPath());
    try {
        // The first creation left a file at this path; the second must refuse it rather than
        // replace it.
        Connection::create(fx.dbPath());
        FAIL() << "created over an existing file";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.kind, StoreError::AlreadyExists);
    }
}

// The program's tables are recognised whatever the case of their names; a
// missing, renamed or added field, a missing table, or a view in the place
// of a table make the file another program's. The register of removed pupils
// may be missing (files made before it existed), but not be different.
TEST(Files, OnlyTheProgramsOwnTablesAndFieldsAreAccepted)
{
    struct Case {
        const char *change;
        QStringList sql;
        bool ours;
    };
    const QString classes = quoted(t::Classes), radies = quoted(t::Radies);
    // The change of case goes through Provisoire because SQLite ignores case in table names, so
    // renaming Classes directly to CLASSES would clash with itself. The view shows the same fields
    // under the same name, so only its kind gives it away.
    const Case cases[] = {
        {"none", {}, true},
        {"names in another case", {"ALTER TABLE " + classes + " RENAME TO Provisoire", "ALTER TABLE Provisoire RENAME TO CLASSES"}, true},
        {"no register of removed pupils", {"DROP TABLE " + radies}, true},
        {"a field renamed", {"ALTER TABLE " + classes + " RENAME COLUMN Nom_Classe TO Nom"}, false},
        {"a field added", {"ALTER TABLE " + classes + " ADD COLUMN Autre TEXT"}, false},
        {"a field added to the register of removed pupils", {"ALTER TABLE " + radies + " ADD COLUMN Autre TEXT"}, false},
        {"a table missing", {"DROP TABLE " + classes}, false},
        {"a view in the place of a table",
         {"CREATE TABLE Copie AS SELECT * FROM " + classes, "DROP TABLE " + classes,
          "CREATE VIEW " + classes + " AS SELECT * FROM Copie"},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        DbFixture fx;
        fx.create();
        for (const QString &sql : c.sql)
            fx.conn().exec(sql);
        // The changes must be finished and the connection closed before the hash is taken, so that
        // the opening below is the only thing that could alter the file.
        fx.close();
        const QByteArray before = fileHash(fx.dbPath());
        try {
            Connection opened(fx.dbPath());
            // Reaching this line means the file was accepted, which is right only for the
            // program's own; a refusal must come through the catch with the kind Foreign.
            EXPECT_TRUE(c.ours);
        } catch (const StoreError &e) {
            EXPECT_FALSE(c.ours) << e.what();
            EXPECT_EQ(e.kind, StoreError::Foreign);
        }
        // Holds for accepted files as well: opening one without the register of removed pupils
        // does not add the table.
        EXPECT_EQ(fileHash(fx.dbPath()), before);
    }
}

TEST(Files, AForeignFileIsReportedAndLeftUntouched)
{
    DbFixture fx;
    // The empty file matters because SQLite itself accepts one as a database without tables, so
    // the refusal has to come from the check of the structure.
    const QList<QByteArray> contents = {
        QByteArray("Ceci est un document d'un autre logiciel\r\n"),
        QByteArray(),
    };
    for (const QByteArray &content : contents) {
        QFile f(fx.dbPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        // Closing writes out what is still buffered, so the hash describes the complete file.
        f.close();
        const QByteArray before = fileHash(fx.dbPath());
        try {
            Connection c(fx.dbPath());
            FAIL() << "opened a foreign file";
        } catch (const StoreError &e) {
            EXPECT_EQ(e.kind, StoreError::Foreign);
            // The message must name the file, with the separators of the platform.
            EXPECT_TRUE(describe(e).contains(QDir::toNativeSeparators(fx.dbPath())));
        }
        EXPECT_EQ(fileHash(fx.dbPath()), before);
    }

    // An SQLite file of another program.
    QFile::remove(fx.dbPath());
    {
        // The connection has its own name and lives in a block: Qt wants the database objects and
        // queries gone before removeDatabase is called on that name.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
        db.setDatabaseName(fx.dbPath());
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("CREATE TABLE Clients (id INTEGER, nom TEXT)");
        db.close();
    }
    QSqlDatabase::removeDatabase("other");
    const QByteArray before = fileHash(fx.dbPath());
    // This file is a valid database, so it is its tables that give it away, not its format.
    EXPECT_THROW(Connection c(fx.dbPath()), StoreError);
    EXPECT_EQ(fileHash(fx.dbPath()), before);
}
