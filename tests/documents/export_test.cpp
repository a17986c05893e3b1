// Documents leaving the window: pages (print, preview, PDF), the spreadsheet
// export of a list's rows, certificates for a whole class, saving into a
// folder that takes no new file.

#include "documents/certificate_batch.h"
#include "documents/criterion_command.h"
#include "documents/document_pages.h"
#include "documents/document_text.h"
#include "documents/document_window.h"
#include "documents/electoral_list.h"
#include "documents/export.h"
#include "documents/pupil_documents.h"
#include "documents/reference_listings.h"
#include "documents/school_lists.h"
#include "recorders.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace tivolan;
using namespace tivolan::documents;

namespace {

// A file that can't be opened gives the marker "<missing>" instead of empty bytes, so a comparison
// tells a file that was never written from one that is merely empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A poppler tool's output; the test fails when the tool is not installed.
QString runTool(const QString &tool, const QStringList &args)
{
    // Looked up on the PATH first, so a machine without the tool fails with the package to install
    // instead of with a puzzling mismatch in some later comparison.
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty()) {
        ADD_FAILURE() << tool.toStdString() << " is needed (Debian package poppler-utils)";
        return {};
    }
    QProcess p;
    p.start(exe, args);
    // Waits up to 60 seconds. The exit code isn't examined: a tool that fails shows up as short or
    // empty output in the caller's checks.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pages of a PDF file as text, each line without its trailing blanks.
// pdftotext is told the pitch of Courier 10 pt (6 points a character), so
// that it puts every character in its column rather than guessing.
QList<QStringList> pdfPages(const QString &path)
{
    // The closing "-" sends the text to standard output, where runTool collects it.
    QString text = runTool(QStringLiteral("pdftotext"),
                           {QStringLiteral("-layout"), QStringLiteral("-fixed"), QStringLiteral("6"), path, QStringLiteral("-")});
    // pdftotext puts a form feed after every page, the last one included. Without this chop a
    // three-page file, "a\fb\fc\f", would split into four pages with an empty one at the end.
    if (text.endsWith(QLatin1Char('\f')))
        text.chop(1);
    QList<QStringList> pages;
    for (const QString &page : text.split(QLatin1Char('\f'))) {
        QStringList lines;
        for (const QString &line : page.split(QLatin1Char('\n')))
            lines.append(QString(line).remove(QRegularExpression(QStringLiteral("\\s+$"))));
        // With the empty lines at the end gone, last() on a page is its lowest printed line. The
        // tests rely on this to find the foot.
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        pages.append(lines);
    }
    return pages;
}

// Lines as they compare between a document and its PDF: without trailing
// blanks, without the empty lines before the first line and after the
// last, and without the indentation they all share (the PDF's left margin).
QStringList flush(const QStringList &in)
{
    QStringList lines;
    for (const QString &line : in)
        lines.append(QString(line).remove(QRegularExpression(QStringLiteral("\\s+$"))));
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // -1 means that no line with text has been measured yet. 0 can't serve for that, since it is a
    // real indentation.
    qsizetype indent = -1;
    for (const QString &line : lines)
        if (!line.isEmpty()) {
            // The number of leading blanks is what the line loses when they are removed. Empty
            // lines are not measured, as they would pull the shared indentation down to 0.
            const qsizetype n = line.size() - QString(line).remove(QRegularExpression(QStringLiteral("^ +"))).size();
            indent = indent < 0 ? n : std::min(indent, n);
        }
    // Only the shared part is cut, so columns stay aligned: lines indented by 3, 3 and 5 blanks
    // come out indented by 0, 0 and 2. An empty line stays empty, because mid() past the end gives
    // an empty string.
    for (QString &line : lines)
        line = line.mid(std::max<qsizetype>(indent, 0));
    return lines;
}

// A CSV file read back (RFC 4180 with ";"), after its byte order mark.
QList<QStringList> parseCsv(const QByteArray &bytes)
{
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
    // can't be used in a function that returns one. The three bytes are dropped next whether or
    // not they were the mark.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // True between an opening and a closing quote. In that state ";" and line breaks are plain
    // characters of the field and end nothing.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Two quotes in a row inside a quoted field stand for one. This has to be tested
            // before the closing quote, or the field "a ""b""" would end at its second quote. The
            // second of the pair is skipped by the extra step of i.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            row.append(field);
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            // CR LF closes the last field and then the row. An empty line therefore reads as a row
            // holding one empty field, not as a row without fields.
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
            ++i;
        } else {
            // Records the failure and keeps the character, so parsing goes on and the test still
            // shows the remaining differences.
            EXPECT_NE(c, QLatin1Char('\n')) << "a lone LF outside quotes";
            field += c;
        }
    }
    // Text left over here means the file stops without a final CR LF. Such an unfinished row is
    // not added to the result.
    EXPECT_TRUE(row.isEmpty() && field.isEmpty()) << "the last row ends with CR LF";
    return rows;
}

