// The register of removed pupils: the removal keeps the pupil's row there,
// the certificate of removal is shown again as it was made, and a pupil
// removed by mistake comes back as he was.

#include "documents/pupil_documents.h"
#include "documents/removal_certificates.h"
#include "recorders.h"
#include "store/archive.h"
#include "store/readers.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::documents;

namespace {

// Follows a pupil out of the school and back: removal into the register, reprint of the
// certificate, re-enrolment, and correction of a register entry. The fixture stores two pupils who
// differ by their number alone and keeps the raw row of the second, which later rows are compared
// with. Answers to the dialogs must be queued before a command runs, in the order in which it
// asks. Results are read from the database through new connections, so the tests see what was
// really stored.
const QString kTwinALine = QStringLiteral("2  - MARTIN-DESCHAMP Jean-Christophe 30/11/2016");

// Every field of a row with the engine's own type: what "unchanged" means.
QStringList rawRow(const store::Connection &c, const QString &table, const QString &where, const QVariantList &values)
{
    // The table name goes in quoted, as an accented name such as Elèves needs, while the values
    // are bound to the question marks. SELECT * keeps the columns in table order, and callers rely
    // on the key coming first.
    QSqlQuery q = c.exec("SELECT * FROM " + store::quoted(table) + " WHERE " + where, values);
    QStringList out;
    // No matching row gives an empty list, which a test uses to prove that a pupil is absent.
    if (!q.next())
        return out;
    // Each field becomes "name=type:value", for example "ID=qlonglong:2", so a number that came
    // back as text would count as a change.
    for (int i = 0; i < q.record().count(); ++i)
        out << q.record().fieldName(i) + "=" + q.value(i).typeName() + ":" + q.value(i).toString();
    return out;
}

class RemovedPupils : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.create();
        db.addSchool({{"sexe_dir", 1}, {"Nom_dirlo", "M. BERNARD"}});
        db.addClass("D", "CM2 B", "CM2B");
        store::Pupil p;
        p.sexe = "1";
        p.noms = "MARTIN-DESCHAMPS";
        p.prenoms = "Jean-Christophe";
        p.nele = QDate(2016, 11, 30);
        p.neA = "VILLEURBANNE";
        p.inscritle = QDate(2019, 9, 2);
        p.classe = "CM2 B";
        p.adresse = "4 place Lazare Goujon";
        p.telpere = "06 12 34 56 78";
        p.matricule = "2019-014";
        first = db.addPupil(p);
        twin = db.addPupil(p); // the same names: only the chosen record goes
        // The bystander. He has no birth date, so his certificate cannot be made, and his 7 is the
        // highest number in use, which the re-enrolment test counts on.
        db.row(store::t::Eleves, {{"ID", 7}, {"NOMS", "ZOLA"}, {"Prénoms", "Emile"}});
        // Taken while the connection is still open and before any command has run.
        before = rawRow(db.conn(), store::t::Eleves, "ID = ?", {twin});
        db.close();
    }

    CommandContext context()
    {
        return {dialogs, clock, db.folder(), sink, progress, {}, {}, QStringLiteral("Année scolaire 2026 - 2027")};
    }

    // Removes the twin as a user would: two confirmations, then the destination. The default is an
    // empty answer that was given, not a Cancel, so the removal goes through.
    bool remove(const QString &destination = {})
    {
        dialogs.answer(Answer::Yes);
        dialogs.answer(Answer::Yes);
        dialogs.type(destination);
        auto ctx = context();
        // The line of text would fit both pupils by name and birth date; the number is what tells
        // them apart.
        return runRemoval(ctx, {twin, kTwinALine});
    }

    // Opens a new connection on each call, so the list reflects the state after the last command.
    QList<store::RemovedPupil> removed()
    {
        const store::Connection c(db.dbPath());
        return store::readRemovedPupils(c);
    }

    tivolan::testing::DbFixture db;
    tivolan::testing::ScriptedDialogs dialogs;
    FixedClock clock{QDate(2026, 12, 15)};
    tivolan::testing::RecordingSink sink;
    tivolan::testing::RecordingProgress progress;
    int first = 0, twin = 0;
    QStringList before;
};

} // namespace

TEST_F(RemovedPupils, RemovalKeepsExactlyTheChosenPupilInTheRegister)
{
    ASSERT_TRUE(remove());
    const auto list = removed();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].pupil.id, twin);
    EXPECT_EQ(list[0].removedOn, QDate(2026, 12, 15));
    EXPECT_EQ(list[0].classLeft, "CM2 B");
    const store::Connection c(db.dbPath());
    // Every field of Elèves kept as it was, after the register's own key.
    QStringList kept = rawRow(c, store::t::Radies, "Rad_Id = ?", {list[0].archiveId}).mid(1, before.size());
    EXPECT_EQ(kept, before);
    QList<int> left;
    for (const store::Pupil &p : store::readPupilsByName(c))
        left << p.id;
    // Sorted by number so that the check does not depend on the order by name. The namesake must
    // still be there.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (QList<int>{first, 7}));
}

