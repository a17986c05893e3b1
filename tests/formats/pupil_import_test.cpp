// Pupils brought in from ONDE's extractions and from the register's own export.
#include "app/action_import_pupils.h"
#include "common/cp1252.h"
#include "example_db.h"
#include "formats/csv_reader.h"
#include "formats/pupil_import.h"
#include "formats/register_export.h"
#include "store/readers.h"
#include "support/db_fixture.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace tivolan;
using namespace tivolan::formats;
using tivolan::testing::DbFixture;

namespace {

// Fixed, so that the day in the name of the copy made before an import ("15-12-26") can be
// compared.
const QDate kToday(2026, 12, 15);

// The fields of a pupil, in the order of Elèves, as text (dates ISO).
QStringList fieldsOf(const store::Pupil &p)
{
    // Tests pick single fields by their position here: 2 is NOMS, 6 the address, 17 the class, 25
    // the matricule. A field inserted in the middle shifts them. A date that is not set gives an
    // empty text.
    return {QString::number(p.id), p.sexe, p.noms, p.prenoms, p.nele.toString(Qt::ISODate), p.neA, p.adresse, p.pere,
            p.mere, p.inscritle.toString(Qt::ISODate), p.teldom, p.telpere, p.telmere, p.tel4, p.photos,
            p.observations, p.informations, p.classe, p.nationalite, p.codePostal, p.tarifcantine,
            p.etudesurveillee, p.activiteA, p.activiteB, p.email, p.matricule};
}

QList<QStringList> everyPupil(const QString &dbPath)
{
    // Opens its own connection on the file, so it sees what was really written there and not the
    // state of a connection the test still holds.
    store::Connection c(dbPath);
    QList<store::Pupil> pupils = store::readPupilsByName(c).toList();
    // Sorted by ID so that the position in the result follows the order of creation, whatever
    // order the reader gives.
    std::sort(pupils.begin(), pupils.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    QList<QStringList> out;
    for (const auto &p : pupils)
        out << fieldsOf(p);
    return out;
}

// Imports `file` into a new empty register in `folder`: the action's exit
// code, its messages in `err`.
int importIntoNewRegister(const QString &folder, const QString &file, QString *err)
{
    // The folder is made first: callers pass one that does not exist yet, such as "vide".
    QDir().mkpath(folder);
    store::Connection::create(QDir(folder).filePath("Mabase.mdb"));
    QString out;
    // Messages are appended to *err, which must not be null and is not cleared first. Ordinary
    // output is gathered and dropped.
    return app::runImportPupils({folder, {file}, {}}, {[&](const QString &s) { out += s; }, [&](const QString &s) { *err += s; }});
}

// Runs one query and gives every cell as text. NULL and an empty text both come out as "", so a
// comparison made with this cannot tell them apart.
QList<QStringList> rowsOf(const QString &dbPath, const QString &sql)
{
    store::Connection c(dbPath);
    QSqlQuery q = c.exec(sql);
    QList<QStringList> out;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        out << row;
    }
    return out;
}

// An ONDE pupils' extraction: shuffled columns, one column ONDE does not
// have, an empty line, an address holding ";" and a line break.
QString ondePupils(const QString &thirdDate = QStringLiteral("2016-01-31"))
{
    return QStringLiteral(
               "Prénom élève;Nom élève;Remarque;Nom d'usage élève;Date naissance;Sexe;INE;Adresse1;Cp1;Commune1;Pays1;"
               "Cycle;Niveau;Libellé classe;Identifiant classe\r\n"
               "Léa;Dupont;à revoir;;03/04/2019;F;123456789AB;\"12 rue de l'Église;\r\nBât. B\";69100;VILLEURBANNE;FRANCE;"
               "2;CP;cp a;123\r\n"
               "\r\n"
               "jean-marc;martin;;Martin-Durand;5/9/2018;M;;3 place Bellecour;69002;LYON 2E;FRANCE;2;CE1;Classe de M. "
               "Martin;124\r\n"
               "Zoé;N'DIAYE;;;%1;F;;;;;;3;CM2;CM2 unique;125\r\n")
        .arg(thirdDate);
}

// A register with two classes and one town, chosen so that ondePupils() meets both cases: classes
// and a town that are already there, and one of each that must be created.
struct School : DbFixture {
    School()
    {
        create();
        addClass("A", "CP A", "CP");
        addClass("B", "CE1 B", "CE1");
        addTown("V", "69100", "VILLEURBANNE", "VILLEURB");
    }
    // Goes through the import's own steps up to the plan: read, match the headers, compare with
    // the register's state. It writes nothing, so a test may plan several times. It reads through
    // the fixture's connection, so tests call it before close().
    ImportPlan plan(const QByteArray &bytes)
    {
        const SheetTable t = readCsv(bytes);
        return planImport(t, matchHeaders(t.header), readRegisterState(conn()));
    }
    // Runs the command-line action on the fixture's folder, from reading the file to writing the
    // register.
    int run(const QString &file, QString *err = nullptr)
    {
        QString out, errors;
        const int code = app::runImportPupils({folder(), {file}, {}}, {[&](const QString &s) { out += s; },
                                                                       [&](const QString &s) { errors += s; }});
        // Replaces the former text instead of adding to it, so one variable can serve several runs
        // in a row.
        if (err)
            *err = errors;
        return code;
    }
};

} // namespace

