// The register of the former Windows program (Access, Jet 3 and Jet 4)
// converted into a register of this program: exactly the expected content,
// the refusals, the command line, and nothing left behind when it fails.

#include "formats/access_conversion.h"
#include "formats/access_takeover.h"
#include "store/connection.h"
#include "store/schema.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace tivolan;
using tivolan::testing::contents;
using tivolan::testing::writeFile;

namespace {

// TIVOLAN_JET_DATA has to be a string literal set by the build, because it is joined to "/" at
// compile time. The name may hold a subfolder, as in attendu/ or etrangers/.
QString jet(const QString &name) { return QStringLiteral(TIVOLAN_JET_DATA "/") + name; }

// The names in a folder, to prove that a refusal leaves nothing behind.
QStringList entries(const QString &folder)
{
    // Hidden and system entries and subfolders are listed too, so a dot-named work file would
    // show. Sorting by name lets two listings be compared with ==.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A value of the register written as the expected files write it.
QString asText(const QVariant &v, store::FieldType type)
{
    // Null is tested first, because toString() would give it the same empty text as an empty
    // string and the comparison could no longer tell the two apart.
    if (v.isNull())
        return QStringLiteral("\\N");
    if (type == store::FieldType::Real) {
        // The value is cut to single precision, then widened again, since QString::number takes a
        // double. The digits are those of the widened value: 0.1 is written 0.10000000149011612,
        // while 0.5 stays 0.5.
        const float f = float(v.toDouble());
        QString s = QString::number(f, 'g', QLocale::FloatingPointShortest);
        // A whole number keeps a decimal part, so 12 becomes 12.0; a text that already has a point
        // or an exponent is left as it is.
        if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
            s += QStringLiteral(".0");
        return s;
    }
    return v.toString();
}

// A table of a register as lines "field<TAB>field...", header first, rows by record number.
QStringList tableLines(const QString &registerPath, const store::TableDef &def)
{
    store::Connection c(registerPath);
    QStringList names;
    for (const auto &f : def.fields)
        names << store::quoted(f.name);
    // Columns are chosen by name in the order of def.fields, so q.value(i) below belongs to
    // def.fields[i] whatever their order in the file. ORDER BY 1 sorts on the first of them, which
    // must therefore be the record number.
    QSqlQuery q = c.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY 1").arg(names.join(QStringLiteral(", ")), store::quoted(def.name)));
    QStringList header;
    for (const auto &f : def.fields)
        header << f.name;
    // The header counts as a line, so an empty table gives a list of size 1, not 0.
    QStringList lines{header.join(QLatin1Char('\t'))};
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < def.fields.size(); ++i)
            fields << asText(q.value(i), def.fields[i].type);
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines;
}

// The pupil numbered 40 twice in the former file: the later row in file order.
const QString kRenumbered = QStringLiteral("Table « Elèves » : l'enregistrement 40 du fichier, LŒUVRE 40 Chloé "
                                           "(numéro 40 déjà pris) reçoit le numéro 1000.");

// The expected content; the former program declared no key and this file
// uses the number 40 twice: the second such row gets the number after the
// highest (1000), which the report names.
QStringList expectedLines(const QString &table)
{
    QStringList lines = QString::fromUtf8(contents(jet(QStringLiteral("attendu/%1.tsv").arg(table)))).split(QLatin1Char('\n'));
    // The newline ending the file leaves an empty last piece after split(); if kept, it would
    // count as one more record.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (table == store::t::Eleves) {
        int seen = 0;
        // The tab in the prefix keeps numbers such as 400 from matching. The counter rises at each
        // match, and at the second the two characters 40 give way to 1000 while the rest of the
        // line stays.
        for (QString &line : lines)
            if (line.startsWith(QLatin1String("40\t")) && ++seen == 2)
                line.replace(0, 2, QStringLiteral("1000"));
        // Guards the test data: with any other count of rows numbered 40, the single renumbering
        // warning would no longer fit.
        EXPECT_EQ(seen, 2);
    }
    // The renumbered row has to move to its new place, so the lines are sorted again, from the
    // second on to keep the header first. Numbers are compared as integers, since as text 1000
    // would come before 41.
    std::stable_sort(lines.begin() + 1, lines.end(), [](const QString &a, const QString &b) {
        return a.section(QLatin1Char('\t'), 0, 0).toLongLong() < b.section(QLatin1Char('\t'), 0, 0).toLongLong();
    });
    return lines;
}

// The parameter is the file name of a source register, so one test body holds each format to the
// same expected files.
class AccessConversion : public ::testing::TestWithParam<const char *> {};

