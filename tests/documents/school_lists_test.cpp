// The whole-school lists: both registers, the canteen list and the list by
// year of birth, from the database to the hand-over.

#include "documents/school_lists.h"
#include "recorders.h"
#include "store/schema.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::documents;
using tivolan::testing::expectSameText;

namespace {

// One time line for the dashboard, the progress window and the hand-over,
// so that the order of what the user sees is checked.
struct Timeline {
    // Filled from three sides: the sink, the progress window and the dashboard callbacks. Separate
    // lists could not show which came first.
    QStringList events;
};

// Notes the hand-over on the time line, then passes the text on to the base class, so both the
// order and the content can be checked.
struct TimelineSink : tivolan::testing::RecordingSink {
    explicit TimelineSink(Timeline &t) : timeline(t) {}
    void ShowDocument(const QString &text) override
    {
        timeline.events.append("document");
        RecordingSink::ShowDocument(text);
    }
    // A reference, so the time line must outlive the sink; the tests declare it first.
    Timeline &timeline;
};

// Puts the opening and closing of the window on the time line. The percentages are not overridden
// and stay in values, so that they do not crowd the sequence of events.
struct TimelineProgress : tivolan::testing::RecordingProgress {
    explicit TimelineProgress(Timeline &t) : timeline(t) {}
    void showProgress() override
    {
        timeline.events.append("progress shown");
        RecordingProgress::showProgress();
    }
    void hideProgress() override
    {
        timeline.events.append("progress hidden");
        RecordingProgress::hideProgress();
    }
    Timeline &timeline;
};

using tivolan::testing::kHeader;

// Ends with a lone CR after the last LF. Split by line, that CR therefore belongs to the first
// pupil's line, and a difference there shows up in that line.
const QString kRegisterHead = QStringLiteral(
    "           LISTE ALPHABETIQUE TOTALE DE L'ENSEMBLE DES ELEVES DE L'ECOLE\n"
    "           =============================================================\n"
    "\r\n"
    "      n° NOMS           Prénoms         né(e) le     Nat Clas Commune\n"
    "\r");

// Here the tariff takes the place of the nationality and the town.
const QString kCanteenHead = QStringLiteral(
    "           LISTE DES ELEVES INSCRITS AU RESTAURANT SCOLAIRE\n"
    "           ================================================\n"
    "\r\n"
    "      n° NOMS           Prénoms         né(e) le     Clas Tarif des repas\n"
    "\r");

const QString kDateLine =
    QStringLiteral("  Liste établie le 15/12/2026                    La directrice: Mme MARTIN\n\r");
// Closes the document without a line end after it.
const QString kContact = QStringLiteral(" Fax-télécopie: 04 78 00 00 01\n Site de l'école: www.ecole-exemple.fr");

// Takes girls first: totals(2, 0) gives "Filles:   2" and "Garçons:  0".
QString totals(int girls, int boys)
{
    return QStringLiteral("  Filles:   %1\n  Garçons:  %2\n\r").arg(girls).arg(boys);
}

// Five spaces and 75 dashes, 80 columns in all; closes each pupil's block in the address register.
const QString kDashes = QStringLiteral("     ") + QString(75, '-') + "\n";

// The canteen list uses this text both when nobody is found and when the database is absent.
const QString kCanteenFailure = QStringLiteral("Les recherches dans la base de données\n\r"
                                               "n'ont rien donné ou bien\n\r"
                                               "le critère choisi ne correspond\n\r"
                                               "à aucun(e) élève inscrit(e) dans\n\r"
                                               "la base de données...");

const QString kBirthYearFailure = QStringLiteral("Les recherches dans la base de\n\r"
                                                 "données n'ont rien donné ou bien\n\r"
                                                 "l'année de naissance choisie ne\n\r"
                                                 "correspond à aucun(e) élève\n\r"
                                                 "inscrit(e) à ce jour...");

class SchoolLists : public ::testing::Test {
protected:
    // A school with two classes, one nationality, one town, the tariffs
    // "Externe" (code N) and "Demi-pension", and four pupils: one without
    // birth date or address, one with unknown nationality and town, one with
    // no tariff at all.
    void SetUp() override { db.create(); db.addSchool(); }