TEST(PupilImport, MatchesOndeHeadersWhateverTheirOrderAndSpelling)
{
    // The headers differ from ONDE's by missing accents, capitals, a double space and a curly
    // apostrophe. "Inconnu" becomes Ignore but keeps its place: m.columns must stay parallel to
    // the file's headers, as cells are found by position.
    const Matching m = matchHeaders({"PRENOM ELEVE", "nom  eleve", "Nom d’usage élève", "Inconnu", "Libelle classe", "Cp1"});
    EXPECT_EQ(m.kind, FileKind::Pupils);
    EXPECT_EQ(m.source, Source::OndePupils);
    EXPECT_EQ(m.columns, (QList<Target>{Target::Prenoms, Target::Noms, Target::NomUsage, Target::Ignore, Target::Classe,
                                        Target::CodePostal}));
    EXPECT_EQ(matchHeaders({"Civilité Responsable", "Nom responsable", "Prénom enfant"}).source, Source::OndeGuardians);
    // Plain headers that fit several kinds of file are not ascribed to ONDE or to the register.
    EXPECT_EQ(matchHeaders({"Nom", "Prénom", "Classe"}).source, Source::Other);
    // The export's own headers, fed back, must each lead to their own target at the same position;
    // otherwise an exported register could not be imported again.
    QStringList exported;
    for (const RegisterColumn &c : registerColumns())
        exported << c.header;
    const Matching own = matchHeaders(exported);
    EXPECT_EQ(own.source, Source::Register);
    for (int i = 0; i < exported.size(); ++i)
        EXPECT_EQ(own.columns[i], registerColumns()[i].target) << exported[i].toStdString();
}