// The content is read back from the finished file through a new connection, and the report is
// checked apart from it, so a report that claims more than was written would be caught.
TEST_P(AccessConversion, TheRegisterComesInWholeAsExpected)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Mabase.mdb"));
    const formats::AccessReport report = formats::convertAccessRegister(jet(QString::fromLatin1(GetParam())), target);

    EXPECT_EQ(report.warnings, QStringList{kRenumbered});
    for (const store::TableDef &def : store::schema()) {
        const QStringList expected = expectedLines(def.name), actual = tableLines(target, def);
        // This check is fatal because the loop below indexes both lists up to expected.size(); a
        // shorter actual list would be read past its end.
        ASSERT_EQ(actual.size(), expected.size()) << def.name.toStdString();
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ(actual[i].toStdString(), expected[i].toStdString()) << def.name.toStdString() << " line " << i;
    }
    EXPECT_EQ(report.pupils(), 151);
    EXPECT_EQ(formats::accessReportLines(report).first(), QStringLiteral("Elèves : 151 enregistrements lus, 151 écrits"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Mabase.mdb")});

    // The next pupil gets the number after the highest one kept.
    store::Connection c(target);
    // No ID is given, so the register has to supply one. The renumbered pupil holds 1000, the
    // highest number, hence 1001 below.
    c.exec(QStringLiteral("INSERT INTO \"Elèves\" (NOMS) VALUES ('NOUVEAU')"));
    QSqlQuery q = c.exec(QStringLiteral("SELECT ID FROM \"Elèves\" WHERE NOMS = 'NOUVEAU'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1001);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, AccessConversion, ::testing::Values("registre-jet3.mdb", "registre-jet4.mdb"));

// A Jet file's header with a password set (the field Access writes for one).
QByteArray withPassword(QByteArray bytes)
{
    // The header is hidden under RC4 with a fixed key: applying the stream
    // again reveals it; a password of zero bytes means none.
    unsigned char s[256];
    const unsigned char key[] = {0xc7, 0xda, 0x39, 0x6b};
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    // The 256 swaps are driven by the four key bytes, used in turn. The value of j carries over
    // from step to step; resetting it would give another stream than the one hiding the header.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xff;
        std::swap(s[i], s[j]);
    }
    // The stream starts at file offset 0x18, so its 126 bytes cover offsets 0x18 to 0x95. The
    // indexes start again from 0, but the table stays as the key left it.
    QByteArray stream(126, '\0');
    for (int k = 0, i = 0, j = 0; k < 126; ++k) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        stream[k] = char(s[(s[i] + s[j]) & 0xff]);
    }
    const QByteArray password("secret");
    // Letter k goes to file offset 0x42 + k, which is position 42 + k of the stream (0x42 - 0x18 =
    // 42). XOR with the stream byte hides it, and a reader applying the same stream gets it back.
    // The bytes after the last letter are left alone.
    for (int k = 0; k < password.size(); ++k)
        bytes[0x42 + k] = char(password[k] ^ stream[0x42 - 0x18 + k]);
    return bytes;
}

// One bad source file and the refusal it must get. The direct call and the command line are tested
// with the same list, so both have to refuse the same files.
struct Refusal {
    const char *name;
    std::function<void(const QString &folder)> make; // writes <folder>/Ancien.mdb
    const char *says;                                // part of the French message
};

QList<Refusal> refusals()
{
    // The function returned here runs after copyOf has ended, so it captures source and change by
    // value. Without a change, the std::function is empty and tests false, and the file is copied
    // as it is.
    const auto copyOf = [](const QString &source, const std::function<void(QByteArray &)> &change = {}) {
        return [=](const QString &folder) {
            QByteArray bytes = contents(jet(source));
            if (change)
                change(bytes);
            writeFile(QDir(folder).filePath(QStringLiteral("Ancien.mdb")), bytes);
        };
    };
    const QString jet3 = QStringLiteral("registre-jet3.mdb");
    // Jet 3 pages are 2048 bytes long. A cut to 1000 bytes leaves less than the first page, a cut
    // of 1000 bytes at the end leaves the last page incomplete, and the overwritten page 2,
    // counted from 0, spans offsets 4096 to 6143. Byte 5 lies in the signature text of the header.
    return {
        {"missing", [](const QString &) {}, "n'existe pas"},
        {"empty", copyOf(jet3, [](QByteArray &b) { b.clear(); }), "vide"},
        {"text file", [](const QString &f) { writeFile(QDir(f).filePath(QStringLiteral("Ancien.mdb")), "NOMS;Prénoms\nMARTIN;Léa\n"); },
         "n'est pas un fichier Access"},
        {"SQLite register", [](const QString &f) { store::Connection::create(QDir(f).filePath(QStringLiteral("Ancien.mdb"))); },
         "n'est pas un fichier Access"},
        {"Jackcess Jet 3", copyOf(QStringLiteral("etrangers/testV1997.mdb")), "pas de table « Elèves »"},
        {"Jackcess overflow", copyOf(QStringLiteral("etrangers/overflowTestV1997.mdb")), "pas de table « Elèves »"},
        {"Jackcess Jet 4", copyOf(QStringLiteral("etrangers/testUnicodeCompV2003.mdb")), "pas de table « Elèves »"},
        {"password", copyOf(jet3, [](QByteArray &b) { b = withPassword(b); }), "mot de passe"},
        {"truncated in the header", copyOf(jet3, [](QByteArray &b) { b.truncate(1000); }), "endommagé"},
        {"truncated mid-page", copyOf(jet3, [](QByteArray &b) { b.truncate(b.size() - 1000); }), "endommagé"},
        {"header signature changed", copyOf(jet3, [](QByteArray &b) { b[5] = 'X'; }), "n'est pas un fichier Access"},
        {"catalogue page overwritten", copyOf(jet3, [](QByteArray &b) { b.replace(2 * 2048, 2048, QByteArray(2048, '\xff')); }), "endommagé"},
    };
}

TEST(AccessRefusal, WrongAndDamagedFilesAreRefusedAndNothingIsCreated)
{
    for (const Refusal &r : refusals()) {
        SCOPED_TRACE(r.name);
        QTemporaryDir dir;
        r.make(dir.path());
        // Taken after make(), so the bad source itself belongs to the expected state; in the
        // "missing" case the list is empty.
        const QStringList before = entries(dir.path());
        try {
            formats::convertAccessRegister(dir.filePath(QStringLiteral("Ancien.mdb")), dir.filePath(QStringLiteral("Nouveau.mdb")));
            // Reached when nothing was thrown. An exception of another type is not caught below
            // and fails the test too.
            ADD_FAILURE() << "accepted";
        } catch (const formats::AccessError &e) {
            EXPECT_TRUE(e.message.contains(QString::fromUtf8(r.says))) << e.message.toStdString();
        }
        EXPECT_EQ(entries(dir.path()), before);
    }
}

TEST(AccessRefusal, AnExistingNewRegisterIsNeverReplaced)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Nouveau.mdb"));
    // The source used here is a good one and the target is not even a register, so the refusal can
    // come from nothing but the existence of the target.
    writeFile(target, "mine");
    EXPECT_THROW(formats::convertAccessRegister(jet(QStringLiteral("registre-jet3.mdb")), target), formats::AccessError);
    EXPECT_EQ(contents(target), QByteArray("mine"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("Nouveau.mdb")});
}

// A Jet 3 copy with names changed in place (same length, so the file stays whole).
QString renamed(const QString &folder, const QList<QPair<QByteArray, QByteArray>> &names)
{
    // Jet 3 holds names with one byte per character, so they can be found as plain bytes.
    QByteArray bytes = contents(jet(QStringLiteral("registre-jet3.mdb")));
    for (const auto &[from, to] : names) {
        // A longer or shorter name would shift all that follows it and break the page layout. The
        // next check catches a name that is not in the file, where the replacement would silently
        // do nothing.
        EXPECT_EQ(from.size(), to.size());
        EXPECT_TRUE(bytes.contains(from)) << from.toStdString();
        bytes.replace(from, to);
    }
    const QString path = QDir(folder).filePath(QStringLiteral("Ancien.mdb"));
    writeFile(path, bytes);
    return path;
}

TEST(AccessConversionReport, MissingAndUnknownTablesAndFieldsAreNamedAndNotCopied)
{
    QTemporaryDir dir;
    const QString source = renamed(dir.path(), {{"Nations", "Pations"}, {"matricule", "matricula"}});
    const QString target = dir.filePath(QStringLiteral("Nouveau.mdb"));
    const formats::AccessReport report = formats::convertAccessRegister(source, target);
    // The order counts as well: first the fields of a known table, then missing and unknown
    // tables, and last the renumbered record.
    EXPECT_EQ(report.warnings,
              QStringList({QStringLiteral("Table « Elèves » : champ « matricule » absent du fichier, laissé vide."),
                           QStringLiteral("Table « Elèves » : champ « matricula » inconnu de TIVOLAN, non repris."),
                           QStringLiteral("Table « Nations » absente du fichier : laissée vide."),
                           QStringLiteral("Table « Pations » inconnue de TIVOLAN, non reprise."), kRenumbered}));
    const QStringList lines = formats::accessReportLines(report);
    // value() gives an empty string for an index out of range, so a short report fails the
    // comparison instead of crashing. Zero takes the singular in French.
    EXPECT_EQ(lines.value(2), QStringLiteral("Nations : 0 enregistrement lu, 0 écrit"));
    // Warnings follow the counts: nine lines, 0 to 8, come before the first one.
    EXPECT_EQ(lines.value(9), QStringLiteral("Attention : ") + report.warnings.first());
    store::Connection c(target);
    // count(*) counts rows and count(matricule) the rows where that field is not null, so 151 and
    // 0 show that all pupils came in with the field null rather than empty text.
    QSqlQuery q = c.exec(QStringLiteral("SELECT count(*), count(matricule) FROM \"Elèves\""));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 151);
    EXPECT_EQ(q.value(1).toInt(), 0);
    EXPECT_EQ(tableLines(target, store::tableDef(store::t::Nations)).size(), 1);
}

