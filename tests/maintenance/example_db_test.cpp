// The example database: its structure, the consistency of its data with the
// reference tables and with the school year, and the default pictures.
#include "example_db.h"

#include "store/connection.h"
#include "store/readers.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace tivolan;

namespace {

const QString kData = QStringLiteral(TIVOLAN_EXAMPLE_DATA);

// A plain connection without the program's collation, as the sqlite3 shell sees the file.
class PlainDb {
public:
    // Qt keeps its connections in a global register by name, and adding a name twice replaces the
    // earlier connection. The counter gives each object its own name, "plain-1", "plain-2" and so
    // on, so several can be alive together.
    explicit PlainDb(const QString &path) : name_(QStringLiteral("plain-%1").arg(++counter_))
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        // Read-only, so a check cannot alter the file, and a missing file makes the opening fail
        // instead of being created empty.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        EXPECT_TRUE(db.open());
    }
    ~PlainDb()
    {
        // The handle used for closing is a temporary that ends with this statement.
        // removeDatabase() must come after it, since Qt warns when a connection is removed while a
        // handle still refers to it.
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    // Every row of the query, as maps of field name to value.
    QList<QVariantMap> rows(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        QList<QVariantMap> out;
        while (q.next()) {
            QVariantMap row;
            for (int i = 0; i < q.record().count(); ++i)
                row[q.record().fieldName(i)] = q.value(i);
            out << row;
        }
        return out;
    }
    // Meant for queries with a single field. The row is a map sorted by field name, so with two
    // fields first() would give the first in the alphabet, not the first selected. A NULL comes
    // out as an empty string.
    QStringList column(const QString &sql) const
    {
        QStringList out;
        for (const auto &row : rows(sql))
            out << row.first().toString();
        return out;
    }

private:
    static inline int counter_ = 0;
    QString name_;
};

QString table(const QString &name) { return store::quoted(name); }

// Age a pupil of that class has in the calendar year its school year starts.
std::pair<int, int> expectedAges(const QString &classe)
{
    static const QList<std::pair<QString, int>> byPrefix = {
        {"CP", 6}, {"CE1", 7}, {"CE2", 8}, {"CM1", 9}, {"CM2", 10}, {"PETITE", 3}, {"MOYENNE", 4}, {"GRANDE", 5}};
    // These classes mix ages, so they accept a range from 6 to 11 where the others have one exact
    // age. They are also the only ones that allow an 11.
    if (classe.startsWith(QLatin1String("CLIN")) || classe.startsWith(QLatin1String("SPE")))
        return {6, 11};
    for (const auto &[prefix, age] : byPrefix)
        if (classe.startsWith(prefix))
            return {age, age};
    // An unknown class gives a range that no real age can fall into, so the test of the ages fails
    // for it instead of passing it over.
    return {-1, -1};
}

class ExampleDb : public ::testing::Test {
protected:
    // The files are generated once for the whole suite and shared by its tests, which read them
    // through static members. The date is fixed, so that the ages and dates do not depend on the
    // day of the run.
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        pupils_ = example::generate(kData, dir_->path(), QDate(2026, 12, 15));
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static QString file(const QString &name) { return QDir(dir_->path()).filePath(name); }

