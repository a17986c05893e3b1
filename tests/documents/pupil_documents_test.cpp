// The documents about one pupil: the record sheet, the certificate of
// schooling, the removal with its certificate, and the record window's sheet.

#include "documents/pupil_documents.h"
#include "recorders.h"
#include "store/readers.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::documents;
using tivolan::testing::expectSameText;
using tivolan::testing::kHeader;

namespace {

// Makes long runs of blanks countable in the expected texts: the layout depends on exact widths,
// and 33 spaces typed inside a literal could not be checked by eye.
QString sp(int n) { return QString(n, QLatin1Char(' ')); }

// Handed to every command through the context and to entetecole() directly; the record window's
// header prints it at the right of the school's name.
const QString kYear = QStringLiteral("Année scolaire 2026 - 2027");

// The lines of the pupil list, as the dashboard shows them.
const QString kDurandLine = QStringLiteral("1  - DURAND          Lucie           03/05/2016");
// The list gives surname and first names 15 characters each, with one blank after each.
// MARTIN-DESCHAMPS has 16 characters and loses its S, and "Jean-Christophe Paul" loses " Paul" on
// the next line, so only the list number and the birth date tell the two boys apart.
const QString kTwinALine = QStringLiteral("2  - MARTIN-DESCHAMP Jean-Christophe 30/11/2016");
const QString kTwinBLine = QStringLiteral("3  - MARTIN-DESCHAMP Jean-Christophe 15/01/2017");

// Expected when a value that the document cannot do without is missing. The order LF CR is part of
// the expected text: shownLines() counts it as two line ends, which gives a blank line between the
// sentences.
const QString kMissingData = QStringLiteral("Le document n'a pu être édité en raison\n\r"
                                            "de données absentes dans la base de données.\n\r"
                                            "Vous pouvez corriger le problème en effectuant\n\r"
                                            "des modifications sur la fiche de cet(te) élève...");

// Expected from each command when the folder it is given holds no database.
const QString kNoData = QStringLiteral("Base de données inexistante, vide, ou déplacée...");

// Everything below the header block on Lucie DURAND's record sheet.
QString durandSheetBody(const QString &headTitle)
{
    // The blanks after the parents' names are computed, not fixed. " fille de Pierre DURAND" has
    // 23 characters and gets 11 blanks, " et de Anne DURAND" has 18 and gets 16; both reach 34, so
    // " Profession" starts in column 35 on both lines. The class appears twice: CM1A comes from
    // the class table, CM1 A in brackets from the pupil's record. "Natation" and "Chorale" are
    // labels taken from the school's record, with the pupil's own values behind them.
    return QStringLiteral("                  FICHE INDIVIDUELLE DE Lucie DURAND\n"
                          "                  =================================\n\r"
                          " Numéro du registre des élèves inscrits: 2022-017\n"
                          " Numéro d'enregistrement dans la base de données: 1\n\r"
                          " NOM:    DURAND\n\r"
                          " Prénom: Lucie\r\n\r"
                          " née le 03/05/2016 à LYON\n\r"
                          " Nationalité: FRANCAISE\n\r"
                          " fille de Pierre DURAND")
           + sp(11) + QStringLiteral(" Profession du père:     ____________________\n\r"
                                     " et de Anne DURAND")
           + sp(16)
           + QStringLiteral(" Profession de la mère:  ____________________\n\r"
                            " Adresse: 3 rue Pasteur - 69100 - VILLEURBANNE\n\r"
                            " Téléphone domicile: 04 78 11 22 33\r"
                            " Téléphone Père:     06 11 22 33 44\r"
                            " Téléphone Mère:     06 55 66 77 88\r"
                            " Téléphone URGENCE:  06 99 88 77 66\n\r"
                            " Email de la famille: durand@exemple.fr\n\r"
                            " n° de sécurité sociale: _____________  Allocations Familiales: ____________\n\r"
                            " VACCINATIONS:\n\r"
                            "            DT coq-Polio  1 ________________\n\r"
                            "                          2 ________________\n\r"
                            "                          3 ________________\n\r"
                            "                          4 ________________\n\r"
                            "                          5 ________________\n\r"
                            "            B.C.G.: ___________________________________________\n\r"
                            "            Autres Vaccinations: ______________________________\n\r"
                            " Observations: Allergie aux arachides\n\r"
                            " Informations: Lunettes\n\r"
                            " Inscrite à l'école depuis le 01/09/2022\n\r"
                            " Inscrite en classe de CM1A à ce jour. (CM1 A)\n\r"
                            " Restaurant scolaire: Demi-pension\r"
                            " Etude surveillée:    Oui\r"
                            " Natation : Piscine du mardi\r"
                            " Chorale : Non\n\r"
                            " Ecole d'origine:   ______________________________________________________\n\r"
                            " Quitte l'école le: _____________  Destination (Ecole ou Collège): ____________________ \n\r"
                            " Fiche mise à jour le 15/12/2026")
           + sp(20) + headTitle
           + QStringLiteral("\n\r\n\r"
                            " Fax-télécopie: 04 78 00 00 01\n"
                            " Site de l'école: www.ecole-exemple.fr");
}

// Fills each value that the sheet prints from the pupil's record, so that no placeholder appears
// in durandSheetBody(). A change here must be repeated there and in the certificate texts. The id
// stays unset: the tests that need one take it from the database.
store::Pupil durand()
{
    store::Pupil p;
    // Code "2" selects the feminine wording: née, fille de, Inscrite. The twins carry "1" and get
    // the masculine forms.
    p.sexe = "2";
    p.noms = "DURAND";
    p.prenoms = "Lucie";
    // Day and month differ, so a document that swapped them would show 05/03/2016 and fail the
    // comparison with 03/05/2016.
    p.nele = QDate(2016, 5, 3);
    p.neA = "LYON";
    p.adresse = "3 rue Pasteur";
    p.pere = "Pierre DURAND";
    p.mere = "Anne DURAND";
    p.inscritle = QDate(2022, 9, 1);
    p.teldom = "04 78 11 22 33";
    p.telpere = "06 11 22 33 44";
    p.telmere = "06 55 66 77 88";
    p.tel4 = "06 99 88 77 66";
    p.observations = "Allergie aux arachides";
    p.informations = "Lunettes";
    p.classe = "CM1 A";
    p.nationalite = "FRANCAISE";
    p.codePostal = "69100";
    p.tarifcantine = "Demi-pension";
    p.etudesurveillee = "Oui";
    p.activiteA = "Piscine du mardi";
    p.activiteB = "Non";
    p.email = "durand@exemple.fr";
    p.matricule = "2022-017";
    return p;
}

// Two boys whose surname and first names agree on their first 15
// characters, so that their lines in the pupil list show the same names.
store::Pupil twin(const QString &prenoms, const QDate &nele, const QString &neA, const QDate &inscritle,
                  const QString &classe)
{
    // Parents, address and telephone numbers stay empty: a record sheet prints blanks or
    // placeholders for them, and a certificate does not use them. Birth date and enrolment date
    // must be given, because without them neither document is composed.
    store::Pupil p;
    p.sexe = "1";
    p.noms = "MARTIN-DESCHAMPS";
    p.prenoms = prenoms;
    p.nele = nele;
    p.neA = neA;
    p.inscritle = inscritle;
    p.classe = classe;
    return p;
}

// For the tests that call the compose functions directly, without a database. Most fields are
// optional, and a test resets or replaces single ones in its own copy to see what a document does
// without them.
store::School fixtureSchool()
{
    store::School s;
    s.nom = "Ecole Jules Ferry";
    s.adresse = "12 rue des Ecoles";
    s.codePostal = "69100";
    s.commune = "VILLEURBANNE";
    s.tel = "04 78 00 00 00";
    s.fax = "04 78 00 00 01";
    s.email = "ecole@exemple.fr";
    s.site = "www.ecole-exemple.fr";
    // Code 2 gives "La directrice" and "soussignée", code 1 the masculine words.
    s.sexeDir = 2;
    s.nomDirlo = "Mme MARTIN";
    // These two are the names of the school's activities; the record sheet prints them as labels
    // before the pupil's activiteA and activiteB.
    s.diversA = "Natation";
    s.diversB = "Chorale";
    return s;
}

// A document's lines as the document window shows them: CR LF ends one line,
// any other CR or LF ends one line by itself.
QStringList shownLines(const QString &text)
{
    // Example: "a\n\rb" gives "a", "", "b", because LF ends the first line and the CR after it
    // ends an empty one. "a\r\n\rb" gives the same three lines: CR LF counts once, then the single
    // CR ends the empty line. Comparing lines this way lets a test ignore which characters
    // separate them.
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '\r' || c == '\n') {
            lines << current;
            current.clear();
            // Steps over the LF of a CR LF pair; otherwise the pair would add an empty line. The
            // bound is checked first, since a CR can be the last character.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current += c;
        }
    }
    // Adds what follows the last line end, even when it is empty: a text that ends in a line break
    // gives an empty last line, and an empty text gives one empty line.
    lines << current;
    return lines;
}

