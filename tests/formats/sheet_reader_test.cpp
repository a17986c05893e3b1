// Spreadsheets (.xlsx, .ods) read from their zipped XML.
#include "formats/sheet_reader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

using namespace tivolan::formats;

namespace {

// A zip file holding the given parts.
void writeZip(const QString &path, const QList<QPair<const char *, QByteArray>> &parts)
{
    int error = 0;
    // ZIP_TRUNCATE empties a file that is already there, so the archive holds exactly the given
    // parts.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto &[name, bytes] : parts) {
        // libzip reads the buffer when the archive is closed: each part's bytes are kept until then.
        auto *copy = new QByteArray(bytes);
        zip_source_t *s = zip_source_buffer(z, copy->constData(), zip_uint64_t(copy->size()), 0);
        // An ASSERT that fails here leaves only this helper: the calling test goes on and fails
        // later, when it reads the file.
        ASSERT_GE(zip_file_add(z, name, s, ZIP_FL_ENC_UTF_8), 0);
    }
    // libzip writes the archive on closing, so a failure to write shows only here.
    ASSERT_EQ(zip_close(z), 0);
}

} // namespace

TEST(SheetReader, ReadsTheFirstSheetOfAWorkbook)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("eleves.xlsx"));
    // The first sheet is the first one listed in workbook.xml, and its part is found through r:id:
    // rId7 leads to eleves.xml. The relationships come in the other order and sheet1.xml holds
    // "autre", so choosing by position or file name would read the wrong sheet. Shared string 2 is
    // cut into two runs, DU and PONT, and has a phonetic text "x" that must be left out. A cell's
    // s is a position in cellXfs: 1 gives the custom format 164, 2 the built-in date format 14.
    writeZip(path,
             {{"[Content_Types].xml", "<Types/>"},
              {"xl/workbook.xml",
               R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
               R"(<sheet name="Élèves" sheetId="1" r:id="rId7"/><sheet name="Autre" sheetId="2" r:id="rId8"/></sheets></workbook>)"},
              {"xl/_rels/workbook.xml.rels",
               R"(<Relationships><Relationship Id="rId8" Target="worksheets/sheet1.xml"/>)"
               R"(<Relationship Id="rId7" Target="worksheets/eleves.xml"/></Relationships>)"},
              {"xl/sharedStrings.xml",
               "<sst><si><t>Nom élève</t></si><si><t>Date naissance</t></si><si><r><t>DU</t></r><r><t>PONT</t></r>"
               "<rPh><t>x</t></rPh></si><si><t>Cp1</t></si></sst>"},
              {"xl/styles.xml", R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/></numFmts>)"
                                R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="14"/></cellXfs></styleSheet>)"},
              {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>autre</t></is></c></row></sheetData></worksheet>"},
              {"xl/worksheets/eleves.xml",
               R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="D1" t="s"><v>3</v></c></row>)"
               R"(<row r="3"><c r="A3" t="s"><v>2</v></c><c r="B3" s="1"><v>43558</v></c><c r="D3"><v>1000</v></c></row>)"
               R"(<row r="4"><c r="A4" t="inlineStr"><is><t>MARTIN</t></is></c><c r="B4" s="2"><v>43344.5</v></c><c r="C4"><v>2.5</v></c></row>)"
               R"(</sheetData></worksheet>)"}});
    SheetTable t;
    QString error;
    ASSERT_TRUE(readTableFile(path, t, error)) << error.toStdString();
    // Cells are placed by their reference: there is no C1, so an empty header stands between B and
    // D and "Cp1" stays in the fourth column.
    EXPECT_EQ(t.header, (QStringList{"Nom élève", "Date naissance", "", "Cp1"}));
    // A number becomes a date only through its style: 43558 is 03/04/2019, and 43344.5 is
    // 01/09/2018 with its half day dropped, while 1000 without a style stays a number. The second
    // row ends at its last cell and is not padded to the width of the header.
    EXPECT_EQ(t.rows, (QList<QStringList>{{"DUPONT", "03/04/2019", "", "1000"}, {"MARTIN", "01/09/2018", "2.5"}}));
    // Taken from the row's own r attribute: row 2 is absent from the XML, yet the numbers are
    // those a user sees in the spreadsheet.
    EXPECT_EQ(t.lines, (QList<int>{3, 4}));
}

