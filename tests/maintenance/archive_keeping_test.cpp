// The register of removed pupils kept over the years: registers of an older
// shape brought up to date on opening, the lightening of old records, the
// purge of one record.
#include "register/keeping.h"
#include "store/archive.h"
#include "store/readers.h"
#include "store/schema.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::testing::DbFixture;
using tivolan::testing::ScriptedDialogs;

namespace {

// Fills the telephones, e-mail, observations and informations that the lightening erases, so that
// their loss shows. Several values are built from noms, which keeps the records distinct.
store::Pupil full(const QString &noms)
{
    store::Pupil p;
    p.sexe = "2";
    p.noms = noms;
    p.prenoms = "Léa";
    p.nele = QDate(2015, 4, 1);
    p.neA = "LYON";
    p.adresse = "1 rue " + noms;
    p.pere = "Paul " + noms;
    p.mere = "Anne " + noms;
    p.inscritle = QDate(2018, 9, 3);
    p.teldom = "04 00 00 00 01";
    p.telpere = "06 00 00 00 02";
    p.telmere = "06 00 00 00 03";
    p.tel4 = "06 00 00 00 04";
    p.photos = noms + ".jpg";
    p.observations = "allergie";
    p.informations = "PAI";
    p.classe = "CM2";
    p.email = "famille@example.fr";
    p.matricule = "M-" + noms;
    return p;
}

// Every value of every row of the register, by key.
QMap<int, QVariantList> rows(const QString &path)
{
    // Opens the file by its path, so the same function reads the register and the copies made of
    // it.
    store::Connection c(path);
    QSqlQuery q = c.exec("SELECT * FROM " + store::quoted(store::t::Radies));
    QMap<int, QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        // Keyed by the first column. QMap sorts its keys, so firstKey() is the oldest record and
        // lastKey() the newest.
        out.insert(q.value(0).toInt(), row);
    }
    return out;
}

// Gives a column's position in the rows read above. It holds as long as the table's columns follow
// the order of archiveTable(). An unknown name gives -1, which callers use as an index unchecked,
// so they must pass names that exist.
int fieldIndex(const QString &name)
{
    const auto &f = store::archiveTable().fields;
    for (int i = 0; i < f.size(); ++i)
        if (f[i].name == name)
            return i;
    return -1;
}

} // namespace