// Joins a test database, scripted dialogs and a real document window. Tests add pupils, run a
// command whose document lands in the window, trigger menu actions by object name, then look at
// the dialogs and files that result. Printer, preview and folder opening are replaced by functions
// that read the members below when called, so a test can change them after the window exists.
class ExportTest : public ::testing::Test {
protected:
    // The window is built before the body runs, so it already exists when the school, the class,
    // the nation and the town are added. It needs only the folder's path at that point.
    ExportTest()
        : window(dialogs, db.folder(),
                 {{}, {},
                  [this]() -> std::unique_ptr<QPrinter> {
                      // Read at each print, so a test can take the printer away and give it back
                      // without a new window. A null pointer is how the window learns that there
                      // is none.
                      if (!printerInstalled)
                          return nullptr;
                      // A PDF printer writing to job.pdf stands for the real one: nothing reaches
                      // paper, and the job can be inspected with the poppler tools. Each job goes
                      // to the same file.
                      auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
                      p->setOutputFormat(QPrinter::PdfFormat);
                      p->setOutputFileName(db.path("job.pdf"));
                      return p;
                  },
                  [this](QDialog &preview) { previewed(preview); },
                  [this](const QString &folder) {
                      // Keeps the folder's name instead of starting a file manager, and reports
                      // success.
                      opened.append(folder);
                      return true;
                  }})
    {
        db.create();
        db.addSchool();
        db.addClass("C", "CM1 A", "CM1A");
        db.addNation("F", "FRANCAISE", "FRA");
        db.addTown("V", "69100", "VILLEURBANNE", "VILLEURB");
    }

    // The window is passed as the place where documents go, so a command run with this context
    // shows its result there and enables or disables the export items.
    CommandContext context()
    {
        return {dialogs, clock, db.folder(), window, progress, {}, {}, QStringLiteral("Année scolaire 2026 - 2027")};
    }

    // Runs the list of class CM1 A into the window and returns the text shown. Pupils must be
    // added before the call, since the fixture's database is closed here first.
    QString classList()
    {
        db.close();
        // Answers are given in advance, because the question comes up while the command is
        // running.
        dialogs.answer(Answer::Yes);
        auto ctx = context();
        EXPECT_TRUE(runCriterionList(ctx, kind::Classe, {1, QStringLiteral("1 - C - CM1 A")}).shown);
        return window.text();
    }

    // Finds a menu action by its object name, not its caption. The result is null when there is
    // none, which only the first test checks before using it.
    QAction *item(const char *name) { return window.findChild<QAction *>(QString::fromLatin1(name)); }

    // Triggers an export and answers No to opening the folder; the file written.
    QString exported(const char *action)
    {
        // Meant for an export that succeeds: the answer is for the question about opening the
        // folder that follows the written file.
        dialogs.answer(Answer::No);
        item(action)->trigger();
        const QString text = dialogs.shown.last().text;
        // The message's parts are separated by "\n\r" and the path is the second, so
        // "done\n\rpath\n\rquestion" gives "path". A message without that separator gives an empty
        // string.
        return text.section(QStringLiteral("\n\r"), 1, 1);
    }

    tivolan::testing::DbFixture db;
    tivolan::testing::ScriptedDialogs dialogs;
    FixedClock clock{QDate(2026, 12, 15)};
    tivolan::testing::RecordingProgress progress;
    bool printerInstalled = true;
    std::function<void(QDialog &)> previewed = [](QDialog &) {};
    QStringList opened;
    // Declared last on purpose: members are built in order of declaration and destroyed in
    // reverse, and the window's constructor uses the database folder and the dialogs. Moving it
    // above them would hand it objects not yet built.
    DocumentWindow window;
};

} // namespace

TEST_F(ExportTest, NewMenuItemsBesideThoseOfTheWindow)
{
    const std::pair<const char *, const char *> items[] = {{"apercu", "Aperçu avant &impression…"},
                                                           {"exportpdf", "Exporter en &PDF"},
                                                           {"exportcsv", "Exporter vers un &tableur (CSV)"},
                                                           {"exportxlsx", "Exporter vers un tableur (&XLSX)"},
                                                           {"ouvrirdocuments", "Ouvrir le dossier &DOCUMENTS"}};
    for (auto [name, caption] : items) {
        ASSERT_NE(item(name), nullptr) << name;
        EXPECT_EQ(item(name)->text(), QString::fromUtf8(caption));
    }
    // The CSV and XLSX items need rows behind the text, so they start disabled and become usable
    // only after a list has been handed over.
    EXPECT_FALSE(item("exportcsv")->isEnabled()) << "no list handed over yet";
    EXPECT_FALSE(item("exportxlsx")->isEnabled());
}

