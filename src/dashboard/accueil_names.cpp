/*
 * Finishes a dashboard whose widgets already exist, finding them by object name. One function
 * gives the controls their accessible names and ties the action mode to the state of the option
 * buttons. The other attaches an event filter to the central widget, which records the original
 * rectangles once and recomputes the layout from them at each resize. Both must therefore run
 * after the controls are built, and the second while they are still at their design positions.
 */
#include "accueil_names.h"

#include "accueil.h"
#include "common/accessibility.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QRadioButton>

namespace tivolan::dashboard {

void nameDashboardControls(Accueil *accueil)
{
    auto find = [accueil](const char *name) { return accueil->findChild<QWidget *>(QString::fromUtf8(name)); };
    nameControl(find("zl1"), QStringLiteral("Liste de sélection"),
                QStringLiteral("Double-clic ou Entrée sur une ligne : la liste des élèves de ce critère. "
                               "Les boutons Classes, Nations, Cantine et Villes changent de liste."));
    nameControl(find("zl2"), QStringLiteral("Liste des élèves inscrits"),
                QStringLiteral("Double-clic ou Entrée sur un élève : l'action du mode choisi (F, M, R ou S). "
                               "Taper les premières lettres d'un nom y conduit."));
    nameControl(find("rechercheEleve"), QStringLiteral("Rechercher un(e) élève"),
                QStringLiteral("Nom ou prénom : la liste des élèves ne garde que ceux qui commencent ainsi."));
    // The buddy link ties the caption to the list, for assistive tools and for a mnemonic in the
    // label.
    if (auto *sel1 = accueil->findChild<QLabel *>(QStringLiteral("sel1")))
        sel1->setBuddy(find("zl1"));
    // The order of the rows is the mode number: row 0 is mode 1, row 3 is mode 4.
    const struct {
        const char *option, *name;
    } modes[] = {{"o1", "F : Fiche individuelle"},
                 {"O2", "M : Modification d'une fiche-élève"},
                 {"O3", "R : Radiation d'un(e) élève"},
                 {"O4", "S : Certificat de scolarité"}};
    for (int i = 0; i < 4; ++i) {
        auto *option = accueil->findChild<QRadioButton *>(QString::fromUtf8(modes[i].option));
        if (!option)
            continue;
        nameControl(option, QString::fromUtf8(modes[i].name), QStringLiteral("Mode d'action sur la liste des élèves"));
        // A screen reader checks the button without clicking it: the mode
        // follows the button's state, not the click.
        QObject::connect(option, &QRadioButton::toggled, accueil, [accueil, mode = i + 1](bool on) {
            // Changing mode toggles two buttons; the one being unchecked arrives with false and is
            // ignored. A mode that is already current is not chosen again.
            if (on && accueil->choix() != mode)
                accueil->chooseMode(mode, false);
        });
    }
}

namespace {

// Child of the central widget, which deletes it. It needs no signals or slots, only the event
// filter.
class ListGrowth : public QObject {
public:
    explicit ListGrowth(QWidget *central) : QObject(central), central_(central)
    {
        // A name that is not found is simply left out and never moved.
        for (const char *name : {"zl1", "zl2", "etat1", "nombase", "etat2", "rechercheEleve", "sel2"})
            if (auto *w = central->findChild<QWidget *>(QString::fromLatin1(name)))
                places_.insert(w, w->geometry());
        // The design's size: its controls and a margin around them.
        int right = 0, bottom = 0, margin = 1 << 20;
        for (const QRect &r : std::as_const(places_)) {
            // QRect::right() is the last pixel inside, hence the added 1: left 10 and width 100
            // give right() 109 and an edge at 110.
            right = qMax(right, r.right() + 1);
            bottom = qMax(bottom, r.bottom() + 1);
            margin = qMin(margin, r.left());
        }
        // The smallest left margin is repeated on the right and at the bottom: an edge at 110 with
        // a margin of 10 gives a width of 120.
        design_ = QSize(right + margin, bottom + margin);
        central->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == central_ && event->type() == QEvent::Resize) {
            place();
        }
        // The event goes on to the central widget, which still handles its own resize.
        return false;
    }

private:
    void place()
    {
        // Only growth counts: for a design width of 800, a window of 1000 gives 200 and one of 700
        // gives 0.
        const int dx = qMax(0, central_->width() - design_.width());
        const int dy = qMax(0, central_->height() - design_.height());
        for (auto it = places_.cbegin(); it != places_.cend(); ++it) {
            // Starts from the recorded rectangle, not the current one, so repeated resizes do not
            // add up.
            QRect r = it.value();
            const QString name = it.key()->objectName();
            if (name == QLatin1String("zl1"))
                r.setHeight(r.height() + dy);
            else if (name == QLatin1String("zl2"))
                r.setSize(r.size() + QSize(dx, dy));
            else if (name == QLatin1String("rechercheEleve") || name == QLatin1String("sel2"))
                r.setWidth(r.width() + dx);
            else if (name == QLatin1String("etat2"))
                r.translate(dx, dy);
            else
                r.translate(0, dy);
            it.key()->setGeometry(r);
        }
    }

    QWidget *central_;
    QSize design_;
    QHash<QWidget *, QRect> places_;
};

} // namespace

void growListsWithWindow(Accueil *accueil)
{
    // Not a leak: the parent given to the constructor owns the object.
    if (QWidget *central = accueil->centralWidget())
        new ListGrowth(central);
}

} // namespace tivolan::dashboard