TEST(SheetReader, ReadsTheFirstTableOfAnOpenDocument)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("eleves.ods"));
    // Repeated cells and rows stand for many. The two repeated cells of the first row must give
    // two empty headers, or Adresse1 would move left. The last row stands for 1048570 rows of
    // 16384 cells, which must be skipped and not built in memory. The second table must not be
    // read.
    const QByteArray content =
        R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
        R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">)"
        R"(<office:body><office:spreadsheet><table:table table:name="Feuille1">)"
        R"(<table:table-row><table:table-cell office:value-type="string"><text:p>Nom élève</text:p></table:table-cell>)"
        R"(<table:table-cell table:number-columns-repeated="2"/><table:table-cell office:value-type="string"><text:p>Adresse1</text:p></table:table-cell></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="2"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>)"
        R"(<table:table-row><table:table-cell office:value-type="string"><text:p>N'DIAYE</text:p></table:table-cell>)"
        R"(<table:table-cell office:value-type="date" office:date-value="2019-04-03"/><table:table-cell office:value-type="float" office:value="69100"/>)"
        R"(<table:table-cell office:value-type="string"><text:p>12<text:s text:c="2"/>rue</text:p><text:p>Bât. B</text:p></table:table-cell></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="1048570"><table:table-cell table:number-columns-repeated="16384"/></table:table-row>)"
        R"(</table:table><table:table table:name="Autre"><table:table-row><table:table-cell office:value-type="string"><text:p>x</text:p></table:table-cell></table:table-row></table:table>)"
        R"(</office:spreadsheet></office:body></office:document-content>)";
    writeZip(path, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}});
    SheetTable t;
    QString error;
    ASSERT_TRUE(readTableFile(path, t, error)) << error.toStdString();
    EXPECT_EQ(t.header, (QStringList{"Nom élève", "", "", "Adresse1"}));
    // The date and the number come from the office:date-value and office:value attributes, as
    // those cells hold no text. text:s with c="2" gives two spaces, and the second paragraph
    // starts after a line break.
    EXPECT_EQ(t.rows, (QList<QStringList>{{"N'DIAYE", "03/04/2019", "69100", "12  rue\nBât. B"}}));
    EXPECT_EQ(t.lines, (QList<int>{4}));
}

TEST(SheetReader, RefusesWhatItCannotRead)
{
    QTemporaryDir dir;
    const QString xls = dir.filePath(QStringLiteral("ancien.xls"));
    QFile f(xls);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Eight signature bytes and 504 zeros, 512 in all: enough for the file to be told from a zip,
    // with no workbook in it.
    f.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    f.close();
    const QString zip = dir.filePath(QStringLiteral("archive.xlsx"));
    // A valid zip with the right ending but without the parts of either format, so the content
    // decides and not the name.
    writeZip(zip, {{"readme.txt", "bonjour"}});
    const QString broken = dir.filePath(QStringLiteral("abime.xlsx"));
    // The sheet's XML stops inside a row. The archive itself is sound, so the failure comes only
    // once the sheet is parsed.
    writeZip(broken, {{"xl/workbook.xml", "<workbook/>"}, {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"}});

    const QList<QPair<QString, QString>> cases = {
        {xls, QStringLiteral("Le fichier \"ancien.xls\" est un classeur Excel ancien (.xls) : enregistrez-le au format .xlsx, .ods ou CSV, puis importez ce fichier.")},
        {zip, QStringLiteral("Le fichier \"archive.xlsx\" n'a pas pu être lu : ce n'est ni un classeur .xlsx ni un classeur .ods.")},
        {dir.filePath(QStringLiteral("absent.csv")), QStringLiteral("Le fichier \"absent.csv\" est introuvable.")},
    };
    // These messages are compared whole, because they name the file and tell the user what to do.
    for (const auto &[path, message] : cases) {
        SheetTable t;
        QString error;
        EXPECT_FALSE(readTableFile(path, t, error));
        EXPECT_EQ(error, message);
    }
    SheetTable t;
    QString error;
    EXPECT_FALSE(readTableFile(broken, t, error));
    // Only the start is compared; the detail that follows is left free.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Le fichier \"abime.xlsx\" n'a pas pu être lu : la feuille est abîmée"))) << error.toStdString();
}
