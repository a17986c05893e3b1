// The year-end promotion on the example school.
#include "example_db.h"
#include "maintenance/promotion.h"
#include "store/archive.h"
#include "store/readers.h"
#include "support/files.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::testing::contents;
using tivolan::testing::ScriptedDialogs;

namespace {

// TIVOLAN_EXAMPLE_DATA has to expand to a plain string literal, because QStringLiteral builds the
// string at compile time and cannot take a variable.
const QString kExampleData = QStringLiteral(TIVOLAN_EXAMPLE_DATA);
// 3 July falls before 1 September, so with this clock the school year being closed is 2026-2027
// and leavers are dated 31 August 2027.
const FixedClock kEndOfYear(QDate(2027, 7, 3));

// Record number -> class of every pupil.
QMap<int, QString> classes(const QString &path)
{
    // The connection lives only for this call, so the helper can be used before and after a
    // promotion without holding the database open in between.
    store::Connection c(path);
    QMap<int, QString> out;
    for (const store::Pupil &p : store::readPupilsByName(c))
        out.insert(p.id, p.classe);
    return out;
}

// Each instance has its own temporary folder, deleted with it, so a promotion run in one test or
// loop turn is not seen by the next.
struct ExampleSchool {
    QTemporaryDir dir;
    ExampleSchool()
    {
        example::writeDatabase(kExampleData, dir.path(), QDate(2026, 12, 15));
        // The example is written as Defbase.mdb, but db() and the promotion work on Mabase.mdb, so
        // the rename must come before either is used.
        QFile::rename(dir.filePath("Defbase.mdb"), dir.filePath("Mabase.mdb"));
    }
    QString db() const { return dir.filePath("Mabase.mdb"); }
};

} // namespace

TEST(Promotion, ProposesTheNextLevelKeepsSpecialClassesAndPrefersTheSameSection)
{
    const QStringList classes{"PS", "MS", "GS", "CP A", "CP B", "CE1 A", "CE1 B", "CE2", "CM1", "CM2", "CLIN CP", "ULIS"};
    // GS has no section and takes the first CP, "CP A"; "CP B" finds its own letter in "CE1 B";
    // "CE1 B" falls back on the only CE2. CM2 has no level above it and gives an empty name. "CLIN
    // CP" stays put although it contains a level, and "Atelier" comes back unchanged although it
    // is not in the list.
    const QList<std::pair<QString, QString>> cases = {
        {"PS", "MS"},     {"MS", "GS"},      {"GS", "CP A"},  {"CP A", "CE1 A"}, {"CP B", "CE1 B"}, {"CE1 B", "CE2"},
        {"CE2", "CM1"},   {"CM1", "CM2"},    {"CM2", ""},     {"CLIN CP", "CLIN CP"}, {"ULIS", "ULIS"},
        {"Atelier", "Atelier"}};
    for (const auto &[from, to] : cases)
        EXPECT_EQ(maintenance::proposedNextClass(from, classes), to) << from.toStdString();
}

TEST(Promotion, ReadsDoubleLevelsFullNamesAndTheToutePetiteSection)
{
    using L = QList<int>;
    // The lists are compared in order, lower level first. A level written twice in one name, as in
    // "CM1 COURS MOYEN 1ERE ANNEE", counts once, and a ULIS class gives no level even when its
    // name contains some.
    const QList<std::pair<QString, L>> cases = {
        {"CE1-CE2", {maintenance::CE1, maintenance::CE2}},
        {"CM1/CM2 B", {maintenance::CM1, maintenance::CM2}},
        {"PS-MS", {maintenance::PS, maintenance::MS}},
        {"TPS", {maintenance::TPS}},
        {"Toute petite section", {maintenance::TPS}},
        {"Cours préparatoire", {maintenance::CP}},
        {"Cours élémentaire 1", {maintenance::CE1}},
        {"Cours moyen 2", {maintenance::CM2}},
        {"CM1 COURS MOYEN 1ERE ANNEE", {maintenance::CM1}},
        {"GS-CP", {maintenance::GS, maintenance::CP}},
        {"UPE2A", {}},
        {"ULIS CE1-CE2", {}},
    };
    for (const auto &[name, levels] : cases)
        EXPECT_EQ(maintenance::classLevels(name).levels, levels) << name.toStdString();
    // What remains once the level is taken out comes back in lower case, so "A" and "a" give the
    // same section.
    EXPECT_EQ(maintenance::classLevels("CP A").rest, "a");
}

