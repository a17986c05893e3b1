/*
 * Checks the record rules without opening a window: how typed values are displayed, stored or
 * refused, which picture goes with a pupil, and how record numbers are chosen and browsed. The
 * first four tests call functions on plain values. The picture test needs only a folder with
 * files, while the last two create a database through DbFixture, add pupils and read results
 * through its connection. A fresh fixture per test, and per numbering case, keeps rows from adding
 * up. Captions and messages are compared exactly, including leading blanks and the "\n\r"
 * sequences.
 */
#include "record/record_logic.h"
#include "record/record_store.h"
#include "store/schema.h"
#include "support/db_fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::record;
using tivolan::testing::DbFixture;

TEST(RecordDisplays, CounterAndPositionBar)
{
    EXPECT_EQ(counterCaption(12, 250), " 12 / 250");
    EXPECT_EQ(counterCaption(251, 251), " 251 / 251");
    // 12 of 250 records is 12 * 100 / 250 = 4.8 percent. The result is dereferenced because it can
    // be empty, as the refused positions below are.
    EXPECT_DOUBLE_EQ(*barPosition(12, 250), 4.8);
    EXPECT_DOUBLE_EQ(*barPosition(250, 250), 100.0);
    // The bar does not move without a number, without records, or past the count.
    EXPECT_FALSE(barPosition(0, 250));
    EXPECT_FALSE(barPosition(3, 0));
    EXPECT_FALSE(barPosition(11, 10));
    // Reads the number back from displayed text, with or without the leading blank. Empty text
    // gives 0, a position barPosition refuses.
    EXPECT_EQ(shownNumber(" 251"), 251);
    EXPECT_EQ(shownNumber("12"), 12);
    EXPECT_EQ(shownNumber(""), 0);
}

TEST(RecordDisplays, SexWordsAndNames)
{
    EXPECT_EQ(sexWords("1"), " masculin");
    EXPECT_EQ(sexWords("2"), " féminin");
    EXPECT_FALSE(sexWords(""));
    EXPECT_FALSE(sexWords("3"));
    // Accented letters must change too, so an ASCII-only conversion would fail here.
    EXPECT_EQ(surnameInCapitals("lefèvre-durand"), "LEFÈVRE-DURAND");
    // Only the very first letter is raised; a second name or the part after a hyphen keeps its
    // small letter.
    EXPECT_EQ(firstNamesCapitalised("marie claire"), "Marie claire");
    EXPECT_EQ(firstNamesCapitalised("jean-marc"), "Jean-marc");
    EXPECT_EQ(firstNamesCapitalised("éloïse"), "Éloïse");
    EXPECT_EQ(firstNamesCapitalised(""), "");
}

TEST(RecordDates, TypedDatesAreReadOrRefused)
{
    struct Case {
        const char *typed;
        QDate expected; // invalid: refused
    };
    // Day comes first except in the year-first form with hyphens. 29 February separates a leap
    // year (2016) from an ordinary one (2017), and a two-digit year is refused rather than given a
    // century.
    const Case cases[] = {
        {"03/05/2016", QDate(2016, 5, 3)}, {"3/5/2016", QDate(2016, 5, 3)},   {" 29/02/2016 ", QDate(2016, 2, 29)},
        {"03.05.2016", QDate(2016, 5, 3)}, {"2016-05-03", QDate(2016, 5, 3)}, {"29/02/2017", QDate()},
        {"31/04/2016", QDate()},           {"03/05/16", QDate()},             {"le 3 mai", QDate()},
        {"13/13/2016", QDate()},           {"00/01/2016", QDate()},
    };
    for (const auto &c : cases) {
        const auto d = parseTypedDate(QString::fromUtf8(c.typed));
        // An empty result never equals a QDate, even an invalid one, so refusals need their own
        // check.
        if (c.expected.isValid())
            EXPECT_EQ(d, c.expected) << c.typed;
        else
            EXPECT_FALSE(d) << c.typed;
    }
    EXPECT_EQ(displayDate(QString("2016-05-03")), "03/05/2016");
    EXPECT_EQ(displayDate(QVariant()), "");
    // A stored text that is not a date is shown as it is, not lost.
    EXPECT_EQ(displayDate(QString("vers 2015")), "vers 2015");
}

TEST(RecordValues, WhatIsStoredOrRefused)
{
    // The arguments are the column, the caption quoted in messages, the kind and the typed text.
    // The result carries either a value to store, with dates as year-month-day text, or a refusal.
    EXPECT_EQ(storedValue("néle", "né(e) le", FieldKind::Date, "3/5/2016").value.toString(), "2016-05-03");
    EXPECT_TRUE(storedValue("néle", "né(e) le", FieldKind::Date, "").value.isNull());
    EXPECT_TRUE(storedValue("NOMS", "NOM", FieldKind::Text, "").value.isNull());
    // Exactly 30 characters is the longest surname accepted; the window test tries 31.
    EXPECT_EQ(storedValue("NOMS", "NOM", FieldKind::Text, QString(30, 'A')).value.toString(), QString(30, 'A'));

    EXPECT_EQ(storedValue("néle", "né(e) le", FieldKind::Date, "31/02/2016").refusal,
              "La date saisie dans la rubrique \"né(e) le\" n'est pas valide: 31/02/2016\n\r"
              "tapez-la sous la forme JJ/MM/AAAA (par exemple 03/05/2016).");
    EXPECT_EQ(storedValue("CodePostal", "Ville (code postal)", FieldKind::Text, "691000").refusal,
              "La rubrique \"Ville (code postal)\" accepte au plus 5 caractères;\n\r"
              "vous en avez saisi 6. Raccourcissez-la, s'il vous plaît.");
    EXPECT_FALSE(storedValue("Photos", "nom photo", FieldKind::Text, "../Mabase.mdb").refusal.isEmpty());
}

