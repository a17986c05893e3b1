/*
 * Gives the record window's boxes, labels and buttons the names and descriptions that assistive
 * tools read, and ties captions to their boxes. The controls are found by object name below the
 * central widget, so the window must be built first. The first pass works through a table of
 * captions, then names the controls that have no row in it, and ends by giving the two activity
 * lists their fallback names. The activity pass can be run again alone whenever the activities
 * change.
 */
#include "saisie_names.h"

#include "common/accessibility.h"

#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include <tuple>

namespace tivolan::record {

namespace {

// One row ties a caption to a box. The label is matched on its displayed text and the control on
// its object name, so changing either in the window without changing the row breaks the link. A
// null name or description means that the row supplies none. The strings hold accented letters and
// are read as UTF-8.
struct Caption {
    const char *label;       // the caption's text as shown
    const char *control;     // the box it captions
    const char *name;        // the name read, when the caption alone says too little
    const char *description; // what to type, when it helps
};

// Captions in the window's order.
const Caption kCaptions[] = {
    {"NOM :", "Noms_Elèves", "Nom de l'élève", "Nom de famille, mis en capitales"},
    {"Prénom :", "Prenoms", nullptr, "La première lettre est mise en capitale"},
    {"Nationalité :", "nomnation", nullptr, "Choisie dans la liste des nationalités"},
    {"né(e) le :", "Date_naissance", "Né(e) le", "Date de naissance, jour/mois/année (JJ/MM/AAAA)"},
    {"né(e) à :", "Text1", "Né(e) à", "Lieu de naissance"},
    {"Adresse :", "Adresse", nullptr, "Numéro et rue"},
    {"Ville :", "CodePOSTAL", "Ville : code postal", "La commune du code postal s'affiche à côté"},
    {"Père :", "Nom_père", nullptr, nullptr},
    {"Mère :", "Text2", nullptr, nullptr},
    {"Inscrit(e) le :", "Text3", nullptr, "Date d'inscription, jour/mois/année (JJ/MM/AAAA)"},
    {"CLASSE:", "nomdelaclasse", "Classe", "Le sigle de la classe s'affiche à côté"},
    {"Observations:", "observations", "Observations", nullptr},
    {"Informations:", "informations", "Informations", nullptr},
    {"N° registre élèves inscrits :", "numatricule", "Numéro au registre des élèves inscrits", nullptr},
    {"Domicile:", "Text5", "Téléphone du domicile", nullptr},
    {"Tél père:", "Text6", "Téléphone du père", nullptr},
    {"Tél mère:", "Text7", "Téléphone de la mère", nullptr},
    {"Tél +", "Text11", "Autre téléphone", nullptr},
    {"Tarif des repas :", "DBCombo1", nullptr, "Tarif du restaurant scolaire"},
    {"Etude surveillée:", "DBCombo2", "Etude surveillée", nullptr},
    {"Email :", "mailfamille", "Email de la famille", "Adresse électronique de la famille"},
};

} // namespace

// A row whose box is not found is skipped, while a row whose label is not found still gets its
// name and description.
void nameRecordControls(QWidget *central)
{
    const QList<QLabel *> labels = central->findChildren<QLabel *>();
    // Returns the first label whose text is exactly the one sought, spaces and colon included:
    // "CLASSE:" does not match a label showing "CLASSE :". Null when there is none.
    auto labelShowing = [&](const QString &text) -> QLabel * {
        for (QLabel *l : labels)
            if (l->text() == text)
                return l;
        return nullptr;
    };
    for (const Caption &c : kCaptions) {
        QWidget *box = central->findChild<QWidget *>(QString::fromUtf8(c.control));
        QLabel *label = labelShowing(QString::fromUtf8(c.label));
        if (!box)
            continue;
        // Set before the caption is linked, so that the fallback below can read the name back from
        // the box.
        if (c.name)
            nameControl(box, QString::fromUtf8(c.name));
        const QString description = c.description ? QString::fromUtf8(c.description) : QString();
        // With no label to link, the box's present name is passed again, so that only the
        // description is new.
        if (label)
            captionFor(label, box, description);
        else
            nameControl(box, box->accessibleName(), description);
    }
    // The controls from here on have no row in the table, so each is named directly by its object
    // name.
    nameControl(central->findChild<QWidget *>(QStringLiteral("photo")), QStringLiteral("Nom du fichier de la photo"),
                QStringLiteral("Fichier du dossier PHOTOS"));
    nameControl(central->findChild<QWidget *>(QStringLiteral("sexeM")), QStringLiteral("Sexe masculin"));
    nameControl(central->findChild<QWidget *>(QStringLiteral("sexeF")), QStringLiteral("Sexe féminin"));
    nameControl(central->findChild<QWidget *>(QStringLiteral("sexe")), QStringLiteral("Sexe"));
    nameControl(central->findChild<QWidget *>(QStringLiteral("nomcommune")), QStringLiteral("Commune de domicile"));
    nameControl(central->findChild<QWidget *>(QStringLiteral("sclasse")), QStringLiteral("Sigle de la classe"));
    nameControl(central->findChild<QWidget *>(QStringLiteral("Label12")), QStringLiteral("Fiche numéro"));
    nameControl(central->findChild<QWidget *>(QStringLiteral("numbase")), QStringLiteral("Fiche affichée sur le nombre de fiches"));
    nameControl(central->findChild<QWidget *>(QStringLiteral("barre2")), QStringLiteral("Position dans la table des élèves"));
    nameControl(central->findChild<QWidget *>(QStringLiteral("photoeleve")), QStringLiteral("Photo de l'élève"));
    // The navigation buttons show arrows: their tool tips say what they do.
    for (QToolButton *b : central->findChildren<QToolButton *>())
        if (b->accessibleName().isEmpty() && !b->toolTip().isEmpty())
            nameControl(b, b->toolTip());
    // The activities are not known here. Empty strings select the fallback names until a later
    // call brings the real ones.
    nameActivityLists(central, QString(), QString());
}

void nameActivityLists(QWidget *central, const QString &activityA, const QString &activityB)
{
    // Blanks around the activity are dropped: " Musique " gives "Activité : Musique", while an
    // empty or all-blank text gives the fallback, such as "Activité A".
    auto name = [](const QString &activity, const char *fallback) {
        const QString a = activity.trimmed();
        return a.isEmpty() ? QString::fromUtf8(fallback) : QStringLiteral("Activité : ") + a;
    };
    // Each tuple keeps a label, its box, the activity and the fallback together, so that A and B
    // go through the same steps.
    for (const auto &[label, control, activity, fallback] :
         {std::tuple{"DiversA", "Text9", activityA, "Activité A"}, std::tuple{"DiversB", "DBCombo3", activityB, "Activité B"}}) {
        QWidget *box = central->findChild<QWidget *>(QString::fromUtf8(control));
        // The buddy link lets a shortcut in the label move the focus to the box. Naming the box
        // does not depend on it and happens even when the label is not found.
        if (auto *l = central->findChild<QLabel *>(QString::fromUtf8(label)))
            l->setBuddy(box);
        nameControl(box, name(activity, fallback), QStringLiteral("Activité extra-scolaire ou facultative"));
    }
}

} // namespace tivolan::record