    static inline QTemporaryDir *dir_ = nullptr;
    static inline int pupils_ = 0;
};

TEST_F(ExampleDb, HoldsTheNineTablesAndTheRegisterOfRemovedPupilsWithTheirFieldsInOrder)
{
    PlainDb db(file("Defbase.mdb"));
    QStringList expected;
    // The order matters: the tables of the schema come first and the added ones after them,
    // because the list is compared below with the order in which the file holds its tables.
    QList<store::TableDef> tables = store::schema();
    tables << store::addedTables();
    for (const auto &def : tables) {
        expected << def.name;
        QStringList fields;
        for (const auto &f : def.fields)
            fields << f.name;
        EXPECT_EQ(db.column(QStringLiteral("SELECT name FROM pragma_table_info('%1') ORDER BY cid").arg(def.name)),
                  fields)
            << def.name.toStdString();
    }
    // sqlite_sequence is left out because SQLite creates it by itself for automatic numbering.
    // Ordering by rowid gives the order of creation, so a table too many, missing or displaced is
    // noticed.
    EXPECT_EQ(db.column("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' "
                        "ORDER BY rowid"),
              expected);
    // The program itself accepts the file as one of its databases.
    store::Connection c(file("Defbase.mdb"));
    EXPECT_EQ(store::readPupilsByName(c).size(), pupils_);
}

TEST_F(ExampleDb, HasAboutOneHundredAndFiftyPupilsSortableWithoutTheProgramsCollation)
{
    EXPECT_GE(pupils_, 130);
    EXPECT_LE(pupils_, 170);
    PlainDb db(file("Defbase.mdb"));
    // SQLite refuses to sort by a column whose declared collation is unknown to the connection.
    // This query would therefore fail here if the names depended on a collation that only the
    // program registers.
    EXPECT_EQ(db.column("SELECT NOMS FROM \"Elèves\" ORDER BY NOMS").size(), pupils_);
    // The highest number equals the count of pupils, so with distinct numbers starting at 1 there
    // is no gap.
    EXPECT_EQ(db.column("SELECT ID FROM \"Elèves\" ORDER BY ID").last().toInt(), pupils_);
}

TEST_F(ExampleDb, EveryPupilRefersToExistingReferenceValues)
{
    struct Ref { const char *pupilField; QString table; const char *field; };
    const QList<Ref> refs = {
        {"Classe", store::t::Classes, "Nom_Classe"},           {"Nationalité", store::t::Nations, "Nationalité"},
        {"CodePostal", store::t::Villes, "Code_Postal"},       {"Tarifcantine", store::t::Resto, "Tarif_en_clair"},
        {"Etudesurveillée", store::t::Etudesurv, "inscrit"},   {"ActivitéA", store::t::ActiviteA, "inscrit"},
        {"ActivitéB", store::t::ActiviteB, "inscrit"},
    };
    PlainDb db(file("Defbase.mdb"));
    for (const auto &ref : refs) {
        const auto values = db.column(QStringLiteral("SELECT \"%1\" FROM %2").arg(ref.field, table(ref.table)));
        // The set drops duplicates, so a set smaller than the list betrays a repeated value.
        // Pupils refer to these tables by their text and not by a number, and a repeated value
        // would make the reference ambiguous.
        const std::set<QString> known(values.begin(), values.end());
        EXPECT_EQ(known.size(), size_t(values.size())) << "duplicate value in " << ref.table.toStdString();
        std::set<QString> used;
        for (const auto &row : db.rows(QStringLiteral("SELECT ID, \"%1\" FROM \"Elèves\"").arg(ref.pupilField))) {
            const QVariant v = row.value(ref.pupilField);
            EXPECT_TRUE(!v.isNull() && known.count(v.toString()))
                << "pupil " << row.value("ID").toInt() << " " << ref.pupilField << " = " << v.toString().toStdString();
            used.insert(v.toString());
        }
        // A field holding the same value for every pupil would pass the check above while leaving
        // nothing to tell the pupils apart by.
        EXPECT_GE(used.size(), 2u) << ref.pupilField << " takes a single value";
    }
    // Every class has pupils.
    EXPECT_EQ(db.column("SELECT DISTINCT Classe FROM \"Elèves\"").size(),
              db.column("SELECT Nom_Classe FROM Classes").size());
}

TEST_F(ExampleDb, ReferenceTablesAreUsableAsCriteria)
{
    PlainDb db(file("Defbase.mdb"));
    for (const auto &def : store::schema()) {
        if (def.name == store::t::Eleves || def.name == store::t::Ecole)
            continue;
        // The code is taken by position, as the second field of each table, so the test depends on
        // the order of fields in the schema. Pupils and school are skipped above because they are
        // not lists of codes.
        const QStringList codes = db.column(QStringLiteral("SELECT \"%1\" FROM %2").arg(def.fields[1].name, table(def.name)));
        EXPECT_GE(codes.size(), 3) << def.name.toStdString();
        EXPECT_EQ(std::set<QString>(codes.begin(), codes.end()).size(), size_t(codes.size()))
            << "duplicate code in " << def.name.toStdString();
        for (const auto &code : codes)
            EXPECT_EQ(code.size(), 1) << def.name.toStdString();
    }
    EXPECT_EQ(db.column("SELECT \"Nationalité\" FROM Nations ORDER BY Nat_Id").first(), QStringLiteral("française"));

    const auto school = db.rows("SELECT * FROM Ecole");
    ASSERT_EQ(school.size(), 1);
    for (auto it = school[0].begin(); it != school[0].end(); ++it)
        EXPECT_FALSE(it.value().isNull() || it.value().toString().isEmpty()) << it.key().toStdString();
    EXPECT_TRUE(school[0]["sexe_dir"].toInt() == 1 || school[0]["sexe_dir"].toInt() == 2);
    // The first town must be the school's own, in postal code and in name, so the two tables have
    // to be changed together.
    const auto firstTown = db.rows("SELECT Code_Postal, Nom_Ville FROM Villes ORDER BY Vil_Id LIMIT 1");
    ASSERT_EQ(firstTown.size(), 1);
    EXPECT_EQ(firstTown[0]["Code_Postal"], school[0]["code_postal"]);
    EXPECT_EQ(firstTown[0]["Nom_Ville"], school[0]["commune_école"]);

    const auto notEnrolled = db.rows("SELECT Tarif_nb FROM Resto WHERE Code_tarif = 'N'");
    ASSERT_EQ(notEnrolled.size(), 1);
    EXPECT_EQ(db.column("SELECT Tarif_en_clair FROM Resto WHERE Code_tarif = 'N'"),
              QStringList{QStringLiteral("Elève non inscrit(e)")});
    EXPECT_EQ(notEnrolled[0]["Tarif_nb"].toDouble(), 0.0);
    EXPECT_GE(db.column("SELECT DISTINCT Tarif_nb FROM Resto WHERE Tarif_nb > 0").size(), 2);

    // The statistics put each class in a level by the start of its name.
    QSet<QString> levels;
    for (const QString &name : db.column("SELECT Nom_Classe FROM Classes")) {
        // A class matching none of the prefixes stays in "MAT", so "PETITE", "MOYENNE" and
        // "GRANDE" need no entry. The final comparison asks for each of the eight levels to have
        // at least one class.
        QString level = QStringLiteral("MAT");
        for (const char *prefix : {"CP", "CE1", "CE2", "CM1", "CM2", "CLIN"})
            if (name.startsWith(QLatin1String(prefix)))
                level = QLatin1String(prefix);
        if (name.startsWith(QLatin1String("SPE")))
            level = QStringLiteral("SPEC");
        levels << level;
    }
    EXPECT_EQ(levels, (QSet<QString>{"MAT", "CP", "CE1", "CE2", "CM1", "CM2", "CLIN", "SPEC"}));
}

TEST_F(ExampleDb, HasFamiliesOfSiblingsAndIncompleteRecords)
{
    PlainDb db(file("Defbase.mdb"));
    // Pupils with the same name and address count as one family. count(DISTINCT) ignores NULL, so
    // coalesce turns a missing value into '-': a family without any email counts 1 and passes,
    // while one with an address for just one of two children counts 2 and fails. The mother has no
    // such replacement, so each family needs at least one entered.
    const auto families = db.rows(
        "SELECT NOMS, count(*) AS n, count(DISTINCT Classe) AS classes, count(DISTINCT coalesce(email, '-')) AS emails, "
        "count(DISTINCT coalesce(\"téldom\", '-')) AS phones, count(DISTINCT \"Mère\") AS mothers "
        "FROM \"Elèves\" GROUP BY NOMS, Adresse HAVING count(*) > 1");
    EXPECT_GE(families.size(), 5);
    for (const auto &f : families) {
        const std::string name = f["NOMS"].toString().toStdString();
        EXPECT_EQ(f["classes"].toInt(), f["n"].toInt()) << name; // siblings sit in different classes
        EXPECT_EQ(f["emails"].toInt(), 1) << name;
        EXPECT_EQ(f["phones"].toInt(), 1) << name;
        EXPECT_EQ(f["mothers"].toInt(), 1) << name;
    }
    // Each of these fields must be missing for at least one pupil, so that the example also shows
    // incomplete records.
    for (const char *field : {"Père", "téldom", "télpère", "Tel4", "email", "Observations", "matricule", "néà"})
        EXPECT_GE(db.rows(QStringLiteral("SELECT ID FROM \"Elèves\" WHERE \"%1\" IS NULL").arg(field)).size(), 1)
            << field;
    // Empty optional fields are NULL, never an empty text.
    for (const auto &f : store::tableDef(store::t::Eleves).fields)
        if (f.type == store::FieldType::Text) {
            EXPECT_TRUE(db.rows(QStringLiteral("SELECT ID FROM \"Elèves\" WHERE \"%1\" = ''").arg(f.name)).isEmpty())
                << f.name.toStdString();
        }
    // Missing numbers are left out first, since several pupils may have none; those that are
    // present must be distinct.
    const QStringList matricules = db.column("SELECT matricule FROM \"Elèves\" WHERE matricule IS NOT NULL");
    EXPECT_EQ(std::set<QString>(matricules.begin(), matricules.end()).size(), size_t(matricules.size()));
}

TEST_F(ExampleDb, EveryTextFitsTheDocumentsCharacterSet)
{
    // Documents are single-byte Windows-1252 texts.
    static const QString extras = QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
    // Each character must lie between 0x20 and 0xff or be listed in `extras`. An "é" passes by its
    // range and "€" (0x20ac) by the list, while a tab or a line break falls below 0x20 and fails.
    PlainDb db(file("Defbase.mdb"));
    for (const auto &def : store::schema())
        for (const auto &row : db.rows(QStringLiteral("SELECT * FROM %1").arg(table(def.name))))
            for (const QVariant &v : row)
                for (const QChar ch : v.toString())
                    EXPECT_TRUE(ch.unicode() >= 0x20 && (ch.unicode() <= 0xff || extras.contains(ch)))
                        << def.name.toStdString() << ": " << v.toString().toStdString();
}

TEST(ExampleDbDates, BirthAndEnrolmentDatesFollowTheSchoolYearOfTheDay)
{
    struct Case { QDate today; int schoolYear; };
    const Case cases[] = {
        {QDate(2026, 12, 15), 2026},
        {QDate(2027, 7, 31), 2026}, // last day of the school year 2026-2027
        {QDate(2027, 8, 1), 2027},  // first day of the next one
        {QDate(2031, 3, 10), 2030},
        {QDate(2024, 2, 29), 2023},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(example::schoolYearStart(c.today), c.schoolYear);
        QTemporaryDir dir;
        example::writeDatabase(kData, dir.path(), c.today);
        PlainDb db(QDir(dir.path()).filePath("Defbase.mdb"));
        std::map<int, int> perAge;
        for (const auto &row : db.rows("SELECT ID, Classe, \"néle\", inscritle FROM \"Elèves\"")) {
            const QDate born = store::dateFromStored(row["néle"]);
            const QDate enrolled = store::dateFromStored(row["inscritle"]);
            ASSERT_TRUE(born.isValid());
            ASSERT_TRUE(enrolled.isValid());
            const auto [low, high] = expectedAges(row["Classe"].toString());
            // Age is the difference of calendar years, whatever the birthday. On 29 February 2024
            // the school year is 2023, so a pupil in "CP" must be born in 2017 to be 6.
            const int age = c.schoolYear - born.year();
            EXPECT_TRUE(age >= low && age <= high)
                << "pupil " << row["ID"].toInt() << " in " << row["Classe"].toString().toStdString() << " aged " << age;
            // The dates are shifted to the given day, so nobody may be enrolled in its future, nor
            // before the calendar year of their second birthday.
            EXPECT_LE(enrolled, c.today) << "pupil " << row["ID"].toInt();
            EXPECT_GE(enrolled.year() - born.year(), 2) << "pupil " << row["ID"].toInt();
            ++perAge[age];
        }
        // Each age from 3 to 11 must occur. The 11 can come only from the "CLIN" and "SPE"
        // classes, so the data has to keep a pupil of that age there.
        EXPECT_EQ(perAge.size(), 9u); // ages 3 to 11
    }
}

TEST(ExampleDbFiles, RegenerationReplacesTheEarlierFileAndAFaultyDataFileLeavesItAlone)
{
    QTemporaryDir out, data;
    // The data files are copied to a temporary folder, as the test damages one of them further
    // down and must not touch the real data.
    for (const QString &name : QDir(kData).entryList({"*.csv"}, QDir::Files))
        ASSERT_TRUE(QFile::copy(QDir(kData).filePath(name), data.filePath(name)));
    const QString db = QDir(out.path()).filePath("Defbase.mdb");

    const int pupils = example::writeDatabase(data.path(), out.path(), QDate(2026, 12, 15));
    EXPECT_EQ(example::writeDatabase(data.path(), out.path(), QDate(2026, 12, 15)), pupils);
    EXPECT_EQ(PlainDb(db).column("SELECT ID FROM \"Elèves\"").size(), pupils); // replaced, not appended to

    QFile eleves(data.filePath("eleves.csv"));
    ASSERT_TRUE(eleves.open(QIODevice::Append));
    // The line is added at the end, after valid pupils, so the error comes up when reading is
    // already under way. The name in its second field is too long.
    eleves.write(";UN NOM BEAUCOUP TROP LONG POUR LE CHAMP;;;;;;;;;;;;;;;;;;;;;;;\n");
    eleves.close();
    try {
        example::writeDatabase(data.path(), out.path(), QDate(2026, 12, 15));
        FAIL() << "a name longer than its field was accepted";
    } catch (const example::ExampleError &e) {
        // The message has to name the faulty data file, so that whoever edits the data knows where
        // to look.
        EXPECT_NE(std::string(e.what()).find("eleves.csv:"), std::string::npos) << e.what();
    }
    // The earlier file still holds all its pupils, and the list after it shows that the failed
    // attempt left no unfinished file in the folder.
    EXPECT_EQ(PlainDb(db).column("SELECT ID FROM \"Elèves\"").size(), pupils);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"Defbase.mdb"});
}

TEST(ExampleDbFiles, DefaultPicturesAreTwoDistinctBitmaps)
{
    QTemporaryDir out;
    example::writePictures(out.path());
    QImage boy(QDir(out.path()).filePath("GARCON.bmp"), "BMP");
    QImage girl(QDir(out.path()).filePath("FILLE.bmp"), "BMP");
    ASSERT_FALSE(boy.isNull());
    ASSERT_FALSE(girl.isNull());
    EXPECT_EQ(boy.size(), QSize(120, 150));
    EXPECT_EQ(girl.size(), QSize(120, 150));
    // Both pictures are brought to the same pixel format first, so the comparison is about what
    // they show and not about how each file stores it.
    EXPECT_NE(boy.convertToFormat(QImage::Format_RGB32), girl.convertToFormat(QImage::Format_RGB32));
    // A silhouette on a plain background: the centre differs from the corner.
    EXPECT_NE(boy.pixel(60, 52), boy.pixel(2, 2));
    EXPECT_NE(girl.pixel(60, 54), girl.pixel(2, 2));
}

} // namespace
