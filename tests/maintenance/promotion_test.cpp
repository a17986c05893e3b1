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

const QString kExampleData = QStringLiteral(TIVOLAN_EXAMPLE_DATA);
const FixedClock kEndOfYear(QDate(2027, 7, 3));

// Record number -> class of every pupil.
QMap<int, QString> classes(const QString &path)
{
    store::Connection c(path);
    QMap<int, QString> out;
    for (const store::Pupil &p : store::readPupilsByName(c))
        out.insert(p.id, p.classe);
    return out;
}

struct ExampleSchool {
    QTemporaryDir dir;
    ExampleSchool()
    {
        example::writeDatabase(kExampleData, dir.path(), QDate(2026, 12, 15));
        QFile::rename(dir.filePath("Defbase.mdb"), dir.filePath("Mabase.mdb"));
    }
    QString db() const { return dir.filePath("Mabase.mdb"); }
};

} // namespace

TEST(Promotion, ProposesTheNextLevelKeepsSpecialClassesAndPrefersTheSameSection)
{
    const QStringList classes{"PS", "MS", "GS", "CP A", "CP B", "CE1 A", "CE1 B", "CE2", "CM1", "CM2", "CLIN CP", "ULIS"};
    const QList<std::pair<QString, QString>> cases = {
        {"PS", "MS"},     {"MS", "GS"},      {"GS", "CP A"},  {"CP A", "CE1 A"}, {"CP B", "CE1 B"}, {"CE1 B", "CE2"},
        {"CE2", "CM1"},   {"CM1", "CM2"},    {"CM2", ""},     {"CLIN CP", "CLIN CP"}, {"ULIS", "ULIS"},
        {"Atelier", "Atelier"}};
    for (const auto &[from, to] : cases)
        EXPECT_EQ(maintenance::proposedNextClass(from, classes), to) << from.toStdString();
}

TEST(Promotion, TheExampleSchoolMovesEveryPupilArchivesTheLeaversAndSavesFirst)
{
    ExampleSchool school;
    const QMap<int, QString> before = classes(school.db());
    const auto plan = maintenance::promotionPlan(school.dir.path());
    // The example school's levels, in the order of its class table.
    QMap<QString, QString> next;
    for (const auto &m : plan)
        next.insert(m.from, m.to);
    EXPECT_EQ(next.value("PETITE SECTION MATERNELLE"), "MOYENNE SECTION MATERNELLE");
    EXPECT_EQ(next.value("GRANDE SECTION MATERNELLE"), "CP COURS PREPARATOIRE");
    EXPECT_EQ(next.value("CM1 COURS MOYEN 1ERE ANNEE"), "CM2 COURS MOYEN 2EME ANNEE");
    EXPECT_EQ(next.value("CM2 COURS MOYEN 2EME ANNEE"), "");
    EXPECT_EQ(next.value("CLIN CLASSE D'INITIATION"), "CLIN CLASSE D'INITIATION");

    ScriptedDialogs d;
    d.answer(Answer::Yes);
    const auto outcome = maintenance::runPromotion(d, kEndOfYear, school.dir.path(), plan);
    ASSERT_TRUE(outcome.done);
    // The copy made first is the database as it was.
    EXPECT_EQ(outcome.copy, QDir::toNativeSeparators(school.dir.filePath("Database/Avant passage 2026-2027.mdb")));
    EXPECT_EQ(classes(outcome.copy), before);
    EXPECT_TRUE(d.shown.last().text.contains("Avant passage 2026-2027.mdb"));

    const QMap<int, QString> after = classes(school.db());
    int leavers = 0;
    for (auto it = before.begin(); it != before.end(); ++it) {
        const QString to = next.value(it.value());
        if (to.isEmpty()) {
            EXPECT_FALSE(after.contains(it.key()));
            ++leavers;
        } else {
            EXPECT_EQ(after.value(it.key()), to) << it.key();
        }
    }
    EXPECT_GT(leavers, 0);
    EXPECT_EQ(outcome.left, leavers);
    EXPECT_EQ(after.size(), before.size() - leavers);
    store::Connection c(school.db());
    const auto removed = store::readRemovedPupils(c);
    ASSERT_EQ(removed.size(), leavers);
    for (const auto &r : removed) {
        EXPECT_EQ(r.classLeft, "CM2 COURS MOYEN 2EME ANNEE");
        EXPECT_EQ(r.removedOn, QDate(2027, 7, 3));
    }
}

TEST(Promotion, ASecondPromotionTheSameYearKeepsTheFirstCopy)
{
    ExampleSchool school;
    const QMap<int, QString> before = classes(school.db());
    QStringList copies;
    for (int run = 0; run < 2; ++run) {
        ScriptedDialogs d;
        d.answer(Answer::Yes);
        copies << maintenance::runPromotion(d, kEndOfYear, school.dir.path(), maintenance::promotionPlan(school.dir.path())).copy;
    }
    EXPECT_EQ(QFileInfo(copies[1]).fileName(), "Avant passage 2026-2027 (2).mdb");
    EXPECT_EQ(classes(copies[0]), before);
    EXPECT_NE(classes(copies[1]), before);
}

TEST(Promotion, CancelledChangesNothing)
{
    ExampleSchool school;
    const QByteArray original = contents(school.db());
    ScriptedDialogs d;
    d.answer(Answer::No);
    EXPECT_FALSE(maintenance::runPromotion(d, kEndOfYear, school.dir.path(), maintenance::promotionPlan(school.dir.path())).done);
    EXPECT_EQ(contents(school.db()), original);
    EXPECT_FALSE(QDir(school.dir.filePath("Database")).exists());
}
