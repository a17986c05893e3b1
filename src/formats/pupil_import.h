#pragma once
// Pupils brought in from a table file: ONDE's extraction of the pupils or of
// their guardians, this program's own export of the register, or any
// spreadsheet whose columns the user matches. Reading the columns, planning
// (new pupils, pupils already in the register, lines refused, classes and
// towns to create) and writing the plan in one transaction after a safety
// copy of the register. No widgets here.

#include "common/safe_file.h"
#include "sheet_table.h"
#include "store/records.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace tivolan::store {
class Connection;
}

namespace tivolan::formats {

// What a column of the file goes into.
enum class Target {
    Ignore,
    // Fields of Elèves.
    Id, Sexe, Noms, Prenoms, Nele, NeA, Adresse, Pere, Mere, Inscritle, Teldom, Telpere, Telmere, Tel4, Photos,
    Observations, Informations, Classe, Nationalite, CodePostal, Tarifcantine, Etudesurveillee, ActiviteA, ActiviteB,
    Email, Matricule,
    // Pupils' files: the usage name (NOMS when filled), the national
    // identifier (matricule when none is given), the town of the postal code,
    // the level (a class's abbreviation).
    NomUsage, Ine, Commune, Niveau,
    // Guardians' files.
    Civilite, NomUsageResponsable, NomResponsable, PrenomResponsable, TelDomicileResponsable, TelPortableResponsable,
    CourrielResponsable, EnfantNomUsage, EnfantNom, EnfantPrenom, EnfantClasse,
};

enum class FileKind { Pupils, Guardians };
// Where a file comes from, told by its header.
enum class Source { OndePupils, OndeGuardians, Register, Other };

// The name shown for a target in the matching window.
QString targetLabel(Target t);
// A stable name of the target, to remember a matching.
QString targetCode(Target t);
Target targetFromCode(const QString &code);
// The targets a column of a file of that kind may go into, Ignore first.
QList<Target> targetsFor(FileKind kind);

// A header name as compared: no case, accents, blanks or punctuation.
QString headerKey(const QString &header);

struct Matching {
    FileKind kind = FileKind::Pupils;
    Source source = Source::Other;
    QList<Target> columns; // one per column of the header
};

// The kind and source of the file, each column matched by its header.
Matching matchHeaders(const QStringList &header);
// True when the matching gives what a line needs: a surname (pupils), a
// guardian's civility and a child's surname and first name (guardians).
bool matchingUsable(const Matching &m, QString *missing = nullptr);

// Matchings the user made, remembered per header in
// <folder>/Database/Correspondances.ini.
std::optional<QList<Target>> rememberedMatching(const QString &programFolder, const QStringList &header);
FileFailure rememberMatching(const QString &programFolder, const QStringList &header, const QList<Target> &columns);

// ---- The plan

// What the register holds, read once.
struct RegisterState {
    QList<store::Pupil> pupils;
    QList<store::ClassRow> classes;
    QList<store::TownRow> towns;
};
RegisterState readRegisterState(const store::Connection &c);

// Values read from a date cell: JJ/MM/AAAA, J/M/AAAA or AAAA-MM-JJ.
std::optional<QDate> parseImportDate(const QString &text);

// Surname, first names and birth date as pupils are told apart: no case,
// accents, hyphens, apostrophes or blanks.
QString identityKey(const QString &noms, const QString &prenoms, const QDate &nele);

struct RefusedLine {
    int line = 0;
    QString reason;
};

struct NewPupil {
    int line = 0;
    store::Pupil pupil;
};

// A pupil of the file already in the register.
struct KnownPupil {
    QList<int> lines;
    store::Pupil existing;
    store::Pupil incoming;  // the existing record with the file's non-empty values written over it
    QStringList given;      // fields (names of Elèves) the file gives a value for
    QStringList differing;  // those of them whose value differs from the register's
    QStringList emptyFilled; // those of them empty in the register
};

// A class of the file that the register lacks: created with this name and
// abbreviation, unless the user maps it to a class of the register.
struct NewClass {
    QString name;
    QString sigle;
    int pupils = 0;
    QString mapTo; // a Classes.Nom_Classe; empty: create it
};

struct NewTown {
    QString codePostal;
    QString name;
};

struct ImportPlan {
    FileKind kind = FileKind::Pupils;
    QList<NewPupil> added;
    QList<KnownPupil> known;
    QList<RefusedLine> refused;
    QList<NewClass> newClasses;
    QList<NewTown> newTowns;
    int lines = 0; // rows of the file read
};

// Every row of the table read through the matching and held against the register.
ImportPlan planImport(const SheetTable &table, const Matching &matching, const RegisterState &state);

// ---- Writing

enum class Policy {
    AddNew,     // add the new pupils only
    FillEmpty,  // and fill the known pupils' empty fields from the file
    Overwrite,  // and write the file's values over the known pupils' fields
};

struct ImportChoices {
    Policy policy = Policy::AddNew;
    bool createClasses = true; // the classes not mapped are created
    bool createTowns = true;
};

struct ImportResult {
    int added = 0;
    int updated = 0;
    int alreadyPresent = 0;
    int classesCreated = 0;
    int townsCreated = 0;
    QString copy; // the safety copy made first, full path
};

class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString &message) : std::runtime_error(message.toStdString()), message(message) {}
    QString message;
};

// The safety copy's name in Database: "Avant import JJ-MM-AA.mdb", then
// " (2)", " (3)" ... when that one is taken.
QString safetyCopyName(const QString &programFolder, const QDate &today);

// Copies the register into Database (safetyCopyName), then writes the plan in
// one transaction. Throws ImportError (French) when the copy fails, or
// store::StoreError; the register is then as it was.
ImportResult writeImport(const QString &programFolder, const ImportPlan &plan, const ImportChoices &choices,
                         const QDate &today);

// The writing alone, into an open connection, inside a transaction of its own.
ImportResult writePlan(store::Connection &c, const ImportPlan &plan, const ImportChoices &choices);

// The lines of the summary shown before writing, and of the final report.
QStringList summaryLines(const ImportPlan &plan);
QStringList reportLines(const ImportResult &result);

} // namespace tivolan::formats
