// The year-end promotion window: the numbers shown follow the choices.
#include "dashboard/promotion_window.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tivolan;

TEST(PromotionWindow, ShowsTheResultingNumbersAndWritesNothingUntilConfirmed)
{
    tivolan::testing::DbFixture db;
    db.create();
    db.addClass("A", "CP", "CP");
    db.addClass("B", "CE1", "CE1");
    db.addClass("C", "CM2", "CM2");
    for (const auto &[name, classe] : QList<std::pair<QString, QString>>{{"A", "CP"}, {"B", "CP"}, {"C", "CE1"}, {"D", "CM2"}})
        db.addPupil(name, "x", "1", QDate(2018, 1, 1), classe);
    db.close();
    QFile file(db.dbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    tivolan::testing::ScriptedDialogs dialogs;
    FixedClock clock(QDate(2027, 7, 3));
    int released = 0;
    dashboard::PromotionWindow window(dialogs, clock, db.folder(), [&] { ++released; });
    ASSERT_TRUE(window.load());
    auto *table = window.findChild<QTableWidget *>("classespassage");
    auto *leaving = window.findChild<QLabel *>("partants");
    ASSERT_TRUE(table && leaving);
    const auto numbers = [&] {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            out << table->item(r, 0)->text() + ":" + table->item(r, 1)->text() + ">"
                       + qobject_cast<QComboBox *>(table->cellWidget(r, 2))->currentText() + ":" + table->item(r, 3)->text();
        return out;
    };
    // Each row: class, pupils > next year's class, pupils the class will have.
    // CP (2) -> CE1; CE1 (1) stays, the school having no CE2; CM2 (1) leaves.
    EXPECT_EQ(numbers(), (QStringList{"CP:2>CE1:0", "CE1:1>CE1:3", "CM2:1>(quitte l'école):0"}));
    EXPECT_TRUE(leaving->text().startsWith("Quittent l'école: 1 élève(s)"));

    window.findChild<QComboBox *>("vers1")->setCurrentText("CM2");
    EXPECT_EQ(numbers(), (QStringList{"CP:2>CE1:0", "CE1:1>CM2:2", "CM2:1>(quitte l'école):1"}));

    dialogs.answer(Answer::No);
    QTest::mouseClick(window.findChild<QPushButton *>("validerpassage"), Qt::LeftButton);
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(dialogs.allAnswersUsed());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}