// A test puts its answers into the dialogs, passes a command to run(), then reads what the
// dialogs, the sink and the dashboard list have recorded. These recorders are not emptied between
// two runs in one test, so a test that counts must allow for the earlier run or clear them.
class PupilDocuments : public ::testing::Test {
protected:
    // The fixture's school; two classes, one nationality, one town; Lucie
    // DURAND (record 1) and the two MARTIN-DESCHAMPS boys (records 2 and 3).
    void SetUp() override
    {
        // The order of the addPupil() calls matters: it gives the boys the record numbers 2 and 3
        // that the expected sheets contain. No school is added here, because each test that needs
        // one chooses its fields with addSchool().
        db.create();
        db.addClass("C", "CM1 A", "CM1A");
        db.addClass("D", "CM2 B", "CM2B");
        db.addNation("F", "FRANCAISE", "FRA");
        db.addTown("V", "69100", "VILLEURBANNE", "VILLEURB");
        durandId = db.addPupil(durand());
        twinA = db.addPupil(twin("Jean-Christophe", QDate(2016, 11, 30), "VILLEURBANNE", QDate(2019, 9, 2), "CM2 B"));
        // Shares the surname and the first 15 characters of the first names with twinA, but
        // differs in birth date, place, enrolment date and class, so a document made from the
        // wrong record is noticed.
        twinB = db.addPupil(twin("Jean-Christophe Paul", QDate(2017, 1, 15), "LYON", QDate(2020, 9, 1), "CM1 A"));
    }

    // Accepts any callable that takes the context and returns a bool, and passes that result on. A
    // test can put several commands into one callable; they then share one context, and only the
    // last result comes back.
    template<typename Command> bool run(Command command)
    {
        // The fixture lets go of the database before the command works on the same folder. Records
        // must therefore be added before run() is called.
        db.close();
        // The context lives only for this call, while the dialogs, the sink and the progress
        // recorder belong to the fixture and are read after it. The two callbacks note "hide" and
        // "show", so an empty dashboard list proves that the command left the dashboard alone.
        CommandContext ctx{dialogs, clock, db.folder(), sink, progress, [this] { dashboard.append("hide"); },
                           [this] { dashboard.append("show"); }, kYear};
        return command(ctx);
    }

