// `tivolan --exporter`: every document of `--liste` written to a file gives
// the text the window shows for it, whole in its PDF, even with every field
// at full length; lists go to CSV and .xlsx; errors say so and write nothing.

#include "app/action_export.h"
#include "register/matricule.h"
#include "app/command_line.h"
#include "common/cp1252.h"
#include "documents/certificate_batch.h"
#include "documents/criterion_command.h"
#include "documents/document_catalog.h"
#include "documents/electoral_list.h"
#include "documents/pupil_documents.h"
#include "documents/reference_listings.h"
#include "documents/school_lists.h"
#include "documents/statistics.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::documents;

namespace {

const QDate kToday(2026, 12, 15);

// Exactly size characters: padded with x, or cut when start is longer. "Natation " at 25 is its 9
// characters and 16 x; the pupil's surname, 33 characters at 30, loses its last 3.
QString full(const QString &start, int size) { return (start + QString(size, QLatin1Char('x'))).left(size); }

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads the PDF back with the pdftotext tool; "-" sends the text to standard output. If the tool
// is not installed the process does not start and the result is empty, so the comparison with the
// document fails.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    QStringList lines;
    // Page footers such as "page 2 / 3" are added by the PDF and are not in the window's text, so
    // lines ending that way are dropped.
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.contains(QRegularExpression(QStringLiteral("page \\d+ / \\d+\\s*$"))))
            lines.append(line);
    return lines.join(QLatin1Char('\n'));
}

