#pragma once
// Lists of the whole school: the alphabetical register of every pupil, the
// same register with each pupil's address, the pupils who eat at the canteen
// and the pupils born in a given year. Each command asks, reads the pupils
// with one query and the reference tables once, composes and hands over.

#include "criterion_list.h"
#include "sink.h"

#include <QList>
#include <optional>

namespace tivolan::documents {

// ---- Composition: pupils (already in printing order), codes, frame and
// today's date in, text out. `progress` is called after each pupil.

// Menu alphabetotal: one standard row per pupil.
QString composeAlphabeticalRegister(const store::PupilRows &pupils, const PupilCodes &codes,
                                    const SchoolFrame &frame, const QDate &today, const PupilProgress &progress = {});

// Menu adresses: three lines per pupil (row, address, dashes).
QString composeAddressRegister(const store::PupilRows &pupils, const PupilCodes &codes, const SchoolFrame &frame,
                               const QDate &today, const PupilProgress &progress = {});

// Menus listetotaleresto and listetous. With `callListRows` (the dashboard
// shows the call-list kind) the rows hold only number, surname and first names.
QString composeCanteenList(const store::PupilRows &pupils, const PupilCodes &codes, const SchoolFrame &frame,
                           const QDate &today, bool callListRows, const PupilProgress &progress = {});

// Menu naissance: `year` as it appears in the title ("1985").
QString composeBirthYearList(const QString &year, const store::PupilRows &pupils, const PupilCodes &codes,
                             const SchoolFrame &frame, const QDate &today, const PupilProgress &progress = {});

// The year asked for, from the input box's answer: fewer than 4 characters
// are completed with "19" when their value is above 80, "20" otherwise
// ("85" gives "1985", "07" "2007", "5" "205"); longer answers are kept.
// Nothing when the answer is not a whole number.
std::optional<QString> birthYearFromAnswer(const QString &answer);

// ---- Commands. Each returns true when a document was handed over.

bool runAlphabeticalRegister(CommandContext &ctx);     // menu alphabetotal
bool runAddressRegister(CommandContext &ctx);          // menu adresses
bool runCanteenList(CommandContext &ctx, int seliste); // menus listetotaleresto, listetous
bool runBirthYearList(CommandContext &ctx);            // menu naissance

// ---- Message texts.
inline const QString kNoDataTitle = QStringLiteral("Absence de données");
inline const QString kNoDataText = QStringLiteral("Base de données inexistante, vide, ou déplacée...");
inline const QString kBirthYearTitle = QStringLiteral("Liste des élèves par année de naissance");
inline const QString kBirthYearProposed = QStringLiteral("année de naissance");
QString birthYearPrompt();
inline const QString kBirthYearFailureTitle = QStringLiteral("Echec: recherche infructueuse ");
QString birthYearFailureText();

} // namespace tivolan::documents