    // Reads the file again through its own connection, so it reports what is really stored after a
    // command and not what the command returned.
    QList<int> remainingIds()
    {
        const store::Connection conn(db.dbPath());
        QList<int> ids;
        for (const store::Pupil &p : store::readPupilsByName(conn))
            ids << p.id;
        // The reader delivers the pupils in the order of their names, and comparing two lists
        // depends on order, so the ids are sorted before a test compares them.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Checks the last dialog only, since a selection question may have come before it; a test that
    // cares about the number of dialogs checks it separately. It also requires an empty sink, so a
    // test that has already produced a document must clear the sink first.
    void expectOnlyMessage(const QString &title, const QString &text)
    {
        // Stops this helper before last() is called on an empty list. It leaves only the helper:
        // the test that called it goes on.
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_EQ(dialogs.shown.last().title, title);
        EXPECT_EQ(dialogs.shown.last().text, text);
        EXPECT_EQ(dialogs.shown.last().icon, Icon::Critical);
        EXPECT_EQ(dialogs.shown.last().buttons, Buttons::Ok);
        EXPECT_TRUE(sink.documents.isEmpty());
    }

    tivolan::testing::DbFixture db;
    tivolan::testing::ScriptedDialogs dialogs;
    // The documents print today's date, so the clock is fixed; every "15/12/2026" in the expected
    // texts comes from here or from the same date passed directly.
    FixedClock clock{QDate(2026, 12, 15)};
    tivolan::testing::RecordingSink sink;
    tivolan::testing::RecordingProgress progress;
    QStringList dashboard;
    int durandId = 0, twinA = 0, twinB = 0;
};

TEST_F(PupilDocuments, SelectionStepShowsTheLineAsChosen)
{
    // Answers are scripted before the call that asks for them. With No the function must return
    // false, and with the second answer, Yes, it must return true.
    dialogs.answer(Answer::No);
    EXPECT_FALSE(confirmPupilSelection(dialogs, kDurandLine));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Sélection d'un(e) élève"));
    // The parts keep the padding of the list line: "1  " has two blanks and the names field is
    // filled up to 31 characters. The wording "né(e)" stays neutral, because the line does not
    // tell the pupil's sex.
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Confirmez-vous la sélection\n\r"
                                                    "de l'élève sélectionné(e):\n\r"
                                                    "\n\r"
                                                    "Numéro de liste 1  \n\r"
                                                    "\n\r"
                                                    "DURAND          Lucie          \n\r"
                                                    "né(e) le 03/05/2016 ?"));
    EXPECT_EQ(dialogs.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(dialogs.shown[0].icon, Icon::None);

    dialogs.answer(Answer::Yes);
    EXPECT_TRUE(confirmPupilSelection(dialogs, kDurandLine));
}

TEST_F(PupilDocuments, LinePartsOfLongNamesLargeNumbersAndMissingDates)
{
    struct Case {
        QString line, number, names, date;
    };
    const Case cases[] = {
        {kTwinALine, "2  ", "MARTIN-DESCHAMP Jean-Christophe", "30/11/2016"},
        {"123- DURAND          Lucie           03/05/2016", "123", "DURAND          Lucie          ", "03/05/2016"},
        // A pupil without birth date: the line ends after the first names.
        {"9  - LEROY           Paul            ", "9  ", "LEROY           Paul           ", "??" "/" "??" "/" "????"},
        // From 1,000 pupils the number field is wider on every line.
        {"1000- LEROY           Gabriel         12/01/2017", "1000", "LEROY           Gabriel        ", "12/01/2017"},
        {"7   - DURAND          Lucie           03/05/2016", "7   ", "DURAND          Lucie          ", "03/05/2016"},
        {"12345- DURAND          Lucie           03/05/2016", "12345", "DURAND          Lucie          ", "03/05/2016"},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, since all cases share the same three checks.
        SCOPED_TRACE(c.line.toStdString());
        const PupilLineParts parts = pupilLineParts(c.line);
        EXPECT_EQ(parts.listNumber, c.number);
        EXPECT_EQ(parts.namesPart, c.names);
        EXPECT_EQ(parts.datePart, c.date);
    }
}

TEST_F(PupilDocuments, RecordSheetOfTheChosenPupil)
{
    db.addSchool();
    dialogs.answer(Answer::Yes);
    // The id selects the record and the list line only feeds the confirmation question; the full
    // names on the sheet come from the record.
    EXPECT_TRUE(run([&](CommandContext &ctx) { return runRecordSheet(ctx, {durandId, kDurandLine}); }));

    ASSERT_EQ(sink.documents.size(), 1);
    expectSameText(sink.documents[0], kHeader + durandSheetBody("La directrice: Mme MARTIN"));
    EXPECT_EQ(dialogs.titles(), QStringList{"Sélection d'un(e) élève"});
    // The dashboard stays open, without progress window.
    EXPECT_TRUE(dashboard.isEmpty());
    EXPECT_TRUE(progress.events.isEmpty());
}

