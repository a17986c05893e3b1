/*
 * Runs the ten input boxes that define the school's identity and checks what reaches the database.
 * Each test prepares a folder, queues exactly one reply per box, calls identifySchool() and reads
 * the school record back. Replies are matched to boxes by position alone, so the order of the
 * boxes is part of what is tested: index 0 is the name and index 5 the head's digit. Cancelled,
 * empty, overlong and unsuitable replies are covered.
 */
#include "example_db.h"
#include "store/readers.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"
#include "tables/identity.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::testing::DbFixture;
using tivolan::testing::ScriptedDialogs;

namespace {

// Opens a connection of its own and closes it on return, so the checks see what was really written
// to the file.
std::optional<store::School> school(const DbFixture &fx)
{
    store::Connection c(fx.dbPath());
    return store::readSchool(c);
}

} // namespace

TEST(SchoolIdentity, CancellingEveryBoxStoresWhatWasProposedCutToItsLength)
{
    DbFixture fx;
    fx.create();
    // Only the name and the telephone are filled in; the other boxes have to propose built-in
    // texts.
    fx.row(store::t::Ecole, {{"Nom_école", QString(40, 'N')}, {"Tél_école", "04 78 00 00 00"}});
    fx.close();
    ScriptedDialogs d;
    // One cancellation for each of the ten boxes; with fewer, the next box would throw.
    for (int i = 0; i < 10; ++i)
        d.type(std::nullopt);
    EXPECT_TRUE(tables::identifySchool(d, fx.folder()));
    ASSERT_EQ(d.shown.size(), 10);
    EXPECT_EQ(d.shown[0].title, "Définition du NOM OFFICIEL de l'école");
    EXPECT_EQ(d.shown[0].text, "Définissez le nom de l'école (32 caractères maximum)");
    // The proposal shows all 40 characters. The cut to 32 happens only when the name is stored.
    EXPECT_EQ(d.shown[0].proposed, QString(40, 'N'));
    EXPECT_EQ(d.shown[5].title, "Direction de l'école: directeur ou directrice ?");
    EXPECT_EQ(d.shown[5].proposed, "1");
    EXPECT_EQ(d.shown[9].title, "URL du site web de l'école: http://www...");

    const auto s = school(fx);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->nom, QString(32, 'N'));
    // This field was empty, so the built-in proposal is stored even though its box was cancelled.
    // The telephone below keeps the value from the record.
    EXPECT_EQ(s->adresse, "Numéro et RUE");
    EXPECT_EQ(s->codePostal, "12345");
    EXPECT_EQ(s->commune, "Commune");
    EXPECT_EQ(s->tel, "04 78 00 00 00");
    EXPECT_EQ(s->sexeDir, 1);
    EXPECT_EQ(s->nomDirlo, "Paul LEBRUN");
    EXPECT_EQ(s->fax, "n° télécopie Fax");
    EXPECT_EQ(s->email, "Email non défini");
    EXPECT_EQ(s->site, "Site web non défini");
}

TEST(SchoolIdentity, AnswersAreCutAndTheHeadIsOneDigit)
{
    struct Case { QString sexeAnswer; int stored; };
    // "22" is cut to its first digit and gives 2, while "x" is no usable digit and gives 1. The
    // record starts with 1, so a stored 2 can only come from the answer.
    for (const auto &c : QList<Case>{{"22", 2}, {"2", 2}, {"x", 1}}) {
        DbFixture fx;
        fx.create();
        fx.addSchool({{"sexe_dir", 1}});
        fx.close();
        ScriptedDialogs d;
        d.type(QString(40, 'E'));
        // Starts at 1 because the name was queued just above. Box 5 gets the case's answer and the
        // others an empty text, which here is accepted rather than cancelled.
        for (int i = 1; i < 10; ++i)
            d.type(i == 5 ? std::optional<QString>(c.sexeAnswer) : std::optional<QString>(QString()));
        EXPECT_TRUE(tables::identifySchool(d, fx.folder()));
        const auto s = school(fx);
        EXPECT_EQ(s->nom, QString(32, 'E'));
        EXPECT_EQ(s->sexeDir, c.stored) << c.sexeAnswer.toStdString();
        EXPECT_EQ(s->commune, "VILLEURBANNE") << "an empty answer keeps the stored value";
        EXPECT_EQ(s->diversA, "Natation") << "the activity names are not asked here";
    }
}