TEST_F(RemovedPupils, TheCertificateShownAgainIsTheOneOfTheDayOfRemoval)
{
    ASSERT_TRUE(remove());
    ASSERT_EQ(sink.documents.size(), 1);
    // Moved before the context is made. The reprint must still carry the date and school year of
    // the removal, since the two texts are compared whole.
    clock.set(QDateTime(QDate(2027, 9, 6), QTime(10, 0))); // the next school year
    auto ctx = context();
    EXPECT_TRUE(runRemovalCertificateAgain(ctx, removed().first().archiveId));
    ASSERT_EQ(sink.documents.size(), 2);
    EXPECT_EQ(sink.documents[1], sink.documents[0]);
}

TEST_F(RemovedPupils, ReenrolmentRestoresThePupilAsHeWas)
{
    struct Case {
        const char *name;
        bool numberTaken;
    };
    // Both cases run one after the other on the same database, so the second also proves that a
    // restored pupil can be removed again.
    for (const Case k : {Case{"former number free", false}, Case{"former number taken", true}}) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(remove()); // the second time, the pupil brought back by the first case
        // Another pupil takes the number between removal and return. The braces end this
        // connection before the command starts.
        if (k.numberTaken) {
            const store::Connection c(db.dbPath());
            store::insertRow(c, store::t::Eleves, {{"ID", twin}, {"NOMS", "HUGO"}});
        }
        dialogs.answer(Answer::Yes);
        auto ctx = context();
        const std::optional<int> number = runReenrolment(ctx, removed().first().archiveId);
        ASSERT_TRUE(number.has_value());
        // The former number comes back exactly when it is free.
        EXPECT_EQ(*number == twin, !k.numberTaken);
        // When it is taken, the new number must lie above 7, the highest one in use.
        EXPECT_GT(*number, k.numberTaken ? 7 : 0);
        EXPECT_TRUE(removed().isEmpty());
        const store::Connection c(db.dbPath());
        QStringList back = rawRow(c, store::t::Eleves, "ID = ?", {*number});
        QStringList expected = before;
        // The key is then the one field allowed to differ; it stands first in the raw row.
        if (k.numberTaken)
            expected[0] = "ID=qlonglong:" + QString::number(*number);
        EXPECT_EQ(back, expected);
        EXPECT_EQ(dialogs.shown.last().title, "Réinscription d'un(e) élève radié(e)");
        // Proves that every scripted question was really asked: three for the removal, one for the
        // return.
        EXPECT_TRUE(dialogs.allAnswersUsed());
    }
}

TEST_F(RemovedPupils, ReenrolmentAnsweredNoChangesNothing)
{
    ASSERT_TRUE(remove());
    dialogs.answer(Answer::No);
    auto ctx = context();
    EXPECT_FALSE(runReenrolment(ctx, removed().first().archiveId).has_value());
    EXPECT_EQ(removed().size(), 1);
    const store::Connection c(db.dbPath());
    // The pupil must not be in both tables: still in the register, he is absent from Elèves.
    EXPECT_TRUE(rawRow(c, store::t::Eleves, "ID = ?", {twin}).isEmpty());
}

TEST_F(RemovedPupils, ARenamedClassAndANewDirectorLeaveTheReprintUnchanged)
{
    ASSERT_TRUE(remove());
    const QString original = sink.documents.last();
    // Makes sure the certificate prints the class under both names; otherwise renaming it below
    // would prove nothing.
    ASSERT_TRUE(original.contains(" Classe fréquentée cette année: CM2B (CM2 B)"));
    {
        const store::Connection c(db.dbPath());
        // Has no WHERE, which is enough because the fixture creates a single class.
        c.exec("UPDATE Classes SET Nom_Classe = 'CM2 Bleus', SIGLE_Classe = 'CMBL'");
        c.exec("UPDATE Ecole SET Nom_dirlo = 'Mme DURAND', sexe_dir = 2");
    }
    clock.set(QDateTime(QDate(2031, 3, 2), QTime(9, 0)));
    auto ctx = context();
    ASSERT_TRUE(runRemovalCertificateAgain(ctx, removed().first().archiveId));
    EXPECT_EQ(sink.documents.last(), original);
}