TEST_F(PupilDocuments, RecordSheetDefaultsForMissingValues)
{
    // A pupil with nothing but the two dates: sex unknown counts as a boy.
    store::Pupil p;
    // The record never goes through the database, so the id is set by hand. The two dates are
    // needed: without either of them no sheet is composed at all.
    p.id = 42;
    p.nele = QDate(2018, 2, 28);
    p.inscritle = QDate(2021, 9, 2);
    // The empty header makes the text start directly with the title, so the first expected line is
    // the title line. The second argument is left empty too, which leaves nothing between "en
    // classe de" and "à ce jour".
    const std::optional<QString> text =
        composeRecordSheet(p, {}, fixtureSchool(), QString(), QStringLiteral("La directrice: Mme MARTIN"), QDate(2026, 12, 15));
    ASSERT_TRUE(text);
    const QStringList lines = shownLines(*text);
    // Missing values fall into two groups. Names, place of birth, nationality, address and postal
    // code get a placeholder; register number, town, telephone numbers and e-mail stay blank. With
    // no father's name, " fils de " has 9 characters and gets 25 blanks, which again makes 34
    // before " Profession".
    const QStringList expected = {
        "                  FICHE INDIVIDUELLE DE Prénom NOM",
        "                  " + QString(31, '='),
        "",
        " Numéro du registre des élèves inscrits: ",
        " Numéro d'enregistrement dans la base de données: 42",
        "",
        " NOM:    NOM",
        "",
        " Prénom: Prénom",
        "",
        " né le 28/02/2018 à lieu de naissance",
        "",
        " Nationalité: ???",
        "",
        " fils de " + sp(25) + " Profession du père:     ____________________",
        "",
        " et de " + sp(27) + " Profession de la mère:  ____________________",
        "",
        " Adresse: adresse non précisée - 00000 - ",
        "",
        " Téléphone domicile: ",
        " Téléphone Père:     ",
        " Téléphone Mère:     ",
        " Téléphone URGENCE:  ",
        "",
        " Email de la famille: ",
    };
    // Guards the comparison: with fewer lines the mismatch would be harder to read than a failed
    // size check.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
    // Jumps over the printed form lines for social security and vaccinations, which do not depend
    // on the pupil, and goes on at the observations.
    const QStringList tail = lines.mid(lines.indexOf(" Observations: "));
    const QStringList expectedTail = {
        " Observations: ",
        "",
        " Informations: ",
        "",
        " Inscrit à l'école depuis le 02/09/2021",
        "",
        " Inscrit en classe de  à ce jour. (??" "?)",
        "",
        " Restaurant scolaire: ???",
        " Etude surveillée:    ???",
        " Natation : ???",
        " Chorale : ???",
    };
    EXPECT_EQ(tail.mid(0, expectedTail.size()), expectedTail);
}

TEST_F(PupilDocuments, ProfessionColumnAfterParentsNames)
{
    // " Profession" starts in column 35 while the names leave room for it.
    struct Case {
        QString sexe;
        int father, mother;      // lengths of the names
        int fatherBlanks, motherBlanks;
    };
    // Boy, father's name of 10 letters: " fils de " makes 9, plus 10 is 19, so 15 blanks reach 34.
    // With 24 letters one blank is left. From 34 characters on, the column cannot be kept and a
    // fixed gap follows instead: 2 blanks after the father's name (9 + 25 = 34), 5 after the
    // mother's (7 + 27 = 34). " fille de " is one character longer, so for a girl this begins at
    // 24 letters.
    const Case cases[] = {
        {"1", 10, 10, 15, 17}, {"2", 10, 10, 14, 17}, {"1", 24, 26, 1, 1},
        {"1", 25, 27, 2, 5},   {"2", 23, 30, 1, 5},   {"2", 24, 0, 2, 27},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("sexe %1, father %2, mother %3").arg(c.sexe).arg(c.father).arg(c.mother).toStdString());
        store::Pupil p = durand();
        p.sexe = c.sexe;
        p.pere = QString(c.father, 'P');
        p.mere = QString(c.mother, 'M');
        // Taking the value without a check relies on durand() having both dates and on a complete
        // school; otherwise there would be no text to read.
        const QStringList lines = shownLines(*composeRecordSheet(p, {}, fixtureSchool(), QString(), QString(), QDate(2026, 12, 15)));
        const QString word = c.sexe == "1" ? " fils de " : " fille de ";
        EXPECT_TRUE(lines.contains(word + p.pere + sp(c.fatherBlanks) + " Profession du père:     ____________________"));
        EXPECT_TRUE(lines.contains(" et de " + p.mere + sp(c.motherBlanks) + " Profession de la mère:  ____________________"));
    }
}

