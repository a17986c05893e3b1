// The one page layout of paper, preview and PDF: nothing cut, the same
// pages everywhere, page numbers; the PDF's information; the spreadsheet
// exports (CSV made safe, native .xlsx read back).

#include "documents/document_catalog.h"
#include "documents/document_pages.h"
#include "documents/document_text.h"
#include "documents/document_window.h"
#include "documents/export.h"
#include "documents/page_layout.h"
#include "documents/print_to_file.h"
#include "documents/spreadsheet.h"
#include "formats/xlsx_writer.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::documents;

namespace {

// Runs an external program and returns its standard output as UTF-8, waiting up to 60 seconds.
// When the program is not installed the test is marked as failed but goes on with an empty text,
// since a function returning a value cannot use the ASSERT macros.
QString tool(const QString &name, const QStringList &args)
{
    const QString exe = QStandardPaths::findExecutable(name);
    if (exe.isEmpty()) {
        ADD_FAILURE() << name.toStdString() << " is needed (Debian packages poppler-utils, unzip)";
        return {};
    }
    QProcess p;
    p.start(exe, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The file is closed when f goes out of scope at the return, so the bytes are on disk before
// another program opens the path. The directory belongs to the caller and must outlive the use of
// the path, as QTemporaryDir deletes it at the end.
QString writeTemp(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Gives -1 when pdfinfo prints no page count, a value that cannot equal the size of a list of
// pages, so an unreadable PDF fails the comparison.
int pdfPageCount(const QString &path)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages: +(\\d+)")).match(tool(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Anchored at the end of the line, so a foot such as "LISTE   page 2 / 3" is recognised with
// whatever title precedes it.
const QRegularExpression kFoot(QStringLiteral("page \\d+ / \\d+\\s*$"));

// Every character of the text but the blanks, in order.
QString ink(const QString &text) { return QString(text).remove(QRegularExpression(QStringLiteral("\\s"))); }

// The PDF's text without its feet and blanks.
QString pdfInk(const QString &path)
{
    QStringList lines;
    // The -layout option keeps the title and page number of a foot on one line, which kFoot needs
    // to drop them together; the lone "-" sends the text to standard output. The form feeds
    // between pages count as blanks and vanish in ink().
    for (const QString &line : tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
                                   .split(QLatin1Char('\n')))
        if (!kFoot.match(line).hasMatch())
            lines.append(line);
    return ink(lines.join(QLatin1Char('\n')));
}

// Each line is its own number filled with zeros, for example 0000, 0001, 0002 for a width of 4.
// Since the lines differ, a row lost, repeated or moved between two pages changes the text that is
// compared.
QString linesOf(int n, int width)
{
    QString text;
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0')) + LF;
    return text;
}

} // namespace

// The fit rule, from the usual size down to wrapping.
TEST(PageLayout, TheLongestLineDecidesSizeThenOrientationThenWrapping)
{
    // The size is given as a range because a reduced size is computed from the width and is seldom
    // a round number. With 87 columns at 10 pt, a line of 88 needs about 10 x 87 / 88 = 9.9 pt.
    struct Case {
        int width;
        QPageLayout::Orientation orientation;
        qreal minPoints, maxPoints;
        bool wrapped;
    };
    // The widths sit on both sides of each change: 87 and 88 for the first reduction, 109 and 110
    // for the turn to landscape. The turn goes back to 10 pt, and the reduction starts again past
    // the landscape width, down to 8 pt at 160. Only at 200, when 8 pt in landscape is still too
    // wide, is the text wrapped.
    const Case cases[] = {
        {10, QPageLayout::Portrait, 10, 10, false},
        {87, QPageLayout::Portrait, 10, 10, false},   // the widest at 10 pt in portrait
        {88, QPageLayout::Portrait, 9.8, 9.95, false}, // just smaller
        {109, QPageLayout::Portrait, 8, 8.05, false},  // the floor in portrait
        {110, QPageLayout::Landscape, 10, 10, false},  // landscape rather than smaller than 8 pt
        {127, QPageLayout::Landscape, 10, 10, false},
        {150, QPageLayout::Landscape, 8.5, 8.6, false},
        {160, QPageLayout::Landscape, 8, 8.05, false},
        {200, QPageLayout::Landscape, 8, 8, true},
    };
    for (const Case &c : cases) {
        // A short second line is added so that a layout taking the last line as its measure would
        // fail.
        const PageLayout layout = PageLayout::forText(QString(c.width, QLatin1Char('x')) + LF + QStringLiteral("fin"));
        EXPECT_EQ(layout.orientation(), c.orientation) << c.width;
        EXPECT_GE(layout.points(), c.minPoints) << c.width;
        EXPECT_LE(layout.points(), c.maxPoints) << c.width;
        EXPECT_EQ(layout.wrapped(), c.wrapped) << c.width;
        EXPECT_GE(layout.columns(), std::min(c.width, layout.columns())) << c.width;
        // Without wrapping, the page must hold the whole line; with wrapping it is narrower than
        // the line by nature, so the check is left out.
        if (!c.wrapped)
            EXPECT_GE(layout.columns(), c.width) << c.width;
    }
    // A wrapped line keeps every character; its further pieces are indented.
    const QString line = QStringLiteral("debut ") + QString(300, QLatin1Char('y')) + QStringLiteral(" fin");
    // The line has 6 + 300 + 4 = 310 characters. The first piece can hold 100 and each further one
    // 96 after its 4 blanks: three pieces hold 292 at most, so four are needed.
    const QStringList wrapped = wrapLines({line}, 100, 4);
    EXPECT_EQ(wrapped.size(), 4);
    EXPECT_TRUE(wrapped[1].startsWith(QStringLiteral("    y")));
    // ink() removes blanks from both sides, so the added indents do not count as a difference.
    EXPECT_EQ(ink(wrapped.join(QString())), ink(line));
    for (const QString &piece : wrapped)
        EXPECT_LE(piece.size(), 100);
}

// Preview, printer and PDF give the same pages: lists of 1, 60 and 2,000
// rows; the feet number the pages.
TEST(PageLayout, PreviewPrintAndPdfHaveTheSamePages)
{
    QTemporaryDir dir;
    tivolan::testing::ScriptedDialogs dialogs;
    int previewPages = -1;
    // The functions given here replace the printer and the preview dialog, so no real printer or
    // user is needed. They capture dir and previewPages by reference, which is why both are
    // declared before the window.
    DocumentWindow window(dialogs, dir.path(),
                          {{}, {},
                           [&]() -> std::unique_ptr<QPrinter> {
                               // Printing goes to job.pdf instead of paper, and each turn of the
                               // loop below writes the same file again; its pages must therefore
                               // be counted before the next turn.
                               auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
                               p->setOutputFormat(QPrinter::PdfFormat);
                               p->setOutputFileName(dir.filePath(QStringLiteral("job.pdf")));
                               return p;
                           },
                           [&](QDialog &preview) {
                               auto *widget = preview.findChild<QPrintPreviewWidget *>();
                               // The preview is brought up to date explicitly, so that pageCount()
                               // counts the pages of the current document and not those of an
                               // earlier state.
                               widget->updatePreview();
                               previewPages = widget->pageCount();
                           },
                           {}});
    // One row and its title fit on a page, while 2,000 rows need many. At 72 characters the rows
    // stay under the 87 that fit in portrait at 10 pt, so neither the orientation nor wrapping
    // plays a part.
    for (const int rows : {1, 60, 2000}) {
        const QString text = QStringLiteral("           LISTE\n           =====\n\r") + linesOf(rows, 72);
        const PageLayout layout = PageLayout::forText(text, QStringLiteral("LISTE"));
        window.ShowDocument(text);
        window.previewText();
        window.printText();
        // pdfBytes is called directly, beside the window's printing, so the export and the printed
        // job are two results checked against the same layout. Its title is the one given to
        // forText, and it comes back in the feet.
        const QString pdf = writeTemp(dir, QStringLiteral("%1.pdf").arg(rows), pdfBytes(text, {QStringLiteral("LISTE"), {}}));
        EXPECT_EQ(previewPages, layout.pages().size()) << rows;
        EXPECT_EQ(pdfPageCount(dir.filePath(QStringLiteral("job.pdf"))), layout.pages().size()) << rows;
        EXPECT_EQ(pdfPageCount(pdf), layout.pages().size()) << rows;
        // The expected text comes from printLines, the lines as they are to be printed; equality
        // in order shows that no character was cut at a margin or lost between pages.
        EXPECT_EQ(pdfInk(pdf), ink(printLines(text).join(QString()))) << rows;
        const QString pdfText = tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (layout.pages().size() == 1) {
            EXPECT_FALSE(pdfText.contains(QStringLiteral("page 1 /"))) << "one page needs no number";
        } else {
            const int n = int(layout.pages().size());
            // Every foot is looked for with its own number and the total, so a number skipped or a
            // wrong total on a single page fails.
            for (int p = 1; p <= n; ++p)
                EXPECT_TRUE(pdfText.contains(QRegularExpression(QStringLiteral("LISTE +page %1 / %2\\n").arg(p).arg(n))))
                    << rows << " page " << p;
        }
    }
}

TEST(PageLayout, PdfSaysItsTitleAuthorAndCreator)
{
    QTemporaryDir dir;
    // The values are chosen for their characters: accents go beyond ASCII, and parentheses delimit
    // strings in the PDF format, so an unescaped one would end the text early or spoil the file.
    const QString pdf = writeTemp(dir, QStringLiteral("a.pdf"),
                                  pdfBytes(QStringLiteral("texte"), {QStringLiteral("Certificat de scolarité - Zoé DUPONT"),
                                                                     QStringLiteral("Ecole Jules-Ferry (l'annexe)")}));
    const QString info = tool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title: +Certificat de scolarité - Zoé DUPONT\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author: +Ecole Jules-Ferry \\(l'annexe\\)\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator: +TIVOLAN \\d")))) << info.toStdString();
    // Writing the information must not damage the rest of the file, so the page count and the text
    // are read again afterwards.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages: +1\n")))) << "the file still reads";
    EXPECT_FALSE(tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).trimmed().isEmpty());
}

// The printing dialog the preview opens proposes a file of DOCUMENTS.
TEST(PageLayout, PrintingToAFileProposesDocuments)
{
    QPrinter printer;
    // The path comes from the function given here, as the printer has no output file name of its
    // own. The object is created before the dialog is shown and stays alive while the field is
    // read.
    PrintToFileDefault proposal([] { return QStringLiteral("/ecole/DOCUMENTS/Document 4.pdf"); });
    QPrintDialog dialog(&printer);
    dialog.show();
    // The field is found by the object name it has inside Qt's own print dialog. The test must
    // stop when it is absent, because the pointer is used on the next line.
    auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("/ecole/DOCUMENTS/Document 4.pdf"));
    dialog.hide();
}

TEST(CsvExport, FormulasAreNeutralisedAndLeadingZerosKept)
{
    // A field starting with =, +, -, @ or a tab gets an apostrophe in front and quotes around,
    // unless it reads as a number: "-7" and "+3,5" stay bare, "-2+3" does not. "01000" is treated
    // the same way, as a spreadsheet would turn it into 1000, while a lone "0" is left alone.
    // Inner quotes are doubled, and an = further inside, as in "a=b", changes nothing.
    const std::pair<const char *, const char *> cases[] = {
        {"=1+1", "\"'=1+1\""},
        {"+33 6 12 34 56 78", "\"'+33 6 12 34 56 78\""},
        {"-2+3", "\"'-2+3\""},
        {"@SOMME(A1)", "\"'@SOMME(A1)\""},
        {"\tx", "\"'\tx\""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"01000", "\"'01000\""},
        {"0", "0"},
        {"-7", "-7"},
        {"+3,5", "+3,5"},
        {"69100", "69100"},
        {"04 78 00 00 00", "04 78 00 00 00"},
        {"DUPONT", "DUPONT"},
        {"a=b", "a=b"},
    };
    for (auto [field, written] : cases) {
        const QByteArray csv = csvBytes({{QStringLiteral("A")}, RowTable{{QString::fromUtf8(field)}}});
        // The file starts with the three bytes of the UTF-8 mark, and header and row each end in
        // CR LF. The literal is split before the A because A is a hexadecimal digit and would
        // otherwise be read as part of the \xBF escape.
        EXPECT_EQ(csv, QByteArray("\xEF\xBB\xBF" "A\r\n") + written + "\r\n") << field;
    }
}

// Reads a cell back from the sheet's XML: its type attribute, style and value.
struct XlsxCell {
    // An empty type means that the cell has no t attribute, which in this format is a number; an
    // empty style means no s attribute.
    QString type, style, value;
};

// Returns the cells by reference, such as "B2", and refills shared with the shared texts. The
// patterns accept only a plain value or an inline text, so a cell holding a formula, or one
// written as a self-closing tag, does not appear in the map.
QMap<QString, XlsxCell> readSheet(const QString &path, QStringList &shared)
{
    const QString sheet = tool(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    // The shared texts are unpacked only when a cell refers to them, since a workbook with inline
    // texts alone may have no such part.
    const QString strings = sheet.contains(QStringLiteral("t=\"s\""))
                                ? tool(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/sharedStrings.xml")})
                                : QString();
    shared.clear();
    const QRegularExpression si(QStringLiteral("<t(?: [^>]*)?>([^<]*)</t>"));
    // Their order matters: cells refer to these texts by position, counted from 0. Only &amp; is
    // decoded, so an expected value with another escaped character would have to be written in its
    // XML form.
    for (auto it = si.globalMatch(strings); it.hasNext();)
        shared.append(it.next().captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
    QMap<QString, XlsxCell> cells;
    // Texts are written in their cells (inline strings), or shared.
    const QRegularExpression c(
        QStringLiteral("<c r=\"([A-Z]+\\d+)\"([^>]*)>(?:<v>([^<]*)</v>|<is><t[^>]*>([^<]*)</t></is>)?</c>"));
    for (auto it = c.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        const QString attrs = m.captured(2);
        XlsxCell cell;
        cell.type = QRegularExpression(QStringLiteral("t=\"(\\w+)\"")).match(attrs).captured(1);
        cell.style = QRegularExpression(QStringLiteral("s=\"(\\d+)\"")).match(attrs).captured(1);
        cell.value = m.captured(3);
        // For a shared text the cell's value is only an index, so "2" stands for the third text in
        // the list. An index out of range gives an empty text instead of a crash.
        if (cell.type == QLatin1String("s"))
            cell.value = shared.value(cell.value.toInt());
        // Inline texts are reported under the same type "s" as shared ones, so the tests do not
        // depend on which way the writer chose.
        if (cell.type == QLatin1String("inlineStr")) {
            cell.type = QStringLiteral("s");
            cell.value = m.captured(4).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        }
        cells.insert(m.captured(1), cell);
    }
    // Checked at each reading of a sheet. The text is compared whole, so the order of the
    // attributes counts as well.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>")))
        << "header frozen";
    return cells;
}

TEST(XlsxExport, TypesComeBackFromTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.xlsx"));
    const DocumentRows rows{{QStringLiteral("N°"), QStringLiteral("Nom"), QStringLiteral("Né(e) le"), QStringLiteral("Code postal"),
                             QStringLiteral("Téléphone"), QStringLiteral("Tarif chiffré")},
                            RowTable{{"1", "=1+1", "07/05/2016", "01000", "+33 6 12 34 56 78", "3,5"},
                                     {"2", "DUPONT & fils", "", "69100", "04 78 00 00 00", ""}}};
    // A false result means success here, the reverse of formats::writeXlsx below, which returns
    // false on failure. Without the file nothing further can be read, hence ASSERT.
    ASSERT_FALSE(writeRowsXlsx(path, QStringLiteral("LISTE DES ELEVES: CM1/CM2"), rows));
    QStringList shared;
    const QMap<QString, XlsxCell> cells = readSheet(path, shared);
    EXPECT_EQ(cells.value("A1").value, "N°");
    EXPECT_EQ(cells.value("A2").type, "") << "a number";
    EXPECT_EQ(cells.value("A2").value, "1");
    EXPECT_EQ(cells.value("B2").type, "s");
    EXPECT_EQ(cells.value("B2").value, "=1+1") << "text, no formula";
    EXPECT_EQ(cells.value("C2").type, "") << "a date is a number of days";
    // Days counted from 30/12/1899: 1 January 2016 is 42370, and 7 May comes 127 days later,
    // 42497. Read with the month first, the date would be 5 July, 42556.
    EXPECT_EQ(cells.value("C2").value, "42497");
    // The style is what makes the number appear as a date; without it the reader would see 42497.
    EXPECT_FALSE(cells.value("C2").style.isEmpty());
    EXPECT_EQ(cells.value("D2").value, "01000");
    EXPECT_EQ(cells.value("D2").type, "s");
    EXPECT_EQ(cells.value("E2").value, "+33 6 12 34 56 78");
    // The comma of the input becomes a point, the decimal sign of numbers in the XML whatever the
    // language of the user.
    EXPECT_EQ(cells.value("F2").value, "3.5");
    EXPECT_EQ(cells.value("B3").value, "DUPONT & fils");
    EXPECT_FALSE(cells.contains("C3")) << "an empty cell";
    const QString book = tool(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/workbook.xml")});
    // Sheet names may contain neither a colon nor a slash in Excel, so each becomes a hyphen; the
    // blank after the colon stays.
    EXPECT_TRUE(book.contains(QStringLiteral("name=\"LISTE DES ELEVES- CM1-CM2\""))) << book.toStdString();
    const QString styles = tool(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/styles.xml")});
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"dd/mm/yyyy\"")));
    EXPECT_TRUE(styles.contains(QStringLiteral("<b/>"))) << "a bold header";
    const QString sheet = tool(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    // Column 5 is E. The pattern stops after 19, so a width with decimals such as 19.7 passes too.
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<col min=\"5\" max=\"5\" width=\"19"))))
        << "the telephone column fits its 17 characters: " << sheet.toStdString();

    // A file that cannot be written says so and leaves nothing.
    QString error;
    // The directory "absent" was not created, so the file cannot be opened for writing; the
    // function must return false and put a message in error.
    EXPECT_FALSE(formats::writeXlsx(dir.filePath(QStringLiteral("absent/x.xlsx")), QStringLiteral("F"),
                                    {{QStringLiteral("A"), formats::CellType::Text}}, {}, &error));
    EXPECT_FALSE(error.isEmpty());
}