TEST(Promotion, TheEndingSchoolYearAndTheRemovalDateFollowTheFirstOfSeptember)
{
    // 10 July and 15 August 2027 end the same school year; September starts the next one.
    const QList<std::pair<QDate, int>> cases = {{QDate(2027, 7, 10), 2026}, {QDate(2027, 8, 15), 2026},
                                                {QDate(2027, 8, 31), 2026}, {QDate(2027, 9, 1), 2027},
                                                {QDate(2027, 6, 30), 2026}, {QDate(2026, 12, 15), 2026}};
    // The result is the year in which the school year began: 31 August 2027 still gives 2026, and
    // one day later gives 2027.
    for (const auto &[day, first] : cases) {
        EXPECT_EQ(maintenance::endingSchoolYear(day), first) << day.toString().toStdString();
    }
    // The argument is the first calendar year, so the end falls in the following one.
    EXPECT_EQ(maintenance::endOfSchoolYear(2026), QDate(2027, 8, 31));
    EXPECT_EQ(maintenance::promotionCopyName(2026), "Avant passage 2026-2027.mdb");
}

TEST(Promotion, OnTenthJulyAndFifteenthAugustTheLeaversAreRemovedOnTheLastDayOfTheEndingYear)
{
    for (const QDate day : {QDate(2027, 7, 10), QDate(2027, 8, 15)}) {
        // A new school for each day: on a shared one the second turn would meet the promotion
        // already recorded and ask one more question than the single Yes answers.
        ExampleSchool school;
        const FixedClock clock(day);
        const auto plan = maintenance::promotionPlan(school.dir.path(), day);
        EXPECT_EQ(plan.firstYear, 2026);
        EXPECT_EQ(plan.removedOn, QDate(2027, 8, 31));
        ScriptedDialogs d;
        d.answer(Answer::Yes);
        const auto outcome = maintenance::runPromotion(d, clock, school.dir.path(), plan);
        ASSERT_TRUE(outcome.done);
        EXPECT_EQ(QFileInfo(outcome.copy).fileName(), "Avant passage 2026-2027.mdb");
        store::Connection c(school.db());
        const auto removed = store::readRemovedPupils(c);
        // Without this check an empty list would let the loop below pass without testing anything.
        ASSERT_FALSE(removed.isEmpty());
        for (const auto &r : removed)
            EXPECT_EQ(r.removedOn, QDate(2027, 8, 31));
        const auto last = store::lastPromotion(c);
        ASSERT_TRUE(last);
        EXPECT_EQ(last->schoolYear, "2026-2027");
        // The record keeps the day the promotion was really run, unlike the removal date, which is
        // the end of the school year.
        EXPECT_EQ(last->doneOn, day);
    }
}

TEST(Promotion, TheExampleSchoolMovesEveryPupilArchivesTheLeaversAndSavesFirst)
{
    ExampleSchool school;
    // Must be read before runPromotion, as it is the reference for both the copy and the moves.
    const QMap<int, QString> before = classes(school.db());
    const auto plan = maintenance::promotionPlan(school.dir.path(), kEndOfYear.today());
    const auto proposed = [&](const QString &from) {
        return maintenance::proposedNextClass(from, plan.classes);
    };
    EXPECT_EQ(proposed("PETITE SECTION MATERNELLE"), "MOYENNE SECTION MATERNELLE");
    EXPECT_EQ(proposed("GRANDE SECTION MATERNELLE"), "CP COURS PREPARATOIRE");
    EXPECT_EQ(proposed("CM1 COURS MOYEN 1ERE ANNEE"), "CM2 COURS MOYEN 2EME ANNEE");
    EXPECT_EQ(proposed("CM2 COURS MOYEN 2EME ANNEE"), "");
    EXPECT_EQ(proposed("CLIN CLASSE D'INITIATION"), "CLIN CLASSE D'INITIATION");
    // The plan has an entry for each pupil, leavers included; they are marked by a flag, not left
    // out.
    EXPECT_EQ(plan.pupils.size(), before.size());

    ScriptedDialogs d;
    d.answer(Answer::Yes);
    const auto outcome = maintenance::runPromotion(d, kEndOfYear, school.dir.path(), plan);
    ASSERT_TRUE(outcome.done);
    // The copy made first is the database as it was.
    EXPECT_EQ(outcome.copy, QDir::toNativeSeparators(school.dir.filePath("Database/Avant passage 2026-2027.mdb")));
    // Opening the copy and finding the old classes shows it was taken before the first change and
    // is a readable database.
    EXPECT_EQ(classes(outcome.copy), before);
    EXPECT_TRUE(d.shown.last().text.contains("Avant passage 2026-2027.mdb"));

    const QMap<int, QString> after = classes(school.db());
    int leavers = 0;
    for (const auto &p : plan.pupils) {
        if (p.leaves) {
            // A leaver's row is gone from the pupils' table, not merely left without class.
            EXPECT_FALSE(after.contains(p.id));
            ++leavers;
        } else {
            EXPECT_EQ(after.value(p.id), p.to) << p.id;
        }
    }
    // The example must contain at least one leaver, or the counts below would agree at zero.
    EXPECT_GT(leavers, 0);
    EXPECT_EQ(outcome.left, leavers);
    EXPECT_EQ(outcome.leaverIds.size(), leavers);
    EXPECT_EQ(after.size(), before.size() - leavers);
    store::Connection c(school.db());
    const auto removed = store::readRemovedPupils(c);
    ASSERT_EQ(removed.size(), leavers);
    for (const auto &r : removed) {
        EXPECT_EQ(r.classLeft, "CM2 COURS MOYEN 2EME ANNEE");
        EXPECT_EQ(r.removedOn, QDate(2027, 8, 31));
    }
}