TEST_F(PupilDocuments, SheetsAndCertificatesRefuseMissingValues)
{
    using Edit = std::function<void(store::Pupil &, store::School &)>;
    struct Case {
        const char *what;
        Edit edit;
        bool sheet, certificates; // true: the document is still composed
    };
    // The two documents need different values. Both need the two dates, and the fax number and
    // site printed at the foot. The sheet has placeholders for names, place of birth and class,
    // while a certificate is refused without them. The activity labels appear on the sheet only.
    // The head's name and the school's name, town and postal code stand in the certificate's own
    // sentences, whereas the sheet receives its header and signature ready-made.
    const Case cases[] = {
        {"birth date", [](store::Pupil &p, store::School &) { p.nele = QDate(); }, false, false},
        {"enrolment date", [](store::Pupil &p, store::School &) { p.inscritle = QDate(); }, false, false},
        {"surname", [](store::Pupil &p, store::School &) { p.noms.clear(); }, true, false},
        {"first names", [](store::Pupil &p, store::School &) { p.prenoms.clear(); }, true, false},
        {"place of birth", [](store::Pupil &p, store::School &) { p.neA.clear(); }, true, false},
        {"class", [](store::Pupil &p, store::School &) { p.classe.clear(); }, true, false},
        {"DiversA", [](store::Pupil &, store::School &s) { s.diversA.reset(); }, false, true},
        {"DiversB", [](store::Pupil &, store::School &s) { s.diversB.reset(); }, false, true},
        {"FAX", [](store::Pupil &, store::School &s) { s.fax.reset(); }, false, false},
        {"Sitecole", [](store::Pupil &, store::School &s) { s.site.reset(); }, false, false},
        {"Nom_dirlo", [](store::Pupil &, store::School &s) { s.nomDirlo.reset(); }, true, false},
        {"Nom_école", [](store::Pupil &, store::School &s) { s.nom.reset(); }, true, false},
        {"commune_école", [](store::Pupil &, store::School &s) { s.commune.reset(); }, true, false},
        {"code_postal", [](store::Pupil &, store::School &s) { s.codePostal.reset(); }, true, false},
    };
    const QDate today(2026, 12, 15);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh copies for each case, so that exactly one value is missing at a time.
        store::Pupil p = durand();
        store::School s = fixtureSchool();
        c.edit(p, s);
        // Built after the edit, so the header and signature come from the same incomplete school
        // record as the document.
        const SchoolFrame frame = entetecole(s, kYear);
        // The school is passed as well as the finished header, because the sheet takes the
        // activity labels, fax number and site from it.
        EXPECT_EQ(composeRecordSheet(p, {}, s, frame.entete, frame.leboss, today).has_value(), c.sheet);
        EXPECT_EQ(composeCertificate(Certificate::Schooling, p, "CM1A", s, frame, today).has_value(), c.certificates);
        EXPECT_EQ(composeCertificate(Certificate::Removal, p, "CM1A", s, frame, today).has_value(), c.certificates);
    }
    // No school record at all.
    EXPECT_FALSE(composeRecordSheet(durand(), {}, std::nullopt, QString(), QString(), today));
    EXPECT_FALSE(composeCertificate(Certificate::Schooling, durand(), {}, std::nullopt, SchoolFrame{}, today));
}

TEST_F(PupilDocuments, RecordSheetWithMissingDataShowsTheMessage)
{
    // An invalid QVariant stores no value in the column, so the fax number is read back as
    // missing. An empty text would be a different case.
    db.addSchool({{"FAX", QVariant()}});
    // Answers the selection question, which comes before the attempt to compose the sheet; the
    // error message is then the last dialog.
    dialogs.answer(Answer::Yes);
    EXPECT_FALSE(run([&](CommandContext &ctx) { return runRecordSheet(ctx, {durandId, kDurandLine}); }));
    expectOnlyMessage("Impossible d'éditer ce document", kMissingData);
}

TEST_F(PupilDocuments, CertificateOfSchooling)
{
    db.addSchool();
    dialogs.answer(Answer::Yes);
    EXPECT_TRUE(run([&](CommandContext &ctx) { return runSchoolingCertificate(ctx, {durandId, kDurandLine}); }));

    ASSERT_EQ(sink.documents.size(), 1);
    // The class is looked up for its short name, CM1A, and the value from the pupil's record
    // follows in brackets. On this certificate two blanks separate them, on the removal
    // certificate only one. Pupil and head are both feminine here, so "née", "inscrite",
    // "soussignée" and "directrice" are all covered.
    expectSameText(sink.documents[0],
                   "\n\r" + kHeader
                       + QStringLiteral("\n\r\n\r                        C E R T I F I C A T   D E   S C O L A R I T E\n"
                                        "                        =============================================\n\r\n\r"
                                        "\n\r        Je soussignée, Mme MARTIN, directrice de l'Ecole Jules Ferry"
                                        "\n\r à VILLEURBANNE (69100), certifie que l'élève"
                                        "\n\r Lucie DURAND née le 03/05/2016 à LYON"
                                        "\n\r est inscrite à l'école depuis le 01/09/2022"
                                        "\n\r et se trouve actuellement en classe de CM1A  (CM1 A)."
                                        "\n\r\n\r Pour faire et valoir ce que de droit,"
                                        "\n\r\n\r                      à VILLEURBANNE, le 15/12/2026"
                                        "\n\r\n\r")
                       + sp(46)
                       + QStringLiteral("La directrice: Mme MARTIN"
                                        "\n\r\n\r\n\r\n\r Fax-télécopie: 04 78 00 00 01"
                                        "\n Site de l'école: www.ecole-exemple.fr"));
    EXPECT_EQ(dialogs.titles(), QStringList{"Sélection d'un(e) élève"});
    EXPECT_TRUE(dashboard.isEmpty());
}

TEST_F(PupilDocuments, SignatoryWordsFollowTheHeadsSex)
{
    struct Case {
        std::optional<int> sexeDir;
        QString line;
    };
    // The wording depends on the code alone: "Mme MARTIN" stays the same in all cases, even beside
    // "directeur". A school without a code gets the feminine words.
    const Case cases[] = {
        {1, "        Je soussigné, Mme MARTIN, directeur de l'Ecole Jules Ferry"},
        {2, "        Je soussignée, Mme MARTIN, directrice de l'Ecole Jules Ferry"},
        {std::nullopt, "        Je soussignée, Mme MARTIN, directrice de l'Ecole Jules Ferry"},
    };
    for (const Case &c : cases) {
        store::School s = fixtureSchool();
        s.sexeDir = c.sexeDir;
        // The frame is built from the changed school, so the signature and the sentence use the
        // same code.
        const QString text =
            *composeCertificate(Certificate::Schooling, durand(), "CM1A", s, entetecole(s, kYear), QDate(2026, 12, 15));
        EXPECT_TRUE(shownLines(text).contains(c.line)) << c.line.toStdString();
    }
}

