#include "choices.h"

#include "common/text.h"
#include "lines.h"

namespace tivolan::dashboard {

namespace {

const QString kClassCount = QStringLiteral(" sections de classe");
const QString kNoClass = QStringLiteral(" Aucune classe créée");

} // namespace

CriteriaChoice buttonChoice(int button)
{
    switch (button) {
    case 1:
        return {ClassSimple, 1, QStringLiteral(" Sélection = par classe simple"), kClassCount, kNoClass};
    case 2:
        return {Nationality, 2, QStringLiteral(" Sélection = par nationalité"), QStringLiteral(" nationalités"),
                QStringLiteral(" Aucune nationalité")};
    case 3:
        return {Tariff, 3, QStringLiteral("Sélection = par tarif repas"), QStringLiteral(" tarifs repas"),
                QStringLiteral(" Aucun tarif défini")};
    default:
        return {Town, 4, QStringLiteral("Sélection = par commune"), QStringLiteral(" communes définies"),
                QStringLiteral(" Aucune commune")};
    }
}

CriteriaChoice menuChoice(int kind, const QString &activityCaption)
{
    switch (kind) {
    case ClassSimple:
        return {kind, 1, QStringLiteral(" Sélection = par classe complète"), kClassCount, kNoClass};
    case ClassWithAddress:
        return {kind, 1, QStringLiteral(" Sélection = Classes + adresses"), kClassCount, kNoClass};
    case CallList:
        return {kind, 1, QStringLiteral(" Sélection = Liste d'appel par classe"), kClassCount, kNoClass};
    case Nationality: {
        CriteriaChoice c = buttonChoice(2);
        return c;
    }
    case Tariff: {
        CriteriaChoice c = buttonChoice(3);
        c.caption = QStringLiteral(" Sélection = par tarif repas");
        c.countText = QStringLiteral(" tarifs-repas");
        return c;
    }
    case Town: {
        CriteriaChoice c = buttonChoice(4);
        c.caption = QStringLiteral(" Sélection = par commune");
        return c;
    }
    case Study:
        return {kind, 0, QStringLiteral(" Elèves inscrits à l'étude surveillée"), QStringLiteral(" critères de tri"),
                QStringLiteral(" Aucun critère de tri")};
    default:
        return {kind, 0, activityCaption, QStringLiteral(" critères de tri"), QStringLiteral(" Aucun critère de tri")};
    }
}

QString countLabel(const CriteriaChoice &c, int rows)
{
    return rows > 0 ? PlainNumber(rows) + c.countText : c.emptyText;
}

QString activityCaption(int kind, const QString &schoolName)
{
    const QString name = schoolName.trimmed().isEmpty()
                             ? (kind == ActivityA ? QStringLiteral("Activité A") : QStringLiteral("Activité B"))
                             : schoolName;
    return name + QStringLiteral(": Inscrits");
}

} // namespace tivolan::dashboard
