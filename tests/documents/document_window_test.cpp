// The document window and the progress window, driven through their menu
// items as the user would.

#include "documents/document_text.h"
#include "documents/document_window.h"
#include "documents/progress_window.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::documents;

namespace {

// Drives one DocumentWindow through its menu actions, with a temporary folder for saved files,
// scripted dialogs and a printer that writes a PDF. Nothing reaches a real printer, and what the
// user would see is read back from the text box, the clipboard, the files and the recorded
// messages.
class DocumentWindowTest : public ::testing::Test {
protected:
    // The three hooks are given by position: going back to the dashboard, help, and making a
    // printer. The help hook is left empty, which disables its menu item; the printer hook is
    // called later, when printing starts.
    DocumentWindowTest()
        : window(dialogs, dir.path(),
                 {[this] { ++dashboardShown; }, {},
                  [this] {
                      auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
                      p->setOutputFormat(QPrinter::PdfFormat);
                      p->setOutputFileName(pdfPath());
                      return p;
                  }})
    {
    }

    // Finds an action by its object name and gives a null pointer when there is none. The first
    // test asserts that the names exist; the others use the result directly.
    QAction *item(const char *name) { return window.findChild<QAction *>(QString::fromLatin1(name)); }
    QPlainTextEdit *box() { return window.findChild<QPlainTextEdit *>(QStringLiteral("RichTextBox1")); }
    QString pdfPath() const { return QDir(dir.path()).filePath(QStringLiteral("job.pdf")); }
    // Saved documents are numbered from 1. They carry the ending .rtf, yet the tests find plain
    // text bytes in them.
    QString docPath(int n) const { return QDir(dir.path()).filePath(QStringLiteral("DOCUMENTS/Document %1.rtf").arg(n)); }