TEST(Promotion, ASecondPromotionOfTheSameYearAsksNamingItAndKeepsTheFirstCopy)
{
    ExampleSchool school;
    const QMap<int, QString> before = classes(school.db());
    ScriptedDialogs first;
    first.answer(Answer::Yes);
    const auto done = maintenance::runPromotion(first, kEndOfYear, school.dir.path(),
                                                maintenance::promotionPlan(school.dir.path(), kEndOfYear.today()));
    ASSERT_TRUE(done.done);
    const QMap<int, QString> once = classes(school.db());

    // A mis-click later in the summer: asked first, naming the year done; No changes nothing.
    const FixedClock august(QDate(2027, 8, 20));
    ScriptedDialogs again;
    again.answer(Answer::No);
    EXPECT_FALSE(maintenance::runPromotion(again, august, school.dir.path(),
                                           maintenance::promotionPlan(school.dir.path(), august.today()))
                     .done);
    // One dialog only: No to the warning stops there, before the ordinary confirmation.
    ASSERT_EQ(again.shown.size(), 1);
    EXPECT_EQ(again.shown[0].icon, Icon::Critical);
    EXPECT_TRUE(again.shown[0].text.contains("le passage de fin d'année scolaire 2026-2027"));
    EXPECT_TRUE(again.shown[0].text.contains("a déjà été fait le 03/07/2027."));
    EXPECT_EQ(classes(school.db()), once);

    // Confirmed twice, it is done again, beside the first copy.
    ScriptedDialogs sure;
    // The first Yes answers the warning about the year already done, the second the ordinary
    // confirmation.
    sure.answer(Answer::Yes);
    sure.answer(Answer::Yes);
    const auto second = maintenance::runPromotion(sure, august, school.dir.path(),
                                                  maintenance::promotionPlan(school.dir.path(), august.today()));
    EXPECT_TRUE(second.done);
    // The name is already taken by the July copy, so a number is added instead of overwriting it.
    EXPECT_EQ(QFileInfo(second.copy).fileName(), "Avant passage 2026-2027 (2).mdb");
    EXPECT_EQ(classes(done.copy), before);

    // The next school year's promotion is not asked about.
    const FixedClock nextYear(QDate(2028, 7, 1));
    ScriptedDialogs next;
    next.answer(Answer::No);
    maintenance::runPromotion(next, nextYear, school.dir.path(), maintenance::promotionPlan(school.dir.path(), nextYear.today()));
    // July 2028 closes 2027-2028, which has no promotion recorded, so the first and only dialog is
    // the ordinary confirmation.
    ASSERT_EQ(next.shown.size(), 1);
    EXPECT_TRUE(next.shown[0].text.startsWith("Confirmez-vous le passage de fin d'année scolaire 2027-2028 ?"));
}

