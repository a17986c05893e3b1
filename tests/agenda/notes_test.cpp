// Note files: name, code page, layout, and the create / rewrite / delete
// cycle of an edit.

#include "common/cp1252.h"
#include "agenda/notes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace tivolan::agenda;

namespace {

class NotesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString path(int month, int year) const { return NoteFilePath(dir.path(), month, year); }

    QByteArray bytes(int month, int year) const
    {
        QFile f(path(month, year));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void writeRaw(int month, int year, const QByteArray &content) const
    {
        QFile f(path(month, year));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // 31 CR LF lines with the given lines in place (index 1..31).
    static QByteArray fileWith(const QMap<int, QByteArray> &lines)
    {
        QByteArray out;
        for (int r = 1; r <= 31; ++r)
            out += lines.value(r) + "\r\n";
        return out;
    }

    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }

    // An edit as the agenda makes it: read the month, store the edited text.
    void edit(int month, int year, int row, const QString &typed)
    {
        MonthNotes notes = ReadMonthNotes(dir.path(), month, year);
        StoreEditedNote(notes, row, typed, dir.path(), month, year);
    }
    // "Annuler": the note before editing goes back.
    void cancel(int month, int year, int row)
    {
        MonthNotes notes = ReadMonthNotes(dir.path(), month, year);
        StoreEditedNote(notes, row, TrimBlanks(notes.slots[row]), dir.path(), month, year);
    }
};

} // namespace

TEST(NoteFiles, NameIsYearAndTwoDigitMonth)
{
    EXPECT_EQ(NoteFileName(9, 2007), QStringLiteral("200709.cal"));
    EXPECT_EQ(NoteFileName(1, 1900), QStringLiteral("190001.cal"));
    EXPECT_EQ(NoteFileName(12, 2099), QStringLiteral("209912.cal"));
}

TEST(NoteFiles, Cp1252Bytes)
{
    EXPECT_EQ(tivolan::encodeCp1252(QStringLiteral("Fête à l'école")), QByteArray("F\xEAte \xE0 l'\xE9" "cole"));
    EXPECT_EQ(tivolan::encodeCp1252(QStringLiteral("€ œ Ÿ ’ —")), QByteArray("\x80 \x9C \x9F \x92 \x97"));
    // Characters the code page lacks become "?", one per character.
    EXPECT_EQ(tivolan::encodeCp1252(QStringLiteral("ĉ 中 ") + QString::fromUcs4(U"\U0001F600")),
              QByteArray("? ? ?"));
    EXPECT_EQ(tivolan::decodeCp1252(QByteArray("\x80\x9C\xE9")), QStringLiteral("€œé"));
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(tivolan::encodeCp1252(tivolan::decodeCp1252(all)), all);
}

TEST_F(NotesTest, FirstNoteCreatesTheMonthsFileWith31Lines)
{
    edit(9, 2007, 17, QStringLiteral("  Réunion parents  "));
    EXPECT_EQ(files(), QStringList{QStringLiteral("200709.cal")});
    EXPECT_EQ(bytes(9, 2007), fileWith({{17, "R\xE9union parents"}}));

    const MonthNotes read = ReadMonthNotes(dir.path(), 9, 2007);
    EXPECT_FALSE(read.fileAbsent);
    EXPECT_EQ(read.slots[17], QStringLiteral("Réunion parents").leftJustified(30));
    EXPECT_EQ(read.slots[16], QString(30, QLatin1Char(' ')));
}

TEST_F(NotesTest, ChangingAndEmptyingNotes)
{
    edit(9, 2007, 17, QStringLiteral("Réunion"));
    edit(9, 2007, 3, QStringLiteral("Rentrée"));
    edit(9, 2007, 17, QStringLiteral("Conseil d'école"));
    EXPECT_EQ(bytes(9, 2007), fileWith({{3, "Rentr\xE9" "e"}, {17, "Conseil d'\xE9" "cole"}}));

    // Emptying one note keeps the file; emptying the last one deletes it.
    edit(9, 2007, 3, QStringLiteral("   "));
    EXPECT_EQ(bytes(9, 2007), fileWith({{17, "Conseil d'\xE9" "cole"}}));
    edit(9, 2007, 17, QString());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(ReadMonthNotes(dir.path(), 9, 2007).fileAbsent);
}

