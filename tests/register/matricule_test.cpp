// The registre matricule: every pupil ever enrolled, present and removed, in
// order of admission, as a document, as spreadsheet rows and in its window.
#include "example_db.h"
#include "maintenance/promotion.h"
#include "register/matricule.h"
#include "register/matricule_window.h"
#include "store/archive.h"
#include "store/readers.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::testing::DbFixture;
using tivolan::testing::ScriptedDialogs;

namespace {



// Keeps what the window hands over in order of arrival, so a test can check both the content and
// the number of deliveries: one click must leave one text and one set of rows.
struct Sink : documents::DocumentSink {
    QStringList documents;
    QList<documents::DocumentRows> rows;
    void ShowDocument(const QString &text) override { documents << text; }
    void setDocumentRows(const documents::DocumentRows &r) override { rows << r; }
};
// The command context takes a progress sink by reference, so one must exist even where the test
// has nothing to check about progress.
struct NoProgress : documents::ProgressSink {
    void showProgress() override {}
    void setProgress(double) override {}
    void hideProgress() override {}
};

// MARTIN admitted in 2019 and removed in 2026, DURAND admitted in 2020,
// ZOLA without a date of admission.
void smallRegister(DbFixture &fx)
{
    fx.create();
    fx.addSchool();
    // The pupils carry only the postal code 69100; this row is what lets the register print
    // VILLEURBANNE beside it.
    fx.addTown("V", "69100", "VILLEURBANNE", "VILL");
    store::Pupil d;
    d.sexe = "2";
    d.noms = "DURAND";
    d.prenoms = "Lucie";
    d.nele = QDate(2016, 5, 3);
    d.neA = "LYON";
    d.pere = "Jean DURAND";
    d.mere = "Marie DURAND";
    d.adresse = "4 rue Hugo";
    d.codePostal = "69100";
    d.inscritle = QDate(2020, 9, 1);
    d.classe = "CM1";
    d.matricule = "2020-001";
    // DURAND is stored before MARTIN although admitted a year later, so a register that merely
    // followed the record order would fail the tests.
    fx.addPupil(d);
    store::Pupil m;
    m.sexe = "1";
    m.noms = "MARTIN";
    m.prenoms = "Paul";
    m.nele = QDate(2015, 2, 1);
    m.neA = "BRON";
    m.pere = "Luc MARTIN";
    m.adresse = "1 place Grandclément";
    m.codePostal = "69100";
    m.inscritle = QDate(2019, 9, 2);
    m.classe = "CM2";
    m.matricule = "2019-007";
    const int martin = fx.addPupil(m);
    // The date given here is the birth date, left null; the admission date and the number are not
    // set either. The document shows them as "?", "?" and "-".
    fx.addPupil("ZOLA", "Emile", "1", QDate(), "CP");
    // Archiving needs the identifier returned by addPupil and the connection still open, so it
    // comes before close.
    ASSERT_TRUE(store::archivePupil(fx.conn(), martin, QDate(2026, 8, 31), "Collège Brossolette"));
    fx.close();
}

} // namespace