TEST(PupilImport, BringsAnOndeFileInWithEveryFieldInEitherEncoding)
{
    const QList<QPair<const char *, QByteArray>> encodings = {
        {"windows-1252", encodeCp1252(ondePupils())},
        {"utf-8", ondePupils().toUtf8()},
        {"utf-8 with bom", "\xEF\xBB\xBF" + ondePupils().toUtf8()},
    };
    for (const auto &[name, bytes] : encodings) {
        SCOPED_TRACE(name);
        // A new register for each encoding, because writeImport below changes it and the next pass
        // would find the pupils already known.
        School s;
        const ImportPlan plan = s.plan(bytes);
        // The empty line of the file is not counted among the three.
        EXPECT_EQ(plan.lines, 3);
        EXPECT_TRUE(plan.refused.isEmpty());
        ASSERT_EQ(plan.added.size(), 3);
        // "cp a" is found as "CP A" despite its case. "Classe de M. Martin" is no class's name,
        // but its level CE1 is the sigle of "CE1 B", so that pupil goes there.
        ASSERT_EQ(plan.newClasses.size(), 1); // the label and the level find no class: it is created
        EXPECT_EQ(plan.newClasses[0].name, QStringLiteral("CM2 unique"));
        EXPECT_EQ(plan.newClasses[0].sigle, QStringLiteral("CM2"));
        // 69100 is in the register already, and Zoé's line has no postal code, so only 69002 is
        // left to create.
        ASSERT_EQ(plan.newTowns.size(), 1);
        EXPECT_EQ(plan.newTowns[0].codePostal, QStringLiteral("69002"));
        // writeImport is given the folder, not a connection, and works on the file by itself, so
        // the fixture's connection is closed first.
        s.close();
        const ImportResult r = writeImport(s.folder(), plan, {}, kToday);
        EXPECT_EQ(r.added, 3);
        EXPECT_EQ(r.classesCreated, 1);
        EXPECT_EQ(r.townsCreated, 1);
        EXPECT_EQ(r.copy, QDir::toNativeSeparators(s.path("Database/Avant import 15-12-26.mdb")));
        EXPECT_TRUE(QFile::exists(r.copy));
        // How values change on the way: F becomes "2" and M "1"; dates are read day first, so
        // 5/9/2018 is 2018-09-05; names go to capitals and "jean-marc" becomes "Jean-marc". The
        // usage name Martin-Durand is preferred to the family name martin, which is used only when
        // the usage name is empty. "Remarque", which has no target, leaves no trace.
        EXPECT_EQ(everyPupil(s.dbPath()),
                  (QList<QStringList>{
                      {"1", "2", "DUPONT", "Léa", "2019-04-03", "", "12 rue de l'Église;\nBât. B", "", "", "", "", "", "",
                       "", "", "", "", "CP A", "", "69100", "", "", "", "", "", "123456789AB"},
                      {"2", "1", "MARTIN-DURAND", "Jean-marc", "2018-09-05", "", "3 place Bellecour", "", "", "", "", "",
                       "", "", "", "", "", "CE1 B", "", "69002", "", "", "", "", "", ""},
                      {"3", "2", "N'DIAYE", "Zoé", "2016-01-31", "", "", "", "", "", "", "", "", "", "", "", "",
                       "CM2 unique", "", "", "", "", "", "", "", ""},
                  }));
        // Ordered by key, so the created class must come after the two that were there, and those
        // must be unchanged.
        EXPECT_EQ(rowsOf(s.dbPath(), "SELECT Nom_Classe, SIGLE_Classe FROM Classes ORDER BY Cla_Id"),
                  (QList<QStringList>{{"CP A", "CP"}, {"CE1 B", "CE1"}, {"CM2 unique", "CM2"}}));
        EXPECT_EQ(rowsOf(s.dbPath(), "SELECT Code_Postal, Nom_Ville FROM Villes ORDER BY Vil_Id"),
                  (QList<QStringList>{{"69100", "VILLEURBANNE"}, {"69002", "LYON 2E"}}));
    }
}

