#pragma once
// What the four buttons and the list menu items choose for the criteria
// list: its kind, the button shown in capitals, the caption of sel1 and the
// count texts of etat1.

#include <QString>

namespace tivolan::dashboard {

struct CriteriaChoice {
    int seliste = 0;   // the kind of list
    int button = 0;    // 1 to 4 shown in capitals, 0 for none
    QString caption;   // sel1
    QString countText; // after the count
    QString emptyText; // when the table has no row
};

// Bouton1 to Bouton4.
CriteriaChoice buttonChoice(int button);

// A menu item of the LISTES or GESTION CANTINE menus choosing that kind.
// `activityCaption` is the caption of the activity kinds (from the school record).
CriteriaChoice menuChoice(int which, const QString &activityCaption = {});

// The caption of an activity kind, from the activity's name.
QString activityCaption(const QString &activityName);

// The etat1 text for a table of `rows` rows.
QString countLabel(const CriteriaChoice &c, int rows);

} // namespace tivolan::dashboard