TEST(AccessRefusal, AValueLongerThanItsFieldRefusesTheFileNamingRecordAndField)
{
    // The 80-character remarks (first in record 7) land in the 40-character canteen tariff.
    QTemporaryDir dir;
    const QString source = renamed(dir.path(), {{"Observations", "Tarifcantine"}});
    try {
        formats::convertAccessRegister(source, dir.filePath(QStringLiteral("Nouveau.mdb")));
        ADD_FAILURE() << "accepted";
    } catch (const formats::AccessError &e) {
        // The whole message is compared, since it must tell the user where to look and that the
        // text was not shortened.
        EXPECT_EQ(e.message.toStdString(), "Table « Elèves », enregistrement n° 7, champ « Tarifcantine » : le texte a 80 "
                                           "caractères, et TIVOLAN n'en admet que 40 dans ce champ ; il n'a pas été coupé.");
    }
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("Ancien.mdb")});
}

TEST(AccessConversionProgress, CancelLeavesNothing)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Nouveau.mdb"));
    qint64 seen = 0;
    EXPECT_THROW(formats::convertAccessRegister(jet(QStringLiteral("registre-jet4.mdb")), target,
                                                [&](qint64 done, qint64 total) {
                                                    EXPECT_EQ(total, 169);
                                                    seen = done;
                                                    // Returning false asks for the stop, here at the
                                                    // first call where done has reached 100.
                                                    return done < 100;
                                                }),
                 formats::AccessCancelled);
    // Shows that the conversion was under way when it was stopped, so the empty folder below means
    // that begun work was removed.
    EXPECT_GE(seen, 100);
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