TEST(PupilImport, KnowsPupilsAlreadyThereAndAddsNoneTwice)
{
    School s;
    // Léa has the same name and birth date as in the file but another address, and no sex, postal
    // code or matricule: one field that conflicts and three that are empty.
    store::Pupil lea;
    lea.noms = "DUPONT";
    lea.prenoms = "Léa";
    lea.nele = QDate(2019, 4, 3);
    lea.classe = "CP A";
    lea.adresse = "5 rue Basse";
    s.addPupil(lea);
    // Zoé's name is spelt without apostrophe, accent or capital, so she is recognised only if the
    // comparison ignores all three.
    store::Pupil zoe;
    zoe.noms = "NDIAYE";
    zoe.prenoms = "zoe";
    zoe.nele = QDate(2016, 1, 31);
    zoe.adresse = "1 rue Haute";
    s.addPupil(zoe);
    // Accents, case, hyphen and apostrophe differ; the same birth dates.
    ImportPlan plan = s.plan(ondePupils().toUtf8());
    ASSERT_EQ(plan.known.size(), 2);
    ASSERT_EQ(plan.added.size(), 1);
    EXPECT_EQ(plan.added[0].pupil.noms, QStringLiteral("MARTIN-DURAND"));
    EXPECT_EQ(plan.known[0].existing.noms, QStringLiteral("DUPONT"));
    // A field empty in the register counts as differing when the file has a value for it. The
    // class is not listed: "cp a" was first resolved to "CP A", which is what Léa has.
    EXPECT_EQ(plan.known[0].differing,
              (QStringList{"Sexe", "Adresse", "CodePostal", "matricule"}));
    // Her address is not listed although the register has one: the file's is empty, and an empty
    // cell is not a difference.
    EXPECT_EQ(plan.known[1].differing, (QStringList{"Sexe", "NOMS", "Prénoms", "Classe"}));
    // The part of the differing fields that FillEmpty may write. NOMS and Prénoms are left out
    // because the register already holds a value for them.
    EXPECT_EQ(plan.known[1].emptyFilled, (QStringList{"Sexe", "Classe"}));
    // The same pupil twice in one file is refused the second time.
    const QByteArray twice = (ondePupils() + "Léa;DUPONT;;;03/04/2019;F;;;;;;;;;\r\n").toUtf8();
    const ImportPlan again = s.plan(twice);
    ASSERT_EQ(again.refused.size(), 1);
    EXPECT_EQ(again.refused[0].line, 7);
    EXPECT_EQ(again.refused[0].reason, QStringLiteral("même élève qu'à la ligne 2"));

    s.close();
    ImportChoices fill;
    fill.policy = Policy::FillEmpty;
    // Both known pupils have at least one empty field to fill, hence 2. Jean-Marc is new and
    // counts as added, not as updated.
    EXPECT_EQ(writeImport(s.folder(), plan, fill, kToday).updated, 2);
    const auto after = everyPupil(s.dbPath());
    EXPECT_EQ(after[1][2], QStringLiteral("NDIAYE")); // filled, not overwritten
    EXPECT_EQ(after[1][6], QStringLiteral("1 rue Haute"));
    // A class that only a known pupil needs is used as well: Zoé had none and gets the one created
    // by this import.
    EXPECT_EQ(after[1][17], QStringLiteral("CM2 unique"));
    EXPECT_EQ(after[0][6], QStringLiteral("5 rue Basse")); // a field that differs stays as it was
    EXPECT_EQ(after[0][25], QStringLiteral("123456789AB"));

    // The same file again: nothing new, nothing written, no copy made.
    const SheetTable t = readCsv(ondePupils().toUtf8());
    // Planned from scratch against the written register, since the first plan describes the state
    // before the import. The connection lives only within the braces, so it is closed before
    // writeImport.
    ImportPlan second;
    {
        store::Connection c(s.dbPath());
        second = planImport(t, matchHeaders(t.header), readRegisterState(c));
    }
    EXPECT_TRUE(second.added.isEmpty());
    // The two from before and Jean-Marc, now found again by the usage name he was stored under.
    EXPECT_EQ(second.known.size(), 3);
    // With the default choices known pupils are left alone: Léa's address still differs from the
    // file, yet it is not written.
    const ImportResult r = writeImport(s.folder(), second, {}, kToday);
    EXPECT_EQ(r.added, 0);
    EXPECT_TRUE(r.copy.isEmpty());
    EXPECT_EQ(everyPupil(s.dbPath()).size(), 3);

    // The same plan can serve again because the call before wrote nothing. Under Overwrite the
    // file's value replaces one that is already there, so Zoé's NDIAYE becomes N'DIAYE.
    ImportChoices overwrite;
    overwrite.policy = Policy::Overwrite;
    writeImport(s.folder(), second, overwrite, kToday);
    EXPECT_EQ(everyPupil(s.dbPath())[0][6], QStringLiteral("12 rue de l'Église;\nBât. B"));
    EXPECT_EQ(everyPupil(s.dbPath())[1][2], QStringLiteral("N'DIAYE"));
}

TEST(PupilImport, RefusesLinesWithTheirReasons)
{
    School s;
    // One fault per line, so that each reason shows alone. The texts put in for %1 and %2 are one
    // character over the limits of 30 and 40. The last line's date, 1/1/2015, is accepted without
    // leading zeros, so the class name is its only fault.
    const QString text = QStringLiteral("Nom élève;Prénom élève;Date naissance;Sexe;Libellé classe\n"
                                        "DURAND;Paul;31/02/2015;M;CP A\n"
                                        ";Sans;01/01/2015;M;\n"
                                        "ROBERT;Marc;01/01/2015;X;\n"
                                        "%1;Jean;01/01/2015;M;\n"
                                        "LEROY;Anne;1/1/2015;F;%2\n")
                             .arg(QString(31, QLatin1Char('A')), QString(41, QLatin1Char('C')));
    const ImportPlan plan = s.plan(text.toUtf8());
    QStringList refused;
    for (const RefusedLine &r : plan.refused)
        refused << QString::number(r.line) + QStringLiteral(": ") + r.reason;
    EXPECT_EQ(refused, (QStringList{"2: date de naissance impossible (31/02/2015)", "3: pas de nom d'élève",
                                    "4: sexe inconnu (X)", "5: NOM trop long (31 caractères, 30 au plus)",
                                    "6: nom de classe trop long (41 caractères, 40 au plus)"}));
    EXPECT_TRUE(plan.added.isEmpty());
}