TEST_F(PupilDocuments, EachTwinGetsItsOwnDocument)
{
    db.addSchool();
    // One Yes for each of the four selection questions that follow.
    dialogs.answer(Answer::Yes);
    dialogs.answer(Answer::Yes);
    dialogs.answer(Answer::Yes);
    dialogs.answer(Answer::Yes);
    // The twins' list lines show the same names, so a command that searched by the names on the
    // line could take the wrong boy. The certificates are told apart by full first names, date and
    // place, the sheets by record number.
    run([&](CommandContext &ctx) {
        runSchoolingCertificate(ctx, {twinA, kTwinALine});
        runSchoolingCertificate(ctx, {twinB, kTwinBLine});
        runRecordSheet(ctx, {twinA, kTwinALine});
        return runRecordSheet(ctx, {twinB, kTwinBLine});
    });
    ASSERT_EQ(sink.documents.size(), 4);
    const QString a = " Jean-Christophe MARTIN-DESCHAMPS né le 30/11/2016 à VILLEURBANNE";
    const QString b = " Jean-Christophe Paul MARTIN-DESCHAMPS né le 15/01/2017 à LYON";
    EXPECT_TRUE(shownLines(sink.documents[0]).contains(a));
    EXPECT_TRUE(shownLines(sink.documents[1]).contains(b));
    EXPECT_TRUE(shownLines(sink.documents[2]).contains(" Numéro d'enregistrement dans la base de données: 2"));
    EXPECT_TRUE(shownLines(sink.documents[3]).contains(" Numéro d'enregistrement dans la base de données: 3"));
    EXPECT_TRUE(shownLines(sink.documents[3]).contains(" Prénom: Jean-Christophe Paul"));
}

TEST_F(PupilDocuments, RemovalShowsTheCertificateThenDeletesTheChosenTwinOnly)
{
    // Replaces two columns of the fixture's school, which brings the masculine wording
    // "soussigné", "directeur" and "Le directeur" into the certificate.
    db.addSchool({{"sexe_dir", 1}, {"Nom_dirlo", "M. BERNARD"}});
    // The first Yes confirms the selection, the second the removal. The destination is asked for
    // after that, and leaving it empty does not stop the removal.
    dialogs.answer(Answer::Yes);
    dialogs.answer(Answer::Yes);
    dialogs.type(QString()); // no destination
    EXPECT_TRUE(run([&](CommandContext &ctx) { return runRemoval(ctx, {twinA, kTwinALine}); }));

    ASSERT_EQ(sink.documents.size(), 1);
    // "Orientation proposée:" has nothing behind it, and the leaving date is a line to fill in by
    // hand. The certificate is shown before the question about the removal, so it cannot contain
    // the destination typed later. It prints the full surname with its S, while the dialogs repeat
    // the shortened one from the list line.
    expectSameText(sink.documents[0],
                   "\n\r" + kHeader
                       + QStringLiteral("\n\r\n\r                        C E R T I F I C A T   D E   R A D I A T I O N\n"
                                        "                        =============================================\n\r\n\r"
                                        "\n\r        Je soussigné, M. BERNARD, directeur de l'Ecole Jules Ferry"
                                        "\n\r à VILLEURBANNE (69100), certifie que l'élève"
                                        "\n\r Jean-Christophe MARTIN-DESCHAMPS né le 30/11/2016 à VILLEURBANNE"
                                        "\n\r et inscrit à l'école depuis le 02/09/2019"
                                        "\n\r est radié des registres de l'école à compter du : ________________"
                                        "\n\r Classe fréquentée cette année: CM2B (CM2 B)"
                                        "\n\r Orientation proposée:"
                                        "\n\r\n\r                     Fait à VILLEURBANNE, le 15/12/2026"
                                        "\n\r\n\r")
                       + sp(46)
                       + QStringLiteral("Le directeur: M. BERNARD"
                                        "\n\r\n\r\n\r\n\r Fax-télécopie: 04 78 00 00 01"
                                        "\n Site de l'école: www.ecole-exemple.fr"));

    // In order: selection, removal question, destination input, final notice. The input counts as
    // a shown dialog too. The size is asserted first because the following checks use fixed
    // positions.
    ASSERT_EQ(dialogs.shown.size(), 4);
    EXPECT_EQ(dialogs.shown[1].title, QStringLiteral("Radiation d'un(e) élève"));
    EXPECT_EQ(dialogs.shown[1].text, QStringLiteral("Confirmez-vous la radiation\n\r"
                                                    "de l'élève sélectionné(e):\n\r"
                                                    "\n\r"
                                                    "Numéro de liste 2  \n\r"
                                                    "\n\r"
                                                    "MARTIN-DESCHAMP Jean-Christophe\n\r"
                                                    "né(e) le 30/11/2016 ?"));
    EXPECT_EQ(dialogs.shown[1].buttons, Buttons::YesNo);
    EXPECT_EQ(dialogs.shown[1].icon, Icon::None);
    EXPECT_TRUE(dialogs.shown[2].isInput);
    EXPECT_EQ(dialogs.shown[2].title, QStringLiteral("Destination de l'élève"));
    EXPECT_EQ(dialogs.shown[3].title, QStringLiteral("Radiation d'un(e) élève"));
    EXPECT_EQ(dialogs.shown[3].text, QStringLiteral("MARTIN-DESCHAMP Jean-Christophe\n\r"
                                                    "né(e) le 30/11/2016\n\r"
                                                    "a été radié(e) de la base de données..."));
    EXPECT_EQ(dialogs.shown[3].icon, Icon::Information);
    // The other twin must survive although his list line shows the same names: the deletion goes
    // by record number.
    EXPECT_EQ(remainingIds(), (QList<int>{durandId, twinB}));
    EXPECT_TRUE(dashboard.isEmpty());
}