TEST(SchoolIdentity, ANewDatabaseGetsItsSchoolRecordAndNoDatabaseAsksNothing)
{
    DbFixture fx;
    // Its queues are empty, so a box asking for input would throw as well as be recorded.
    ScriptedDialogs none;
    EXPECT_FALSE(tables::identifySchool(none, fx.folder()));
    EXPECT_TRUE(none.shown.isEmpty());

    // Creates the tables but no school record, so the call below has to insert one rather than
    // update it.
    fx.create();
    fx.close();
    ScriptedDialogs d;
    d.type(QStringLiteral("Ecole des Acacias"));
    for (int i = 1; i < 10; ++i)
        d.type(std::nullopt);
    EXPECT_TRUE(tables::identifySchool(d, fx.folder()));
    const auto s = school(fx);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->id, 1);
    EXPECT_EQ(s->nom, "Ecole des Acacias");
    EXPECT_EQ(s->nomDirlo, "Paul LEBRUN");
}

TEST(SchoolIdentity, TheExampleDatabaseFitsTheSizesItIsTypedIn)
{
    QTemporaryDir dir;
    example::writeDatabase(QStringLiteral(TIVOLAN_EXAMPLE_DATA), dir.path(), QDate(2026, 12, 15));
    // The example is written under another name, while identifySchool() is given just the folder
    // and works on Mabase.mdb.
    ASSERT_TRUE(QFile::rename(dir.filePath("Defbase.mdb"), dir.filePath("Mabase.mdb")));
    // Reads the school record as a map from column name to value, empty if there is none. Each
    // call opens a new connection, so the same lambda serves before and after the boxes.
    auto schoolRow = [&] {
        store::Connection c(dir.filePath("Mabase.mdb"));
        QSqlQuery q = c.exec("SELECT * FROM Ecole");
        QVariantMap row;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                row[q.record().fieldName(i)] = q.value(i);
        return row;
    };

    // Every text within the size of its field.
    {
        store::Connection c(dir.filePath("Mabase.mdb"));
        for (const store::TableDef &table : store::schema()) {
            QSqlQuery q = c.exec("SELECT * FROM " + store::quoted(table.name));
            // Values are matched to fields by position, which relies on the columns of each table
            // being in the order of the schema.
            while (q.next())
                for (int i = 0; i < table.fields.size(); ++i)
                    if (table.fields[i].type == store::FieldType::Text)
                        EXPECT_LE(q.value(i).toString().size(), table.fields[i].size)
                            << table.name.toStdString() << "." << table.fields[i].name.toStdString() << ": "
                            << q.value(i).toString().toStdString();
        }
    }
    // The school's identity comes through its ten boxes, cancelled one by
    // one, unchanged; the activity names fit their 23 characters.
    const QVariantMap before = schoolRow();
    // Without this check an empty map would make the final comparison loop pass without comparing
    // anything.
    ASSERT_FALSE(before.isEmpty());
    // The tighter limit of 23 is checked here by hand, because the loop above applies only the
    // field's own size.
    EXPECT_LE(before.value("DiversA").toString().size(), 23);
    EXPECT_LE(before.value("DiversB").toString().size(), 23);
    ScriptedDialogs d;
    for (int i = 0; i < 10; ++i)
        d.type(std::nullopt);
    ASSERT_TRUE(tables::identifySchool(d, dir.path()));
    // Cancelling stores each proposal cut to its length, so a value too long for its box would
    // come back shorter and differ here.
    const QVariantMap after = schoolRow();
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_EQ(after.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
}