TEST(PupilImport, CommandLineRefusesAWholeFileWithABadLine)
{
    School s;
    s.close();
    // The bytes of the file are compared, which is stricter than comparing rows: a refused import
    // must not even rewrite the register.
    const QByteArray before = tivolan::testing::contents(s.dbPath());
    tivolan::testing::writeFile(s.path("onde.csv"), encodeCp1252(ondePupils(QStringLiteral("30/02/2016"))));
    QString err;
    EXPECT_EQ(s.run(s.path("onde.csv"), &err), app::kActionFailed);
    EXPECT_EQ(err, QStringLiteral("Le fichier est refusé, rien n'a été importé :\n"
                                  "  ligne 6 : date de naissance impossible (30/02/2016)\n"));
    EXPECT_EQ(tivolan::testing::contents(s.dbPath()), before);
    // The copy goes in this folder, so its absence shows that the file is checked before any copy
    // is made.
    EXPECT_FALSE(QFile::exists(s.path("Database")));

    tivolan::testing::writeFile(s.path("autre.csv"), "Nom;Prénom\nDURAND;Paul\n");
    // Two plain headers are not enough to know the kind of file, and the action stops instead of
    // guessing.
    EXPECT_EQ(s.run(s.path("autre.csv"), &err), app::kActionFailed);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Les colonnes du fichier ne sont pas reconnues"))) << err.toStdString();
    EXPECT_EQ(tivolan::testing::contents(s.dbPath()), before);

    tivolan::testing::writeFile(s.path("onde.csv"), encodeCp1252(ondePupils()));
    EXPECT_EQ(s.run(s.path("onde.csv"), &err), app::kActionDone) << err.toStdString();
    // A second run of the same file succeeds too: pupils already known are not an error, and their
    // number stays at 3.
    EXPECT_EQ(s.run(s.path("onde.csv"), &err), app::kActionDone);
    EXPECT_EQ(everyPupil(s.dbPath()).size(), 3);
}

