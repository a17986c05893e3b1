#pragma once
// The year-end promotion: every class goes to the class chosen for it next
// year, the pupils of the last class leave the school. The database is first
// saved in Database under a name that says so; the whole move is one
// transaction; undoing it is restoring that copy.

#include "common/clock.h"
#include "common/dialogs.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tivolan::maintenance {

struct ClassMove {
    QString from;   // a class name as the pupils hold it
    int pupils = 0; // its number of pupils today
    QString to;     // next year's class; empty: the pupils leave the school
};

// The class proposed for next year from the levels: petite, moyenne, grande
// section, CP, CE1, CE2, CM1, CM2, then leaving the school (an empty text).
// Among the classes of the next level, the one with the same remainder of
// name ("CP A" -> "CE1 A") is preferred. CLIN, special classes, and classes
// whose next level has no class stay where they are.
QString proposedNextClass(const QString &className, const QStringList &classes);

// Every class of the Classes table (its order), then any class held by
// pupils but missing from the table, with its number of pupils and the
// proposed class. Throws store::StoreError.
QList<ClassMove> promotionPlan(const QString &folder);

// The numbers per class once the plan is carried out, in the plan's order,
// followed by the number of pupils leaving the school (under an empty name).
QList<QPair<QString, int>> resultingNumbers(const QList<ClassMove> &plan);

// "Avant passage 2026-2027.mdb": the school year being ended on `today`.
QString promotionCopyName(const QDate &today);

struct PromotionOutcome {
    bool done = false;
    int moved = 0; // pupils put in another class
    int left = 0;  // pupils archived as removed
    QString copy;  // the copy made first, its full path
};

// Asks for confirmation, saves the database under promotionCopyName in
// Database (" (2)", " (3)" ... added when a copy of that name is there), then in one transaction moves every pupil of each class to the
// class of the plan and archives the leavers (removed on `today`), and
// reports the counts and the copy to restore to undo it.
PromotionOutcome runPromotion(Dialogs &dialogs, const Clock &clock, const QString &folder, const QList<ClassMove> &plan);

} // namespace tivolan::maintenance
