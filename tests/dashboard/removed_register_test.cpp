// The register window of removed pupils, driven as a user would.
#include "dashboard/removed_register.h"
#include "store/archive.h"
#include "store/readers.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tivolan;

namespace {

// Keeps each document's text in the order received, so that a test can count the documents and
// read what would have been shown.
struct Sink : documents::DocumentSink {
    QStringList documents;
    void ShowDocument(const QString &text) override { documents << text; }
};
struct NoProgress : documents::ProgressSink {
    void showProgress() override {}
    void setProgress(double) override {}
    void hideProgress() override {}
};

// Joins columns 0 and 1 of the rows left visible, in table order. The search hides rows instead of
// removing them, so a position in this list is not always the row number in the table.
QStringList visibleNames(QTableWidget *t)
{
    QStringList names;
    for (int r = 0; r < t->rowCount(); ++r)
        if (!t->isRowHidden(r))
            names << t->item(r, 0)->text() + " " + t->item(r, 1)->text();
    return names;
}

} // namespace

TEST(RemovedRegisterWindow, ListsSearchesPrintsAgainAndReenrols)
{
    tivolan::testing::DbFixture db;
    db.create();
    db.addSchool();
    db.addClass("A", "CP A", "CPA");
    const QList<std::pair<QString, QString>> pupils = {{"N'DIAYE", "Awa"}, {"DURAND", "Lucie"}, {"ÉMERY", "Paul"}};
    // Each pupil is first enrolled, then archived by the number addPupil returns. The three are
    // given out of alphabetical order, so the order checked below must come from the window.
    for (const auto &[noms, prenoms] : pupils) {
        store::Pupil p;
        p.noms = noms;
        p.prenoms = prenoms;
        p.nele = QDate(2019, 4, 2);
        p.neA = "LYON";
        p.inscritle = QDate(2025, 9, 1);
        p.classe = "CP A";
        ASSERT_TRUE(store::archivePupil(db.conn(), db.addPupil(p), QDate(2026, 11, 20)));
    }
    db.close();

    tivolan::testing::ScriptedDialogs dialogs;
    FixedClock clock(QDate(2026, 12, 15));
    Sink sink;
    NoProgress progress;
    // The context is built anew on each call. The lambda holds the dialogs, clock, sink and
    // progress by reference, so they are declared before the window and outlive it.
    dashboard::RemovedRegister window([&] {
        return documents::CommandContext{dialogs, clock, db.folder(), sink, progress, {}, {}, "Année scolaire 2026 - 2027"};
    });
    window.reload();
    auto *table = window.findChild<QTableWidget *>("listeradies");
    auto *search = window.findChild<QLineEdit *>("rechercheradies");
    auto *print = window.findChild<QPushButton *>("reimprimer");
    auto *reenrol = window.findChild<QPushButton *>("reinscrire");
    ASSERT_TRUE(table && search && print && reenrol);
    // É sorts as E: ÉMERY stands between DURAND and N'DIAYE, where a sort by character code would
    // put it last.
    EXPECT_EQ(visibleNames(table), (QStringList{"DURAND Lucie", "ÉMERY Paul", "N'DIAYE Awa"}));
    EXPECT_EQ(table->item(0, 3)->text(), "CP A");
    EXPECT_EQ(table->item(0, 4)->text(), "20/11/2026");
    EXPECT_FALSE(print->isEnabled());

    // The typed letters skip the apostrophe as well as the case: "ndi" finds N'DIAYE. In the same
    // way "emer" finds ÉMERY without its accent.
    QTest::keyClicks(search, "ndi");
    EXPECT_EQ(visibleNames(table), QStringList{"N'DIAYE Awa"});
    search->clear();
    QTest::keyClicks(search, "emer");
    EXPECT_EQ(visibleNames(table), QStringList{"ÉMERY Paul"});

    // Row 1 is ÉMERY in the full table. DURAND, hidden by the search, still holds row 0.
    table->selectRow(1);
    ASSERT_TRUE(print->isEnabled());
    QTest::mouseClick(print, Qt::LeftButton);
    ASSERT_EQ(sink.documents.size(), 1);
    EXPECT_TRUE(sink.documents[0].contains("Paul ÉMERY né le 02/04/2019 à LYON"));
    EXPECT_TRUE(sink.documents[0].contains("le 20/11/2026"));

    // The answer is queued before the click, because the confirmation is asked and answered while
    // the click is being handled.
    dialogs.answer(Answer::Yes);
    QTest::mouseClick(reenrol, Qt::LeftButton);
    EXPECT_TRUE(dialogs.allAnswersUsed());
    search->clear();
    EXPECT_EQ(visibleNames(table), (QStringList{"DURAND Lucie", "N'DIAYE Awa"}));
    // The count is read from the database through a new connection, the fixture's being closed.
    // Three pupils were archived, so the single row in Eleves is the one just re-enrolled.
    store::Connection c(db.dbPath());
    EXPECT_EQ(store::countRows(c, store::t::Eleves), 1);
}

