#pragma once
// Lists by criterion: the pupils of one class, nationality, canteen tariff,
// town, study choice or activity choice, in one of three layouts.
// Composition only: the pupils, their codes and the frame come in, text out.

#include "frame.h"
#include "list_kinds.h"
#include "store/lookups.h"
#include "store/readers.h"
#include "store/records.h"

#include <QList>
#include <functional>

namespace tivolan::documents {


bool isCriterionKind(int seliste);

enum class CriterionLayout { Standard, WithAddresses, CallList };
CriterionLayout layoutOf(int seliste);

// The list-kind text put in the title (and kept by the dashboard).
// `label` is the criterion label; only the activity kinds use it.
QString genreliste(int seliste, const QString &label);

// The short forms printed beside each pupil.
class PupilCodes {
public:
    virtual ~PupilCodes() = default;
    virtual QString sigleClasse(const QString &classe) const = 0;
    virtual QString sigleNation(const QString &nationalite) const = 0;
    virtual store::TownNames town(const QString &codePostal) const = 0;
};

// The codes answered from the reference tables read once.
class ReferenceCodes : public PupilCodes {
public:
    explicit ReferenceCodes(const store::ReferenceLookups &lookups) : lookups_(lookups) {}
    QString sigleClasse(const QString &classe) const override { return lookups_.sigleClasse(classe); }
    QString sigleNation(const QString &n) const override { return lookups_.sigleNation(n); }
    store::TownNames town(const QString &cp) const override { return lookups_.town(cp); }

private:
    const store::ReferenceLookups &lookups_;
};

// What the list is about.
struct CriterionSelection {
    int seliste = kind::Classe;
    QString label;    // criterion label ("Classe", "Nationalité", an activity's name ...)
    QString value;    // the value the pupils were selected on
    QString townName; // kind 8: the town's name, printed after the postal code
};

// Called after each pupil is written: (pupils done, pupils in all).
using PupilProgress = std::function<void(int, int)>;

// The whole document. `pupils` are already in the order to print.
QString composeCriterionList(const CriterionSelection &selection, const store::PupilRows &pupils,
                             const PupilCodes &codes, const SchoolFrame &frame, const QDate &today,
                             const PupilProgress &progress = {});

} // namespace tivolan::documents