TEST(RecordPictures, PhotoNamesStayInsidePhotos)
{
    // Drive letters and backslashes are refused whatever platform runs the test.
    for (const char *bad : {"../Mabase.mdb", "..", "sub/a.jpg", "C:\\x.jpg", "a\\b.bmp", "/etc/passwd", ""})
        EXPECT_FALSE(isPlainFileName(QString::fromUtf8(bad))) << bad;
    // "pas de photo" is stored in the same column as real names, so it has to pass this check.
    for (const char *good : {"DUPONT.jpg", "pas de photo", "élève 2.png"})
        EXPECT_TRUE(isPlainFileName(QString::fromUtf8(good))) << good;

    DbFixture fx;
    QDir(fx.folder()).mkdir("PHOTOS");
    QFile f(fx.path("PHOTOS/Dupont.JPG"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // This file really exists one level above PHOTOS, so the empty result for "../secret.jpg"
    // comes from the refusal and not from a missing file.
    QFile outside(fx.path("secret.jpg"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();

    EXPECT_EQ(photoFile(fx.folder(), "Dupont.JPG"), fx.path("PHOTOS/Dupont.JPG"));
    // The look-up ignores case but returns the spelling found on disk.
    EXPECT_EQ(photoFile(fx.folder(), "dupont.jpg"), fx.path("PHOTOS/Dupont.JPG"));
    EXPECT_EQ(photoFile(fx.folder(), "absent.jpg"), "");
    EXPECT_EQ(photoFile(fx.folder(), "../secret.jpg"), "");
    EXPECT_EQ(defaultPicture(fx.folder(), "1"), fx.path("GARCON.bmp"));
    EXPECT_EQ(defaultPicture(fx.folder(), "2"), fx.path("FILLE.bmp"));
    EXPECT_EQ(defaultPicture(fx.folder(), "0"), "");
}

TEST(RecordNumbers, NewPupilGetsCountPlusOneOrAFreeNumber)
{
    struct Case {
        const char *name;
        QList<int> ids;
        int expected;
    };
    // Row count plus one is tried first. With 4 removed from 1 to 10, nine rows give 10, which is
    // taken, so 11 is used; with 20 and 21, two rows give 3, which is free.
    const Case cases[] = {
        {"empty table", {}, 1},
        {"numbered 1 to 10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11},
        {"9 and 10 removed: count + 1 is free", {1, 2, 3, 4, 5, 6, 7, 8}, 9},
        {"4 removed: count + 1 is taken", {1, 2, 3, 5, 6, 7, 8, 9, 10}, 11},
        {"only high numbers", {20, 21}, 3},
        {"count + 1 taken by a high one", {1, 3}, 4},
    };
    for (const auto &c : cases) {
        DbFixture fx;
        fx.create();
        for (int id : c.ids) {
            store::Pupil p;
            p.id = id;
            p.noms = QStringLiteral("P%1").arg(id);
            fx.addPupil(p);
        }
        EXPECT_EQ(nextFreeId(fx.conn()), c.expected) << c.name;
        EXPECT_FALSE(idExists(fx.conn(), nextFreeId(fx.conn()))) << c.name;
    }
}

TEST(RecordStore, BrowsingFollowsTheRecordNumbers)
{
    DbFixture fx;
    fx.create();
    // Added out of order and with gaps, so browsing by number cannot be confused with insertion
    // order or with adding one.
    for (int id : {5, 2, 9}) {
        store::Pupil p;
        p.id = id;
        fx.addPupil(p);
    }
    EXPECT_EQ(firstId(fx.conn()), 2);
    EXPECT_EQ(lastId(fx.conn()), 9);
    EXPECT_EQ(nextId(fx.conn(), 2), 5);
    EXPECT_EQ(nextId(fx.conn(), 9), std::nullopt);
    EXPECT_EQ(previousId(fx.conn(), 5), 2);
    EXPECT_EQ(previousId(fx.conn(), 2), std::nullopt);
    EXPECT_EQ(countPupils(fx.conn()), 3);

    EXPECT_TRUE(updateFields(fx.conn(), 5, {{"NOMS", "DURAND"}, {"néle", "2016-05-03"}}));
    // No record 6 exists: the update reports false and does not create one.
    EXPECT_FALSE(updateFields(fx.conn(), 6, {{"NOMS", "X"}}));
    EXPECT_EQ(readFields(fx.conn(), 5)->value("NOMS").toString(), "DURAND");
    // A text too long for its field is refused by the file itself.
    EXPECT_THROW(updateFields(fx.conn(), 5, {{"Sexe", "12"}}), store::StoreError);
    // A number already in use throws, and the next check shows that record 2 was not overwritten.
    EXPECT_THROW(insertRecord(fx.conn(), 2, {{"NOMS", "DOUBLE"}}), store::StoreError);
    EXPECT_EQ(readFields(fx.conn(), 2)->value("NOMS").toString(), "");
}
