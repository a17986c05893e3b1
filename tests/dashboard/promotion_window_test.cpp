// The year-end promotion window: every pupil with his proposed class, the
// school year and the date of removal changeable, the numbers following the
// choices, nothing written until confirmed.
#include "dashboard/promotion_window.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tivolan;

namespace {

QStringList cells(QTableWidget *t, bool visibleOnly = false)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r) {
        if (visibleOnly && t->isRowHidden(r))
            continue;
        QStringList row;
        for (int c = 0; c < t->columnCount(); ++c)
            row << (t->item(r, c) ? t->item(r, c)->text() : QString());
        out << row.join("|");
    }
    return out;
}

} // namespace

TEST(PromotionWindow, ShowsEachPupilWithHisClassNextYearAndWritesNothingUntilConfirmed)
{
    tivolan::testing::DbFixture db;
    db.create();
    db.addClass("A", "CP", "CP");
    db.addClass("B", "CE1-CE2", "CE");
    db.addClass("C", "CM2", "CM2");
    db.addPupil("A", "x", "1", QDate(2020, 1, 1), "CP");
    db.addPupil("B", "x", "1", QDate(2019, 1, 1), "CE1-CE2");
    db.addPupil("C", "x", "1", QDate(2018, 1, 1), "CE1-CE2");
    db.addPupil("D", "x", "1", QDate(2016, 1, 1), "CM2");
    const int e = db.addPupil("E", "x", "1", QDate(2019, 1, 1), "");
    db.close();
    QFile file(db.dbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    tivolan::testing::ScriptedDialogs dialogs;
    FixedClock clock(QDate(2027, 8, 15));
    int released = 0;
    dashboard::PromotionWindow window(dialogs, clock, db.folder(), [&] { ++released; });
    ASSERT_TRUE(window.load());
    // The school year that ends and the date of removal of the leavers.
    EXPECT_EQ(window.findChild<QComboBox *>("anneepassage")->currentText(), "2026-2027");
    EXPECT_EQ(window.findChild<QDateEdit *>("dateradiation")->date(), QDate(2027, 8, 31));
    auto *pupils = window.findChild<QTableWidget *>("elevespassage");
    auto *numbers = window.findChild<QTableWidget *>("classespassage");
    auto *leaving = window.findChild<QLabel *>("partants");
    ASSERT_TRUE(pupils && numbers && leaving);
    // The CE1-CE2 class splits by level: the CE1 pupil stays in it as a CE2;
    // the CE2 pupil stays too, the school having no CM1 (the director
    // chooses); the pupil without class is shown.
    EXPECT_EQ(cells(pupils), (QStringList{"CP|A|x|01/01/2020|CE1-CE2", "CE1-CE2|B|x|01/01/2019|CE1-CE2",
                                          "CE1-CE2|C|x|01/01/2018|CE1-CE2", "CM2|D|x|01/01/2016|(quitte l'école)",
                                          "(sans classe)|E|x|01/01/2019|(sans classe)"}));
    EXPECT_EQ(cells(numbers), (QStringList{"CP|1|0", "CE1-CE2|2|3", "CM2|1|0", "(sans classe)|1|1"}));
    EXPECT_TRUE(leaving->text().startsWith("Quittent l'école: 1 élève(s)"));

    // One pupil placed, then a whole class through the shortcut.
    EXPECT_TRUE(window.setDestination(e, "CP"));
    EXPECT_EQ(cells(numbers), (QStringList{"CP|1|1", "CE1-CE2|2|3", "CM2|1|0"}));
    window.findChild<QComboBox *>("classemontree")->setCurrentText("CE1-CE2");
    EXPECT_EQ(cells(pupils, true).size(), 2);
    window.findChild<QComboBox *>("touteclasse")->setCurrentText("CM2");
    QTest::mouseClick(window.findChild<QPushButton *>("appliquerclasse"), Qt::LeftButton);
    EXPECT_EQ(cells(numbers), (QStringList{"CP|1|1", "CE1-CE2|2|1", "CM2|1|2"}));

    // Another school year proposes again and dates the leavers to its end.
    window.setSchoolYear(2025);
    EXPECT_EQ(window.findChild<QDateEdit *>("dateradiation")->date(), QDate(2026, 8, 31));
    EXPECT_EQ(window.plan().firstYear, 2025);

    dialogs.answer(Answer::No);
    QTest::mouseClick(window.findChild<QPushButton *>("validerpassage"), Qt::LeftButton);
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(dialogs.allAnswersUsed());
    EXPECT_TRUE(dialogs.shown.last().text.startsWith("Confirmez-vous le passage de fin d'année scolaire 2025-2026 ?"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// Long class names and a surname of the longest kind: at the width the window
// asks for, every column of both tables is whole, next year's class first of
// all (it is what the director checks).
TEST(PromotionWindow, AsksForTheWidthThatShowsEveryColumnWhole)
{
    tivolan::testing::DbFixture db;
    db.create();
    db.addClass("A", "GRANDE SECTION MATERNELLE", "GS");
    db.addClass("B", "Cours préparatoire", "CP");
    db.addClass("C", "CM1 COURS MOYEN 1ERE ANNEE", "CM1");
    db.addClass("D", "SPECIALISEE ULIS ECOLE", "SPEC");
    db.addPupil("D'ALMEIDA-FERREIRA DE OLIVEIRA", "Anaïs Éléonore Marie-Thé", "2", QDate(2020, 1, 1),
                "GRANDE SECTION MATERNELLE");
    db.addPupil("B", "x", "1", QDate(2019, 1, 1), "Cours préparatoire");
    db.close();
    tivolan::testing::ScriptedDialogs dialogs;
    FixedClock clock(QDate(2027, 6, 15));
    dashboard::PromotionWindow window(dialogs, clock, db.folder(), [] {});
    ASSERT_TRUE(window.load());
    window.resize(window.sizeHint());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const char *name : {"elevespassage", "classespassage"}) {
        SCOPED_TRACE(name);
        auto *t = window.findChild<QTableWidget *>(name);
        ASSERT_TRUE(t);
        for (int c = 0; c < t->columnCount(); ++c) {
            SCOPED_TRACE(c);
            EXPECT_GE(t->columnWidth(c), std::max(static_cast<const QAbstractItemView *>(t)->sizeHintForColumn(c), t->horizontalHeader()->sectionSizeHint(c)));
            EXPECT_LE(t->columnViewportPosition(c) + t->columnWidth(c), t->viewport()->width());
            EXPECT_GE(t->columnViewportPosition(c), 0);
        }
    }
}

// On a 1024-pixel screen the whole window fits, its buttons included, even
// with class names as long as the register allows: the tables scroll, the
// lists shorten.
TEST(PromotionWindow, FitsA1024PixelScreen)
{
    tivolan::testing::DbFixture db;
    db.create();
    const QString longName(QStringLiteral("CLASSE A DOUBLE NIVEAU CE1-CE2 DE MADAME"));
    ASSERT_EQ(longName.size(), 40);
    db.addClass("A", longName, "CE12");
    db.addClass("B", "CM1-CM2", "CM");
    db.addPupil("D'ALMEIDA-FERREIRA DE OLIVEIRA", "Anaïs Éléonore Marie-Thé", "2", QDate(2019, 1, 1), longName);
    db.close();
    tivolan::testing::ScriptedDialogs dialogs;
    FixedClock clock(QDate(2027, 6, 15));
    dashboard::PromotionWindow window(dialogs, clock, db.folder(), [] {});
    ASSERT_TRUE(window.load());
    EXPECT_LE(window.minimumSizeHint().width(), 1000);
}