TEST_F(NotesTest, AnnulerWritesNothingInAMonthWithoutNotes)
{
    cancel(9, 2007, 17);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(NotesTest, AnnulerRewritesAnExistingFileInItsOwnLayout)
{
    // A short file with bare line feeds, not written by the agenda: the
    // missing days read as empty, and any save puts it back in 31 CR LF lines.
    writeRaw(9, 2007, "Un\nDeux\n\xC9t\xE9");
    const MonthNotes read = ReadMonthNotes(dir.path(), 9, 2007);
    EXPECT_EQ(TrimBlanks(read.slots[2]), QStringLiteral("Deux"));
    EXPECT_EQ(TrimBlanks(read.slots[3]), QStringLiteral("Été"));
    EXPECT_EQ(TrimBlanks(read.slots[4]), QString());

    cancel(9, 2007, 2);
    EXPECT_EQ(bytes(9, 2007), fileWith({{1, "Un"}, {2, "Deux"}, {3, "\xC9t\xE9"}}));
}

TEST_F(NotesTest, ThirtyCharactersSurviveLongerTextsAreCut)
{
    const QString thirty = QStringLiteral("Fête de l'école — salle n° 12!");
    ASSERT_EQ(thirty.size(), 30);
    edit(3, 2008, 1, thirty);
    EXPECT_EQ(TrimBlanks(ReadMonthNotes(dir.path(), 3, 2008).slots[1]), thirty);

    edit(3, 2008, 2, thirty + QStringLiteral("XYZ"));
    EXPECT_EQ(TrimBlanks(ReadMonthNotes(dir.path(), 3, 2008).slots[2]), thirty);
}

TEST_F(NotesTest, DaysPastTheMonthsEndAreNeitherReadNorWritten)
{
    // Lines 29 to 31 of a common February belong to no day.
    writeRaw(2, 2007, fileWith({{28, "Fin"}, {29, "x"}, {30, "y"}, {31, "z"}}));
    const MonthNotes read = ReadMonthNotes(dir.path(), 2, 2007);
    for (int r : {29, 30, 31})
        EXPECT_EQ(TrimBlanks(read.slots[r]), QString()) << r;

    edit(2, 2007, 1, QStringLiteral("Début"));
    EXPECT_EQ(bytes(2, 2007), fileWith({{1, "D\xE9" "but"}, {28, "Fin"}}));

    edit(4, 2007, 30, QStringLiteral("Fin d'avril"));
    EXPECT_TRUE(bytes(4, 2007).endsWith("Fin d'avril\r\n\r\n"));
}

TEST_F(NotesTest, ADamagedFileGivesItsFirstLinesAndIsReadNoFurther)
{
    // A first line of 40 KB, mixed line ends, then lines the month does not have.
    QByteArray content = QByteArray(40 * 1024, 'x') + "\r\n" + "Deux\r" + "Trois\n\n" + "Cinq\r\n";
    for (int r = 6; r <= 28; ++r)
        content += "j" + QByteArray::number(r) + "\r\n";
    content += QByteArray(4 * 1024, '\n');
    writeRaw(2, 2007, content);
    MonthNotes read = ReadMonthNotes(dir.path(), 2, 2007);
    EXPECT_TRUE(read.problem.isEmpty());
    EXPECT_EQ(read.slots[1], QString(30, 'x'));
    EXPECT_EQ(TrimBlanks(read.slots[2]), "Deux");
    EXPECT_EQ(TrimBlanks(read.slots[3]), "Trois");
    EXPECT_EQ(TrimBlanks(read.slots[4]), "");
    EXPECT_EQ(TrimBlanks(read.slots[5]), "Cinq");
    EXPECT_EQ(TrimBlanks(read.slots[28]), "j28");
    // A file that ends without a line end still gives its last note.
    writeRaw(3, 2007, "Un\r\nDeux");
    EXPECT_EQ(TrimBlanks(ReadMonthNotes(dir.path(), 3, 2007).slots[2]), "Deux");

    // Far beyond what a note file can be, without a line end: read no
    // further than the limit, and told.
    writeRaw(4, 2007, "Premier\r\n" + QByteArray(8 * 1024 * 1024, 'y'));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 5; ++i) // five redraws
        read = ReadMonthNotes(dir.path(), 4, 2007);
    EXPECT_LT(timer.elapsed(), 1000) << "a redraw must not read the whole file";
    EXPECT_EQ(TrimBlanks(read.slots[1]), "Premier");
    EXPECT_EQ(read.slots[2], QString(30, 'y'));
    EXPECT_TRUE(read.problem.contains("est trop grand")) << read.problem.toStdString();
}

#ifdef Q_OS_UNIX
// A pipe or a device under a note file's name is never read: the window
// would wait for good.
TEST_F(NotesTest, APipeOrADeviceIsNotRead)
{
    const QString fifo = NoteFilePath(dir.path(), 5, 2007);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", NoteFilePath(dir.path(), 6, 2007)));
    QElapsedTimer timer;
    timer.start();
    for (const int month : {5, 6}) {
        const MonthNotes read = ReadMonthNotes(dir.path(), month, 2007);
        EXPECT_FALSE(read.fileAbsent);
        EXPECT_TRUE(read.problem.contains("n'est pas un fichier ordinaire")) << month;
        EXPECT_EQ(TrimBlanks(read.slots[1]), "");
    }
    EXPECT_LT(timer.elapsed(), 1000);
}
#endif

TEST_F(NotesTest, FilesGoToTheGivenFolderOnly)
{
    const QString before = QDir::currentPath();
    edit(12, 2099, 31, QStringLiteral("Dernier jour"));
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("209912.cal"))));
    EXPECT_FALSE(QFile::exists(QDir(before).filePath(QStringLiteral("209912.cal"))));
}
