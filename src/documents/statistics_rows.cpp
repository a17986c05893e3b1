/*
 * Flattens the survey into one list of rows, table after table, through a single helper that
 * appends the four cells. Tables 1 to 3 pair reference row i with count i, so the references must
 * be the very lists, in the same order, that the counts were made from.
 */
#include "statistics.h"

namespace tivolan::documents {

DocumentRows statisticsRows(const SurveyReferences &references, const SurveyCounts &counts)
{
    DocumentRows out;
    out.header = {QStringLiteral("Tableau"), QStringLiteral("Rubrique"), QStringLiteral("Détail"),
                  QStringLiteral("Effectif")};
    // The cells must follow the order of the header, and startRow must come before them.
    const auto row = [&out](const QString &table, const QString &rubric, const QString &detail, int count) {
        out.rows.startRow();
        out.rows << table << rubric << detail << count;
    };
    const QString t1 = QStringLiteral("1 - Classes");
    // value(i) gives 0 where the list of counts is shorter than the reference table.
    for (qsizetype i = 0; i < references.classes.size(); ++i)
        row(t1, references.classes[i].nom, references.classes[i].sigle, counts.classes.value(i));
    const QString t2 = QStringLiteral("2 - Nationalités");
    for (qsizetype i = 0; i < references.nations.size(); ++i)
        row(t2, references.nations[i].nationalite, references.nations[i].sigle, counts.nations.value(i));
    const QString t3 = QStringLiteral("3 - Communes");
    for (qsizetype i = 0; i < references.towns.size(); ++i)
        row(t3, references.towns[i].nomVille, references.towns[i].codePostal, counts.towns.value(i));
    const QString t4 = QStringLiteral("4 - Année de naissance, niveau et sexe");
    for (int y = 0; y < kSurveyYearCount; ++y) {
        // Each row is one year older: a youngestYear of 2001 runs down to 1989.
        const QString year = QString::number(counts.youngestYear - y);
        // All levels for boys come before those for girls, so table 4 has 13 x 16 = 208 rows.
        for (int l = 0; l < kSchoolLevelCount; ++l)
            row(t4, year + QStringLiteral(" - Garçons"), SchoolLevelName(SchoolLevel(l)), counts.boysByYear[y][l]);
        for (int l = 0; l < kSchoolLevelCount; ++l)
            row(t4, year + QStringLiteral(" - Filles"), SchoolLevelName(SchoolLevel(l)), counts.girlsByYear[y][l]);
    }
    return out;
}

} // namespace tivolan::documents