    // Creates the parent folder first, so a test can place a document before the window has made
    // the DOCUMENTS folder. The file is flushed and closed when f goes out of scope.
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile(const QString &path)
    {
        QFile f(path);
        // The marker keeps a file that cannot be opened apart from an empty one, so a failed
        // comparison shows which of the two it was.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    tivolan::testing::ScriptedDialogs dialogs;
    int dashboardShown = 0;
    // Declared last because its constructor uses dialogs and dir. Members are built in the order
    // of declaration and destroyed in reverse, so both outlive the window.
    DocumentWindow window;
};

} // namespace

TEST_F(DocumentWindowTest, MenuItemsAndCaptions)
{
    EXPECT_EQ(window.objectName(), QStringLiteral("superdoc"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Fenêtre d'édition et d'impression des listes ou documents divers"));
    // The "&" marks the access key and is part of the text that an action returns.
    const std::pair<const char *, const char *> items[] = {
        {"editeur", "Edition/&Copier"}, {"effacer", "E&ffacer le texte"},  {"regfic", "&Enregistrer"},
        {"imprimer", "&Imprimer"},      {"backhome", "&Retour au Tableau de bord"}, {"helpaide", "?"}};
    for (auto [name, caption] : items) {
        ASSERT_NE(item(name), nullptr) << name;
        EXPECT_EQ(item(name)->text(), QString::fromUtf8(caption));
    }
    ASSERT_NE(box(), nullptr);
    EXPECT_FALSE(item("helpaide")->isEnabled()) << "no help given";
}

TEST_F(DocumentWindowTest, LineBreakRuleOnScreenAndRawTextKept)
{
    struct Case { QString raw; QString shown; };
    // CR LF is one break, while a CR or an LF outside such a pair is a break of its own. So "\n\r"
    // gives two breaks, and "\n\r\n" also gives two: the LF, then the pair CR LF.
    const Case cases[] = {
        {"a\r\nb", "a\nb"},       {"a\n\rb", "a\n\nb"},     {"a\n\r\nb", "a\n\nb"},
        {"a\rb\nc", "a\nb\nc"},   {"a\r\rb", "a\n\nb"},     {"a\n\nb", "a\n\nb"},
        {"a\r\n\r\nb", "a\n\nb"}, {"end\r\n", "end\n"},
    };
    for (const Case &c : cases) {
        window.ShowDocument(c.raw);
        EXPECT_EQ(box()->toPlainText(), c.shown) << ::testing::PrintToString(c.raw.toStdString());
        // As long as the box is not edited, text() returns exactly what was handed over and not
        // the converted form on screen.
        EXPECT_EQ(window.text(), c.raw);
    }
}

TEST_F(DocumentWindowTest, HandOverShowsTheWindowAndBackHidesIt)
{
    window.ShowDocument("x");
    EXPECT_TRUE(window.isVisible());
    item("backhome")->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(dashboardShown, 1);
    EXPECT_EQ(window.text(), "x") << "the text survives going back";
}

TEST_F(DocumentWindowTest, CopyOncePerHandOver)
{
    window.ShowDocument("ligne 1\n\rligne 2");
    item("editeur")->trigger();
    // The clipboard gets the raw text with its LF CR, not the line breaks of the box.
    EXPECT_EQ(QApplication::clipboard()->text(), "ligne 1\n\rligne 2");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Envoi du texte vers le presse-papiers");
    EXPECT_EQ(dialogs.shown[0].text,
              " Le texte se trouve actuellement dans\r"
              "le presse-papiers de Windows (= Edition + Copier)\r"
              "Vous pouvez le coller dans une autre\r"
              " application telle que WORD ou dans\r"
              "le bloc-notes de Windows...\r\n\n"
              "(Pour retrouver le document original,\r"
              "vous devrez sélectionner la police COURIER NEW\r"
              " et la taille de caractères 10 ...)\r\n");
    EXPECT_EQ(dialogs.shown[0].icon, Icon::Information);
    // Copying disables its own item and leaves saving available. The next ShowDocument enables it
    // again.
    EXPECT_FALSE(item("editeur")->isEnabled());
    EXPECT_TRUE(item("regfic")->isEnabled());

    item("effacer")->trigger();
    EXPECT_FALSE(item("editeur")->isEnabled()) << "clearing changes no menu state";
    window.ShowDocument("autre");
    EXPECT_TRUE(item("editeur")->isEnabled());
}

TEST_F(DocumentWindowTest, SaveWritesWindows1252BytesAndTheClipboard)
{
    window.ShowDocument("abc");
    item("regfic")->trigger();
    // The file ends with an added CR LF, which the clipboard copy on the next line does not have.
    EXPECT_EQ(readFile(docPath(1)), QByteArray("abc\r\n"));
    EXPECT_EQ(QApplication::clipboard()->text(), "abc");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Enregistrement du texte");
    EXPECT_EQ(dialogs.shown[0].text, "Le document a été enregistré sous\r" + QDir::toNativeSeparators(docPath(1))
                                         + "\r\n\nVous pourrez l'ouvrir avec WORD ou tout\r"
                                           "autre traitement de texte puis le modifier\r"
                                           "et enfin l'imprimer avec toute imprimante\r"
                                           "connectée à votre ordinateur.");
    EXPECT_FALSE(item("regfic")->isEnabled());
    EXPECT_TRUE(item("editeur")->isEnabled());

    // Accented letters take their code-page byte, separators stay as handed
    // over, a character the code page lacks becomes "?".
    window.ShowDocument(QStringLiteral("é°ç\n\r€Œ\u0101"));
    item("regfic")->trigger();
    // The first file holds "abc" and CR LF, exactly five bytes, so it counts as used and this text
    // goes to number 2. The letter U+0101 is the one that has no byte in the code page.
    EXPECT_EQ(readFile(docPath(2)), QByteArray("\xE9\xB0\xE7\n\r\x80\x8C?\r\n"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("é°ç\n\r€Œ\u0101"));
}

#ifdef Q_OS_UNIX
TEST_F(DocumentWindowTest, SavePassesOverANamePlantedAsALink)
{
    QTemporaryDir outside;
    // The target is never created, so the link dangles. QFile::exists follows links and would
    // report the name as free, and opening it for writing would then create the file in the other
    // folder.
    const QString target = QDir(outside.path()).filePath("ailleurs.txt");
    QDir(dir.path()).mkpath("DOCUMENTS");
    ASSERT_TRUE(QFile::link(target, docPath(1)));
    window.ShowDocument("abc");
    item("regfic")->trigger();
    EXPECT_FALSE(QFile::exists(target));
    // The link itself must stay as it was; the document moves on to number 2.
    EXPECT_TRUE(QFileInfo(docPath(1)).isSymLink());
    EXPECT_EQ(readFile(docPath(2)), QByteArray("abc\r\n"));
}
#endif

TEST_F(DocumentWindowTest, SaveTakesTheFirstFileShorterThanFiveBytes)
{
    struct Case { QByteArray second; int expected; };
    // Five bytes are enough to keep a file, so the text goes to number 3; with four bytes, number
    // 2 is overwritten.
    for (const Case &c : {Case{"12345", 3}, Case{"1234", 2}}) {
        // Both cases start from an empty folder, otherwise the documents of the first would shift
        // the numbers of the second.
        QDir(QDir(dir.path()).filePath("DOCUMENTS")).removeRecursively();
        writeFile(docPath(1), "long enough");
        writeFile(docPath(2), c.second);
        window.ShowDocument("xyz");
        item("regfic")->trigger();
        EXPECT_EQ(readFile(docPath(c.expected)), QByteArray("xyz\r\n")) << c.second.toStdString();
        EXPECT_EQ(readFile(docPath(1)), QByteArray("long enough"));
        if (c.expected == 3) {
            EXPECT_EQ(readFile(docPath(2)), QByteArray("12345"));
        }
    }
}

TEST_F(DocumentWindowTest, UnwritableDocumentsFolderIsReportedAndTheTextStays)
{
    // A plain file with the folder's name makes the creation of the folder fail.
    writeFile(QDir(dir.path()).filePath("DOCUMENTS"), "a file where the folder should be");
    window.ShowDocument("a\n\rb");
    item("regfic")->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Enregistrement impossible");
    EXPECT_EQ(dialogs.shown[0].icon, Icon::Critical);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith("Le dossier des documents n'a pas pu être créé:\n\r"));
    EXPECT_TRUE(dialogs.shown[0].text.contains("DOCUMENTS"));
    EXPECT_EQ(window.text(), "a\n\rb");
    // A failed save leaves its item enabled, so the user can try again; the second half of this
    // test depends on it.
    EXPECT_TRUE(item("regfic")->isEnabled());

    // A document file that cannot be opened (here a folder of that name).
    QFile::remove(QDir(dir.path()).filePath("DOCUMENTS"));
    // Creates a folder called "Document 1.rtf". The failure to open it is reported, and the save
    // does not move on to number 2.
    QDir().mkpath(docPath(1));
    item("regfic")->trigger();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1].title, "Enregistrement impossible");
    EXPECT_TRUE(dialogs.shown[1].text.contains("Document 1.rtf"));
    EXPECT_EQ(window.text(), "a\n\rb");
}

TEST_F(DocumentWindowTest, EditedBoxIsWhatMenuItemsUse)
{
    window.ShowDocument("abc\n\rdef");
    // The key press below goes in at the cursor, so the cursor is moved behind the last letter
    // first.
    box()->moveCursor(QTextCursor::End);
    QTest::keyClicks(box(), "g");
    // After an edit the text comes from the box, and its breaks are written as CR LF. The original
    // "\n\r" was shown as two breaks and therefore returns as "\r\n\r\n".
    EXPECT_EQ(window.text(), "abc\r\n\r\ndefg");
    item("regfic")->trigger();
    EXPECT_EQ(readFile(docPath(1)), QByteArray("abc\r\n\r\ndefg\r\n"));
}

TEST_F(DocumentWindowTest, PrintGoesToTheInjectedPrinterAndReportsWhatHappened)
{
    // An empty text is still printed and gives a valid PDF.
    window.ShowDocument("");
    item("imprimer")->trigger();
    const QByteArray pdf = readFile(pdfPath());
    EXPECT_TRUE(pdf.startsWith("%PDF")) << pdf.left(20).toStdString();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "IMPRESSION EN COURS !");
    EXPECT_EQ(dialogs.shown[0].text, " Le texte a été transmis à l'imprimante\r"
                                     "connectée à votre ordinateur...\r"
                                     "(imprimante par défaut)\r\n\r\n");
    // Three empty lines are put before the text as a top margin. An empty text adds no line of its
    // own, and "\n\r" again counts as two breaks.
    EXPECT_EQ(printLines(QString()), (QStringList{"", "", ""}));
    EXPECT_EQ(printLines("a\n\rb"), (QStringList{"", "", "", "a", "", "b"}));