// The program itself run on the command line.
struct ProgramRun {
    // The exit code, or -1 when the program did not end normally; a crash can thus not pass for
    // the 0 or 1 the tests expect.
    int code;
    QString out, err;
};

ProgramRun tivolan(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(TIVOLAN_PROGRAM), arguments);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(AccessCommandLine, ConvertsAndPrintsTheReportInFrench)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Nouveau.mdb"));
    const ProgramRun run = tivolan({QStringLiteral("--convertir-access"), jet(QStringLiteral("registre-jet3.mdb")), target});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), QStringLiteral("Registre Access 97 (Jet 3) converti : ") + target);
    EXPECT_EQ(lines.value(1), QStringLiteral("Elèves : 151 enregistrements lus, 151 écrits"));
    EXPECT_EQ(lines.value(2), QStringLiteral("Classes : 3 enregistrements lus, 3 écrits"));
    EXPECT_EQ(lines.value(6), QStringLiteral("Ecole : 1 enregistrement lu, 1 écrit"));
    EXPECT_TRUE(QFile::exists(target));

    // The same command again now meets its own result. The error goes to standard error and
    // standard output stays empty, so a script can tell the two apart.
    const ProgramRun again = tivolan({QStringLiteral("--convertir-access"), jet(QStringLiteral("registre-jet3.mdb")), target});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.out.isEmpty());
    EXPECT_TRUE(again.err.contains(QStringLiteral("existe déjà"))) << again.err.toStdString();

    EXPECT_TRUE(tivolan({QStringLiteral("--help")}).out.contains(QStringLiteral("--convertir-access ANCIEN NOUVEAU")));
}

TEST(AccessCommandLine, RefusalsExitNonZeroAndLeaveNothing)
{
    for (const Refusal &r : refusals()) {
        SCOPED_TRACE(r.name);
        QTemporaryDir dir;
        r.make(dir.path());
        const QStringList before = entries(dir.path());
        const ProgramRun run = tivolan({QStringLiteral("--convertir-access"), dir.filePath(QStringLiteral("Ancien.mdb")),
                                 dir.filePath(QStringLiteral("Nouveau.mdb"))});
        // Exactly 1 is asked for, not just any failure: a crash gives -1 and would fail here.
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("Conversion impossible"))) << run.err.toStdString();
        EXPECT_EQ(entries(dir.path()), before);
    }
}

} // namespace