TEST_F(ExportTest, NoPrinterIsReportedAsSuch)
{
    window.ShowDocument(QStringLiteral("abc"));
    // Changed after the document is shown, which works because the printer function looks at the
    // flag only when "imprimer" is triggered.
    printerInstalled = false;
    item("imprimer")->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Aucune imprimante");
    EXPECT_EQ(dialogs.shown[0].icon, Icon::Critical);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith("Aucune imprimante n'est installée sur cet ordinateur:\n\r"
                                                 "le texte n'a pas été imprimé."));
    EXPECT_TRUE(dialogs.shown[0].text.contains("Exporter en PDF"));
    // The job file is the trace a print leaves, so its absence shows that nothing was sent.
    EXPECT_FALSE(QFile::exists(db.path("job.pdf")));

    // With a printer the job is sent, under the document's title, and the
    // usual message follows.
    printerInstalled = true;
    // The title expected below is the line underlined with "=", not the first line "entête". Where
    // no line is underlined, as in the form feed test, the first line serves as title.
    window.ShowDocument(QStringLiteral("entête\n           LISTE DES ELEVES\n           ================\n\rx"));
    item("imprimer")->trigger();
    EXPECT_EQ(dialogs.shown.last().title, "IMPRESSION EN COURS !");
    const QString info = runTool(QStringLiteral("pdfinfo"), {db.path("job.pdf")});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title: +LISTE DES ELEVES\n")))) << info.toStdString();
}

TEST_F(ExportTest, PdfOfAClassListGivesBackItsLines)
{
    // One pupil of each sex, so that the list has more than a single kind of row to carry over to
    // the PDF.
    db.addPupil("DUPONT", "Marie", "2", QDate(2017, 3, 4), "CM1 A", "FRANCAISE", "69100");
    db.addPupil("LEROY", "Paul", "1", QDate(2016, 1, 1), "CM1 A", "FRANCAISE", "69100");
    const QString text = classList();

    const QString path = exported("exportpdf");
    EXPECT_EQ(path, db.path("DOCUMENTS/Document 1.pdf"));
    EXPECT_EQ(dialogs.shown.last().title, "Exportation en PDF");
    EXPECT_EQ(dialogs.shown.last().buttons, Buttons::YesNo);
    EXPECT_TRUE(dialogs.shown.last().text.endsWith("Voulez-vous ouvrir le dossier DOCUMENTS ?"));
    EXPECT_TRUE(opened.isEmpty());

    const QList<QStringList> pages = pdfPages(path);
    ASSERT_EQ(pages.size(), 1);
    // The text goes through printLines first, so that both sides are split into lines as for
    // paper. flush then removes the PDF's left margin, which the text doesn't have.
    EXPECT_EQ(flush(pages[0]), flush(printLines(text)));
    const QString fonts = runTool(QStringLiteral("pdffonts"), {path});
    // The columns after the encoding in pdffonts are embedded, subset and ToUnicode. The pattern
    // asks for yes in the first and third and accepts either value for the subset.
    EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("Identity-H +yes +\\w+ +yes")))) << "embedded, with ToUnicode:\n"
                                                                                      << fonts.toStdString();

    // The next export takes the next number; Yes opens the folder.
    dialogs.answer(Answer::Yes);
    // Triggered directly instead of through exported(), which would answer No.
    item("exportpdf")->trigger();
    EXPECT_TRUE(QFile::exists(db.path("DOCUMENTS/Document 2.pdf")));
    EXPECT_EQ(opened, QStringList{db.path("DOCUMENTS")});
}

