#pragma once
// The statistical survey asked for by the education administration after each
// start of the school year: four tables (pupils by class, by nationality, by
// town of residence, and by year of birth, school level and sex).
//
// Counting and composition are pure functions; BuildStatisticalTables is the
// menu command (`enquete`) that asks, reads the database once and hands the
// document over.

#include "frame.h"
#include "sink.h"
#include "store/connection.h"
#include "store/records.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace tivolan::documents {

// The eight columns of table 4, in their order.
enum class SchoolLevel { MAT, CP, CE1, CE2, CM1, CM2, CLIN, SPEC };
inline constexpr int kSchoolLevelCount = 8;

// The level of a class from the first characters of its name, compared with
// letter case: "CP", "CE1", "CE2", "CM1", "CM2", "CLIN", "SPE" (SPEC);
// everything else is MAT.
SchoolLevel ClassLevel(const QString &className);

// "MAT", "CP", ... "SPEC".
QString SchoolLevelName(SchoolLevel level);

// Table 4 covers the 13 birth years Y-2 (youngest) down to Y-14.
inline constexpr int kSurveyYearCount = 13;

// One pupil with a class, as the survey sees it.
struct SurveyPupil {
    QString classe;                // never empty
    QString nationalite;           // "???" when the field is missing
    QString codePostal;            // "???" when the field is missing
    QString sexe;                  // as stored; empty when missing
    std::optional<int> birthYear;  // none when the date of birth is missing
};

// The three reference tables, each in identifier order.
struct SurveyReferences {
    QList<store::ClassRow> classes;
    QList<store::NationRow> nations;
    QList<store::TownRow> towns;
};

using SurveyMatrix = std::array<std::array<int, kSchoolLevelCount>, kSurveyYearCount>;

struct SurveyCounts {
    int total = 0;        // pupils counted
    int boys = 0;         // Sexe "1"
    int girls = 0;        // Sexe "2"
    QList<int> classes;   // one per reference row, in the same order
    QList<int> nations;
    QList<int> towns;
    int youngestYear = 0; // Y-2, the first row of table 4
    SurveyMatrix boysByYear{};  // [year row][level]
    SurveyMatrix girlsByYear{};
};

// Counts every pupil in tables 1 to 3 (exact, case-sensitive matches; a
// pupil counts for every row that matches, so for each of two towns sharing
// a postal code). Table 4 takes only sexes "1" and "2" born in one of the
// 13 years before currentYear - 1.
SurveyCounts CountSurvey(const QList<SurveyPupil> &pupils, const SurveyReferences &references, int currentYear);

// n as a percentage of total: a blank and the number (no zero before the
// decimal point), cut to 6 characters: 200 of 245 gives " 81.63".
QString SurveyPercentage(int n, int total);

// The whole document: header block, the four tables, the date line.
QString ComposeStatisticalTables(const SurveyReferences &references, const SurveyCounts &counts,
                                 const SchoolFrame &frame, const QDate &today);

// Everything between the confirmation and the hand-over, minus the windows:
// header pieces, the three reference tables and the one query for the
// pupils, the counts, the composition. Nothing when a reference table is
// empty or no pupil has a class; database errors are thrown (StoreError).
// `rows`, when given, receives what makes the tables' rows for a spreadsheet.
std::optional<QString> buildStatisticalDocument(const store::Connection &conn, const QString &anneeScolaire,
                                                const QDate &today, RowsMaker *rows = nullptr);

// The four tables as rows for a spreadsheet, one row a count: "Tableau",
// "Rubrique" (class, nationality, town; year and sex in table 4), "Détail"
// (sigle, postal code; level in table 4), "Effectif".
DocumentRows statisticsRows(const SurveyReferences &references, const SurveyCounts &counts);

// The menu command `enquete`. True when a document was handed over.
bool BuildStatisticalTables(CommandContext &ctx);

QString surveyConfirmationText();
QString surveyFailureText();
inline const QString kSurveyConfirmTitle = QStringLiteral("Edition des tableaux statistiques");
inline const QString kSurveyFailureTitle = QStringLiteral("Opération impossible !");

} // namespace tivolan::documents