// Text without any white space. Spacing, line ends and the form feeds between pages differ between
// a PDF and the window, so only the visible characters and their order can be compared.
QString ink(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

// Stands in for the document window and keeps the last text shown. It stays empty when a command
// shows nothing, which the list test checks for.
struct Recording : DocumentSink {
    void ShowDocument(const QString &t) override { text = t; }
    QString text;
};

struct NoProgress : ProgressSink {
    void showProgress() override {}
    void setProgress(double) override {}
    void hideProgress() override {}
};

// A register with one row in each table a document draws on and two pupils. The same database
// serves both ways of making a document: exporter() runs the command-line action, windowText()
// runs the menu command, and the tests compare the two.
class ExporterTest : public ::testing::Test {
protected:
    ExporterTest()
    {
        db.create();
        // Every field at its full length.
        db.addSchool({{"Nom_école", full(QStringLiteral("Ecole élémentaire publique Jules-Ferry "), 50)},
                      {"adresse_école", full(QStringLiteral("12 rue des Ecoles "), 50)},
                      {"commune_école", full(QStringLiteral("SAINT-REMY-EN-BOUZEMONT-SAINT-GENEST "), 50)},
                      {"Tél_école", full(QStringLiteral("04 78 00 00 00 "), 20)},
                      {"FAX", full(QStringLiteral("04 78 00 00 01 "), 20)},
                      {"Email", full(QStringLiteral("secretariat.ecole."), 50)},
                      {"Sitecole", full(QStringLiteral("https://www.ecole-jules-ferry.example.fr/"), 80)},
                      {"Nom_dirlo", full(QStringLiteral("Mme MARTIN-DELACOUR "), 40)}});
        // The short code CE12 is what the CLASSE argument takes in given(), while the other tables
        // are addressed by their one-letter key.
        db.addClass("C", full(QStringLiteral("CE1-CE2 classe de Mme "), 40), "CE12");
        db.addNation("F", full(QStringLiteral("FRANCAISE "), 40), "FRA");
        db.addTown("V", "01000", full(QStringLiteral("BOURG-EN-BRESSE "), 40), "BOURG");
        db.addTariff("P", full(QStringLiteral("Plein tarif "), 40), 3.5);
        db.addChoice(store::t::Etudesurv, "E", full(QStringLiteral("Etude du soir "), 25));
        db.addChoice(store::t::ActiviteA, "A", full(QStringLiteral("Natation "), 25));
        db.addChoice(store::t::ActiviteB, "B", full(QStringLiteral("Chorale "), 25));
        store::Pupil p;
        p.sexe = "2";
        p.noms = full(QStringLiteral("DE LA TOUR D'AUVERGNE-LAURAGUAIS "), 30);
        p.prenoms = full(QStringLiteral("Marie-Éloïse Anne "), 25);
        // The birth year 2016 is used again in two places that must follow it: the answer typed in
        // windowText() and the ANNEE argument in given().
        p.nele = QDate(2016, 2, 29);
        p.neA = full(QStringLiteral("SAINT-REMY-EN-BOUZEMONT-SAINT-GENEST-ET-ISSON "), 50);
        p.adresse = full(QStringLiteral("Résidence les Tilleuls, bâtiment B, 3 allée "), 50);
        p.pere = full(QStringLiteral("Jean-Baptiste DE LA TOUR D'AUVERGNE "), 40);
        p.mere = full(QStringLiteral("Marie-Christine DE LA TOUR D'AUVERGNE "), 40);
        p.inscritle = QDate(2022, 9, 1);
        p.teldom = full(QStringLiteral("+33 4 78 00 00 00 "), 25);
        p.telpere = full(QStringLiteral("06 12 34 56 78 "), 25);
        p.telmere = full(QStringLiteral("07 12 34 56 78 "), 25);
        p.tel4 = full(QStringLiteral("04 "), 25);
        p.observations = full(QStringLiteral("Allergie aux arachides; PAI signé "), 80);
        p.informations = full(QStringLiteral("Autorisée à partir seule le mercredi "), 80);
        // The pupil holds names and not codes, so the class, nationality, tariff, study and
        // activity fields must repeat the same text and length as the rows added above, or the
        // pupil would belong to none of them.
        p.classe = full(QStringLiteral("CE1-CE2 classe de Mme "), 40);
        p.nationalite = full(QStringLiteral("FRANCAISE "), 40);
        // The leading zero matters: the CSV test checks that it is kept.
        p.codePostal = "01000";
        p.tarifcantine = full(QStringLiteral("Plein tarif "), 40);
        p.etudesurveillee = full(QStringLiteral("Etude du soir "), 25);
        p.activiteA = full(QStringLiteral("Natation "), 25);
        p.activiteB = full(QStringLiteral("Chorale "), 25);
        p.email = full(QStringLiteral("famille.de-la-tour."), 50);
        id = db.addPupil(p);
        // The second pupil differs from the first only in what is set here. The surname, first
        // name and telephone begin with =, @ and +, which a spreadsheet takes as the start of a
        // formula, and the other sex code gives the statistics one girl among two pupils.
        store::Pupil q = p;
        q.noms = QStringLiteral("=1+1");
        q.prenoms = QStringLiteral("@x");
        q.sexe = "1";
        q.teldom = QStringLiteral("+33 6 12 34 56 78");
        db.addPupil(q);
        // Closed before any test runs, since both ways of making a document are given only the
        // folder and open the register themselves.
        db.close();
    }

    // Output and errors are cleared first, so each check sees the last call alone. The date is
    // fixed to kToday, the same one windowText() uses; otherwise the dates printed in the two
    // texts could differ.
    int exporter(const QStringList &arguments, const QStringList &flags = {})
    {
        out.clear();
        err.clear();
        return app::runExporterOn({db.folder(), arguments, flags},
                                  {[this](const QString &t) { out += t; }, [this](const QString &t) { err += t; }}, kToday);
    }

    // The text the window receives when the user asks for the document
    // through the menus, answering Yes.
    QString windowText(const QString &name)
    {
        const QString stem = name.section(QLatin1Char(':'), 0, 0);
        tivolan::testing::ScriptedDialogs dialogs;
        // The answers are queued before the command runs and are the same for every document: Yes
        // to the first question, No to the second, and a year for the document that asks for one.
        dialogs.answer(Answer::Yes);
        dialogs.answer(Answer::No); // never remove the pupil
        dialogs.type(QStringLiteral("2016"));
        FixedClock clock(kToday);
        Recording sink;
        NoProgress progress;
        CommandContext ctx{dialogs, clock, db.folder(), sink, progress, {}, {}, QStringLiteral("Année scolaire 2026 - 2027")};
        const PupilPick pick{id, QString()};
        const auto criterion = [&](int seliste) { runCriterionList(ctx, seliste, {1, QString()}); };
        // Keyed by the document name without its argument. The commands capture this call's
        // context and sink by reference, so the table is built anew each time and must not outlive
        // the call. The class certificates are given the full 40-character class name, which has
        // to match the fixture's.
        const QHash<QString, std::function<void()>> commands = {
            {"registre", [&] { runAlphabeticalRegister(ctx); }},
            {"registre-adresses", [&] { runAddressRegister(ctx); }},
            {"cantine", [&] { runCanteenList(ctx, kind::Classe); }},
            {"naissance", [&] { runBirthYearList(ctx); }},
            {"electorale", [&] { runElectoralList(ctx); }},
            {"statistiques", [&] { BuildStatisticalTables(ctx); }},
            {"nationalites", [&] { runNationalityListing(ctx); }},
            {"tarifs", [&] { runTariffListing(ctx); }},
            {"classes", [&] { runClassListing(ctx); }},
            {"classe", [&] { criterion(kind::Classe); }},
            {"classe-adresses", [&] { criterion(kind::ClasseAdresses); }},
            {"appel", [&] { criterion(kind::Appel); }},
            {"nationalite", [&] { criterion(kind::Nation); }},
            {"tarif", [&] { criterion(kind::Tarif); }},
            {"commune", [&] { criterion(kind::Commune); }},
            {"etude", [&] { criterion(kind::Etude); }},
            {"activite-a", [&] { criterion(kind::ActiviteA); }},
            {"activite-b", [&] { criterion(kind::ActiviteB); }},
            {"certificats-classe", [&] { runClassCertificates(ctx, [](auto &&...) { return std::optional<QString>(QStringLiteral("CE1-CE2 classe de Mme xxxxxxxxxxxxxxxxxx")); }); }},
            {"fiche", [&] { runRecordSheet(ctx, pick); }},
            {"certificat-scolarite", [&] { runSchoolingCertificate(ctx, pick); }},
            {"certificat-radiation", [&] { runRemoval(ctx, pick); }},
            {"registre-matricule", [&] { reg::runMatricule(ctx, std::nullopt); }},
            {"registre-matricule-annee", [&] { reg::runMatricule(ctx, 2026); }},
        };
        // A document added to the catalogue needs an entry in the table above. Without one this
        // check fails, and the guard below keeps an empty std::function from being called, which
        // would throw.
        EXPECT_TRUE(commands.contains(stem)) << "a document the test does not know: " << name.toStdString();
        if (commands.contains(stem))
            commands[stem]();
        return sink.text;
    }

    // The name with its argument for the fixture.
    QString given(const QString &name) const
    {
        // Turns a name as the list prints it into one that can be run: "classe:CLASSE" becomes
        // "classe:CE12", "fiche:ID" gets the first pupil's number, and a name without a colon
        // comes back unchanged.
        const QHash<QString, QString> arguments = {
            {"ID", QString::number(id)}, {"CLASSE", "CE12"}, {"ANNEE", "2016"}};
        const QString what = name.section(QLatin1Char(':'), 1);
        if (name.startsWith(QLatin1String("registre-matricule-annee")))
            return QStringLiteral("registre-matricule-annee:2026"); // a school year, not a birth year
        if (what.isEmpty())
            return name;
        if (what == QLatin1String("CODE")) {
            // CODE means a different table for each document, so the value is chosen by the name
            // before the colon: "tarif:CODE" becomes "tarif:P".
            static const QHash<QString, QString> codes = {{"nationalite", "F"}, {"tarif", "P"}, {"commune", "V"},
                                                          {"etude", "E"},       {"activite-a", "A"}, {"activite-b", "B"}};
            return name.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':') + codes.value(name.section(QLatin1Char(':'), 0, 0));
        }
        return name.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':') + arguments.value(what);
    }

    tivolan::testing::DbFixture db;
    int id = 0;
    QString out, err;
};

} // namespace