TEST_F(PupilDocuments, RemovalAnsweredNoDeletesNothing)
{
    db.addSchool();
    {
        SCOPED_TRACE("No to the selection");
        dialogs.answer(Answer::No);
        EXPECT_FALSE(run([&](CommandContext &ctx) { return runRemoval(ctx, {twinB, kTwinBLine}); }));
        EXPECT_TRUE(sink.documents.isEmpty());
        EXPECT_EQ(dialogs.shown.size(), 1);
    }
    {
        // Separate blocks end the first trace before the second begins, so a failure names the
        // right step.
        SCOPED_TRACE("No to the removal: the certificate stays shown");
        dialogs.answer(Answer::Yes);
        dialogs.answer(Answer::No);
        EXPECT_FALSE(run([&](CommandContext &ctx) { return runRemoval(ctx, {twinB, kTwinBLine}); }));
        // The first run added no document, so this one is the certificate of the second run.
        // Answering No to the removal does not take it back.
        EXPECT_EQ(sink.documents.size(), 1);
        EXPECT_EQ(dialogs.titles().last(), QStringLiteral("Radiation d'un(e) élève"));
    }
    // Both runs together must use up all three answers; a leftover answer would mean that a
    // question was not asked.
    EXPECT_TRUE(dialogs.allAnswersUsed());
    EXPECT_EQ(remainingIds(), (QList<int>{durandId, twinA, twinB}));
}

TEST_F(PupilDocuments, RemovalWithMissingDataDeletesNothing)
{
    // The site is printed at the foot of the certificate, so without it no certificate can be
    // composed, and the removal must stop there.
    db.addSchool({{"Sitecole", QVariant()}});
    dialogs.answer(Answer::Yes);
    EXPECT_FALSE(run([&](CommandContext &ctx) { return runRemoval(ctx, {twinA, kTwinALine}); }));
    expectOnlyMessage("Impossible d'éditer ce document", kMissingData);
    // The selection question and the error message. The command must not go on to delete a pupil
    // whose certificate could not be shown.
    EXPECT_EQ(dialogs.shown.size(), 2); // no removal question
    EXPECT_EQ(remainingIds(), (QList<int>{durandId, twinA, twinB}));
}

TEST_F(PupilDocuments, ChoosingARemovedPupilAgainFindsNoRecord)
{
    db.addSchool();
    // Two for the removal (selection and confirmation), the third for selecting the same line
    // again for the record sheet.
    for (int i = 0; i < 3; ++i)
        dialogs.answer(Answer::Yes);
    dialogs.type(QString());
    // Both commands run in one context, as when the user picks the same line twice. The line still
    // looks valid, so the selection can be confirmed, and only reading the record shows that the
    // pupil is gone.
    run([&](CommandContext &ctx) {
        runRemoval(ctx, {twinA, kTwinALine});
        // The list still shows the line until the dashboard is reloaded.
        return runRecordSheet(ctx, {twinA, kTwinALine});
    });
    EXPECT_EQ(sink.documents.size(), 1); // the certificate of removal only
    // expectOnlyMessage() demands an empty sink, so the removal's certificate is taken out once it
    // has been counted.
    sink.documents.clear();
    expectOnlyMessage("Edition d'une fiche individuelle", QStringLiteral("Cet(te) élève ne figure plus\n\r"
                                                                         "dans la base de données...\n\r"
                                                                         "\n\r"
                                                                         "Pour mettre à jour la liste des élèves,\n\r"
                                                                         "choisissez \"Actualisation des données\"\n\r"
                                                                         "dans le menu FENÊTRE."));
}

TEST_F(PupilDocuments, WithoutDatabaseEachCommandSaysSo)
{
    // The list commands take an id and a line, the record window's command only an id; wrapping
    // them gives all four the same signature for the loop.
    const std::function<bool(CommandContext &)> commands[] = {
        [](CommandContext &ctx) { return runRecordSheet(ctx, {1, kDurandLine}); },
        [](CommandContext &ctx) { return runSchoolingCertificate(ctx, {1, kDurandLine}); },
        [](CommandContext &ctx) { return runRemoval(ctx, {1, kDurandLine}); },
        [](CommandContext &ctx) { return runRecordSheetFromRecordWindow(ctx, 1); },
    };
    for (const auto &command : commands) {
        // Emptied for each command, otherwise the message left by the previous one could satisfy
        // the check.
        dialogs.shown.clear();
        dialogs.answer(Answer::Yes);
        tivolan::testing::DbFixture empty; // a folder without Mabase.mdb
        // Built by hand because run() always uses the folder of the fixture's own database. The
        // two dashboard callbacks are left empty, so these commands must report the missing
        // database without calling them.
        CommandContext ctx{dialogs, clock, empty.folder(), sink, progress, {}, {}, kYear};
        EXPECT_FALSE(command(ctx));
        expectOnlyMessage("Absence de données", kNoData);
    }
}