    // A long text flows onto further pages.
    QFile::remove(pdfPath());
    // The first PDF was removed above, so the count below cannot read the pages of the earlier
    // job.
    QString longText;
    for (int i = 0; i < 200; ++i)
        longText += QStringLiteral("ligne %1\n").arg(i);
    window.ShowDocument(longText);
    item("imprimer")->trigger();
    const QByteArray pages = readFile(pdfPath());
    // The character after "/Page" is part of the search so that the "/Pages" node of the PDF is
    // not counted.
    EXPECT_GE(pages.count("/Type /Page\n") + pages.count("/Type /Page "), 3);

    // A printer that cannot start: nothing was printed, and the message says so.
    DocumentWindow broken(dialogs, dir.path(), {{}, {}, [this] {
                              auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
                              p->setOutputFormat(QPrinter::PdfFormat);
                              // The folder "absent" does not exist, so the printer cannot open its
                              // output file and the job does not start.
                              p->setOutputFileName(QDir(dir.path()).filePath(QStringLiteral("absent/job.pdf")));
                              return p;
                          }});
    broken.printText();
    EXPECT_EQ(dialogs.shown.last().title, "Impression impossible");
    EXPECT_EQ(dialogs.shown.last().icon, Icon::Critical);
}

TEST(DocumentWindowHelp, HelpItemCallsTheHelp)
{
    tivolan::testing::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    int helped = 0;
    // A window of its own, because the fixture passes no help hook. The counter is captured by
    // reference and shows that one trigger means one call.
    DocumentWindow window(dialogs, dir.path(), {{}, [&] { ++helped; }, {}});
    QAction *help = window.findChild<QAction *>("helpaide");
    ASSERT_TRUE(help->isEnabled());
    help->trigger();
    EXPECT_EQ(helped, 1);
}

