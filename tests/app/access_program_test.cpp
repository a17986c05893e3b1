// A register converted from the former Windows program's Access file is a
// register like any other: it opens in the program, its class lists come
// out, and a new pupil takes the next record number.

#include "app/program.h"
#include "formats/access_conversion.h"
#include "record/record_store.h"
#include "store/connection.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tivolan;

TEST(ConvertedAccessRegister, OpensShowsAClassListAndTakesANewPupilWithTheNextNumber)
{
    QTemporaryDir dir;
    const QString mabase = QDir(dir.path()).filePath(QStringLiteral("Mabase.mdb"));
    formats::convertAccessRegister(QStringLiteral(TIVOLAN_JET_DATA "/registre-jet3.mdb"), mabase);

    tivolan::testing::ScriptedDialogs dialogs;
    const FixedClock clock(QDate(2026, 12, 15));
    {
        Program program(dialogs, clock, dir.path(), [] {});
        program.start();
        for (const auto &box : dialogs.shown)
            EXPECT_NE(box.icon, Icon::Critical) << box.text.toStdString();

        auto *zl1 = program.dashboard().findChild<QListWidget *>(QStringLiteral("zl1"));
        ASSERT_NE(zl1, nullptr);
        int row = -1;
        for (int i = 0; i < zl1->count() && row < 0; ++i)
            if (zl1->item(i)->text().contains(QStringLiteral("Cours préparatoire")))
                row = i;
        ASSERT_GE(row, 0);
        dialogs.answer(Answer::Yes);
        zl1->setCurrentRow(row);
        Q_EMIT zl1->itemDoubleClicked(zl1->item(row));
        const QString text = program.documentWindow().findChild<QPlainTextEdit *>(QStringLiteral("RichTextBox1"))->toPlainText();
        EXPECT_TRUE(text.contains(QStringLiteral("LISTE DES ELEVES DE LA CLASSE DE COURS PRÉPARATOIRE"))) << text.left(600).toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("D'ARTAGNAN 10  Chloé           11/11/2018   POR CP   LYON1")));
    }

    store::Connection c(mabase);
    const int next = record::nextFreeId(c);
    EXPECT_EQ(next, 152); // 151 records, and no record holds 152
    record::insertRecord(c, next, {{QStringLiteral("NOMS"), QStringLiteral("NOUVEAU")}});
    EXPECT_EQ(record::countPupils(c), 152);
}
