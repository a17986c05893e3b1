#pragma once
// The dashboard's controls as a screen reader and the keyboard meet them.

namespace tivolan::dashboard {

class Accueil;

// Names the lists, the search field and the mode buttons, and makes the
// action mode follow the mode buttons however they are checked (a click,
// the keyboard, a screen reader's action). Run once the widgets are built.
void nameDashboardControls(Accueil *accueil);

// A dashboard made larger than its design (maximised) gives the room to its
// two lists; the labels below them follow. Smaller, it keeps the design.
void growListsWithWindow(Accueil *accueil);

} // namespace tivolan::dashboard