TEST(ProgressWindow, CaptionAndBar)
{
    ProgressWindow w;
    EXPECT_EQ(w.objectName(), "patience");
    EXPECT_EQ(w.windowTitle(), " Edition du document en cours ... ");
    auto *bar = w.findChild<QProgressBar *>("Barre");
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(w.findChild<QWidget *>("Picture1"), nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);
    w.showProgress();
    EXPECT_TRUE(w.isVisible());
    w.setProgress(100.0 / 3);
    // The bar holds whole numbers, so 33.33 shows as 33.
    EXPECT_EQ(bar->value(), 33);
    w.setProgress(100);
    w.hideProgress();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(bar->value(), 100) << "the bar keeps its value for the next run";
}

namespace {
// Records the value a progress bar shows each time it is painted.
struct PaintSpy : QObject {
    // Values in the order of painting. An event filter runs before the widget handles the event,
    // so the value is read just before it is drawn.
    QList<int> painted;
    // Returning false lets the event go on to the bar, which then paints as usual. The cast relies
    // on the filter being installed on a QProgressBar.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted << static_cast<QProgressBar *>(o)->value();
        return false;
    }
};
} // namespace

TEST(ProgressWindow, DrawnWhileTheDocumentIsBuiltWhileOtherWindowsTakeNoInput)
{
    QWidget dashboard;
    auto *button = new QPushButton(QStringLiteral("Classes"), &dashboard);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    dashboard.show();
    // The clicks below go to the native window, which has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dashboard));

    ProgressWindow w;
    auto *bar = w.findChild<QProgressBar *>("Barre");
    PaintSpy spy;
    bar->installEventFilter(&spy);
    // The producer never returns to the event loop between these calls.
    w.showProgress();
    // The native window exists once the widget has been shown, and the next check needs it.
    ASSERT_TRUE(w.windowHandle());
    EXPECT_TRUE(w.windowHandle()->isExposed()) << "on screen before the first record is read";
    // No event loop runs between setProgress and the check, so the bar has to be repainted inside
    // the call itself. A repaint that was merely queued would leave the earlier value as the last
    // one.
    for (int v : {10, 50, 90}) {
        w.setProgress(v);
        ASSERT_FALSE(spy.painted.isEmpty());
        EXPECT_EQ(spy.painted.last(), v);
    }
    // Clicks as the window system gives them, so that modality applies.
    const auto clickButton = [&] {
        // The button's position is relative to the dashboard, which is a top-level window, so it
        // serves directly as a position in that window.
        QTest::mouseClick(dashboard.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    };
    clickButton();
    EXPECT_EQ(clicks, 0) << "no other operation starts meanwhile";
    // A close request, as from the title bar, must be refused; hideProgress is what takes the
    // window away.
    w.close();
    EXPECT_TRUE(w.isVisible()) << "only the command hides it";
    w.hideProgress();
    EXPECT_FALSE(w.isVisible());
    // Repeats the same click after the window is hidden. It shows that the helper does hit the
    // button, so the zero above came from the blocked input and not from a click that missed.
    clickButton();
    EXPECT_EQ(clicks, 1);
}