TEST(Matricule, TheDocumentListsPresentAndRemovedPupilsInOrderOfAdmission)
{
    DbFixture fx;
    smallRegister(fx);
    const reg::MatriculeDocument doc = reg::buildMatricule(fx.folder(), QDate(2026, 12, 15));
    const store::Connection c(fx.dbPath());
    // The heading, the head's name and the contact lines are taken from the stored school, so the
    // expected text follows the fixture's school instead of repeating it.
    const auto frame = documents::entetecole(store::readSchool(c), "Année scolaire 2026 - 2027");
    // Details are indented by 14 columns, the place where the name starts: a blank, "2019-007" and
    // five blanks, or a blank, "-" and twelve blanks. Sexe "2" gives the feminine forms (née,
    // Admise, Présente), "1" the masculine ones.
    const QString expected =
        frame.entete + QString(18, ' ') + "REGISTRE MATRICULE DES ELEVES INSCRITS" + LF + QString(18, ' ')
        + QString(38, '=') + LF + CR + QString(18, ' ') + "Tous les élèves inscrits depuis l'origine" + LF + CR + LF
        + " 2019-007     MARTIN Paul, né le 01/02/2015 à BRON" + LF
        + "              Parents: Luc MARTIN - 1 place Grandclément 69100 VILLEURBANNE" + LF
        + "              Admis le 02/09/2019 - Classe: CM2 - Radié le 31/08/2026 - Destination: Collège Brossolette" + LF + CR
        + " 2020-001     DURAND Lucie, née le 03/05/2016 à LYON" + LF
        + "              Parents: Jean DURAND et Marie DURAND - 4 rue Hugo 69100 VILLEURBANNE" + LF
        + "              Admise le 01/09/2020 - Classe: CM1 - Présente" + LF + CR
        + " -            ZOLA Emile, né le ?" + LF
        + "              Parents: non indiqués - adresse non indiquée" + LF
        + "              Admis le ? - Classe: CP - Présent" + LF + CR
        + LF + CR + "  3 élève(s) au registre: 2 présent(s), 1 radié(s)." + LF + CR + LF + CR
        + documents::DateLine(QDate(2026, 12, 15), frame.leboss) + documents::ContactLines(frame.numfax, frame.nomsite);
    // Comparing line by line shows where the texts part; the loop stops at the shorter one, so the
    // comparison of the whole text below is still needed to catch lines missing or added at the
    // end.
    const QStringList got = doc.text.split('\n'), want = expected.split('\n');
    for (int i = 0; i < std::min(got.size(), want.size()); ++i)
        EXPECT_EQ(got[i].toStdString(), want[i].toStdString()) << "line " << i + 1;
    EXPECT_EQ(doc.text, expected);
    ASSERT_EQ(doc.rows.rows.size(), 3);
    EXPECT_EQ(doc.rows.header.first(), "Numéro");
    // The rows give each parent a cell of their own: MARTIN has no mother recorded, so her cell is
    // empty and the address does not shift.
    EXPECT_EQ(doc.rows.rows.at(0),
              (QStringList{"2019-007", "MARTIN", "Paul", "M", "01/02/2015", "BRON", "Luc MARTIN", "", "1 place Grandclément",
                           "69100", "VILLEURBANNE", "02/09/2019", "CM2", "31/08/2026", "Collège Brossolette"}));
}

// A year stands for the school year starting in it. A pupil belongs to it if admitted before it
// ends and not removed before it starts; ZOLA, without an admission date, appears in each year
// asked for.
TEST(Matricule, ASchoolYearKeepsThePupilsEnrolledDuringIt)
{
    DbFixture fx;
    smallRegister(fx);
    const store::Connection c(fx.dbPath());
    const auto names = [&](std::optional<int> year) {
        QStringList out;
        for (const auto &e : reg::readMatricule(c, year))
            out << e.noms;
        return out;
    };
    EXPECT_EQ(names(2019), (QStringList{"MARTIN", "ZOLA"}));          // DURAND admitted the next year
    EXPECT_EQ(names(2025), (QStringList{"MARTIN", "DURAND", "ZOLA"})); // MARTIN left on its last day
    EXPECT_EQ(names(2026), (QStringList{"DURAND", "ZOLA"}));
    // The years run from the current one down to the earliest admission. That is MARTIN's, on
    // 02/09/2019, so removed pupils count as well.
    EXPECT_EQ(reg::matriculeYears(c, QDate(2026, 12, 15)).first(), 2026);
    EXPECT_EQ(reg::matriculeYears(c, QDate(2026, 12, 15)).last(), 2019);
}

