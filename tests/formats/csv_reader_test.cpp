// Text tables as ONDE and spreadsheets write them.
#include "common/cp1252.h"
#include "formats/csv_reader.h"

#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::formats;

namespace {

// One input file and what readCsv must make of it; name only labels a failure through
// SCOPED_TRACE.
struct CsvCase {
    const char *name;
    QByteArray bytes;
    QString encoding;
    QChar separator;
    QStringList header;
    QList<QStringList> rows;
    QList<int> lines;
};

QByteArray utf8(const char *s) { return QByteArray(s); }

} // namespace

TEST(CsvReader, ReadsEveryShapeOfFile)
{
    const QString eglise = QStringLiteral("12 rue de l'Église;\nBât. B");
    const QList<CsvCase> cases = {
        {"utf8 with bom, CR LF, quoted separator and line break",
         utf8("\xEF\xBB\xBFNom élève;Adresse1\r\nDUPONT;\"12 rue de l'Église;\r\nBât. B\"\r\nMARTIN;\"dit \"\"Tom\"\"\"\r\n"),
         "UTF-8", u';', {"Nom élève", "Adresse1"}, {{"DUPONT", eglise}, {"MARTIN", "dit \"Tom\""}}, {2, 4}},
        {"windows-1252, LF, empty lines and a last line without its end",
         encodeCp1252(QStringLiteral("Nom élève;Prénom élève\n\nDUPONT;Léa\n;\n \nMARTIN;Zoé")), "Windows-1252", u';',
         {"Nom élève", "Prénom élève"}, {{"DUPONT", "Léa"}, {"MARTIN", "Zoé"}}, {3, 6}},
        {"commas, quoted comma, lone CR", utf8("a,b\r\"1,5\",2\r3,4\r"), "UTF-8", u',', {"a", "b"}, {{"1,5", "2"}, {"3", "4"}}, {2, 3}},
        {"tabs, blank lines before the header", utf8("\n\na\tb\tc;d\n1\t2\t3;4\n"), "UTF-8", u'\t', {"a", "b", "c;d"}, {{"1", "2", "3;4"}}, {4}},
        {"a header only", utf8("Nom;Prénom\r\n"), "UTF-8", u';', {"Nom", "Prénom"}, {}, {}},
        {"nothing", QByteArray(), "UTF-8", u';', {}, {}, {}},
    };
    for (const CsvCase &c : cases) {
        SCOPED_TRACE(c.name);
        const SheetTable t = readCsv(c.bytes);
        EXPECT_EQ(t.encoding, c.encoding);
        EXPECT_EQ(t.separator, c.separator);
        EXPECT_EQ(t.header, c.header);
        EXPECT_EQ(t.rows, c.rows);
        EXPECT_EQ(t.lines, c.lines);
    }
}

TEST(CsvReader, TellsWindows1252FromUtf8)
{
    // "é" in Windows-1252 is one byte that is never valid UTF-8 on its own;
    // the Euro sign and curly apostrophe are Windows-1252's own.
    EXPECT_EQ(decodeText(QByteArray("Andr\xE9 \x80 l\x92\xE9t\xE9")), QStringLiteral("André € l’été"));
    QString encoding;
    // The literal is split after \xBF because "A" is a hexadecimal digit: joined, the escape would
    // read on as \xBFA.
    EXPECT_EQ(decodeText(QByteArray("\xEF\xBB\xBF" "Andr\xC3\xA9"), &encoding), QStringLiteral("André"));
    EXPECT_EQ(encoding, QStringLiteral("UTF-8"));
}