TEST_F(ExportTest, PdfOfAThreePageRegisterGivesBackItsLinesPageAfterPage)
{
    // Numbers are padded to three digits, NOM000 to NOM149, so alphabetical order is also the
    // order of insertion. The day is 1 + i % 28, which stays between 1 and 28 and is always a
    // valid date.
    for (int i = 0; i < 150; ++i)
        db.addPupil(QStringLiteral("NOM%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Prénom"), i % 2 ? "1" : "2",
                    QDate(2017, 1, 1 + i % 28), "CM1 A", "FRANCAISE", "69100");
    db.close();
    auto ctx = context();
    ASSERT_TRUE(runAlphabeticalRegister(ctx));
    const QString text = window.text();

    const QList<QStringList> pages = pdfPages(exported("exportpdf"));
    ASSERT_EQ(pages.size(), 3);
    QStringList all;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // Each page ends with its foot: the title, then its number.
        EXPECT_TRUE(pages[p].last().endsWith(QStringLiteral("page %1 / 3").arg(p + 1))) << pages[p].last().toStdString();
        EXPECT_TRUE(pages[p].last().trimmed().startsWith(QStringLiteral("LISTE ALPHABETIQUE TOTALE")));
        // The foot is taken off each page and the rest joined, so that a line lost, repeated or
        // moved at a page break makes the comparison with the whole text fail.
        QStringList body = pages[p].mid(0, pages[p].size() - 1);
        while (!body.isEmpty() && body.last().isEmpty()) // the empty line above the foot
            body.removeLast();
        all += body;
    }
    // The pages end where the paper does: the first page starts with the
    // three empty lines, the others with the text's next line.
    EXPECT_EQ(flush(all), flush(printLines(text)));
}

TEST_F(ExportTest, FormFeedsStartNewPagesInPreviewPrintAndPdf)
{
    const QString text = QStringLiteral("page un\n\rsuite\fpage deux\fpage trois");
    // "\n\r" counts as two line ends, hence the empty line between "page un" and "suite". Each
    // form feed begins a page that has its own three empty lines at the top.
    EXPECT_EQ(paginate(text, 60), (QList<QStringList>{{"", "", "", "page un", "", "suite"},
                                                      {"", "", "", "page deux"},
                                                      {"", "", "", "page trois"}}));
    // With 4 lines a page, the three empty lines leave room for "a" only. The overflow "b", "c",
    // "d" fills the next page without them, while "e", after a form feed, gets them again.
    EXPECT_EQ(paginate(QStringLiteral("a\nb\nc\nd\fe"), 4),
              (QList<QStringList>{{"", "", "", "a"}, {"b", "c", "d"}, {"", "", "", "e"}}));

    window.ShowDocument(text);
    QList<QStringList> pdf = pdfPages(exported("exportpdf"));
    // The foot is checked and then removed, leaving only the text's own lines for the comparison
    // after the loop.
    for (qsizetype p = 0; p < pdf.size(); ++p) {
        // The foot, at the bottom of each page: the title, then the number.
        EXPECT_EQ(pdf[p].last().simplified(), QStringLiteral("page un page %1 / 3").arg(p + 1));
        pdf[p] = flush(pdf[p].mid(0, pdf[p].size() - 1));
    }
    EXPECT_EQ(pdf, (QList<QStringList>{{"page un", "", "suite"}, {"page deux"}, {"page trois"}}));

    item("imprimer")->trigger();
    EXPECT_EQ(pdfPages(db.path("job.pdf")).size(), 3);

    // Stays 0 if the preview is never opened or holds no preview widget, so the check for 3 fails
    // in those cases too.
    int pages = 0;
    previewed = [&](QDialog &preview) {
        auto *widget = preview.findChild<QPrintPreviewWidget *>();
        ASSERT_NE(widget, nullptr);
        // The dialog is handed over without being shown on screen, so the pages are generated
        // explicitly before they are counted.
        widget->updatePreview();
        pages = widget->pageCount();
    };
    item("apercu")->trigger();
    EXPECT_EQ(pages, 3);
    // The foot fills the width exactly: 5 characters of title, 15 blanks and the 10 of "page 2 /
    // 3" make 30.
    EXPECT_EQ(footerLine(QStringLiteral("LISTE"), 2, 3, 30), QStringLiteral("LISTE") + QString(15, ' ') + "page 2 / 3");
    // A title too long is cut so that the page number stays whole and two blanks separate them: 18
    // + 2 + 10 = 30.
    EXPECT_EQ(footerLine(QString(40, 'T'), 1, 3, 30), QString(18, 'T') + "  page 1 / 3");
}