TEST(PupilImport, GuardiansFillTheParentsOfTheirChildren)
{
    School s;
    s.addPupil("DUPONT", "Léa", "2", QDate(2019, 4, 3), "CP A");
    s.addPupil("DUPONT", "Hugo", "1", QDate(2017, 2, 1), "CE1 B");
    // Marie has a mother and an e-mail already, and neither class nor birth date. She shows what
    // FillEmpty must keep, and that a child is found without those two fields.
    store::Pupil marie;
    marie.noms = "MARTIN";
    marie.prenoms = "Marie";
    marie.mere = "MARTIN Sophie";
    marie.email = "famille@exemple.fr";
    s.addPupil(marie);
    // The four columns about a child come twice under the same headers, so one line can name two
    // children and matching must keep both blocks. There is no birth date: the child is found by
    // name, with case and accents ignored ("LEA" is Léa).
    const QString text = QStringLiteral(
        "Civilité Responsable;Nom usage responsable;Nom responsable;Prénom responsable;Adresse responsable;CP responsable;"
        "Commune responsable;Pays;Courriel;Téléphone domicile;Téléphone travail;Téléphone portable;"
        "Nom d'usage enfant;Nom de famille enfant;Prénom enfant;Classes enfants;"
        "Nom d'usage enfant;Nom de famille enfant;Prénom enfant;Classes enfants\n"
        "M.;;Dupont;paul;1 rue A;69100;VILLEURBANNE;FRANCE;paul@exemple.fr;04 01 02 03 04;;06 11 11 11 11;"
        ";DUPONT;Léa;CP A;;DUPONT;Hugo;CE1 B\n"
        "MME;Dupont;Lefèvre;Anne;1 rue A;69100;VILLEURBANNE;FRANCE;anne@exemple.fr;;;06 22 22 22 22;"
        ";DUPONT;LEA;CP A;;;;\n"
        "MME;;Martin;Claire;;;;;claire@exemple.fr;;;06 33 33 33 33;;Martin;Marie;CE1 B;;;;\n"
        "MME;;Absent;Alice;;;;;;;;;;INCONNU;Jules;CP A;;;;\n");
    const ImportPlan plan = s.plan(text.toUtf8());
    EXPECT_EQ(plan.kind, FileKind::Guardians);
    // Only the line whose child is unknown is refused. writeImport below still writes the rest of
    // the plan, whereas the command-line action refuses the whole file.
    ASSERT_EQ(plan.refused.size(), 1);
    EXPECT_EQ(plan.refused[0].reason, QStringLiteral("enfant absent du registre (INCONNU Jules)"));
    s.close();
    ImportChoices fill;
    fill.policy = Policy::FillEmpty;
    const ImportResult r = writeImport(s.folder(), plan, fill, kToday);
    // Counts pupils, not lines: Léa is filled from two lines, Paul's and Anne's, but counted once.
    EXPECT_EQ(r.updated, 3);
    // The title decides the side: "M." fills Père and télpère, "MME" Mère and télmère. Anne's
    // usage name Dupont is taken before Lefèvre. Léa keeps Paul's e-mail because his line comes
    // first and the field is no longer empty when Anne's is read. Marie keeps her mother and
    // e-mail and gains only the mobile number.
    EXPECT_EQ(rowsOf(s.dbPath(), "SELECT Prénoms, Père, Mère, téldom, télpère, télmère, email FROM Elèves ORDER BY ID"),
              (QList<QStringList>{
                  {"Léa", "DUPONT Paul", "DUPONT Anne", "04 01 02 03 04", "06 11 11 11 11", "06 22 22 22 22", "paul@exemple.fr"},
                  {"Hugo", "DUPONT Paul", "", "04 01 02 03 04", "06 11 11 11 11", "", "paul@exemple.fr"},
                  {"Marie", "", "MARTIN Sophie", "", "", "06 33 33 33 33", "famille@exemple.fr"},
              }));
}

TEST(PupilImport, AFailureMidwayLeavesTheRegisterAsItWas)
{
    School s;
    s.addPupil("DUPONT", "Léa", "2", QDate(2019, 4, 3), "CP A");
    ImportPlan plan = s.plan(ondePupils().toUtf8());
    ASSERT_EQ(plan.added.size(), 2);
    // A value the table refuses, on the last pupil: the engine stops there.
    plan.added.last().pupil.codePostal = QStringLiteral("6900000");
    s.close();
    const QList<QStringList> before = everyPupil(s.dbPath());
    EXPECT_THROW(writeImport(s.folder(), plan, {}, kToday), store::StoreError);
    EXPECT_EQ(everyPupil(s.dbPath()), before);
    // The plan also holds a class and a town to create. Their counts must still be the 2 and 1
    // made by School: everything is undone together, not only the pupils.
    EXPECT_EQ(rowsOf(s.dbPath(), "SELECT count(*) FROM Classes"), (QList<QStringList>{{"2"}}));
    EXPECT_EQ(rowsOf(s.dbPath(), "SELECT count(*) FROM Villes"), (QList<QStringList>{{"1"}}));
}