    // Kept out of SetUp so that tests of a school without pupils, or with their own, can do
    // without it. Must be called before run(), which closes the database.
    void addPupils()
    {
        db.addClass("C", "CM1 A", "CM1A");
        db.addClass("D", "CM2 B", "CM2B");
        db.addNation("F", "FRANCAISE", "FRA");
        db.addTown("V", "69100", "VILLEURBANNE", "VILLEURB");
        db.addTariff("N", "Externe", 0.0);
        db.addTariff("R", "Demi-pension", 3.2);
        addPupil("DUPONT", "Marie", "2", QDate(2017, 3, 4), "CM1 A", "FRANCAISE", "69100", "3 rue Pasteur", "Demi-pension");
        addPupil("MARTIN-DESCHAMPS", "Jean-Christophe", "1", QDate(2016, 11, 30), "CM2 B", "ALGERIENNE", "75001",
                 "1 place Bellecour", "Externe");
        // The small initial checks the sorting: by plain character code "béranger" would come
        // after the capitals, but the lists expect it first.
        addPupil("béranger", "Lucie", "2", QDate(), "CM1 A", "FRANCAISE", "69100", QString(), "Demi-pension");
        // The one pupil born in 1985, and the one without a tariff: he is alone in the birth year
        // list and absent from the canteen list.
        addPupil("LEROY", "Paul", "1", QDate(1985, 5, 20), "CM2 B", "FRANCAISE", "69100", "8 allée des Pins", QString());
    }

    void addPupil(const QString &noms, const QString &prenoms, const QString &sexe, const QDate &nele,
                  const QString &classe, const QString &nation, const QString &cp, const QString &adresse,
                  const QString &tarif)
    {
        store::Pupil p;
        p.noms = noms;
        p.prenoms = prenoms;
        // "2" counts as a girl and "1" as a boy in the totals.
        p.sexe = sexe;
        p.nele = nele;
        p.classe = classe;
        p.nationalite = nation;
        p.codePostal = cp;
        p.adresse = adresse;
        p.tarifcantine = tarif;
        db.addPupil(p);
    }

    // A template because some commands are plain functions, while the canteen list needs a lambda
    // that supplies its second argument.
    template<typename Command> bool run(Command command)
    {
        db.close();
        // The callbacks write to the time line that sink and progress also use, which makes the
        // order between them visible.
        CommandContext ctx{dialogs, clock, db.folder(), sink, progress,
                           [this] { timeline.events.append("dashboard hidden"); },
                           [this] { timeline.events.append("dashboard shown"); },
                           QStringLiteral("Année scolaire 2026 - 2027")};
        return command(ctx);
    }

    // The checks common to a failed search. It looks at the last dialog, because the birth year
    // list asks its question in an earlier one.
    void expectFailure(const QString &title, const QString &text)
    {
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_EQ(dialogs.shown.last().title, title);
        EXPECT_EQ(dialogs.shown.last().text, text);
        EXPECT_EQ(dialogs.shown.last().icon, Icon::Information);
        EXPECT_TRUE(sink.documents.isEmpty());
        EXPECT_FALSE(progress.visible);
        // The dashboard must be shown after everything else, so that the user is not left without
        // a window.
        ASSERT_FALSE(timeline.events.isEmpty());
        EXPECT_EQ(timeline.events.last(), "dashboard shown");
    }