TEST_F(RemovedPupils, TheDestinationGivenIsKeptAndPrintedAndCancelKeepsThePupil)
{
    // Cancel at the destination: nothing removed.
    dialogs.answer(Answer::Yes);
    dialogs.answer(Answer::Yes);
    // An empty optional stands for Cancel, unlike the empty string that remove() sends by default.
    dialogs.type(std::nullopt);
    auto ctx = context();
    EXPECT_FALSE(runRemoval(ctx, {twin, kTwinALine}));
    EXPECT_TRUE(removed().isEmpty());

    ASSERT_TRUE(remove("Collège Jean Moulin, Lyon"));
    ASSERT_EQ(removed().size(), 1);
    EXPECT_EQ(removed()[0].destination, "Collège Jean Moulin, Lyon");
    const QString shown = sink.documents.last();
    EXPECT_TRUE(shown.contains(" Orientation proposée:\n\r Nouvelle école ou commune: Collège Jean Moulin, Lyon\n\r"));
    auto again = context();
    ASSERT_TRUE(runRemovalCertificateAgain(again, removed()[0].archiveId));
    EXPECT_EQ(sink.documents.last(), shown);
}

TEST_F(RemovedPupils, ALeaverWithAMissingFieldIsCorrectedInTheRegisterWithATrace)
{
    {
        const store::Connection c(db.dbPath());
        c.exec("UPDATE \"Elèves\" SET \"néà\" = NULL WHERE ID = ?", {twin});
        // Archived through the store and not through runRemoval, which puts an entry without a
        // place of birth in the register.
        ASSERT_TRUE(store::archivePupil(c, twin, QDate(2026, 12, 15)));
    }
    // The key of the register entry, distinct from the pupil's former number; reprint and
    // correction both take it.
    const int id = removed().first().archiveId;
    auto ctx = context();
    EXPECT_FALSE(runRemovalCertificateAgain(ctx, id));
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_EQ(dialogs.shown.last().text, removedMissingDataText());

    {
        const store::Connection c(db.dbPath());
        const auto n = store::correctRemovedPupil(
            c, id, {{"néà", "VILLEURBANNE"}, {"NOMS", "MARTIN-DESCHAMPS"}, {"néle", QDate(2016, 11, 29)}},
            QDate(2031, 5, 4));
        ASSERT_TRUE(n);
        EXPECT_EQ(*n, 2); // the surname was already right
    }
    const auto r = removed().first();
    EXPECT_EQ(r.pupil.neA, "VILLEURBANNE");
    // One line for each field that changed, with the day of the correction, the old value and the
    // new one. The missing place of birth appears as "".
    EXPECT_EQ(r.corrections, "04/05/2031 néà: \"\" -> \"VILLEURBANNE\"\n04/05/2031 néle: \"30/11/2016\" -> \"29/11/2016\"");
    // The same entry that was refused above is accepted once the gap is filled.
    EXPECT_TRUE(runRemovalCertificateAgain(ctx, id));
    EXPECT_TRUE(sink.documents.last().contains(" né le 29/11/2016 à VILLEURBANNE"));
    // The key, the former record number and the trace itself cannot be changed.
    const store::Connection c(db.dbPath());
    EXPECT_THROW(store::correctRemovedPupil(c, id, {{"Corrections", "x"}}, QDate(2031, 5, 4)), store::StoreError);
    EXPECT_THROW(store::correctRemovedPupil(c, id, {{"ID", 3}}, QDate(2031, 5, 4)), store::StoreError);
    // The refused corrections must leave the trace as it was.
    EXPECT_EQ(removed().first().corrections, r.corrections);
}

TEST_F(RemovedPupils, SeveralCertificatesGoInOneDocumentOnePerPageTheIncompleteListedLast)
{
    {
        const store::Connection c(db.dbPath());
        ASSERT_TRUE(store::archivePupil(c, first, QDate(2027, 8, 31)));
        ASSERT_TRUE(store::archivePupil(c, twin, QDate(2027, 8, 31)));
        ASSERT_TRUE(store::archivePupil(c, 7, QDate(2027, 8, 31))); // ZOLA: no birth date
    }
    QList<int> ids;
    for (const auto &r : removed())
        ids << r.archiveId;
    auto ctx = context();
    // Succeeds although one of the three pupils cannot have a certificate.
    ASSERT_TRUE(runRemovalCertificates(ctx, ids));
    // Character 12 is the form feed between pages. Two certificates and the list of those left out
    // make three parts; a form feed at the end would add an empty fourth.
    const QStringList pages = sink.documents.last().split(QChar(12));
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains("C E R T I F I C A T   D E   R A D I A T I O N"));
    EXPECT_TRUE(pages[1].contains("C E R T I F I C A T   D E   R A D I A T I O N"));
    EXPECT_TRUE(pages[2].contains("CERTIFICATS DE RADIATION NON EDITES"));
    EXPECT_TRUE(pages[2].contains("ZOLA Emile  (radié(e) le 31/08/2027)"));
    // Two certificates made, one pupil left out.
    EXPECT_EQ(dialogs.shown.last().text, removalCertificatesLeftOutText(2, 1));
}