TEST(PupilImport, TheExampleSchoolComesBackExactlyThroughItsExport)
{
    QTemporaryDir dir;
    example::writeDatabase(QStringLiteral(TIVOLAN_EXAMPLE_DATA), dir.path(), kToday);
    const QString example = dir.filePath("Defbase.mdb");
    QByteArray csv;
    QList<QStringList> towns, classes;
    {
        store::Connection c(example);
        csv = registerCsv(readRegisterRows(c));
    }
    const QList<QStringList> expected = everyPupil(example);
    // Makes sure the comparisons below rest on real data; two empty lists would be equal as well.
    ASSERT_GT(expected.size(), 50);

    const QString target = dir.filePath("vide");
    tivolan::testing::writeFile(dir.filePath("registre.csv"), csv);
    QString err;
    ASSERT_EQ(importIntoNewRegister(target, dir.filePath("registre.csv"), &err), app::kActionDone) << err.toStdString();
    const QString imported = QDir(target).filePath("Mabase.mdb");
    // fieldsOf starts with the ID, so the pupils must also come back under the same numbers.
    EXPECT_EQ(everyPupil(imported), expected);
    // The classes and towns the pupils name come with them.
    const QString classSql = "SELECT DISTINCT e.Classe, c.SIGLE_Classe FROM Elèves e JOIN Classes c ON c.Nom_Classe = e.Classe ORDER BY 1";
    EXPECT_EQ(rowsOf(imported, classSql), rowsOf(example, classSql));
    const QString townSql = "SELECT DISTINCT e.CodePostal, v.Nom_Ville FROM Elèves e JOIN Villes v ON v.Code_Postal = e.CodePostal ORDER BY 1";
    EXPECT_EQ(rowsOf(imported, townSql), rowsOf(example, townSql));
    // And the export of the imported register is the same file.
    {
        store::Connection c(imported);
        // Compared byte for byte, so order, quoting and encoding must be stable over a full round
        // trip.
        EXPECT_EQ(registerCsv(readRegisterRows(c)), csv);
    }

    // The same register through its .xlsx export: the same pupils again.
    QList<QVariantList> rows;
    {
        store::Connection c(example);
        rows = readRegisterRows(c);
    }
    QString error;
    ASSERT_TRUE(writeXlsx(dir.filePath("registre.xlsx"), QStringLiteral("Registre"), registerSheetColumns(), rows, &error))
        << error.toStdString();
    // Another empty register, because in the first one these pupils would already be known and
    // none would be added.
    const QString second = dir.filePath("vide2");
    ASSERT_EQ(importIntoNewRegister(second, dir.filePath("registre.xlsx"), &err), app::kActionDone) << err.toStdString();
    EXPECT_EQ(everyPupil(QDir(second).filePath("Mabase.mdb")), expected);
}

// Texts a spreadsheet would take for formulas or numbers leave the register's
// CSV marked with an apostrophe, and come back through the import exactly.
TEST(PupilImport, FormulaLikeTextsLeaveMarkedAndComeBackExactly)
{
    QTemporaryDir dir;
    example::writeDatabase(QStringLiteral(TIVOLAN_EXAMPLE_DATA), dir.path(), kToday);
    const QString example = dir.filePath("Defbase.mdb");
    QByteArray csv;
    {
        store::Connection c(example);
        // In SQL a doubled quote stands for one, so '''=y' stores the text '=y and '''bonjour'
        // stores 'bonjour: two texts that start with an apostrophe of their own.
        c.exec(QStringLiteral("UPDATE \"Elèves\" SET NOMS = '=1+1', \"Prénoms\" = '''=y', \"néà\" = '@x', "
                              "\"téldom\" = '+33 6 12 34 56 78', Observations = '-2', Informations = '''bonjour', "
                              "matricule = '0042' WHERE ID = (SELECT MIN(ID) FROM \"Elèves\")"));
        csv = registerCsv(readRegisterRows(c));
    }
    const QString text = QString::fromUtf8(csv);
    // '=y gets a second apostrophe, so that taking one off on import gives it back whole. 'bonjour
    // gets none, since what follows its apostrophe is no formula, and it must come back with it.
    // -2 stays bare, while 0042 is marked, as a spreadsheet would drop its zeros.
    for (const char *field : {"\"'=1+1\"", "\"''=y\"", "\"'@x\"", "\"'+33 6 12 34 56 78\"", ";-2;", "\"'bonjour\"", "\"'0042\""})
        EXPECT_TRUE(text.contains(QString::fromUtf8(field))) << field;

    // Read after the UPDATE, so the expected pupils hold the altered texts without the added
    // marks.
    const QList<QStringList> expected = everyPupil(example);
    const QString target = dir.filePath("vide");
    tivolan::testing::writeFile(dir.filePath("registre.csv"), csv);
    QString err;
    ASSERT_EQ(importIntoNewRegister(target, dir.filePath("registre.csv"), &err), app::kActionDone) << err.toStdString();
    EXPECT_EQ(everyPupil(QDir(target).filePath("Mabase.mdb")), expected);
}