    tivolan::testing::DbFixture db;
    tivolan::testing::ScriptedDialogs dialogs;
    FixedClock clock{QDate(2026, 12, 15)};
    // Declared before sink and progress, which are built with a reference to it.
    Timeline timeline;
    TimelineSink sink{timeline};
    TimelineProgress progress{timeline};
};

TEST_F(SchoolLists, AlphabeticalRegisterListsEveryPupilWithQuestionMarksForAMissingDate)
{
    addPupils();
    EXPECT_TRUE(run(runAlphabeticalRegister));

    ASSERT_EQ(sink.documents.size(), 1);
    // A missing date takes eight question marks where a date takes ten characters, and the same
    // three spaces follow, so the columns after it start two places earlier on that line.
    expectSameText(sink.documents[0],
                   kHeader + kRegisterHead
                       + QStringLiteral("      1- béranger       Lucie           ????????   FRA CM1A VILLEURB\n"
                                        "      2- DUPONT         Marie           04/03/2017   FRA CM1A VILLEURB\n"
                                        "      3- LEROY          Paul            20/05/1985   FRA CM2B VILLEURB\n"
                                        "      4- MARTIN-DESCHAM Jean-Christoph  30/11/2016   ??? CM2B ???\n"
                                        "\r")
                       + totals(2, 2) + kDateLine + kContact);

    // On success the dashboard stays hidden, and the progress window closes after the document has
    // been handed over.
    EXPECT_EQ(timeline.events, (QStringList{"dashboard hidden", "progress shown", "document", "progress hidden"}));
    // One step for each of the four pupils, 25 percent apart.
    EXPECT_EQ(progress.values, (QList<double>{25, 50, 75, 100}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(SchoolLists, AddressRegisterHasThreeLinesPerPupilAndUnknownAddresses)
{
    addPupils();
    EXPECT_TRUE(run(runAddressRegister));

    ASSERT_EQ(sink.documents.size(), 1);
    expectSameText(sink.documents[0],
                   kHeader + kRegisterHead
                       + QStringLiteral("      1- béranger       Lucie           ????????   FRA CM1A VILLEURB\n"
                                        "         Adresse: inconnue - 69100 - VILLEURBANNE\n")
                       + kDashes
                       + QStringLiteral("      2- DUPONT         Marie           04/03/2017   FRA CM1A VILLEURB\n"
                                        "         Adresse: 3 rue Pasteur - 69100 - VILLEURBANNE\n")
                       + kDashes
                       + QStringLiteral("      3- LEROY          Paul            20/05/1985   FRA CM2B VILLEURB\n"
                                        "         Adresse: 8 allée des Pins - 69100 - VILLEURBANNE\n")
                       + kDashes
                       + QStringLiteral("      4- MARTIN-DESCHAM Jean-Christoph  30/11/2016   ??? CM2B ???\n"
                                        "         Adresse: 1 place Bellecour - 75001 - ???\n")
                       + kDashes + QStringLiteral("\n\r") + totals(2, 2) + kDateLine + kContact);

    EXPECT_EQ(timeline.events, (QStringList{"dashboard hidden", "progress shown", "document", "progress hidden"}));
    EXPECT_EQ(progress.values, (QList<double>{25, 50, 75, 100}));
}

TEST_F(SchoolLists, RegistersReportMissingData)
{
    // Both registers share the same failure, so one loop runs them with and without a database:
    // four runs.
    const std::function<bool(CommandContext &)> registers[] = {runAlphabeticalRegister, runAddressRegister};
    for (const auto &command : registers) {
        for (const bool noDatabase : {false, true}) {
            SCOPED_TRACE(noDatabase ? "no database" : "no pupil");
            tivolan::testing::DbFixture local;
            // With a database there is a school but no pupil, and the message is the same as
            // without one.
            if (!noDatabase)
                local.create().addSchool();
            local.close();
            tivolan::testing::ScriptedDialogs d;
            Timeline t;
            TimelineSink s{t};
            TimelineProgress p{t};
            CommandContext ctx{d, clock, local.folder(), s, p, [&t] { t.events.append("dashboard hidden"); },
                               [&t] { t.events.append("dashboard shown"); }, QString()};

            EXPECT_FALSE(command(ctx));
            ASSERT_EQ(d.shown.size(), 1);
            EXPECT_EQ(d.shown[0].title, QStringLiteral("Absence de données"));
            EXPECT_EQ(d.shown[0].text, QStringLiteral("Base de données inexistante, vide, ou déplacée..."));
            EXPECT_EQ(d.shown[0].icon, Icon::Information);
            EXPECT_TRUE(s.documents.isEmpty());
            // The windows open before the lack of data is known, so the failure has to undo both:
            // the progress window closes first, then the dashboard returns.
            EXPECT_EQ(t.events,
                      (QStringList{"dashboard hidden", "progress shown", "progress hidden", "dashboard shown"}));
        }
    }
}

// The canteen list with everything that differs from the tariff "N" and the
// closing common to both row layouts.
QString canteenDocument(const QString &rows, int girls, int boys)
{
    // The birth year list ends the same way, with an additional LF and CR before the contact lines
    // that the registers do not have.
    return kHeader + kCanteenHead + rows + "\r" + totals(girls, boys) + kDateLine + "\n\r" + kContact;
}

TEST_F(SchoolLists, CanteenListLeavesOutTheNonEatersAndPupilsWithoutTariff)
{
    addPupils();
    // With 5 the rows carry birth date, class and tariff; the test further down passes 13 and gets
    // names alone.
    EXPECT_TRUE(run([](CommandContext &ctx) { return runCanteenList(ctx, 5); }));

    ASSERT_EQ(sink.documents.size(), 1);
    // A missing birth date keeps the date's width: the class stays under "Clas".
    expectSameText(sink.documents[0],
                   canteenDocument(QStringLiteral("      1- béranger       Lucie           ????????     CM1A Demi-pension\n"
                                                  "      2- DUPONT         Marie           04/03/2017   CM1A Demi-pension\n"),
                                   2, 0));
    // The dashboard stays visible while the pupils are read.
    EXPECT_EQ(timeline.events, (QStringList{"progress shown", "document", "progress hidden", "dashboard hidden"}));
    // The steps count the two pupils listed, not the four in the database.
    EXPECT_EQ(progress.values, (QList<double>{50, 100}));
}

TEST_F(SchoolLists, CanteenListWithoutTariffNListsEveryPupilWithATariff)
{
    addPupils();
    // Needs the open connection, so it comes before run(). The pupils who do not eat are
    // recognised by the name that code N carries. Once that row is gone, "Externe" is a tariff
    // like the others and MARTIN-DESCHAMPS is listed; LEROY has no tariff and still stays out.
    db.conn().exec(QStringLiteral("DELETE FROM Resto WHERE Code_tarif = ?"), {QStringLiteral("N")});
    run([](CommandContext &ctx) { return runCanteenList(ctx, 5); });

    ASSERT_EQ(sink.documents.size(), 1);
    expectSameText(sink.documents[0],
                   canteenDocument(QStringLiteral("      1- béranger       Lucie           ????????     CM1A Demi-pension\n"
                                                  "      2- DUPONT         Marie           04/03/2017   CM1A Demi-pension\n"
                                                  "      3- MARTIN-DESCHAM Jean-Christoph  30/11/2016   CM2B Externe\n"),
                                   2, 1));
}

TEST_F(SchoolLists, CanteenListInTheCallListKindKeepsOnlyNames)
{
    addPupils();
    run([](CommandContext &ctx) { return runCanteenList(ctx, 13); });

    ASSERT_EQ(sink.documents.size(), 1);
    // The same two pupils as in the full layout, so the choice of pupils does not depend on the
    // kind of list. The padding after the first name remains.
    expectSameText(sink.documents[0], canteenDocument(QStringLiteral("      1- béranger       Lucie        \n"
                                                                     "      2- DUPONT         Marie        \n"),
                                                      2, 0));
}

TEST_F(SchoolLists, CanteenListWithNobodyAtTheCanteenFails)
{
    db.addTariff("N", "Externe", 0.0);
    // Written with a small initial to check that the comparison with the tariff "Externe" ignores
    // case.
    addPupil("DUPONT", "Marie", "2", QDate(2017, 3, 4), "CM1 A", "", "", "", "externe");
    addPupil("LEROY", "Paul", "1", QDate(2016, 3, 4), "CM1 A", "", "", "", "");
    EXPECT_FALSE(run([](CommandContext &ctx) { return runCanteenList(ctx, 5); }));
    expectFailure(QStringLiteral("Recherche infructueuse"), kCanteenFailure);
    // The dashboard had not been hidden at this point, yet the failure shows it all the same.
    EXPECT_EQ(timeline.events, (QStringList{"progress shown", "progress hidden", "dashboard shown"}));
}

TEST_F(SchoolLists, CanteenListWithoutDatabaseFails)
{
    // Closed before the file is removed, since some systems refuse to delete a file that is still
    // open. run() then closes it a second time.
    db.close();
    QFile::remove(db.dbPath());
    EXPECT_FALSE(run([](CommandContext &ctx) { return runCanteenList(ctx, 5); }));
    expectFailure(QStringLiteral("Recherche infructueuse"), kCanteenFailure);
}

// Two digits above 80 belong to the 1900s and the others to the 2000s: "81" gives 1981, "80" gives
// 2080. A single digit merely gets "20" in front, so "5" gives 205, and four or five digits stay
// as typed. Spaces around the number are dropped; a sign, a comma, a letter or an empty answer
// gives no year.
TEST(BirthYearAnswer, CompletesShortAnswersAndRefusesWhatIsNotANumber)
{
    const struct {
        QString answer;
        std::optional<QString> year;
    } cases[] = {
        {"85", "1985"},   {"81", "1981"},   {"80", "2080"},   {"07", "2007"}, {"5", "205"},
        {"1985", "1985"}, {"19855", "19855"}, {" 85 ", "1985"}, {"8a", {}},     {"-5", {}},
        {"8,5", {}},      {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(birthYearFromAnswer(c.answer), c.year) << c.answer.toStdString();
}

TEST_F(SchoolLists, BirthYearListFromTheAnswerToTheDocument)
{
    addPupils();
    // The answer must be queued before the command runs, as the question is the first thing it
    // does.
    dialogs.type(QStringLiteral("85"));
    EXPECT_TRUE(run(runBirthYearList));

    // The question is the one dialog shown; success adds no message.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].isInput);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Liste des élèves par année de naissance"));
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Tapez l'année de naissance ou les 2 derniers chiffres\n\r\n\r"
                                                    "de l'année de naissance dont vous voulez éditer la liste."));
    EXPECT_EQ(dialogs.shown[0].proposed, QStringLiteral("année de naissance"));

    ASSERT_EQ(sink.documents.size(), 1);
    // The title carries the completed year, 1985, and not the "85" that was typed.
    expectSameText(sink.documents[0],
                   kHeader
                       + QStringLiteral("           LISTE DES ELEVES PAR ANNEE DE NAISSANCE - NES EN 1985\n"
                                        "           =====================================================\n"
                                        "\r\n"
                                        "      n° NOMS           Prénoms         né(e) le     Nat Clas Commune\n"
                                        "\r"
                                        "      1- LEROY          Paul            20/05/1985   FRA CM2B VILLEURB\n"
                                        "\r")
                       + totals(0, 1) + kDateLine + "\n\r" + kContact);
    // The dashboard stays visible throughout.
    EXPECT_EQ(timeline.events, (QStringList{"progress shown", "document", "progress hidden"}));
    // One pupil matches, so the first step is already 100: the steps count those found.
    EXPECT_EQ(progress.values, (QList<double>{100}));
}

TEST_F(SchoolLists, BirthYearListAnswers)
{
    addPupils();
    // The loop builds its own contexts without run(), so the database is closed here, once for all
    // the cases.
    db.close();
    // Nothing means that the command ends without a message, as after Cancel; Failure means that a
    // search was refused or found nobody and that the user is told so.
    enum Outcome { Nothing, Document, Failure };
    // The proposed text left as it stands counts as no answer, like an empty one. Another word,
    // such as "deux", is an answer and leads to the failure message.
    const struct {
        std::optional<QString> answer;
        Outcome outcome;
        QString year; // in the title of the document
    } cases[] = {
        {QStringLiteral("1985"), Document, "1985"},
        {QStringLiteral("16"), Document, "2016"},
        {QStringLiteral("2017"), Document, "2017"},
        {QStringLiteral("5"), Failure, {}},    // year 205
        {QStringLiteral("1990"), Failure, {}}, // nobody born then
        {QStringLiteral("deux"), Failure, {}},
        {std::nullopt, Nothing, {}}, // Cancel
        {QStringLiteral(""), Nothing, {}},
        {QStringLiteral("année de naissance"), Nothing, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.value_or("<Cancel>").toStdString());
        tivolan::testing::ScriptedDialogs d;
        d.type(c.answer);
        Timeline t;
        TimelineSink s{t};
        TimelineProgress p{t};
        CommandContext ctx{d, clock, db.folder(), s, p, [&t] { t.events.append("dashboard hidden"); },
                           [&t] { t.events.append("dashboard shown"); }, QString()};

        // Both Nothing and Failure return false; the dialogs and events below tell them apart.
        EXPECT_EQ(runBirthYearList(ctx), c.outcome == Document);
        EXPECT_FALSE(p.visible);
        switch (c.outcome) {
        case Nothing:
            EXPECT_EQ(d.shown.size(), 1);
            // Neither window has moved: the progress window opens after a usable answer, not
            // before the question.
            EXPECT_TRUE(t.events.isEmpty());
            break;
        case Document:
            ASSERT_EQ(s.documents.size(), 1);
            // The line end after the year makes sure the title stops there.
            EXPECT_TRUE(s.documents[0].contains("NES EN " + c.year + "\n"));
            EXPECT_EQ(d.shown.size(), 1);
            break;
        case Failure:
            EXPECT_TRUE(s.documents.isEmpty());
            // The question, then the failure message.
            ASSERT_EQ(d.shown.size(), 2);
            EXPECT_EQ(d.shown[1].title, QStringLiteral("Echec: recherche infructueuse "));
            EXPECT_EQ(d.shown[1].text, kBirthYearFailure);
            EXPECT_EQ(d.shown[1].icon, Icon::Information);
            ASSERT_FALSE(t.events.isEmpty());
            EXPECT_EQ(t.events.last(), "dashboard shown");
            break;
        }
    }
}

TEST_F(SchoolLists, BirthYearListWithoutDatabaseFails)
{
    db.close();
    QFile::remove(db.dbPath());
    // The question comes before the database is needed, so an answer must be ready even here.
    // expectFailure then reads the second dialog.
    dialogs.type(QStringLiteral("85"));
    EXPECT_FALSE(run(runBirthYearList));
    expectFailure(QStringLiteral("Echec: recherche infructueuse "), kBirthYearFailure);
}

// Codes that are the same for everyone, for lists built without a database.
struct SameCodes : PupilCodes {
    // Ignores its argument: the composer can be fed pupils without class, nationality or town and
    // still print full lines.
    QString sigleClasse(const QString &) const override { return "CP"; }
    QString sigleNation(const QString &) const override { return "FRA"; }
    store::TownNames town(const QString &) const override { return {"LYON", "LYON"}; }
};

// Checks that a long list is neither cut short nor miscounted, with 1200 pupils built in memory.
TEST(SchoolListComposers, ListsOfAnySizeAreBuiltWhole)
{
    QList<store::Pupil> pupils;
    for (int i = 0; i < 1200; ++i) {
        store::Pupil p;
        // The number is padded with zeros to four digits, so that the order by name is also the
        // order of creation.
        p.noms = QStringLiteral("NOM%1").arg(i, 4, 10, QLatin1Char('0'));
        p.prenoms = "Eve";
        // Every third pupil, starting with the first, is a boy: 400 boys and 800 girls.
        p.sexe = i % 3 == 0 ? "1" : "2";
        p.nele = QDate(2017, 1, 1);
        pupils.append(p);
    }
    // An empty frame is enough, as the header and closing lines are not looked at here.
    const SchoolFrame frame;
    const QString text = composeAlphabeticalRegister(pupils, SameCodes(), frame, QDate(2026, 12, 15));
    EXPECT_TRUE(text.contains("\n    200- NOM0199        Eve             01/01/2017   FRA CP   LYON\n"));
    // The last pupil. With four digits the number takes one space less, and the names stay in the
    // same column.
    EXPECT_TRUE(text.contains("\n   1200- NOM1199        Eve             01/01/2017   FRA CP   LYON\n"));
    EXPECT_TRUE(text.contains("  Filles:   800\n  Garçons:  400\n"));
}

} // namespace