TEST_F(ExporterTest, EveryDocumentOfTheListIsTheWindowsTextAndWholeInItsPdf)
{
    ASSERT_EQ(exporter({}, {QStringLiteral("liste")}), 0) << err.toStdString();
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line for each document, so that the loop below covers the whole catalogue.
    ASSERT_EQ(lines.size(), documentCatalog().size());
    for (const QString &line : lines) {
        const QString name = line.section(QLatin1Char(' '), 0, 0);
        SCOPED_TRACE(name.toStdString());
        // Lower-case letters and hyphens, then at most one of the four placeholders given() can
        // replace.
        EXPECT_TRUE(name.contains(QRegularExpression(QStringLiteral("^[a-z-]+(:(ID|CLASSE|CODE|ANNEE))?$"))));
        EXPECT_FALSE(line.section(QLatin1Char(' '), 1).isEmpty()) << "a description";

        const QString txt = db.path(QStringLiteral("doc.txt"));
        ASSERT_EQ(exporter({given(name), txt}), 0) << err.toStdString();
        const QString text = windowText(name);
        ASSERT_FALSE(text.isEmpty());
        // The file is the window's text in code page 1252 with one more CR LF at its end. Every
        // round writes to the same doc.txt, so an existing file is replaced.
        EXPECT_EQ(readAll(txt), encodeCp1252(text) + "\r\n");

        const QString pdf = db.path(QStringLiteral("doc.pdf"));
        ASSERT_EQ(exporter({given(name), pdf}), 0) << err.toStdString();
        EXPECT_EQ(ink(pdfText(pdf)), ink(text)) << "every character of the document in its PDF";
    }
    // The pupil is still there after the certificate of removal.
    ASSERT_EQ(exporter({QStringLiteral("fiche:%1").arg(id), db.path(QStringLiteral("f.txt"))}), 0);
}