TEST(Promotion, DoubleLevelClassesAndTheToutePetiteSectionMovePupilByPupilAsChosen)
{
    tivolan::testing::DbFixture db;
    db.create();
    for (const char *c : {"TPS-PS", "MS-GS", "CP", "CE1-CE2", "CM1-CM2"})
        db.addClass("X", c, "");
    // Ending 2026-2027: a CE1 pupil is born in 2019, a CE2 pupil in 2018...
    struct P { const char *name; const char *classe; int born; };
    // In a double-level class the birth year tells the pupil's level. With 2026 as first year,
    // 2026 - 2019 = 7 is a CE1, whose next level CE2 is in the same class, so he stays; 2026 -
    // 2018 = 8 is a CE2, who goes up to CM1-CM2.
    const QList<P> pupils = {{"TPS", "TPS-PS", 2024}, {"PS", "TPS-PS", 2023}, {"GS", "MS-GS", 2021},
                             {"CE1", "CE1-CE2", 2019}, {"CE2", "CE1-CE2", 2018}, {"KEPT", "CE1-CE2", 2019},
                             {"CM1", "CM1-CM2", 2017}, {"CM2", "CM1-CM2", 2016}, {"NOCLASS", "", 2019}};
    QMap<QString, int> id;
    for (const P &p : pupils)
        id.insert(p.name, db.addPupil(p.name, "x", "1", QDate(p.born, 3, 1), p.classe));
    // Closed before the promotion code opens the same file by its folder.
    db.close();

    auto plan = maintenance::promotionPlan(db.folder(), QDate(2027, 7, 1));
    QMap<QString, QString> proposed;
    // The marker keeps a leaver apart from a pupil without class, whose proposed class is also
    // empty.
    for (const auto &p : plan.pupils)
        proposed.insert(p.noms, p.leaves ? "(part)" : p.to);
    EXPECT_EQ(proposed, (QMap<QString, QString>{{"TPS", "TPS-PS"}, {"PS", "MS-GS"}, {"GS", "CP"},
                                                 {"CE1", "CE1-CE2"}, {"CE2", "CM1-CM2"}, {"KEPT", "CE1-CE2"},
                                                 {"CM1", "CM1-CM2"}, {"CM2", "(part)"}, {"NOCLASS", ""}}));
    // The pupils without class are in the plan, last.
    EXPECT_EQ(plan.pupils.last().noms, "NOCLASS");

    // The director keeps a CE1 pupil back (he stays a CE1 in the same class)
    // and places the pupil without class in CP.
    for (auto &p : plan.pupils) {
        // Only this entry is edited, as KEPT is already proposed for CE1-CE2. runPromotion applies
        // the plan it is given, so the choice made here reaches the database.
        if (p.noms == "NOCLASS")
            p.to = "CP";
    }
    ScriptedDialogs d;
    d.answer(Answer::Yes);
    const auto outcome = maintenance::runPromotion(d, FixedClock(QDate(2027, 7, 1)), db.folder(), plan);
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(outcome.left, 1);
    const QMap<int, QString> after = classes(db.dbPath());
    EXPECT_EQ(after.value(id["PS"]), "MS-GS");
    EXPECT_EQ(after.value(id["TPS"]), "TPS-PS");
    EXPECT_EQ(after.value(id["CE2"]), "CM1-CM2");
    EXPECT_EQ(after.value(id["KEPT"]), "CE1-CE2");
    EXPECT_EQ(after.value(id["NOCLASS"]), "CP");
    EXPECT_FALSE(after.contains(id["CM2"]));
    // Only changes of class name count. TPS, CE1, KEPT and CM1 go on in the same class, and CM2 is
    // counted in left: 4 + 4 + 1 makes the nine pupils.
    EXPECT_EQ(outcome.moved, 4); // PS, GS, CE2 and the pupil without class
}

TEST(Promotion, CancelledChangesNothing)
{
    ExampleSchool school;
    // Raw bytes are compared, so even a write that left the classes as they were would show.
    const QByteArray original = contents(school.db());
    ScriptedDialogs d;
    d.answer(Answer::No);
    EXPECT_FALSE(maintenance::runPromotion(d, kEndOfYear, school.dir.path(),
                                           maintenance::promotionPlan(school.dir.path(), kEndOfYear.today()))
                     .done);
    EXPECT_EQ(contents(school.db()), original);
    // The folder for copies does not exist either, so the copy is made only after the
    // confirmation.
    EXPECT_FALSE(QDir(school.dir.filePath("Database")).exists());
}
