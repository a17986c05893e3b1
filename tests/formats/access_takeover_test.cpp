// Taking over the former Windows program's register: the start-up offer, the
// conversion into the place of the register in service, and the child
// process that reads the file for the windows.

#include "formats/access_takeover.h"
#include "store/connection.h"
#include "support/files.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::testing::contents;
using tivolan::testing::ScriptedDialogs;
using tivolan::testing::writeFile;

namespace {

QString jet(const QString &name) { return QStringLiteral(TIVOLAN_JET_DATA "/") + name; }

// Gives the number of pupils, or -1 when the query returns no row. Nothing is caught, so an
// exception raised on opening or reading the register reaches the calling test.
int pupilsOf(const QString &path)
{
    store::Connection c(path);
    QSqlQuery q = c.exec(QStringLiteral("SELECT count(*) FROM \"Elèves\""));
    return q.next() ? q.value(0).toInt() : -1;
}

QStringList filesUnder(const QString &folder)
{
    QStringList names;
    // The folder itself comes first and its names stand bare; those of the subfolder follow with
    // Database/ in front. Expected lists must keep this order. Deeper folders are not searched,
    // and a missing Database adds nothing.
    for (const QString &dir : {QString(), QStringLiteral("Database")})
        for (const QString &f : QDir(QDir(folder).filePath(dir)).entryList(QDir::Files | QDir::Hidden))
            names << (dir.isEmpty() ? f : dir + QLatin1Char('/') + f);
    return names;
}

// A program folder for one test, with its own clock and dialogs. The temporary folder is declared
// first, so it is destroyed last, after the members that follow it.
struct Folder {
    QTemporaryDir dir;
    // The date is fixed because it becomes part of the name under which the former register is
    // kept, and the tests compare that name in full.
    FixedClock clock{QDate(2026, 12, 15)};
    ScriptedDialogs dialogs;
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    // Makes the Database subfolder in each case, and Mabase.mdb when bytes are given; an empty
    // array leaves the folder without a register, for tests that create their own.
    Folder(const QByteArray &mabase)
    {
        QDir(dir.path()).mkdir(QStringLiteral("Database"));
        if (!mabase.isEmpty())
            writeFile(path(QStringLiteral("Mabase.mdb")), mabase);
    }
};

TEST(AccessStartUpOffer, YesKeepsTheOriginalByteForByteAndPutsTheConvertedRegisterInPlace)
{
    const QByteArray original = contents(jet(QStringLiteral("registre-jet4.mdb")));
    Folder f(original);
    // The answer is queued before the call, since the offer asks its question while it runs and
    // there is no user to reply.
    f.dialogs.answer(Answer::Yes);
    formats::InProcessAccessConverter converter;
    const auto outcome = formats::offerAccessConversionAtStartup(f.dialogs, f.clock, f.dir.path(), converter);

    EXPECT_TRUE(outcome.replaced);
    EXPECT_EQ(contents(f.path(QStringLiteral("Database/Mabase (Access, 2026-12-15).mdb"))), original);
    EXPECT_EQ(pupilsOf(f.path(QStringLiteral("Mabase.mdb"))), 151);
    // The list is complete, hidden files included, so a work file left beside the new register
    // would fail here.
    EXPECT_EQ(filesUnder(f.dir.path()),
              QStringList({QStringLiteral("Mabase.mdb"), QStringLiteral("Database/Mabase (Access, 2026-12-15).mdb")}));

    // Fatal, because entries 0 and 1 are read below: first the offer, then the report.
    ASSERT_EQ(f.dialogs.shown.size(), 2);
    const auto &offer = f.dialogs.shown[0];
    EXPECT_EQ(offer.title, formats::kAccessTitle);
    EXPECT_EQ(offer.buttons, Buttons::YesNo);
    // The text is split at the program's own line separator, so the place of each line break is
    // checked too; a QString() in the list is a blank line.
    EXPECT_EQ(offer.text.split(LFCR),
              QStringList({QStringLiteral("Le fichier Mabase.mdb de ce dossier est le registre de"),
                           QStringLiteral("l'ancien logiciel Windows (fichier Access 2000-2003 (Jet 4))."), QString(),
                           QStringLiteral("TIVOLAN peut le convertir en un registre de ce programme,"),
                           QStringLiteral("sans rien perdre : l'original sera d'abord rangé, intact,"),
                           QStringLiteral("dans le dossier Database sous le nom:"),
                           QStringLiteral("   Mabase (Access, 2026-12-15).mdb"), QString(),
                           QStringLiteral("Voulez-vous le convertir maintenant ?")}));
    const QStringList report = f.dialogs.shown[1].text.split(LFCR);
    EXPECT_EQ(f.dialogs.shown[1].icon, Icon::Information);
    EXPECT_EQ(report.value(0), QStringLiteral("Le registre de l'ancien logiciel a été converti :"));
    EXPECT_EQ(report.value(1), QStringLiteral("151 élève(s) repris."));
    EXPECT_EQ(report.value(3), QStringLiteral("Elèves : 151 enregistrements lus, 151 écrits"));
    EXPECT_EQ(report.last(), QStringLiteral("   ") + QDir::toNativeSeparators(f.path(QStringLiteral("Database/Mabase (Access, 2026-12-15).mdb"))));
}

TEST(AccessStartUpOffer, NoTouchesNothingAndARegisterOfThisProgramIsNotOffered)
{
    const QByteArray original = contents(jet(QStringLiteral("registre-jet3.mdb")));
    Folder f(original);
    f.dialogs.answer(Answer::No);
    formats::InProcessAccessConverter converter;
    EXPECT_FALSE(formats::offerAccessConversionAtStartup(f.dialogs, f.clock, f.dir.path(), converter).replaced);
    EXPECT_EQ(contents(f.path(QStringLiteral("Mabase.mdb"))), original);
    EXPECT_EQ(filesUnder(f.dir.path()), QStringList{QStringLiteral("Mabase.mdb")});

    // The second half uses a register of this program and queues no answer: the offer has to
    // recognise the file and return without opening a dialog.
    Folder ours({});
    store::Connection::create(ours.path(QStringLiteral("Mabase.mdb")));
    EXPECT_FALSE(formats::offerAccessConversionAtStartup(ours.dialogs, ours.clock, ours.dir.path(), converter).replaced);
    EXPECT_TRUE(ours.dialogs.shown.isEmpty());
}

TEST(AccessIntoRegister, TheRegisterInServiceIsCopiedFirstThenReplaced)
{
    Folder f({});
    store::Connection::create(f.path(QStringLiteral("Mabase.mdb")));
    // The bytes are read before the conversion, as Mabase.mdb holds other content afterwards and
    // the copy could no longer be compared with it.
    const QByteArray before = contents(f.path(QStringLiteral("Mabase.mdb")));
    f.dialogs.answer(Answer::Yes);
    formats::InProcessAccessConverter converter;
    const auto outcome = formats::convertAccessIntoRegister(f.dialogs, f.clock, f.dir.path(), jet(QStringLiteral("registre-jet3.mdb")), converter);
    EXPECT_TRUE(outcome.replaced);
    EXPECT_EQ(contents(f.path(QStringLiteral("Database/Mabase avant conversion (2026-12-15).mdb"))), before);
    EXPECT_EQ(pupilsOf(f.path(QStringLiteral("Mabase.mdb"))), 151);
    // The first dialog already names the copy, so the user knows before agreeing where the present
    // register will be kept.
    EXPECT_TRUE(f.dialogs.shown[0].text.contains(QStringLiteral("Mabase avant conversion (2026-12-15).mdb")));
}

TEST(AccessIntoRegister, ARefusalOrACancelLeavesEverythingAsBefore)
{
    // A refusal, a cancel and a No follow each other in the same folder, and the checks at the end
    // cover all three. Each attempt queues one answer, for the question that comes before the
    // conversion.
    Folder f({});
    store::Connection::create(f.path(QStringLiteral("Mabase.mdb")));
    const QByteArray before = contents(f.path(QStringLiteral("Mabase.mdb")));
    formats::InProcessAccessConverter converter;

    f.dialogs.answer(Answer::Yes);
    EXPECT_FALSE(formats::convertAccessIntoRegister(f.dialogs, f.clock, f.dir.path(), jet(QStringLiteral("etrangers/testV1997.mdb")), converter)
                     .replaced);
    // last() is used because the list of dialogs keeps growing over the three attempts.
    EXPECT_EQ(f.dialogs.shown.last().icon, Icon::Critical);
    EXPECT_EQ(f.dialogs.shown.last().text.split(LFCR),
              QStringList({QStringLiteral("La conversion est impossible :"),
                           QStringLiteral("Ce fichier Access n'est pas un registre de l'ancien logiciel : il n'a pas de table « Elèves »."),
                           QString(), QStringLiteral("Rien n'a été modifié.")}));

    f.dialogs.answer(Answer::Yes);
    // The callback returns false once done reaches 50, so the stop comes after reading has begun.
    // The user gets a message of its own, not the refusal text.
    EXPECT_FALSE(formats::convertAccessIntoRegister(f.dialogs, f.clock, f.dir.path(), jet(QStringLiteral("registre-jet3.mdb")), converter,
                                                    [](qint64 done, qint64) { return done < 50; })
                     .replaced);
    EXPECT_EQ(f.dialogs.shown.last().text.split(LFCR).first(), QStringLiteral("Conversion annulée."));

    f.dialogs.answer(Answer::No);
    EXPECT_FALSE(formats::convertAccessIntoRegister(f.dialogs, f.clock, f.dir.path(), jet(QStringLiteral("registre-jet3.mdb")), converter)
                     .replaced);
    EXPECT_EQ(contents(f.path(QStringLiteral("Mabase.mdb"))), before);
    // Though the user agreed twice, no copy may be left in Database either, because the register
    // was not replaced.
    EXPECT_EQ(filesUnder(f.dir.path()), QStringList{QStringLiteral("Mabase.mdb")});
}

// The windows' converter: the program itself in a child process.
TEST(AccessChildProcess, ConvertsWithProgressAndRefusesDamagedFilesWithTheChildsMessage)
{
    QTemporaryDir dir;
    formats::ChildAccessConverter child(QStringLiteral(TIVOLAN_PROGRAM));
    qint64 last = 0;
    const formats::AccessConversion result = child.convert(jet(QStringLiteral("registre-jet4.mdb")), QDir(dir.path()).filePath(QStringLiteral("N.mdb")),
                                                           [&](qint64 done, qint64) {
                                                               // The highest count seen is kept. That it reaches
                                                               // 169, the total, shows that progress crosses from
                                                               // the child process up to the end of the work.
                                                               last = std::max(last, done);
                                                               return true;
                                                           });
    EXPECT_EQ(result.pupils, 151);
    EXPECT_EQ(last, 169);
    EXPECT_EQ(result.lines.value(0), QStringLiteral("Elèves : 151 enregistrements lus, 151 écrits"));

    // Data pages overwritten with noise, and a file cut on a page boundary.
    QByteArray noisy = contents(jet(QStringLiteral("registre-jet3.mdb")));
    // The noise starts at page 6, offset 12288, and hits one byte in seven, leaving pages 0 to 5
    // whole. It is computed, not random, so each run gets the same file: offset 12288 gets 0 and
    // offset 12295 gets 217.
    for (int i = 6 * 2048; i < noisy.size(); i += 7)
        noisy[i] = char(i * 31);
    QByteArray cut = contents(jet(QStringLiteral("registre-jet3.mdb")));
    // 8 * 2048 is 16384 bytes, a whole number of pages, so the missing part cannot be noticed from
    // an incomplete last page.
    cut.truncate(8 * 2048);
    for (const QByteArray &bytes : {noisy, cut}) {
        QTemporaryDir d;
        const QString source = QDir(d.path()).filePath(QStringLiteral("A.mdb"));
        writeFile(source, bytes);
        try {
            child.convert(source, QDir(d.path()).filePath(QStringLiteral("N.mdb")), {});
            // Noise may leave the file readable; then the register is whole.
            EXPECT_GE(pupilsOf(QDir(d.path()).filePath(QStringLiteral("N.mdb"))), 0);
        } catch (const formats::AccessError &e) {
            // The wording depends on where the damage is met, so the test asks just for some
            // message and for a folder holding nothing but the source.
            EXPECT_FALSE(e.message.isEmpty());
            EXPECT_EQ(QDir(d.path()).entryList(QDir::Files), QStringList{QStringLiteral("A.mdb")});
        }
    }
}

TEST(AccessChildProcess, ACrashOrAHangOfTheChildEndsWithAClearRefusal)
{
    QTemporaryDir dir;
    // Writes a small shell script that takes the place of the program. The converter starts it as
    // a program of its own, so the owner needs the right to execute it.
    const auto script = [&](const QString &name, const QByteArray &body) {
        const QString path = QDir(dir.path()).filePath(name);
        writeFile(path, "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    const QString target = QDir(dir.path()).filePath(QStringLiteral("N.mdb"));
    struct Case {
        QString program;
        QString says;
    };
    // Both scripts first create the work file, $3 being the path of the new register, so that
    // there is something to clean up. The second uses exec so that sleep takes over the shell's
    // process: stopping the child stops the sleep too.
    const QList<Case> cases{
        {script(QStringLiteral("plante"), "touch \"$3.en-cours\"; kill -SEGV $$"), QStringLiteral("échoué brutalement")},
        {script(QStringLiteral("bloque"), "touch \"$3.en-cours\"; exec sleep 30"), QStringLiteral("ne progresse plus")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        // A child silent for 300 milliseconds is given up. The sleep of 30 seconds is far longer,
        // so the test does not wait for it to end by itself.
        formats::ChildAccessConverter child(c.program, std::chrono::milliseconds(300));
        try {
            child.convert(jet(QStringLiteral("registre-jet3.mdb")), target, {});
            ADD_FAILURE() << "accepted";
        } catch (const formats::AccessError &e) {
            EXPECT_TRUE(e.message.contains(c.says)) << e.message.toStdString();
        }
        EXPECT_FALSE(QFile::exists(target));
        // The child died or was stopped and could not tidy up, so the removal of the work file
        // falls to the converter that started it.
        EXPECT_FALSE(QFile::exists(target + QStringLiteral(".en-cours")));
    }

    // A file that was there before the child was started is not its to remove.
    writeFile(target, "déjà là");
    // The crashing script is used again, so the converter goes through its clean-up after a
    // failure, this time with a target it must leave in place.
    formats::ChildAccessConverter crashing(cases.at(0).program, std::chrono::milliseconds(300));
    EXPECT_THROW(crashing.convert(jet(QStringLiteral("registre-jet3.mdb")), target, {}), formats::AccessError);
    EXPECT_EQ(contents(target), QByteArray("déjà là"));
}

// A damaged file on which the Access library itself goes round in circles:
// the real program as the child, stopped, and nothing left behind.
TEST(AccessChildProcess, TheLibrarysEndlessReadingIsStopped)
{
    QTemporaryDir dir;
    const QString target = QDir(dir.path()).filePath(QStringLiteral("N.mdb"));
    // The limit is two seconds here, longer than for the scripts, as the real program needs time
    // to start and read before its silence means that it is stuck.
    formats::ChildAccessConverter child(QStringLiteral(TIVOLAN_PROGRAM), std::chrono::seconds(2));
    EXPECT_THROW(child.convert(jet(QStringLiteral("endommages/boucle.mdb")), target, {}), formats::AccessError);
    // Hidden files are listed as well, and the source lies in another folder, so the list must be
    // empty.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