TEST_F(ExporterTest, ListsGoToSpreadsheetsSafely)
{
    ASSERT_EQ(exporter({QStringLiteral("registre-adresses"), db.path(QStringLiteral("r.csv"))}), 0) << err.toStdString();
    const QString csv = QString::fromUtf8(readAll(db.path(QStringLiteral("r.csv"))));
    // An apostrophe goes before = and @ inside the quotes, so that a spreadsheet shows the cell as
    // text and does not compute it: =1+1 must not turn into 2.
    EXPECT_TRUE(csv.contains(QStringLiteral("\"'=1+1\";\"'@x\";"))) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral(";\"'01000\";"))) << "the postal code keeps its zero";

    ASSERT_EQ(exporter({QStringLiteral("statistiques"), db.path(QStringLiteral("s.xlsx"))}), 0) << err.toStdString();
    // An .xlsx file is a ZIP archive, and those begin with the letters PK.
    EXPECT_TRUE(readAll(db.path(QStringLiteral("s.xlsx"))).startsWith("PK"));
    ASSERT_EQ(exporter({QStringLiteral("statistiques"), db.path(QStringLiteral("s.csv"))}), 0) << err.toStdString();
    const QString stats = QString::fromUtf8(readAll(db.path(QStringLiteral("s.csv"))));
    // Columns are table, label, code and count. Both pupils are in the class, hence 2; its name is
    // the fixture's 22 characters and 18 x.
    EXPECT_TRUE(stats.contains(QStringLiteral("1 - Classes;CE1-CE2 classe de Mme xxxxxxxxxxxxxxxxxx;CE12;2\r\n")))
        << stats.toStdString();
    // Both pupils were born in 2016 but only the first is a girl, hence 1.
    EXPECT_TRUE(stats.contains(QStringLiteral("4 - Année de naissance, niveau et sexe;2016 - Filles;CE1;1\r\n")));
}

TEST_F(ExporterTest, ErrorsSaySoAndWriteNothing)
{
    struct Case {
        QStringList arguments;
        int code;
        const char *message;
    };
    // Code 2 is for a command that is wrong in itself: unknown document, unknown file ending,
    // missing argument or missing file. Code 1 is for a well-formed command that cannot be carried
    // out, such as a pupil or class that is not in the register, or a certificate asked for as a
    // list.
    const QList<Case> cases = {
        {{"inconnu", "x.pdf"}, 2, "Document inconnu : inconnu"},
        {{"registre", "x.doc"}, 2, "doit se terminer par .pdf, .csv, .xlsx ou .txt"},
        {{"certificat-scolarite:", "x.pdf"}, 2, "demande ce qui suit"},
        {{"certificat-scolarite:9999", "x.pdf"}, 1, "n'a pas pu être fait"},
        {{"certificat-scolarite:abc", "x.pdf"}, 1, "n'est pas un numéro de fiche"},
        {{"classe:ZZ", "x.pdf"}, 1, "ne désigne aucune entrée"},
        {{"certificat-scolarite:1", "x.csv"}, 1, "n'est pas une liste"},
        {{"registre"}, 2, "Utilisation"},
    };
    for (const Case &c : cases) {
        QStringList arguments = c.arguments;
        // Only the file name is moved into the fixture's folder, where the checks below look for
        // it; the usage case has no file name to move.
        if (arguments.size() == 2)
            arguments[1] = db.path(arguments[1]);
        EXPECT_EQ(exporter(arguments), c.code) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.message))) << err.toStdString();
        EXPECT_TRUE(out.isEmpty());
        EXPECT_FALSE(QFile::exists(db.path(QStringLiteral("x.pdf"))));
        EXPECT_FALSE(QFile::exists(db.path(QStringLiteral("x.csv"))));
    }
    QFile::remove(db.dbPath());
    // Comes after the loop because the cases above need the database.
    EXPECT_EQ(exporter({QStringLiteral("registre"), db.path(QStringLiteral("x.pdf"))}), 1);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Aucune base de données")));

    // The command line takes the action and its switch.
    const app::CommandLine line = app::parseCommandLine({QStringLiteral("--exporter"), QStringLiteral("--liste")});
    EXPECT_TRUE(line.error.isEmpty()) << line.error.toStdString();
    EXPECT_EQ(line.action, QStringLiteral("exporter"));
    // Switches are kept without their leading hyphens, the form in which the list test hands
    // "liste" to exporter().
    EXPECT_EQ(line.flags, QStringList{QStringLiteral("liste")});
}