TEST_F(PupilDocuments, RecordWindowSheetHasItsOwnHeaderAndConfirmation)
{
    db.addSchool();
    dialogs.answer(Answer::Yes);
    EXPECT_TRUE(run([&](CommandContext &ctx) { return runRecordSheetFromRecordWindow(ctx, durandId); }));

    ASSERT_EQ(sink.documents.size(), 1);
    // The school year and the e-mail both start in column 52: " Ecole Jules Ferry" has 18
    // characters and gets 33 blanks, " Tél: 04 78 00 00 00" has 20 and gets 31, each making 51.
    // The rest of the sheet is the same as the one chosen from the list.
    const QString header = QStringLiteral(" Ecole Jules Ferry") + sp(33) + kYear
                           + QStringLiteral("\n"
                                            " 12 rue des Ecoles\n"
                                            " 69100 - VILLEURBANNE\n"
                                            " Tél: 04 78 00 00 00")
                           + sp(31) + QStringLiteral("Email: ecole@exemple.fr\r\n\r\n\r\n");
    expectSameText(sink.documents[0], header + durandSheetBody("La directrice: Mme MARTIN"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Sélection d'un(e) élève"));
    // The record window has no list line, so the question shows the full name from the record,
    // without list number or birth date.
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Confirmez-vous la sélection\n\r"
                                                    "de l'élève sélectionné(e):\n\r"
                                                    "\n\r"
                                                    "Lucie DURAND ?"));
    EXPECT_EQ(dialogs.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(dialogs.shown[0].icon, Icon::None);
    EXPECT_TRUE(dashboard.isEmpty());
}

TEST_F(PupilDocuments, RecordWindowHeaderLines)
{
    struct Case {
        const char *what;
        QVariantMap fields;
        QStringList lines; // the four header lines
    };
    // A key that is not in the map keeps the fixture's value, and a key with an invalid QVariant
    // removes the value. This lets a case tell "unchanged" from "missing".
    auto school = [](const QVariantMap &v) {
        store::School s = fixtureSchool();
        if (v.contains("nom")) s.nom = v["nom"].toString();
        if (v.contains("tel")) s.tel = v["tel"].isNull() ? std::nullopt : std::optional<QString>(v["tel"].toString());
        if (v.contains("email")) s.email = v["email"].isNull() ? std::nullopt : std::optional<QString>(v["email"].toString());
        return s;
    };
    // A school name of 50 characters fills the first 51 columns with its leading blank, so no
    // padding is left before the year. The e-mail needs a telephone number beside it: with one
    // character or none, the line ends after the telephone, although the school has an e-mail
    // address. A long e-mail address is not cut.
    const Case cases[] = {
        {"one-character telephone", {{"tel", "1"}},
         {" Ecole Jules Ferry" + sp(33), " 12 rue des Ecoles", " 69100 - VILLEURBANNE", " Tél: 1"}},
        {"no telephone", {{"tel", QVariant()}},
         {" Ecole Jules Ferry" + sp(33), " 12 rue des Ecoles", " 69100 - VILLEURBANNE", " Tél: "}},
        {"no e-mail", {{"email", QVariant()}},
         {" Ecole Jules Ferry" + sp(33), " 12 rue des Ecoles", " 69100 - VILLEURBANNE", " Tél: 04 78 00 00 00"}},
        {"long e-mail, 50-character name", {{"nom", QString(50, 'N')}, {"email", QString(40, 'e')}},
         {" " + QString(50, 'N'), " 12 rue des Ecoles", " 69100 - VILLEURBANNE",
          " Tél: 04 78 00 00 00" + sp(31) + "Email: " + QString(40, 'e')}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // With an empty school year, the first line ends in its padding, which makes the number of
        // blanks visible. The header closes with three line ends, hence the three empty lines in
        // the comparison.
        const QStringList lines = shownLines(recordWindowHeader(school(c.fields), QString()));
        EXPECT_EQ(lines, (c.lines + QStringList{"", "", ""}));
    }
}

TEST_F(PupilDocuments, RecordWindowSheetSignedWithoutTitleForAnOtherCode)
{
    // Code 3 is neither 1 nor 2, so the signature is the bare name, without "Le directeur:" or "La
    // directrice:" before it.
    db.addSchool({{"sexe_dir", 3}, {"Nom_dirlo", "Mme DUPONT"}});
    dialogs.answer(Answer::Yes);
    dialogs.answer(Answer::Yes);
    run([&](CommandContext &ctx) {
        runRecordSheetFromRecordWindow(ctx, durandId);
        return runRecordSheetFromRecordWindow(ctx, durandId);
    });
    ASSERT_EQ(sink.documents.size(), 2);
    EXPECT_TRUE(shownLines(sink.documents[0]).contains(" Fiche mise à jour le 15/12/2026" + sp(20) + "Mme DUPONT"));
    // Printing the same record twice must give identical texts, so nothing from the first sheet
    // may carry over into the second.
    EXPECT_EQ(sink.documents[0], sink.documents[1]);
}

TEST_F(PupilDocuments, RecordWindowNoOrUnstoredRecordShowsNoSheet)
{
    db.addSchool();
    dialogs.answer(Answer::No);
    EXPECT_FALSE(run([&](CommandContext &ctx) {
        return runRecordSheetFromRecordWindow(ctx, durandId);
    }));
    EXPECT_TRUE(sink.documents.isEmpty());

    // Forgets the question from the first part, so that the count below covers the second run
    // alone.
    dialogs.shown.clear();
    // The fixture holds the records 1 to 3, so 999 stands for a record that was never saved. No
    // answer is scripted: this command looks for the record before it asks anything.
    EXPECT_FALSE(run([&](CommandContext &ctx) { return runRecordSheetFromRecordWindow(ctx, 999); }));
    ASSERT_EQ(dialogs.shown.size(), 1); // no confirmation: there is nobody to confirm
    expectOnlyMessage("Edition d'une fiche individuelle", QStringLiteral("La fiche en cours n'est pas\n\r"
                                                                         "enregistrée dans la base de données...\n\r"
                                                                         "\n\r"
                                                                         "Enregistrez-la, puis recommencez."));
}

} // namespace