TEST(RemovedPupilsKept, ARegisterOfTheFirstShapeIsUpgradedOnOpeningAndKeepsItsRows)
{
    DbFixture fx;
    fx.create();
    fx.addPupil(full("ANCIEN"));
    fx.close();
    // The register as the first version of it was made, holding one pupil.
    {
        // Opened with Qt directly and not through store::Connection, whose opening would bring the
        // table up to date before the test has made it old.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "older");
        db.setDatabaseName(fx.dbPath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("DROP TABLE " + store::quoted(store::t::Radies)));
        store::TableDef first = store::archiveTable();
        // The first shape is the start of today's list of fields, so new fields must be added at
        // the end of archiveTable(); one inserted earlier would make this table wrong.
        first.fields = first.fields.mid(0, store::archiveFirstFieldCount());
        ASSERT_TRUE(q.exec(store::createTableSql(first)));
        ASSERT_TRUE(q.exec("INSERT INTO \"Radiés\" (Rad_Id, ID, NOMS, \"Prénoms\", \"Radiéle\", \"Classequittée\") "
                           "VALUES (1, 9, 'VIEUX', 'Jean', '2020-07-04', 'CM2')"));
        // The query lets go of the connection before it is closed, and db goes out of scope at the
        // brace: Qt wants no user left when removeDatabase is called.
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase("older");
    {
        store::Connection c(fx.dbPath());
        const auto removed = store::readRemovedPupils(c);
        ASSERT_EQ(removed.size(), 1);
        EXPECT_EQ(removed[0].pupil.noms, "VIEUX");
        EXPECT_EQ(removed[0].removedOn, QDate(2020, 7, 4));
        EXPECT_FALSE(removed[0].classSigle.has_value()); // nothing was kept on that day
        // Archiving fills columns the first shape did not have, so it works only if the opening
        // above added them.
        ASSERT_TRUE(store::archivePupil(c, 1, QDate(2026, 12, 15), "Collège"));
    }
    const auto all = rows(fx.dbPath());
    ASSERT_EQ(all.size(), 2);
    // A row as wide as the current definition shows that no column is missing after the upgrade.
    EXPECT_EQ(all.last().size(), store::archiveTable().fields.size());
    EXPECT_EQ(all.last()[fieldIndex("Destination")].toString(), "Collège");
}

TEST(RemovedPupilsKept, TheLighteningErasesExactlyTheNamedFieldsOfExactlyTheOldRecords)
{
    DbFixture fx;
    fx.create();
    fx.addSchool({{"Nom_dirlo", "M. X"}});
    // Added in this order to an empty register, they get the IDs 1, 2 and 3 used below.
    for (const char *n : {"OLD", "RECENT", "EDGE"})
        fx.addPupil(full(n));
    ASSERT_TRUE(store::archivePupil(fx.conn(), 1, QDate(2025, 8, 31)));
    ASSERT_TRUE(store::archivePupil(fx.conn(), 2, QDate(2026, 3, 1)));
    ASSERT_TRUE(store::archivePupil(fx.conn(), 3, QDate(2025, 12, 15))); // exactly one year ago: kept whole
    fx.close();
    const auto before = rows(fx.dbPath());

    ScriptedDialogs d;
    // The answers in the order they are asked for: the number of years, then the confirmation.
    d.type(QStringLiteral("1"));
    d.answer(Answer::Yes);
    // One year before this day is 15/12/2025. OLD left on 31/08/2025, before it; EDGE left on that
    // very day and is not before it, so one record is lightened.
    const FixedClock clock(QDate(2026, 12, 15));
    EXPECT_EQ(reg::runLightening(d, clock, fx.folder()), 1);
    // The preview named the record and what goes.
    ASSERT_GE(d.shown.size(), 2);
    EXPECT_TRUE(d.shown[1].text.contains("1 fiche(s) d'élèves radiés avant le 15/12/2025 seront allégées:"));
    EXPECT_TRUE(d.shown[1].text.contains("- OLD Léa (radié(e) le 31/08/2025): téléphones, e-mail, observations, informations"));
    EXPECT_TRUE(d.shown[1].text.contains("Database/Avant allègement 15-12-26.mdb"));
    EXPECT_TRUE(QFileInfo::exists(fx.path("Database/Avant allègement 15-12-26.mdb")));
    // The copy must hold the full records, so it is made before anything is erased.
    EXPECT_EQ(rows(fx.path("Database/Avant allègement 15-12-26.mdb")), before);

    const auto after = rows(fx.dbPath());
    ASSERT_EQ(after.keys(), before.keys());
    for (auto it = before.begin(); it != before.end(); ++it) {
        QVariantList expected = it.value();
        // Column 1 is the pupil's ID in the register of pupils; column 0 is the key of the removed
        // record.
        if (it.value()[1].toInt() == 1) // OLD, by its former record number
            for (const QString &f : store::lightenedFields())
                expected[fieldIndex(f)] = QVariant();
        const QVariantList &got = after.value(it.key());
        // Compared as text, where NULL and an empty text look the same; the test for NULL below
        // tells them apart.
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ(got[i].toString(), expected[i].toString()) << store::archiveTable().fields[i].name.toStdString();
        if (it.value()[1].toInt() == 1)
            for (const QString &f : store::lightenedFields())
                EXPECT_TRUE(got[fieldIndex(f)].isNull()) << f.toStdString();
    }
    // Nothing left to lighten: said so, nothing copied.
    ScriptedDialogs again;
    // No answer is scripted, as no confirmation is expected when there is no record to lighten.
    again.type(QStringLiteral("1"));
    EXPECT_EQ(reg::runLightening(again, clock, fx.folder()), 0);
    EXPECT_TRUE(again.shown.last().text.startsWith("Aucune fiche"));
}

TEST(RemovedPupilsKept, ANumberOfYearsThatIsNotOneChangesNothing)
{
    DbFixture fx;
    fx.create();
    fx.addPupil(full("OLD"));
    // Old enough to be lightened by any small number of years, so an input wrongly accepted would
    // show in the rows.
    ASSERT_TRUE(store::archivePupil(fx.conn(), 1, QDate(2020, 8, 31)));
    fx.close();
    const auto before = rows(fx.dbPath());
    // "un" is not a number. "-2" is one, but counted back from 2026 it would put the limit in 2028
    // and take in every record.
    for (const QString typed : {QStringLiteral("un"), QStringLiteral("-2")}) {
        ScriptedDialogs d;
        d.type(typed);
        EXPECT_EQ(reg::runLightening(d, FixedClock(QDate(2026, 12, 15)), fx.folder()), 0);
        EXPECT_EQ(d.shown.last().icon, Icon::Critical);
    }
    EXPECT_EQ(rows(fx.dbPath()), before);
    // No folder means no copy: the input is checked before anything is written.
    EXPECT_FALSE(QDir(fx.path("Database")).exists());
}

TEST(RemovedPupilsKept, APurgeDeletesOneRecordAfterACopy)
{
    DbFixture fx;
    fx.create();
    fx.addPupil(full("A"));
    fx.addPupil(full("B"));
    ASSERT_TRUE(store::archivePupil(fx.conn(), 1, QDate(2020, 8, 31)));
    ASSERT_TRUE(store::archivePupil(fx.conn(), 2, QDate(2020, 8, 31)));
    fx.close();
    const auto before = rows(fx.dbPath());
    // The record to purge is named by its own key in the register of removed pupils, not by the
    // pupil's former ID.
    const int first = before.firstKey();
    ScriptedDialogs no;
    no.answer(Answer::No);
    // Answering No gives false and leaves the register as it was, so the same record can be purged
    // just after.
    EXPECT_FALSE(reg::runPurge(no, FixedClock(QDate(2026, 12, 15)), fx.folder(), first));
    EXPECT_EQ(rows(fx.dbPath()), before);
    ScriptedDialogs yes;
    yes.answer(Answer::Yes);
    EXPECT_TRUE(reg::runPurge(yes, FixedClock(QDate(2026, 12, 15)), fx.folder(), first));
    const auto after = rows(fx.dbPath());
    EXPECT_EQ(after.keys(), QList<int>{before.lastKey()});
    // The copy still holds both records, the purged one included.
    EXPECT_EQ(rows(fx.path("Database/Avant effacement 15-12-26.mdb")), before);
}