TEST_F(ExportTest, AnExportThatCannotBeWrittenSaysSo)
{
    QFile blocker(db.path("DOCUMENTS"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    window.ShowDocument(QStringLiteral("abc"));
    item("exportpdf")->trigger();
    // Exactly one message: the question about opening the folder must not follow an export that
    // failed.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Exportation impossible");
    EXPECT_EQ(dialogs.shown[0].icon, Icon::Critical);
    EXPECT_EQ(window.text(), "abc");
}

TEST_F(ExportTest, CsvOfAClassListHoldsItsRowsWhole)
{
    store::Pupil tricky;
    // The name holds the field separator, quotes and an apostrophe, so it comes back right only if
    // the field is quoted and its inner quotes are doubled.
    tricky.noms = QStringLiteral("D'ARTAGNAN; \"le Gascon\"");
    tricky.prenoms = QStringLiteral("Charles");
    tricky.sexe = "1";
    tricky.nele = QDate(2016, 5, 7);
    tricky.classe = "CM1 A";
    tricky.nationalite = "FRANCAISE";
    tricky.codePostal = "69100";
    const int trickyId = db.addPupil(tricky);
    const int dupontId = db.addPupil("DUPONT", "Marie-Ève", "2", QDate(), "CM1 A", "INCONNUE", "69100");
    classList();
    ASSERT_TRUE(item("exportcsv")->isEnabled());

    const QString path = exported("exportcsv");
    EXPECT_EQ(path, db.path("DOCUMENTS/Liste 1.csv"));
    EXPECT_EQ(dialogs.shown.last().title, "Exportation vers un tableur");
    const QByteArray bytes = readFile(path);
    // Checked on the raw bytes, since parseCsv would accept needless quotes: only the field that
    // requires them has them, and Charles is written bare.
    EXPECT_TRUE(bytes.contains("\"D'ARTAGNAN; \"\"le Gascon\"\"\";Charles;"));
    EXPECT_EQ(parseCsv(bytes),
              (QList<QStringList>{
                  {"N°", "Nom", "Prénoms", "Né(e) le", "Nationalité", "Classe", "Commune", "N° de fiche"},
                  {"1", tricky.noms, "Charles", "07/05/2016", "FRA", "CM1A", "VILLEURB", QString::number(trickyId)},
                  {"2", "DUPONT", "Marie-Ève", "", "???", "CM1A", "VILLEURB", QString::number(dupontId)},
              }));

    // A document without rows behind it cannot go to a spreadsheet; the
    // rows go with the text when it is cleared.
    window.ShowDocument(QStringLiteral("un certificat"));
    EXPECT_FALSE(item("exportcsv")->isEnabled());
    classList();
    // The list is shown again first, so the item is enabled and it is the clearing that disables
    // it.
    item("effacer")->trigger();
    EXPECT_FALSE(item("exportcsv")->isEnabled());
}

TEST_F(ExportTest, RowsBehindEachKindOfList)
{
    store::Pupil p;
    // A long name, to show that the rows carry it in full in every list of pupils below.
    p.noms = QStringLiteral("MARTIN-DESCHAMPS-DE-LA-TOUR");
    p.prenoms = QStringLiteral("Jean");
    p.sexe = "1";
    p.nele = QDate(2016, 11, 30);
    p.classe = "CM1 A";
    p.nationalite = "FRANCAISE";
    p.codePostal = "69100";
    p.adresse = QStringLiteral("3 place Bellecour");
    p.tarifcantine = QStringLiteral("Plein tarif");
    p.pere = QStringLiteral("Louis");
    p.id = db.addPupil(p);
    db.addTariff("P", "Plein tarif", 3.5);
    db.close();

    // This sink takes the window's place and keeps the rows each command hands over, so they can
    // be compared without writing a file.
    tivolan::testing::RecordingSink sink;
    CommandContext ctx{dialogs, clock, db.folder(), sink, progress, {}, {}, QString()};
    const QString id = QString::number(p.id);
    // A command to run and the table expected from it, with the header as first row. The commands
    // that ask a question queue their Yes just before running.
    struct Case {
        std::function<bool()> run;
        QList<QStringList> rows;
    };
    const QList<Case> cases = {
        {[&] { return runAddressRegister(ctx); },
         {{"N°", "Nom", "Prénoms", "Né(e) le", "Nationalité", "Classe", "Commune", "Adresse", "Code postal", "Ville",
           "N° de fiche"},
          {"1", p.noms, "Jean", "30/11/2016", "FRA", "CM1A", "VILLEURB", p.adresse, "69100", "VILLEURBANNE", id}}},
        {[&] { dialogs.answer(Answer::Yes); return runCriterionList(ctx, kind::Appel, {1, "1 - C - CM1 A"}).shown; },
         {{"N°", "Nom", "Prénoms", "N° de fiche"}, {"1", p.noms, "Jean", id}}},
        {[&] { return runCanteenList(ctx, kind::Classe); },
         {{"N°", "Nom", "Prénoms", "Né(e) le", "Classe", "Tarif des repas", "N° de fiche"},
          {"1", p.noms, "Jean", "30/11/2016", "CM1A", "Plein tarif", id}}},
        {[&] { dialogs.answer(Answer::Yes); return runElectoralList(ctx); },
         {{"Famille n°", "Père", "Mère", "Nom", "Prénoms", "Classe", "Adresse", "Code postal", "Ville", "N° de fiche"},
          {"1", "Louis", "", p.noms, "Jean", "CM1A", p.adresse, "69100", "VILLEURBANNE", id}}},
        {[&] { return runTariffListing(ctx); },
         {{"N°", "Code", "Tarif des repas", "Tarif chiffré"}, {"1", "P", "Plein tarif", "3,5"}}},
        {[&] { return runClassListing(ctx); }, {{"N°", "Code", "Nom de la classe", "Sigle"}, {"1", "C", "CM1 A", "CM1A"}}},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(cases[i].run()) << "case " << i;
        // Each command must hand over exactly one set of rows. Otherwise last() could be the rows
        // of an earlier case, so the test stops here.
        ASSERT_EQ(sink.rows.size(), i + 1) << "case " << i << " docs " << sink.documents.size();
        const DocumentRows &rows = sink.rows.last();
        EXPECT_EQ(QList<QStringList>{rows.header} + rows.rows, cases[i].rows) << "case " << i;
    }
}

TEST_F(ExportTest, CertificatesOfAWholeClassOnePerPage)
{
    // Adds a pupil of CM1 A with the same enrolment date for all. The birthplace is a parameter
    // because an empty one is what keeps a pupil from getting a certificate.
    auto pupil = [this](const char *noms, const char *prenoms, const char *sexe, const QDate &nele, const char *neA) {
        store::Pupil p;
        p.noms = QString::fromUtf8(noms);
        p.prenoms = QString::fromUtf8(prenoms);
        p.sexe = QString::fromLatin1(sexe);
        p.nele = nele;
        p.neA = QString::fromUtf8(neA);
        p.inscritle = QDate(2022, 9, 1);
        p.classe = QStringLiteral("CM1 A");
        return db.addPupil(p);
    };
    // Added as CARON, ALAIN, BERNARD, so the alphabetical order expected later can't come from the
    // order of insertion.
    const int c = pupil("CARON", "Cécile", "2", QDate(2017, 5, 6), "LYON");
    const int a = pupil("ALAIN", "Anne", "2", QDate(2017, 1, 2), "BRON");
    const int b = pupil("BERNARD", "Bruno", "1", QDate(2016, 3, 4), "LYON");
    const int missing = pupil("AAA-SANS-LIEU", "Zoé", "2", QDate(2017, 1, 1), "");
    db.addPupil("AUTRE", "Classe", "1", QDate(2016, 1, 1), "CM2 B");
    db.close();

    // The single certificates, as the pupil list's mode S gives them.
    tivolan::testing::RecordingSink sink;
    CommandContext ctx{dialogs, clock, db.folder(), sink, progress, {}, {}, QStringLiteral("Année scolaire 2026 - 2027")};
    for (int id : {a, b, c}) {
        dialogs.answer(Answer::Yes);
        ASSERT_TRUE(runSchoolingCertificate(ctx, {id, QStringLiteral("line")}));
    }
    ASSERT_EQ(sink.documents.size(), 3);

    QStringList offered;
    // Stands for the user's choice and notes the classes offered. CM2 B is not among them: a pupil
    // has it, but the fixture adds no such class.
    const ListChooser choose = [&](const QString &, const QString &, const QStringList &items) -> std::optional<QString> {
        offered = items;
        return QStringLiteral("CM1 A");
    };
    // Forgets the questions of the three single certificates, so the count of one message below
    // concerns the batch alone.
    dialogs.shown.clear();
    ASSERT_TRUE(runClassCertificates(ctx, choose));
    EXPECT_EQ(offered, QStringList{"CM1 A"});
    ASSERT_EQ(sink.documents.size(), 4);
    // Character 12 is the form feed, which separates the certificates. A further page lists the
    // pupils left out.
    const QStringList pages = sink.documents.last().split(QChar(12));
    ASSERT_EQ(pages.size(), 4) << "3 certificates, then the pupil left out";
    EXPECT_EQ(pages.mid(0, 3), sink.documents.mid(0, 3)) << "in the class list's order, each the single one";
    EXPECT_TRUE(pages[3].contains(QStringLiteral("    1- AAA-SANS-LIEU Zoé  (fiche n° %1)").arg(missing)))
        << pages[3].toStdString();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Certificats de scolarité d'une classe");
    EXPECT_TRUE(dialogs.shown[0].text.startsWith("3 certificat(s) de scolarité édité(s).\n\r\n\r1 élève(s)"));

    // Cancelling the choice does nothing.
    ASSERT_FALSE(runClassCertificates(ctx, [](auto &&...) { return std::nullopt; }));
    EXPECT_EQ(sink.documents.size(), 4);

    // Without the school's fax no certificate can be made: the usual message, no document.
    store::Connection(db.dbPath()).exec(QStringLiteral("UPDATE Ecole SET FAX = NULL"));
    // The chooser still picks a class here, so the refusal comes from the school's data and not
    // from a cancelled choice.
    ASSERT_FALSE(runClassCertificates(ctx, choose));
    EXPECT_EQ(sink.documents.size(), 4);
    EXPECT_EQ(dialogs.shown.last().title, "Impossible d'éditer ce document");
}

#ifdef Q_OS_UNIX
namespace {
// Permission checks as an ordinary user would meet them, also when the
// tests run as root (who may write anywhere).
class AsOrdinaryUser {
public:
    // Does something only for root; an ordinary user already meets the permission checks. Only the
    // effective user changes, which is what file access is checked against and what lets the
    // destructor switch back.
    AsOrdinaryUser()
    {
        if (::geteuid() == 0)
            switched_ = ::seteuid(65534) == 0;
    }
    ~AsOrdinaryUser()
    {
        // Root is restored only if the constructor really left it. Later steps, such as giving the
        // folder its write permission back, need the original user.
        if (switched_)
            EXPECT_EQ(::seteuid(0), 0);
    }

private:
    bool switched_ = false;
};
} // namespace

TEST_F(ExportTest, SavingIntoAFolderThatTakesNoNewFile)
{
    const QString documents = db.path("DOCUMENTS");
    QDir().mkpath(documents);
    // Two bytes only, so the save regards it as nearly empty and may write into it when it can't
    // create a new file.
    const QString doc1 = db.path("DOCUMENTS/Document 1.rtf");
    {
        QFile f(doc1);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ab");
    }
    // These modes let a switched user enter the folder (0755) and write the existing file (0666),
    // while nobody but root can create an entry in DOCUMENTS (0555).
    ASSERT_EQ(::chmod(QFile::encodeName(db.folder()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(doc1).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(documents).constData(), 0555), 0);

    window.ShowDocument(QStringLiteral("texte é"));
    {
        // Lives only in this block, so the save alone runs with reduced rights and the checks
        // after it run as the original user.
        AsOrdinaryUser user;
        item("regfic")->trigger();
    }
    EXPECT_EQ(dialogs.shown.last().title, "Enregistrement du texte") << dialogs.shown.last().text.toStdString();
    // "é" is stored as the single byte E9, not as UTF-8, and the last line is closed with CR LF.
    EXPECT_EQ(readFile(doc1), QByteArray("texte \xE9\r\n"));
    // Hidden files are listed too, so a temporary file left behind by the save would be noticed.
    EXPECT_EQ(QDir(documents).entryList(QDir::Files | QDir::Hidden), QStringList{"Document 1.rtf"});

    // A second save has no nearly empty file left to take: it fails and says so.
    window.ShowDocument(QStringLiteral("autre"));
    {
        AsOrdinaryUser user;
        item("regfic")->trigger();
    }
    EXPECT_EQ(dialogs.shown.last().title, "Enregistrement impossible");
    EXPECT_EQ(readFile(doc1), QByteArray("texte \xE9\r\n"));
    ::chmod(QFile::encodeName(documents).constData(), 0755);
}
#endif

// The rows behind a list are made when the export asks for them, from what
// the document was composed from: a change made since does not reach them.
TEST_F(ExportTest, CsvHoldsTheRowsOfTheListShownEvenAfterAChange)
{
    const int id = db.addPupil("DUPONT", "Marie", "2", QDate(2016, 5, 7), "CM1 A", "FRANCAISE", "69100");
    classList();
    {
        // The change goes through a connection of its own while the window still shows the list.
        // The block closes it before the export runs.
        const store::Connection other(db.dbPath());
        other.exec(QStringLiteral("UPDATE \"Elèves\" SET NOMS = 'DURAND', Classe = 'CP' WHERE ID = ?"), {id});
    }
    const QList<QStringList> rows = parseCsv(readFile(exported("exportcsv")));
    ASSERT_EQ(rows.size(), 2);
    // Still DUPONT and CM1A: rows read from the database at export time would show DURAND and
    // class CP.
    EXPECT_EQ(rows[1], (QStringList{"1", "DUPONT", "Marie", "07/05/2016", "FRA", "CM1A", "VILLEURB", QString::number(id)}));
}

// The rows behind a list, kept in one block: every field comes back as it
// went in, empty fields and rows without fields included, and the CSV made
// from them reads back the same.
TEST(RowTable, FieldsAndRowsComeBackWhole)
{
    // A row without fields and a row with one empty field are different cases here, and the table
    // must keep them apart. The last row has separators, quotes, line breaks and a character
    // outside the basic plane.
    const QList<QStringList> cases{
        {"1", "DUPONT", "Marie-Ève", "", "N° de fiche"},
        {},
        {""},
        {"", ""},
        {"a;b", "dit \"le grand\"", "deux\r\nlignes", "une\nligne", QString::fromUtf8("Zoë 😀 ÿ")},
    };
    RowTable table;
    for (const QStringList &row : cases)
        table.append(row);
    // The second way to fill the table: open a row, then add fields one by one, with integers
    // stored as decimal text.
    table.startRow();
    table << 42 << QStringLiteral("Élodie") << -7;
    const QList<QStringList> expected = cases + QList<QStringList>{{"42", "Élodie", "-7"}};
    EXPECT_EQ(table.toList(), expected);
    EXPECT_EQ(table.last(), expected.last());
    // A table built from the lists in one go must equal the one filled step by step.
    EXPECT_EQ(RowTable(expected), table);

    DocumentRows rows{{"A", "B;C"}, table};
    QList<QStringList> back = parseCsv(csvBytes(rows));
    ASSERT_EQ(back.size(), expected.size() + 1);
    EXPECT_EQ(back[0], (QStringList{"A", "B;C"}));
    EXPECT_EQ(back[1], expected[0]);
    // CSV can't tell a row without fields from one with a single empty field. That row is
    // therefore checked apart, and the others are compared with the header's offset of one:
    // back[3] matches expected[2].
    EXPECT_EQ(back[2], QStringList{""}) << "a row without fields is an empty line";
    EXPECT_EQ(back.mid(3), expected.mid(2));
}

// One numbering for the folder; an empty text gives no PDF; a list edited
// in the box says the spreadsheet takes its rows.
TEST_F(ExportTest, NumbersAreSharedEmptyTextIsNotExportedEditsAreTold)
{
    window.ShowDocument(QStringLiteral("abc"));
    // One answer per PDF export, for the question about the folder. The save through "regfic" is
    // given none.
    dialogs.answer(Answer::No);
    item("exportpdf")->trigger();
    item("regfic")->trigger();
    dialogs.answer(Answer::No);
    item("exportpdf")->trigger();
    // The number is taken across file types: the RTF gets 2 although no Document 1.rtf exists, and
    // the next PDF gets 3.
    EXPECT_EQ(QDir(db.path("DOCUMENTS")).entryList(QDir::Files, QDir::Name),
              (QStringList{"Document 1.pdf", "Document 2.rtf", "Document 3.pdf"}));

    item("effacer")->trigger();
    // No answer is queued, because the empty text is reported without a question.
    item("exportpdf")->trigger();
    EXPECT_EQ(dialogs.shown.last().title, "Exportation en PDF");
    EXPECT_TRUE(dialogs.shown.last().text.startsWith("Le document est vide: il n'y a rien à exporter."));
    EXPECT_FALSE(QFile::exists(db.path("DOCUMENTS/Document 4.pdf")));

    db.addPupil("DUPONT", "Marie", "2", QDate(2016, 5, 7), "CM1 A", "FRANCAISE", "69100");
    classList();
    // Typed straight into the text box, as a user would, so the text shown no longer matches the
    // rows behind it.
    window.findChild<QPlainTextEdit *>(QStringLiteral("RichTextBox1"))->appendPlainText(QStringLiteral("ajout"));
    // No to the warning about the edited text gives up the export, so no file appears.
    dialogs.answer(Answer::No);
    item("exportcsv")->trigger();
    EXPECT_TRUE(dialogs.shown.last().text.startsWith("Le texte affiché a été modifié."));
    EXPECT_FALSE(QFile::exists(db.path("DOCUMENTS/Liste 1.csv")));
    // Two questions in this order: Yes to export in spite of the edit, then No to opening the
    // folder.
    dialogs.answer(Answer::Yes);
    dialogs.answer(Answer::No);
    item("exportxlsx")->trigger();
    // Number 1 again, although the folder already holds Document 1 to 3: lists are counted under
    // their own name, and the export refused above used up no number.
    EXPECT_TRUE(QFile::exists(db.path("DOCUMENTS/Liste 1.xlsx"))) << dialogs.shown.last().text.toStdString();
}
