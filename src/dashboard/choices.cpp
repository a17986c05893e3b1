/*
 * Turns a button number or a menu's kind of list into the texts and settings of the criteria list.
 * Both entries return the same structure, and menuChoice borrows from buttonChoice where the two
 * agree; countLabel then picks its count text or its empty text.
 */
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
        return {kind::Classe, 1, QStringLiteral(" Sélection = par classe simple"), kClassCount, kNoClass};
    case 2:
        return {kind::Nation, 2, QStringLiteral(" Sélection = par nationalité"), QStringLiteral(" nationalités"),
                QStringLiteral(" Aucune nationalité")};
    case 3:
        return {kind::Tarif, 3, QStringLiteral("Sélection = par tarif repas"), QStringLiteral(" tarifs repas"),
                QStringLiteral(" Aucun tarif défini")};
    // Takes 4 and any other number.
    default:
        return {kind::Commune, 4, QStringLiteral("Sélection = par commune"), QStringLiteral(" communes définies"),
                QStringLiteral(" Aucune commune")};
    }
}

// The three class kinds share button 1 and the count texts; seliste keeps them apart.
CriteriaChoice menuChoice(int which, const QString &activityCaption)
{
    switch (which) {
    case kind::Classe:
        return {which, 1, QStringLiteral(" Sélection = par classe complète"), kClassCount, kNoClass};
    case kind::ClasseAdresses:
        return {which, 1, QStringLiteral(" Sélection = Classes + adresses"), kClassCount, kNoClass};
    case kind::Appel:
        return {which, 1, QStringLiteral(" Sélection = Liste d'appel par classe"), kClassCount, kNoClass};
    case kind::Nation: {
        CriteriaChoice c = buttonChoice(2);
        return c;
    }
    // Replaces two texts only; the kind, button and empty text remain those of button 3.
    case kind::Tarif: {
        CriteriaChoice c = buttonChoice(3);
        c.caption = QStringLiteral(" Sélection = par tarif repas");
        c.countText = QStringLiteral(" tarifs-repas");
        return c;
    }
    case kind::Commune:
        return buttonChoice(4); // the same caption as Bouton4
    // Button 0: none is shown in capitals.
    case kind::Etude:
        return {which, 0, QStringLiteral(" Elèves inscrits à l'étude surveillée"), QStringLiteral(" critères de tri"),
                QStringLiteral(" Aucun critère de tri")};
    // Reached by the activity kinds and any kind not listed, with the caller's caption.
    default:
        return {which, 0, activityCaption, QStringLiteral(" critères de tri"), QStringLiteral(" Aucun critère de tri")};
    }
}

QString countLabel(const CriteriaChoice &c, int rows)
{
    // Zero rows with buttonChoice(2) gives " Aucune nationalité".
    return rows > 0 ? PlainNumber(rows) + c.countText : c.emptyText;
}

QString activityCaption(const QString &activityName) { return activityName + QStringLiteral(": Inscrits"); }

} // namespace tivolan::dashboard
