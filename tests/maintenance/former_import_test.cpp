/*
 * Checks how the six files of a former MS-DOS program are decoded from code page 850, cut into
 * records and fields, and transferred into a new database. The small tests call the decoder and
 * the readers directly. The larger ones build a FormerSchool, queue the user's answers, start the
 * import, then compare the dialog boxes, the saved .txt files and the table rows with what is
 * expected. Answers have to be queued before the import starts, in the order the questions come.
 * Rows are read back through connections of their own, once the fixture's connection is closed.
 */
#include "common/cp1252.h"
#include "maintenance/former_import.h"
#include "store/readers.h"
#include "store/schema.h"
#include "support/files.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::testing::contents;
using maintenance::FormerImportError;
using tivolan::testing::DbFixture;
using tivolan::testing::ScriptedDialogs;

namespace {

// Keeps the texts sent to the work area in the order they were shown, so that a test can pick one
// by its index.
struct RecordingSink : documents::DocumentSink {
    void ShowDocument(const QString &text) override { documents.append(text); }
    QStringList documents;
};

const QStringList kNames{"FICHIER", "CLASSES", "NATIONS", "VILLES", "RESTO", "ECOLE"};

// One record of a former file: its fields, blanks up to the record size, CR LF.
QByteArray record(const QByteArray &fields, int size)
{
    // The fields may take at most size - 2 bytes: longer ones get no blanks and push the following
    // records off their places. For "A","CP","CP" in a record of 128, the 13 bytes are followed by
    // 113 blanks and CR LF.
    return fields + QByteArray(size - 2 - fields.size(), ' ') + "\r\n";
}

// Record k, counted from 0, starts at byte k * size; the tests that cut or damage a file by
// position rely on this.
QByteArray records(int size, const QList<QByteArray> &rows)
{
    QByteArray all;
    for (const auto &r : rows)
        all += record(r, size);
    return all;
}

// Opening with WriteOnly empties a file that exists, so a test may write the same path several
// times with shorter contents. A failed ASSERT leaves this helper but not the test that called it.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The six former files of a small school, in code page 850 (é 0x82, É 0x90).
QMap<QString, QByteArray> formerFiles()
{
    // The last records of NATIONS and RESTO (espagnole, Hors liste) are there to show that the
    // transfer leaves them out; the last ones of FICHIER, CLASSES and VILLES are imported. A
    // literal is split after \x82 where the next letter is a hexadecimal digit, as in "L\x82" "a",
    // because the escape would otherwise take that letter in.
    return {
        {"FICHIER",
         records(500, {"\"2A0LN1\",\"DUPR\x90\",\"Zo\x82\",\"150392\",\"Lyon\",\"3 rue de l'\x90glise\",\"Marc DUPR\x90\","
                       "\"Anne DUPR\x90\",\"02/09/98\",\"04 00 00 00 01\",\"06 00 00 00 01\"",
                       // fields on two lines, empty fields
                       "\"1Z2ET2\",\"MARTIN\",\"Paul\",\"010705\",,,,\r\n\"01/09/80\",\"\",\"\"",
                       // no codes: they come from the letters of "vide"
                       ",\"LEGRAND\",\"L\x82" "a\",,\"Vienne\",\"\",\"\",\"\",\"15/12/81\",\"\",\"\""})},
        {"CLASSES", records(128, {"\"A\",\"CP\",\"CP\"", "\"B\",\"Cours \x82l\x82mentaire 1\",\"CE1\"", ",\"CM2\",\"CM2-A\""})},
        {"NATIONS", records(128, {"\"2\",\"portugaise\",\"POR\"", "\"3\",\"italienne\",\"ITA\"", "\"4\",\"espagnole\",\"ESP\""})},
        {"VILLES", records(200, {"\"1\",\"69003 - LYON 3EME\"", "\"2\",\"38200   VIENNE\"", "\"3\",\"\"",
                                 ",\"69100   VILLEURBANNE\""})},
        {"RESTO", records(128, {"\"T\",\"Tarif plein\",\"3.5\"", "\"R\",\"Tarif r\x82" "duit\",\"\"", "\"X\",\"Hors liste\",\"9\""})},
        {"ECOLE", records(128, {"\"Ecole des Tilleuls\",\"1 place du March\x82\",\"38200\",\"VIENNE\",\"04 00 00 00 00\",\"2\","
                                "\"Mme BERNARD\""})},
    };
}

// An empty new database and a folder of former files (a file name may be in
// small letters, as copied from a diskette).
struct FormerSchool {
    // The keys of the map decide which former files exist: a key taken out is a missing file. With
    // lowerCase {"RESTO"}, the contents of RESTO go to TIVOLDOS/resto.
    FormerSchool(const QMap<QString, QByteArray> &files = formerFiles(), const QStringList &lowerCase = {})
    {
        fx.create();
        QDir(fx.folder()).mkdir("TIVOLDOS");
        for (auto it = files.begin(); it != files.end(); ++it)
            write(former(lowerCase.contains(it.key()) ? it.key().toLower() : it.key()), it.value());
    }
    QString former(const QString &name = {}) const { return fx.path("TIVOLDOS/" + name); }
    // The fixture's connection is closed first, so rows a test wants in the database beforehand
    // must be added before this call.
    maintenance::ImportOutcome run() { fx.close(); return maintenance::recupgestion(d, sink, fx.folder(), former()); }
    // Queues the answers in the order of the questions: the warning, the list of files, then for
    // each file "convert?" and "save?". The box that confirms a saved file gets no answer here. A
    // full run takes 1 + 1 + 6 * 2 + 1 = 15 answers.
    void answerAll(int convertedFiles, Answer transfer)
    {
        d.answer(Answer::Yes);
        d.answer(Answer::Ok);
        for (int i = 0; i < convertedFiles; ++i) {
            d.answer(Answer::Ok);
            d.answer(Answer::Ok);
        }
        // The transfer is proposed once all six files are converted. Queued for a shorter run,
        // this answer would be left over and allAnswersUsed() would fail.
        if (convertedFiles == 6)
            d.answer(transfer);
    }

