#pragma once
// The register of removed pupils. A removal moves the pupil's row out of
// Elèves into this table, with the date of removal and the class left; a
// re-enrolment moves it back. Files made before the register existed get the
// table on the first removal; until then they read as an empty register.

#include "connection.h"
#include "records.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace tivolan::store {

struct RemovedPupil {
    int archiveId = 0; // Rad_Id
    Pupil pupil;       // as it was in Elèves, its former record number in pupil.id
    QDate removedOn;
    QString classLeft;
    QString destination; // the school or town the pupil left for; empty when not given
    // What the certificate showed on the day of the removal; missing for
    // pupils removed before it was kept (today's tables are read then).
    std::optional<QString> classSigle, schoolName, director;
    std::optional<int> directorSex;
    QString corrections; // one line per correction made since
};

// Whether the file holds the register.
bool hasArchive(const Connection &c);
// Whether the file holds a table of that name.
bool hasTable(const Connection &c, const QString &table);
// Adds the register to a file of this program that has none.
void ensureArchive(const Connection &c);

// Moves the pupil `id` into the register, in the caller's transaction: the
// row copied with the date, the class left, the destination (empty: none)
// and what the certificate shows today (class abbreviation, school, head of
// school), then deleted from Elèves. False (nothing written) when there is
// no such pupil.
bool archivePupilRow(const Connection &c, int id, const QDate &removedOn, const QString &destination = {});
// The same in a transaction of its own.
bool archivePupil(const Connection &c, int id, const QDate &removedOn, const QString &destination = {});

// One field of a removed pupil's record set to a new value (a missing value
// for an empty text).
struct FieldChange {
    QString field; // a field of the register, as named there
    QVariant value;
};
// Corrects the record of a removed pupil, in one transaction, and adds one
// line per changed field to its trace: the day, the field, the former and
// the new value. Fields whose value does not change are left out. The
// number of fields changed; nothing when he is no longer in the register.
// The record number, the key and the trace itself cannot be changed.
std::optional<int> correctRemovedPupil(const Connection &c, int archiveId, const QList<FieldChange> &changes,
                                       const QDate &today);

// The fields the lightening erases: telephones, e-mail, observations and
// information. What the legal register needs stays.
const QStringList &lightenedFields();
struct LighteningCandidate {
    int archiveId = 0;
    QString noms, prenoms;
    QDate removedOn;
    QStringList filled; // the fields among lightenedFields() that hold something
};
// The removed pupils removed before `before` whose record holds something
// the lightening erases, in order of removal.
QList<LighteningCandidate> lighteningPreview(const Connection &c, const QDate &before);
// Erases those fields of those records, in one transaction; the number of records lightened.
int lightenRemovedPupils(const Connection &c, const QDate &before);
// Deletes the record of one removed pupil for good; false when he is no longer there.
bool purgeRemovedPupil(const Connection &c, int archiveId);

// The promotions done.
struct PromotionDone {
    QString schoolYear; // "2025-2026", the school year it ended
    QDate doneOn;
};
// The last promotion recorded (the latest school year), nothing when none.
std::optional<PromotionDone> lastPromotion(const Connection &c);
// Records a promotion, in the caller's transaction.
void recordPromotion(const Connection &c, const PromotionDone &done);

// Every removed pupil, in alphabetical order of surname, then first names.
QList<RemovedPupil> readRemovedPupils(const Connection &c);
std::optional<RemovedPupil> readRemovedPupil(const Connection &c, int archiveId);

// Puts the removed pupil back into Elèves exactly as he was, under his former
// record number when no pupil holds it, otherwise under a new one, and takes
// him out of the register, in one transaction. The record number given, or
// nothing when he is no longer in the register.
std::optional<int> reenrolPupil(const Connection &c, int archiveId);

} // namespace tivolan::store