TEST(Matricule, TheExampleSchoolAfterAPromotionListsEveryPupilOnceWithTheirDates)
{
    QTemporaryDir dir;
    example::writeDatabase(QStringLiteral(TIVOLAN_EXAMPLE_DATA), dir.path(), QDate(2026, 12, 15));
    // The example is written as Defbase.mdb, while the connections below open Mabase.mdb in the
    // same folder.
    QFile::rename(dir.filePath("Defbase.mdb"), dir.filePath("Mabase.mdb"));
    QMap<QString, QDate> admitted; // by surname, first names and birth date
    // The separator keeps the parts from running together, and a null birth date gives an empty
    // last part. Two pupils with the same key would share one map entry and upset the count below.
    const auto key = [](const QString &n, const QString &p, const QDate &d) { return n + "|" + p + "|" + d.toString(Qt::ISODate); };
    {
        // The admission dates are noted before the promotion moves anyone, and the block closes
        // this connection before runPromotion starts.
        const store::Connection c(dir.filePath("Mabase.mdb"));
        for (const store::Pupil &p : store::readPupilsByName(c))
            admitted.insert(key(p.noms, p.prenoms, p.nele), p.inscritle);
    }
    ScriptedDialogs d;
    d.answer(Answer::Yes);
    // The plan and the run use the same day, 3 July 2027, yet the removals are expected on 31
    // August, the last day of the school year.
    const FixedClock clock(QDate(2027, 7, 3));
    const auto outcome = maintenance::runPromotion(d, clock, dir.path(), maintenance::promotionPlan(dir.path(), clock.today()));
    ASSERT_TRUE(outcome.done);
    // At least one pupil must leave, otherwise the checks on removed entries would have nothing to
    // work on.
    ASSERT_GT(outcome.left, 0);

    const store::Connection c(dir.filePath("Mabase.mdb"));
    const auto entries = reg::readMatricule(c);
    // Equal counts, with each key known and none seen twice, prove that the promotion neither lost
    // nor doubled a pupil.
    ASSERT_EQ(entries.size(), admitted.size());
    QSet<QString> seen;
    int removed = 0;
    QDate previous;
    for (const auto &e : entries) {
        const QString k = key(e.noms, e.prenoms, e.nele);
        EXPECT_TRUE(admitted.contains(k)) << k.toStdString();
        EXPECT_FALSE(seen.contains(k)) << k.toStdString();
        seen.insert(k);
        EXPECT_EQ(e.admitted, admitted.value(k));
        // Undated entries are skipped without clearing the last date: with 2019, none, 2020, the
        // comparison is still between 2019 and 2020.
        if (e.admitted.isValid() && previous.isValid())
            EXPECT_LE(previous, e.admitted);
        if (e.admitted.isValid())
            previous = e.admitted;
        if (e.removed) {
            ++removed;
            EXPECT_EQ(e.removedOn, QDate(2027, 8, 31));
        } else {
            EXPECT_FALSE(e.removedOn.isValid());
        }
    }
    EXPECT_EQ(removed, outcome.left);
}

TEST(Matricule, TheWindowShowsTheRowsAndHandsTheDocumentWithItsRows)
{
    DbFixture fx;
    smallRegister(fx);
    ScriptedDialogs dialogs;
    FixedClock clock(QDate(2026, 12, 15));
    Sink sink;
    NoProgress progress;
    // The context is made anew at each call and refers to the locals above. They are declared
    // before the window, so they outlive it.
    reg::MatriculeWindow window([&] {
        return documents::CommandContext{dialogs, clock, fx.folder(), sink, progress, {}, {}, "Année scolaire 2026 - 2027"};
    });
    window.reload();
    EXPECT_EQ(window.table()->model()->rowCount(), 3);
    // The parents: a missing one leaves no stray separator.
    const auto *model = window.table()->model();
    EXPECT_EQ(model->index(0, 5).data().toString(), "Luc MARTIN");
    EXPECT_EQ(model->index(1, 5).data().toString(), "Jean DURAND / Marie DURAND");
    EXPECT_EQ(model->index(2, 5).data().toString(), "");
    EXPECT_EQ(window.findChild<QLabel *>("nombrematricule")->text(), "3 élève(s) au registre: 2 présent(s), 1 radié(s)");
    // MARTIN left on 31/08/2026, before this school year, so two rows remain, and the document
    // made next must follow the choice.
    window.chooseYear(2026);
    EXPECT_EQ(window.table()->model()->rowCount(), 2);
    QTest::mouseClick(window.findChild<QPushButton *>("documentmatricule"), Qt::LeftButton);
    ASSERT_EQ(sink.documents.size(), 1);
    // The year takes the place of the "depuis l'origine" heading, and DURAND follows it directly,
    // which shows that MARTIN is left out of the text too.
    EXPECT_TRUE(sink.documents[0].contains("Année scolaire 2026 - 2027" + LF + CR + LF + " 2020-001     DURAND Lucie"));
    ASSERT_EQ(sink.rows.size(), 1);
    EXPECT_EQ(sink.rows[0].rows.size(), 2);
}