TEST(RemovedRegisterWindow, EveryAccessKeyIsItsOwnAndTheSelectionGivesOneDocument)
{
    tivolan::testing::DbFixture db;
    db.create();
    db.addSchool();
    for (const char *noms : {"AUBERT", "BLANC"}) {
        store::Pupil p;
        p.noms = noms;
        p.prenoms = "Eva";
        p.sexe = "2";
        p.nele = QDate(2016, 1, 2);
        p.neA = "LYON";
        p.inscritle = QDate(2020, 9, 1);
        p.classe = "CM2";
        ASSERT_TRUE(store::archivePupil(db.conn(), db.addPupil(p), QDate(2027, 8, 31)));
    }
    db.close();
    tivolan::testing::ScriptedDialogs dialogs;
    FixedClock clock(QDate(2027, 9, 15));
    Sink sink;
    NoProgress progress;
    dashboard::RemovedRegister window([&] {
        return documents::CommandContext{dialogs, clock, db.folder(), sink, progress, {}, {}, "Année scolaire 2027 - 2028"};
    });
    window.reload();
    // The access key of each button and of the search field's label, each once.
    QStringList keys;
    // The access key is the letter after the first "&", compared in lower case because Alt+R and
    // Alt+r are the same key. A button without "&" stops the test.
    for (const QPushButton *b : window.findChildren<QPushButton *>()) {
        const qsizetype amp = b->text().indexOf('&');
        ASSERT_GE(amp, 0) << b->text().toStdString();
        keys << b->text().mid(amp + 1, 1).toLower();
    }
    // The label's key is added by hand, not read from the window: if the label's text changes,
    // this letter must follow.
    keys << "r"; // "&Rechercher"
    QStringList unique = keys;
    unique.removeDuplicates();
    EXPECT_EQ(unique.size(), keys.size()) << keys.join(",").toStdString();

    auto *table = window.findChild<QTableWidget *>("listeradies");
    table->selectAll();
    auto *chosen = window.findChild<QPushButton *>("certificatsselection");
    ASSERT_TRUE(chosen->isEnabled());
    // Printing again works on one pupil, so with two rows selected its button is off while the one
    // for the selection is on.
    EXPECT_FALSE(window.findChild<QPushButton *>("reimprimer")->isEnabled());
    QTest::mouseClick(chosen, Qt::LeftButton);
    ASSERT_EQ(sink.documents.size(), 1);
    // Character 12 is the form feed. Two certificates in one document need one page break between
    // them, hence 1 and not 2.
    EXPECT_EQ(sink.documents[0].count(QChar(12)), 1);
    // The sexe "2" set above gives "née"; the pupils of the previous test, with no sexe set, were
    // printed with "né".
    EXPECT_TRUE(sink.documents[0].contains("Eva AUBERT née le 02/01/2016 à LYON"));
    EXPECT_TRUE(sink.documents[0].contains("Eva BLANC née le 02/01/2016 à LYON"));
}