    DbFixture fx;
    ScriptedDialogs d;
    RecordingSink sink;
};

// Every row of a table in identifier order, fields joined by "|", NULL for no value.
QStringList dump(const QString &dbPath, const QString &table)
{
    store::Connection c(dbPath);
    // SELECT * gives the columns in table order, so adding or moving a column in the schema
    // changes the expected rows of the tests below.
    QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(store::quoted(table)));
    QStringList rows;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        rows << fields.join('|');
    }
    return rows;
}

// Adds up the rows of all the tables in the schema, so that 0 shows nothing stayed anywhere, not
// merely that there are no pupils.
int totalRows(const QString &dbPath)
{
    store::Connection c(dbPath);
    int n = 0;
    for (const auto &t : store::schema())
        n += store::countRows(c, t.name);
    return n;
}

} // namespace

TEST(Dos2Win, ConvertsCodePage850AndEndsAtTheFirstNul)
{
    // The two inputs with a NUL are given with their length, since a QByteArray made from a bare
    // literal ends at the first NUL and the case would test nothing.
    const struct {
        QByteArray cp850;
        QString expected;
    } cases[] = {
        {"\x82\x8A\x88\x89\x85\x83\x87\x8C\x8B\x93\x97\x96\x81", "éèêëàâçîïôùûü"},
        {"\x90\x80\xB7\xD4\xE1\xA4", "ÉÇÀÈßñ"},
        {"\xF8 \xFD", "° ²"},
        {"\xC9\xCD\xBB\xD5", "????"}, // box drawing and a dotless i: not in Windows-1252
        {QByteArray("ab\0\x82 rest", 8), "ab"},
        {QByteArray("\0abc", 4), ""},
        {"a,\"b\"\r\n", "a,\"b\"\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(maintenance::Dos2Win(c.cp850), c.expected) << c.cp850.toHex().constData();
}

TEST(FormerFields, ReadsTheCommaSeparatedSyntax)
{
    // Here records and fields are the counts asked of the reader, not what the text holds. Both a
    // comma and a line end close a field, which is why a record may run over several lines; with 0
    // records asked, the text is not looked at, whatever it contains.
    const struct {
        QString text;
        int records, fields;
        QList<QStringList> expected;
    } cases[] = {
        {"\"a,b\",  c", 1, 2, {{"a,b", "c"}}},                             // quotes keep commas; blanks before skipped
        {"x,,\"\"", 1, 3, {{"x", "", ""}}},                                // empty fields
        {"\"x\",\"y\"\r\n\"z\",\"w\"\r\n", 2, 2, {{"x", "y"}, {"z", "w"}}}, // one record a line
        {"\"x\",\"y\"\r\n\"z\"\n4\r5", 1, 5, {{"x", "y", "z", "4", "5"}}},  // a record across lines, LF and CR alone
        {"\"q\"  junk ,r  \r\ns", 1, 3, {{"q", "r  ", "s"}}},              // after the closing quote, up to the separator
        {"\"open,\r\nnext", 1, 2, {{"open,", "next"}}},                     // an unclosed quote stops at the line end
        {"a,b,c,d", 0, 3, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(maintenance::readRecords(c.text, c.records, c.fields, "T.txt"), c.expected) << c.text.toStdString();

    try {
        // The text holds 4 values where 2 * 3 = 6 are asked. The first record takes a, b and c,
        // the second finds d alone, so the message names record 2.
        maintenance::readRecords("a,b\r\nc,d\r\n", 2, 3, "CLASSES.txt");
        FAIL() << "a short file must be refused";
    } catch (const FormerImportError &e) {
        EXPECT_EQ(e.message, "Le fichier CLASSES.txt s'arrête à l'enregistrement 2 alors que sa taille en annonce 2.");
    }
}

TEST(FormerFields, TakesAsManyRecordsAsTheLengthHolds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("NATIONS.txt");
    const QByteArray three = records(128, {"\"1\",\"a\",\"A\"", "\"2\",\"b\",\"B\"", "\"3\",\"c\",\"C\""});
    write(path, three);
    EXPECT_EQ(maintenance::readConvertedFile(path, 128, 3).size(), 3);
    // The fourth argument is the number of records to leave out at the end: 384 / 128 = 3, less 1,
    // gives the first two.
    EXPECT_EQ(maintenance::readConvertedFile(path, 128, 3, 1),
              (QList<QStringList>{{"1", "a", "A"}, {"2", "b", "B"}}));
    // One byte short, 383 / 128 gives 2 whole records. The third is dropped although its fields
    // are complete and just its final LF is missing.
    write(path, three.left(3 * 128 - 1));
    EXPECT_EQ(maintenance::readConvertedFile(path, 128, 3).size(), 2);
    // These 11 bytes hold no whole record, and leaving one out would make the count -1; the result
    // has to be an empty list, not an error.
    write(path, "\"1\",\"a\",\"A\"");
    EXPECT_TRUE(maintenance::readConvertedFile(path, 128, 3, 1).isEmpty());
    // A file that is absent raises an error, unlike one that is too short, so that a missing table
    // is not taken for an empty one.
    EXPECT_THROW(maintenance::readConvertedFile(dir.filePath("ABSENT.txt"), 128, 3), FormerImportError);
}

TEST(FormerImport, ConvertsTheSixFilesAndFillsEveryTable)
{
    FormerSchool s(formerFiles(), {"RESTO"});
    QDir(s.fx.folder()).mkdir("DATABASE"); // an existing folder is used whatever the case of its name
    s.answerAll(6, Answer::Yes);
    const auto outcome = s.run();
    EXPECT_TRUE(outcome.converted);
    EXPECT_TRUE(outcome.transferred);
    EXPECT_TRUE(s.d.allAnswersUsed());

    QStringList titles{"Récupération de données MS-DOS", "Conversion des fichiers MS-DOS"};
    // Three boxes a file after the first two: file k, counted from 0, starts at index 2 + 3k.
    // FICHIER has 2 to 4, CLASSES starts at 5, and the end of the conversion comes at 2 + 18 = 20,
    // which the indexes below rely on.
    for (int i = 0; i < 6; ++i)
        titles << "MSDOS > WINDOWS" << "Enregistrer le fichier" << "Enregistrement du fichier après conversion";
    titles << "Fin de la conversion" << "Transfert des données dans la nouvelle base" << "Création de la base de données"
           << "Création de la table de données Elèves" << "Création de la base de données" << "Copie de la base"
           << "Bilan de l'importation";
    EXPECT_EQ(s.d.titles(), titles);
    const QString saved = QDir::toNativeSeparators(s.fx.path("DATABASE/FICHIER.txt"));
    EXPECT_EQ(s.d.shown[2].text, "Convertir le fichier FICHIER ?");
    EXPECT_EQ(s.d.shown[3].text, "Enregistrer le fichier FICHIER converti ?");
    EXPECT_EQ(s.d.shown[4].text, "Le document a été enregistré sous\r" + saved + "\r\n\n");
    EXPECT_EQ(s.d.shown[5].text, "Convertir le fichier CLASSES ?");
    EXPECT_EQ(s.d.shown[20].icon, Icon::None);
    EXPECT_EQ(s.d.shown[21].text, "Voulez-vous à présent transférer les données\r\r\nconverties dans la nouvelle base de données ?");
    EXPECT_EQ(s.d.shown[21].buttons, Buttons::YesNoCancel);
    // The report is the last box, so the message about the saved database is the one before it.
    EXPECT_EQ(s.d.shown[s.d.shown.size() - 2].text, "La base de données a été sauvegardée\n\r sous " +
                                                         QDir::toNativeSeparators(s.fx.dbPath()));

    // The work area shows each file as read, then converted; the converted text is saved with CR LF.
    ASSERT_EQ(s.sink.documents.size(), 13);
    // The 13 texts are an empty one at the start and two for each of the six files, so index 1 is
    // FICHIER as read and index 2 is FICHIER converted.
    EXPECT_EQ(s.sink.documents[0], "");
    EXPECT_TRUE(s.sink.documents[2].startsWith("\"2A0LN1\",\"DUPRÉ\",\"Zoé\""));
    // The CR LF added at the end does not make a further record: 1502 / 500 is still 3.
    EXPECT_EQ(contents(saved), encodeCp1252(s.sink.documents[2]) + "\r\n");
    // The former file was written as "resto", yet the converted one bears the name in capitals.
    EXPECT_TRUE(QFile::exists(s.fx.path("DATABASE/RESTO.txt")));

    const QString db = s.fx.dbPath();
    namespace t = store::t;
    // Values longer than their field are cut to its size ("vide" in a one-character code).
    EXPECT_EQ(dump(db, t::Classes), (QStringList{"1|A|CP|CP", "2|B|Cours élémentaire 1|CE1", "3|v|CM2|CM2-"}));
    EXPECT_TRUE(dump(db, t::Radies).isEmpty()); // no pupil of the former files counts as removed
    // In both forms, "69003 - LYON 3EME" and "38200   VIENNE", the town's name starts at the ninth
    // character. An empty town gives "vide" in its three columns, a missing code gives "*", and
    // the last column holds a shortened name: VILLEURBANNE, 12 letters, becomes VILLEURBAN, 10.
    EXPECT_EQ(dump(db, t::Villes), (QStringList{"1|1|69003|LYON 3EME|LYON-3ème", "2|2|38200|VIENNE|VIENNE",
                                               "3|3|vide|vide|vide", "4|*|69100|VILLEURBANNE|VILLEURBAN"}));
    // The first row, code 0, is not in the former file but added by the transfer; pupils coded 0
    // get their nationality from it.
    EXPECT_EQ(dump(db, t::Nations), (QStringList{"1|0|française|FRA", "2|2|portugaise|POR", "3|3|italienne|ITA"}));
    // Code N is added by the transfer too, and an empty price becomes 0.
    EXPECT_EQ(dump(db, t::Resto), (QStringList{"1|N|Elève non inscrit(e)|0", "2|T|Tarif plein|3.5", "3|R|Tarif réduit|0"}));
    // Seven of these values come from the former record. The second number, the mail address, the
    // site and the two activities are filled in by the transfer.
    EXPECT_EQ(dump(db, t::Ecole),
              (QStringList{"1|Ecole des Tilleuls|1 place du Marché|38200|VIENNE|04 00 00 00 00|01 23 45 67 89|"
                           "ecole@example.org|www.example.org|2|Mme BERNARD|Activité A|Activité B"}));
    // No former file holds this table or the two activity tables: their rows are the same whatever
    // the school.
    EXPECT_EQ(dump(db, t::Etudesurv),
              (QStringList{"1|0|Elève non inscrit(e)", "2|1|Lun Mar Jeu Ven", "3|L|Etude les lundis", "4|M|Etude les mardis",
                           "5|J|Etude les jeudis", "6|V|Etude les vendredis", "7|E|Etude occasionnelle"}));
    for (const QString &table : {t::ActiviteA, t::ActiviteB})
        EXPECT_EQ(dump(db, table), (QStringList{"1|0|Elève non inscrit(e)", "2|1|Elève inscrit(e)"}));

    // Values the former file has no field for. The %1 is the photo's number, which equals the
    // pupil's identifier.
    const QString fixed = "00 00 00 00 00|00 00 00 00 00|Photo %1.bmp|Observations diverses|Informations particulières|";
    // The six characters of a pupil's code stand for sex, class, nationality, study, tariff and
    // town. "2A0LN1" gives 2, CP, française, Etude les lundis, non inscrit(e) and 69003; "vide"
    // has four letters, so tariff and town stay NULL. A birth date "150392" is read as 1992-03-15,
    // and a missing one becomes 2000-01-01. Enrolment years 80 and 81 become 2080 and 1981: the
    // second and third pupils hold the two sides of the change of century.
    EXPECT_EQ(dump(db, t::Eleves),
              (QStringList{
                  "1|2|DUPRÉ|Zoé|1992-03-15|Lyon|3 rue de l'Église|Marc DUPRÉ|Anne DUPRÉ|1998-09-02|04 00 00 00 01|"
                  "06 00 00 00 01|" + fixed.arg(1) + "CP|française|69003|Elève non inscrit(e)|Etude les lundis|"
                  "non inscrit(e)|non inscrit(e)|EmailFamille 1@example.org|n° matricule",
                  // class Z has no row: no class
                  "2|1|MARTIN|Paul|2005-07-01|vide|vide|vide|vide|2080-09-01|vide|vide|" + fixed.arg(2) +
                  "NULL|portugaise|38200|Tarif plein|Etude occasionnelle|non inscrit(e)|non inscrit(e)|"
                  "EmailFamille 2@example.org|n° matricule",
                  // codes of "vide": class i and nationality d unknown, study e is E; no sex, tariff or town
                  "3|NULL|LEGRAND|Léa|2000-01-01|Vienne|vide|vide|vide|1981-12-15|vide|vide|" + fixed.arg(3) +
                  "NULL|NULL|NULL|NULL|Etude occasionnelle|non inscrit(e)|non inscrit(e)|"
                  "EmailFamille 3@example.org|n° matricule"}));
}

TEST(FormerImport, EndsAtOnceWhereTheUserDeclines)
{
    // The answers stop at the refusal. That all are used shows the import did not end earlier, and
    // the last title shows that no further box came after it. Files saved before the refusal stay
    // on the disk, as FICHIER.txt does when CLASSES is declined.
    const struct {
        const char *name;
        QList<Answer> answers;
        QString lastTitle;
        QStringList saved;
        bool converted;
    } cases[] = {
        {"warning", {Answer::No}, "Récupération de données MS-DOS", {}, false},
        {"list", {Answer::Yes, Answer::Cancel}, "Conversion des fichiers MS-DOS", {}, false},
        {"convert CLASSES", {Answer::Yes, Answer::Ok, Answer::Ok, Answer::Ok, Answer::Cancel}, "MSDOS > WINDOWS", {"FICHIER.txt"}, false},
        {"save FICHIER", {Answer::Yes, Answer::Ok, Answer::Ok, Answer::Cancel}, "Enregistrer le fichier", {}, false},
        {"transfer", {Answer::Yes, Answer::Ok, Answer::Ok, Answer::Ok, Answer::Ok, Answer::Ok, Answer::Ok, Answer::Ok,
                      Answer::Ok, Answer::Ok, Answer::Ok, Answer::Ok, Answer::Ok, Answer::Ok, Answer::No},
         "Transfert des données dans la nouvelle base", {"CLASSES.txt", "ECOLE.txt", "FICHIER.txt", "NATIONS.txt", "RESTO.txt", "VILLES.txt"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FormerSchool s;
        for (Answer a : c.answers)
            s.d.answer(a);
        const auto outcome = s.run();
        EXPECT_EQ(outcome.converted, c.converted);
        EXPECT_FALSE(outcome.transferred);
        EXPECT_TRUE(s.d.allAnswersUsed());
        EXPECT_EQ(s.d.titles().last(), c.lastTitle);
        // The names come sorted, so the expected list must be in alphabetical order, not in the
        // order of conversion. A folder that does not exist also gives an empty list.
        EXPECT_EQ(QDir(s.fx.path("Database")).entryList(QDir::Files, QDir::Name), c.saved);
        EXPECT_EQ(totalRows(s.fx.dbPath()), 0);
    }
}

TEST(FormerImport, AFailureDuringTheTransferLeavesTheDatabaseAsItWas)
{
    // The second pupil's enrolment date is not of the form dd/mm/yy.
    auto badDate = formerFiles();
    // The first pupil is valid on purpose: with no row left at the end, the test shows that what
    // precedes the failing record is undone as well.
    badDate["FICHIER"] = records(500, {"\"2A0LN1\",\"DUPONT\",\"Eve\",\"150392\",,,,,\"02/09/98\",,",
                                       "\"1A0LN1\",\"DURAND\",\"Jean\",\"150392\",,,,,\"2/9/98\",,"});
    {
        FormerSchool s(badDate);
        s.answerAll(6, Answer::Yes);
        const auto outcome = s.run();
        // The conversion counts as done even though the transfer fails, since the two results are
        // reported separately.
        EXPECT_TRUE(outcome.converted);
        EXPECT_FALSE(outcome.transferred);
        EXPECT_EQ(s.d.titles().last(), "Récupération impossible");
        EXPECT_EQ(s.d.shown.last().icon, Icon::Critical);
        EXPECT_EQ(s.d.shown.last().text,
                  "L'opération a été impossible,\n\rpour une cause indéterminée...\n\r\n\r"
                  "FICHIER.txt, enregistrement 2: la date d'inscription \"2/9/98\" n'est pas de la forme jj/mm/aa.\n\r\n\r"
                  "La base de données est restée telle qu'elle était avant le transfert.");
        EXPECT_EQ(totalRows(s.fx.dbPath()), 0);
    }
    {
        // A database that is not new: its pupil stays, nothing is added.
        FormerSchool s;
        // Added through the fixture's connection, hence before run() closes it. The total of 1
        // checked below also shows that the refused transfer left no classes, towns or other rows
        // behind.
        s.fx.addPupil("ANCIEN", "Luc", "1", QDate(2018, 5, 4), "CP");
        s.answerAll(6, Answer::Yes);
        EXPECT_FALSE(s.run().transferred);
        EXPECT_TRUE(s.d.shown.last().text.contains("La table \"Elèves\" de la base de données n'est pas vide."));
        EXPECT_EQ(totalRows(s.fx.dbPath()), 1);
    }
}

TEST(FormerImport, AMissingFormerFileStopsTheConversionWithAMessage)
{
    auto files = formerFiles();
    files.remove("NATIONS");
    FormerSchool s(files);
    // Two files are answered for because NATIONS comes third, after FICHIER and CLASSES. Those two
    // stay saved when the conversion is given up.
    s.answerAll(2, Answer::Yes);
    const auto outcome = s.run();
    EXPECT_FALSE(outcome.converted);
    EXPECT_TRUE(s.d.allAnswersUsed());
    EXPECT_EQ(s.d.shown.last().title, "Conversion des fichiers MS-DOS");
    EXPECT_EQ(s.d.shown.last().icon, Icon::Critical);
    EXPECT_EQ(s.d.shown.last().text, "Le fichier NATIONS de l'ancien logiciel\n\rest introuvable ou illisible:\n\r " +
                                         QDir::toNativeSeparators(s.former("NATIONS")) +
                                         "\n\r\n\rLa conversion est abandonnée.");
    EXPECT_EQ(QDir(s.fx.path("Database")).entryList(QDir::Files, QDir::Name), (QStringList{"CLASSES.txt", "FICHIER.txt"}));
    EXPECT_EQ(totalRows(s.fx.dbPath()), 0);
}

TEST(FormerImport, AMissingConvertedFileIsReported)
{
    DbFixture fx;
    fx.create();
    try {
        // Called without recupgestion, so the error reaches the test as an exception and not as a
        // dialog box.
        maintenance::recuptablesannexes(fx.conn(), fx.folder());
        FAIL() << "CLASSES.txt is missing";
    } catch (const FormerImportError &e) {
        EXPECT_EQ(e.message, "Le fichier converti " + QDir::toNativeSeparators(fx.path("Database/CLASSES.txt")) +
                                 " est introuvable ou illisible.");
    }
    EXPECT_THROW(maintenance::recuptableleves(fx.conn(), fx.folder()), FormerImportError);
}

// The final report tells what the transfer kept of the former files: pupils
// imported against the records FICHIER holds, bytes dropped after a NUL, and
// values cut to the size of their field; the progress window is shown while
// the pupils are written.
TEST(FormerImport, TheFinalReportTellsWhatWasDroppedOrCut)
{
    auto files = formerFiles();
    // Byte 600 lies in the second record, bytes 500 to 999. The converted text ends there, which
    // leaves 600 / 500 = 1 whole record, hence 1 pupil out of 1500 / 500 = 3. The report's 900
    // bytes are 1500 - 600, counted from the NUL itself.
    files["FICHIER"][600] = '\0'; // inside the second record
    // "vide" is cut to the abbreviation's 3 characters (the last record is never read)
    files["NATIONS"] = records(128, {"\"2\",\"portugaise\",\"\"", "\"9\",\"fin\",\"FIN\""});
    FormerSchool s(files);
    s.answerAll(6, Answer::Yes);
    // Writes down the calls in order, the progress values as text: 0.0 gives "0" and 100.0 gives
    // "100".
    struct : documents::ProgressSink {
        void showProgress() override { events << "show"; }
        void setProgress(double p) override { events << QString::number(p); }
        void hideProgress() override { events << "hide"; }
        QStringList events;
    } progress;
    // run() is not used here because it passes no progress window, so the connection has to be
    // closed by hand.
    s.fx.close();
    const auto outcome = maintenance::recupgestion(s.d, s.sink, s.fx.folder(), s.former(), &progress);
    EXPECT_TRUE(outcome.transferred);
    // With a single pupil imported there is no step between 0 and 100.
    EXPECT_EQ(progress.events, (QStringList{"show", "0", "100", "hide"}));

    const auto &report = s.d.shown.last();
    EXPECT_EQ(report.title, "Bilan de l'importation");
    EXPECT_EQ(report.icon, Icon::Exclamation);
    // The cut values are "vide" as a class code, CM2-A shortened to CM2-, and "vide" shortened to
    // "vid" for the empty abbreviation in NATIONS. Values are counted by field, and fields where
    // nothing was cut are not listed.
    EXPECT_EQ(report.text, "Élèves importés: 1 sur 3 enregistrement(s) du fichier FICHIER.\n\r\n\r"
                           "Attention: le fichier FICHIER contient un caractère nul;\n\r"
                           "la conversion s'arrête là et les 900 octet(s) qui le suivent\n\ront été ignorés.\n\r\n\r"
                           "Valeurs trop longues, coupées à la taille de leur champ:\n\r"
                           " - Classes, champ Code_Classe (1 caractères): 1 valeur(s)\n\r"
                           " - Classes, champ SIGLE_Classe (4 caractères): 1 valeur(s)\n\r"
                           " - Nations, champ SIGLE_nation (3 caractères): 1 valeur(s)");
    // The warning was given as soon as the file was converted, too.
    EXPECT_TRUE(s.d.titles().contains("Conversion des fichiers MS-DOS"));
    EXPECT_EQ(dump(s.fx.dbPath(), store::t::Nations).last(), "2|2|portugaise|vid");
}
