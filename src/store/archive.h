#pragma once
// The register of removed pupils. A removal moves the pupil's row out of
// Elèves into this table, with the date of removal and the class left; a
// re-enrolment moves it back. Files made before the register existed get the
// table on the first removal; until then they read as an empty register.

#include "connection.h"
#include "records.h"

#include <QDate>
#include <QList>
#include <optional>

namespace tivolan::store {

struct RemovedPupil {
    int archiveId = 0; // Rad_Id
    Pupil pupil;       // as it was in Elèves, its former record number in pupil.id
    QDate removedOn;
    QString classLeft;
};

// Whether the file holds the register.
bool hasArchive(const Connection &c);
// Adds the register to a file of this program that has none.
void ensureArchive(const Connection &c);

// Moves the pupil `id` into the register, in the caller's transaction: the
// row copied with the date and the class left, then deleted from Elèves.
// False (nothing written) when there is no such pupil.
bool archivePupilRow(const Connection &c, int id, const QDate &removedOn);
// The same in a transaction of its own.
bool archivePupil(const Connection &c, int id, const QDate &removedOn);

// Every removed pupil, in alphabetical order of surname, then first names.
QList<RemovedPupil> readRemovedPupils(const Connection &c);
std::optional<RemovedPupil> readRemovedPupil(const Connection &c, int archiveId);

// Puts the removed pupil back into Elèves exactly as he was, under his former
// record number when no pupil holds it, otherwise under a new one, and takes
// him out of the register, in one transaction. The record number given, or
// nothing when he is no longer in the register.
std::optional<int> reenrolPupil(const Connection &c, int archiveId);

} // namespace tivolan::store
