#pragma once
// Keeping only what is needed in the register of removed pupils: the records
// of pupils removed long ago are lightened (telephones, e-mail, observations
// and information erased; what the legal register needs stays), after a
// preview and a safety copy; one removed pupil can be purged for good. The
// decision flow of both commands, through the dialogs port.

#include "common/clock.h"
#include "common/dialogs.h"

#include <QString>

namespace tivolan::reg {

inline const QString kLighteningTitle = QStringLiteral("Allègement des fiches des élèves radiés");
inline const QString kPurgeTitle = QStringLiteral("Effacement d'une fiche radiée");

// "Avant allègement 15-12-26.mdb" in Database, " (2)" ... when taken.
QString safetyCopyName(const QString &folder, const QString &prefix, const QDate &today);

// Asks the number of years (1 proposed), shows what will be erased, makes the
// safety copy, lightens. The number of records lightened (0 when nothing was
// done).
int runLightening(Dialogs &dialogs, const Clock &clock, const QString &folder);

// Asks, naming the pupil, makes the safety copy, deletes the record. True when done.
bool runPurge(Dialogs &dialogs, const Clock &clock, const QString &folder, int archiveId);

} // namespace tivolan::reg
