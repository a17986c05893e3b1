#pragma once
// The year-end promotion: each pupil goes to the class chosen for him next
// year (proposed from the levels the class names tell), stays where he is,
// or leaves the school. The database is first saved in Database under a
// name that says so; the whole move is one transaction; undoing it is
// restoring that copy. The promotions done are remembered, so that a second
// promotion of the same school year is asked about first.

#include "common/clock.h"
#include "common/dialogs.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tivolan::maintenance {

// Levels, from the toute petite section to CM2.
enum Level { TPS = 0, PS, MS, GS, CP, CE1, CE2, CM1, CM2 };
QString levelName(int level);

// The levels a class name tells ("CE1-CE2" two, "Cours moyen 2" one, "TPS-PS"
// two; "CLIN", "ULIS", "UPE2A" and special classes none, whatever else their
// name says), in increasing order, and the rest of the name ("CP A" -> "a").
struct ClassLevels {
    QList<int> levels;
    QString rest;
};
ClassLevels classLevels(const QString &className);

// The school year a promotion done on `today` ends: the one running, July and
// August still belonging to the one that has just ended (10 July and 15
// August 2027 both end 2026-2027). Its first year.
int endingSchoolYear(const QDate &today);
// "2026-2027".
QString schoolYearText(int firstYear);
// The day before 1 September that closes it: the default date of removal of the leavers.
QDate endOfSchoolYear(int firstYear);

struct PromotionPupil {
    int id = 0;
    QString noms, prenoms;
    QDate nele;
    QString from;        // the class today; empty: no class
    QString to;          // next year's class (== from: stays); ignored when he leaves
    bool leaves = false; // leaves the school (kept in the register of removed pupils)
};

struct PromotionPlan {
    int firstYear = 0;  // the school year ended
    QDate removedOn;    // date of removal of the leavers
    QStringList classes; // every class: those of the table, then those held by pupils only
    QList<PromotionPupil> pupils; // by class (the order of `classes`, pupils without a class last), then name
};

// The destination proposed for a pupil of class `from` born on `nele`, at the
// end of school year `firstYear`. In a class of several levels the pupil's
// level is told by his year of birth (the level of his age, or the nearest of
// the class's levels); he goes to the next level: a class of that level
// alone (the same rest of name first), else his own class if it also teaches
// that level, else a class of several levels that teaches it. The pupils of
// the school's highest level leave; a pupil without class, of a special
// class, or whose next level has no class stays.
struct Destination {
    QString to;
    bool leaves = false;
};
Destination proposedDestination(const QString &from, const QDate &nele, int firstYear, const QStringList &classes);

// The class proposed for the pupils of a one-level class (its first level for
// a class of several): the destination above for a pupil of that level; an
// empty text when they leave.
QString proposedNextClass(const QString &className, const QStringList &classes);

// Reads the classes and the pupils and proposes each pupil's destination for
// the school year ending on `today`. Throws store::StoreError.
PromotionPlan promotionPlan(const QString &folder, const QDate &today);
// Proposes again every destination (after the school year was changed).
void proposeAll(PromotionPlan &plan);

// The numbers per class once the plan is carried out, in the order of the
// classes (then any class named only as a destination), followed by the
// pupils without a class (under "(sans classe)") when there are, and the
// number of pupils leaving the school (under an empty name).
QList<QPair<QString, int>> resultingNumbers(const PromotionPlan &plan);
inline const QString kNoClass = QStringLiteral("(sans classe)");

// "Avant passage 2026-2027.mdb": the school year being ended.
QString promotionCopyName(int firstYear);

struct PromotionOutcome {
    bool done = false;
    int moved = 0;          // pupils put in another class
    int left = 0;           // pupils archived as removed
    QList<int> leaverIds;   // their keys in the register, for their certificates
    QString copy;           // the copy made first, its full path
};

// Asks first, naming it, when a promotion of this school year (or a later
// one) was already done; asks for confirmation; saves the database under
// promotionCopyName in Database (" (2)", " (3)" ... added when a copy of that
// name is there); then in one transaction moves each pupil, archives the
// leavers (removed on plan.removedOn) and records the promotion; reports the
// counts and the copy to restore to undo it.
PromotionOutcome runPromotion(Dialogs &dialogs, const Clock &clock, const QString &folder, const PromotionPlan &plan);

} // namespace tivolan::maintenance
