// The dashboard's menu bar: every menu, its items and what they run.
#include "accueil.h"
#include "accueil_names.h"
#include "promotion_window.h"
#include "import_window.h"

#include "maintenance/recovery.h"
#include <QFileInfo>

#include "about_window.h"
#include "choices.h"
#include "clock_setting.h"
#include "maintenance/copies_keeping.h"
#include "help_window.h"
#include "common/fit.h"
#include "common/plain_lines.h"
#include "common/paths.h"
#include "common/safe_file.h"
#include "common/version.h"
#include "common/qtdialogs.h"
#include "common/twips.h"
#include "maintenance/creation.h"
#include "maintenance/database_files.h"
#include "store/connection.h"
#include "store/readers.h"
#include "store/schema.h"
#include "tables/identity.h"

#include <QApplication>
#include <QWindow>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

namespace tivolan::dashboard {

// Builds the whole bar in one pass. Whether an item is enabled is decided here, from the members
// of services_ that are filled at this moment, so services_ must be complete before the call: a
// handler supplied later would leave its item disabled. Each call appends another full set of
// menus to the bar, so it has to run once per dashboard.
void Accueil::buildMenus()
{
    QMenuBar *bar = menuBar();
    // A default QFont carries no settings of its own, so the bar takes the font Qt resolves for it
    // instead of one set on it earlier.
    bar->setFont(QFont());
    // The helper lambdas capture by reference only where they are used up inside this function.
    // The menu and its action in the bar get the same object name, so a lookup by name works
    // whether it searches for a QMenu or a QAction.
    auto menu = [&](const char *name, const QString &caption) {
        QMenu *m = bar->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    // An item without a handler belongs to a command not available yet: shown, disabled.
    auto item = [&](QMenu *m, const char *name, const QString &caption, std::function<void()> handler) {
        // The menu owns the action. The handler is copied into the connection, which drops the
        // checked flag of triggered and ends when the dashboard is destroyed.
        QAction *a = m->addAction(caption);
        // UTF-8 matters for the name "scolarité": read as Latin-1, its last letter would become
        // two characters and a search for the name would fail.
        a->setObjectName(QString::fromUtf8(name));
        if (handler)
            connect(a, &QAction::triggered, this, [handler] { handler(); });
        else
            a->setEnabled(false);
        return a;
    };
    // Returns a handler for one kind of list. The kind is captured by value because the handler
    // runs long after buildMenus has returned.
    auto chooseKind = [this](int k) {
        return [this, k] { chooseKindFromMenu(k); };
    };
    // Mode numbers 1 to 4 are those of the option buttons o1, O2, O3 and O4. The menus pass true
    // as second argument, where the buttons' own toggled handler passes false.
    auto mode = [this](int m) { return [this, m] { chooseMode(m, true); }; };
    // Commands on the database file itself: the windows holding it let go first.
    auto fileCommand = [this](std::function<maintenance::FileOutcome()> command) -> std::function<void()> {
        // The order is fixed: release, command, resume, then the display. The reload comes last so
        // that it runs once the services have resumed. The label changes only if the outcome holds
        // a nombase, and the reload happens only if the outcome asks for it, so a command can end
        // without touching the dashboard. Both hooks are optional and are tested at each click.
        return [this, command] {
            if (services_.releaseDatabase)
                services_.releaseDatabase();
            const maintenance::FileOutcome outcome = command();
            if (services_.resumeDatabase)
                services_.resumeDatabase();
            if (outcome.nombase)
                setFittedText(nombase_, *outcome.nombase);
            if (outcome.reload)
                ReloadDashboard();
        };
    };
    // For a name that is not registered, value() gives an empty function, and item() then shows
    // the entry disabled. The lookup is done once, while the menus are built, not at each click.
    auto document = [this](const char *name) { return services_.documents.value(QString::fromUtf8(name)); };
    // The table editor, after the matching criteria list and a question.
    auto editor = [this](int button, const char *title, const char *question, const QString &table) -> std::function<void()> {
        // Gives an empty handler, hence a disabled item, when there is no table editor to open.
        if (!services_.openTableEditor)
            return {};
        // The capture copies the table name but only the pointers of title and question. Callers
        // must therefore pass text that lives as long as the program, such as string literals; a
        // pointer into a temporary would dangle by the time of the click.
        return [=, this] { editTable(button, QString::fromUtf8(title), QString::fromUtf8(question), table); };
    };
    // Shared by the two items that open the restaurant tariffs, one in the ECOLE menu and one in
    // GESTION CANTINE.
    static const char *const kRestoQuestion = "Voulez-vous modifier la table\nde données des tarifs\ndu restaurant scolaire ?";
    // Without a criteria list, the items that choose a kind have nothing to fill, so they are all
    // disabled through this one test.
    const bool lists = bool(services_.criterionList);

    QMenu *aide = menu("aide", QStringLiteral("&AIDE"));
    item(aide, "gestionhelp", QStringLiteral("Aide sur TIVOLAN - Cliquez sur ? ou touche F1"),
         [this] { showHelpNotice(services_.dialogs); });
    item(aide, "apropos", QStringLiteral("A propos du logiciel TIVOLAN"), [this] { showAbout(this); });
    item(aide, "sortie", QStringLiteral("&QUITTER"), [this] { quitProgram(); });

    QMenu *base = menu("base", QStringLiteral("&Base de données"));
    item(base, "creer", QStringLiteral("&Créer la structure d'une nouvelle base de données"), [this] { createDatabase(); });
    // The lambda captures the dashboard, not the folder or the clock, so the command works on the
    // values services_ holds at the click.
    item(base, "basedepart", QStringLiteral("&Démarrer avec une base de départ à modifier (Nouveaux utilisateurs)"),
         fileCommand([this] { return maintenance::installExampleDatabase(services_.dialogs, services_.clock, services_.folder); }));
    // Starts with an empty caption and disabled, although it has a handler. The action is kept in
    // a member so that both can be changed after the menus are built.
    recupgestion_ = item(base, "recupgestion", QString(), [this] { importFormerFiles(); });
    recupgestion_->setEnabled(false);
    // Without a converter the item receives an empty function and stays disabled. With one, the
    // database is released before the conversion starts, and the dashboard is reloaded only if the
    // converter returns true.
    item(base, "convertiraccess", QStringLiteral("Reprendre le registre de l'ancien logiciel &Windows (fichier Access)..."),
         services_.convertAccess ? std::function<void()>([this] {
             if (services_.releaseDatabase)
                 services_.releaseDatabase();
             if (services_.convertAccess())
                 ReloadDashboard();
         })
                                 : std::function<void()>());
    item(base, "recuperer", QStringLiteral("&Récupérer une base de données existante"),
         fileCommand([this] { return maintenance::restoreDatabase(services_.dialogs, services_.clock, services_.folder); }));
    item(base, "sauvegarder", QStringLiteral("&Sauvegarder la base de données en service(copie)"),
         fileCommand([this] { return maintenance::backupDatabase(services_.dialogs, services_.clock, services_.folder); }));
    item(base, "compact", QStringLiteral("Recompacter la base de données en service "),
         fileCommand([this] { return maintenance::compactDatabase(services_.dialogs, services_.clock, services_.folder); }));
    // Does not go through fileCommand: this one only asks for a setting, so the windows keep the
    // database and nothing is reloaded.
    item(base, "conservationcopies", QStringLiteral("Durée de conservation des copies &automatiques..."),
         [this] { maintenance::askKeptDays(services_.dialogs, services_.clock, services_.folder); });

    QMenu *classe = menu("classe", QStringLiteral("&CLASSES"));
    // The first argument of editor() is a button number as buttonChoice understands it: 1 classes,
    // 2 nationalities, 3 meal tariffs, 4 communes. It must match the table given last, otherwise
    // the criteria list shown would not be the one of the table being edited.
    item(classe, "determination", QStringLiteral("&Détermination des classes"), editor(1, "Modifications CLASSES", "Voulez-vous modifier la\ncomposition des classes ?", store::t::Classes));
    item(classe, "listclas", QStringLiteral("&Liste des classes"), document("listclas"));
    item(classe, "certificatsclasse", QStringLiteral("Certificats de scolarité d'une classe &entière"),
         document("certificatsclasse"));
    // Only displays a text; no data changes, so no reload follows.
    item(classe, "passage", QStringLiteral("&Passages - Changements  de classe - Orientation des élèves"),
         [this] { services_.dialogs.inform(kPassageTitle, passageText()); });
    item(classe, "passageannuel", QStringLiteral("Passage de fin d'&année de toutes les classes"), [this] {
        // The window lives on the stack and is modal, so it is destroyed at the end of this
        // handler, before its parent. It receives the release hook itself because the database
        // must not be let go when the user merely opens the window.
        PromotionWindow window(services_.dialogs, services_.clock, services_.folder, services_.releaseDatabase, this);
        if (!window.load())
            return;
        window.exec();
        // The window's outcome decides, not the value returned by exec(): closing it without
        // carrying out the change leaves the dashboard as it was.
        if (!window.outcome().done)
            return;
        // The tests run from left to right, so the question appears only if some pupils leave and
        // a certificate service exists. Answering no skips the certificates but not the reload
        // below.
        const QList<int> leavers = window.outcome().leaverIds;
        if (!leavers.isEmpty() && services_.removalCertificates
            && services_.dialogs.ask(QStringLiteral("Passage de fin d'année"),
                                     joinLines({QStringLiteral("Voulez-vous éditer les certificats de radiation"),
                                                QStringLiteral("des") + PlainNumber(int(leavers.size()))
                                                    + QStringLiteral(" élève(s) qui quittent l'école ?")}),
                                     Buttons::YesNo, Icon::Question)
                   == Answer::Yes)
            services_.removalCertificates(leavers);
        // Reached whatever the answer about certificates, since the classes have changed by then.
        ReloadDashboard();
    });

    QMenu *school = menu("school", QStringLiteral("&ECOLE"));
    // The dashboard is loaded again only when identifySchool returns true.
    item(school, "identification", QStringLiteral("&Identification de l'école (NOM adresse, etc...)"), [this] {
        if (tables::identifySchool(services_.dialogs, services_.folder))
            LoadDashboard();
    });
    item(school, "communes", QStringLiteral("&Communes d'origine des élèves"), editor(4, "Modifications VILLES", "Voulez-vous modifier la table\nde données des VILLES ?", store::t::Villes));
    item(school, "nation", QStringLiteral("&Nationalités concernant les élèves"), editor(2, "Modifications NATIONS", "Voulez-vous modifier la table\nde données des nationalités ?", store::t::Nations));
    item(school, "restau", QStringLiteral("Codes-Tarifs &Restaurant"), editor(3, "Modifications RESTO", kRestoQuestion, store::t::Resto));
    item(school, "elections", QStringLiteral("&Liste électorale (édition/impression)"), document("elections"));
    item(school, "enquete", QStringLiteral("&Enquête statistique (édition/impression)"), document("enquete"));

    QMenu *pupils = menu("pupils", QStringLiteral("ELE&VES"));
    // The four mode items follow the numbering of the option buttons: 1 for the individual record,
    // 2 to modify, 3 to remove, 4 for the certificate. Changing a number here without changing the
    // order of the table in nameDashboardControls would make menu and buttons disagree.
    item(pupils, "individu", QStringLiteral("&Fiche individuelle"), mode(1));
    // The service is handed over directly and copied now. If it is empty the item is disabled; if
    // it is replaced later the item still runs the old one.
    item(pupils, "inscription", QStringLiteral("&Inscription d'un(e) élève"), services_.enrol);
    item(pupils, "modification", QStringLiteral("&Modification d'une fiche-élève"), mode(2));
    item(pupils, "radiation", QStringLiteral("&Radiation d'un(e) élève"), mode(3));
    item(pupils, "scolarité", QStringLiteral("Edition d'un certificat de &Scolarité"), mode(4));
    item(pupils, "registreradies", QStringLiteral("Registre des élèves ra&diés (certificats, réinscription)"),
         document("registreradies"));
    item(pupils, "registrematricule", QStringLiteral("Registre ma&tricule des élèves (inscrits et radiés)"),
         document("registrematricule"));
    // The import gets the release hook to call itself, and the lists are read again only if it
    // returns true.
    item(pupils, "importereleves", QStringLiteral("Importer des élèves…"), [this] {
        if (importPupils(services_.dialogs, services_.clock, services_.folder, services_.releaseDatabase, this))
            ReloadDashboard();
    });
    item(pupils, "exporterregistre", QStringLiteral("E&xporter tout le registre (tableur)"),
         [this] { exportRegister(services_.dialogs, services_.folder); });

    QMenu *fenetre = menu("fenetre", QStringLiteral("&FENÊTRE"));
    item(fenetre, "actualisation",
         QStringLiteral("&Actualisation des données (Mise à jour des listes après inscription ou radiation)"),
         [this] { ReloadDashboard(); });
    item(fenetre, "superdocs", QStringLiteral("&Editeur de textes et documents (Certificats, listes diverses)"),
         services_.showDocuments);
    item(fenetre, "saisiedonnees", QStringLiteral("Fenêtre de &saisie des données (Table principale Elèves)"),
         services_.showRecordWindow);
    item(fenetre, "autres", QStringLiteral("Fenêtre de gestion des &Tables annexes de la base de données"), services_.showTableEditor);

    QMenu *gestion = menu("gestion", QStringLiteral("&GESTION CANTINE"));
    item(gestion, "tarcantine", QStringLiteral("Gestion des &tarifs du restaurant scolaire"), editor(3, "Modifications RESTO", kRestoQuestion, store::t::Resto));
    item(gestion, "listarifcantine", QStringLiteral("&Liste des tarifs du restaurant scolaire"), document("listarifcantine"));
    // Chooses the same kind as the item "cantine" of the LISTES menu, so both lead to the same
    // criteria list.
    item(gestion, "listepartarif", QStringLiteral("Liste des élèves &PAR tarif des repas"),
         lists ? chooseKind(kind::Tarif) : std::function<void()>());
    item(gestion, "listetous", QStringLiteral("Liste de &TOUS les élèves inscrits au restaurant"), document("listetous"));

    QMenu *listes = menu("listes", QStringLiteral("&LISTES"));
    // Applies the criteria list test to each item that picks a kind, so that a new one cannot be
    // added without it. The items with a ready document use document() instead.
    auto listKind = [&](const char *name, const QString &caption, int k) {
        item(listes, name, caption, lists ? chooseKind(k) : std::function<void()>());
    };
    item(listes, "alphabetotal", QStringLiteral("Liste &alphabétique TOTALE des élèves inscrits"), document("alphabetotal"));
    item(listes, "adresses", QStringLiteral("Liste alphabétique  totale des élèves avec A&DRESSE complète"), document("adresses"));
    // The kinds Classe, ClasseAdresses and Appel all read from the list of classes; menuChoice
    // gives each its own caption.
    listKind("complete", QStringLiteral("Listes des élèves par &CLASSE (Listes standard)"), kind::Classe);
    listKind("classadresse", QStringLiteral("Listes des élèves par CLASSE avec ADRE&SSE complète"), kind::ClasseAdresses);
    item(listes, "naissance", QStringLiteral("Listes des élèves par ANNEE de &naissance"), document("naissance"));
    listKind("nationalite", QStringLiteral("Listes des élèves par NA&TIONALITE"), kind::Nation);
    listKind("domicile", QStringLiteral("Listes des élèves par COMMUNE de dom&icile"), kind::Commune);
    listKind("etude", QStringLiteral("Liste des élèves inscrits à l' ETUDE &surveillée"), kind::Etude);
    listKind("appel", QStringLiteral("Listes d'AP&PEL des élèves par classe"), kind::Appel);
    listKind("cantine", QStringLiteral("Liste des élèves inscrits PAR &tarif des repas"), kind::Tarif);
    item(listes, "listetotaleresto", QStringLiteral("Liste de TOUS les élèves INSCRITS au restaurant scolaire"), document("listetotaleresto"));
    item(listes, "sections", QStringLiteral("Liste des &sections de CLASSES"), document("sections"));
    item(listes, "nationsdefinies", QStringLiteral("Liste des &NATIONALITES définies"), document("nationsdefinies"));
    item(listes, "listarifs", QStringLiteral("Liste des &TARIFS du restaurant scolaire"), document("listarifs"));
    listKind("actA", QStringLiteral("Liste des élèves inscrits en Activité A"), kind::ActiviteA);
    listKind("ActB", QStringLiteral("Liste des élèves inscrits en Activité B"), kind::ActiviteB);

    QMenu *outils = menu("outils", QStringLiteral("&OUTILS"));
    item(outils, "calendagenda", QStringLiteral("Calendrier-Agenda 1900 à 2099"), services_.openAgenda);
    // Setting the computer's time or date reloads the dashboard once done.
    auto clockCommand = [this](bool (*command)(Dialogs &, const Clock &, SystemTimeSetter &)) -> std::function<void()> {
        if (!services_.timeSetter)
            return {};
        return [this, command] {
            if (command(services_.dialogs, services_.clock, *services_.timeSetter))
                ReloadDashboard();
        };
    };
    item(outils, "pendule", QStringLiteral("Réglage de la &pendule interne"), clockCommand(&setTimeOfDay));
    item(outils, "calendrier", QStringLiteral("Mise à jour du &calendrier automatique"), clockCommand(&setDate));
    // Has no handler and is hidden, yet the action exists and can be found by its name.
    item(outils, "anonyme", QStringLiteral("Rendre la base de données anonyme"), {})->setVisible(false);

    // This action sits directly on the bar and goes through exitWithConfirmation, while the item
    // with the same caption in the AIDE menu calls quitProgram.
    QAction *exit = bar->addAction(QStringLiteral("&QUITTER"));
    exit->setObjectName(QStringLiteral("sortiewindows"));
    connect(exit, &QAction::triggered, this, &Accueil::exitWithConfirmation);
    QAction *help = bar->addAction(QStringLiteral("?"));
    help->setObjectName(QStringLiteral("helpaide"));
    connect(help, &QAction::triggered, this, [] { openHelp(); });
    // F1 has no menu entry, so the action must be added to the window with addAction: being its
    // child is not enough for the shortcut to respond. It opens the same help as the "?" of the
    // bar.
    auto *f1 = new QAction(this);
    f1->setObjectName(QStringLiteral("F1"));
    f1->setShortcut(QKeySequence(Qt::Key_F1));
    connect(f1, &QAction::triggered, this, [] { openHelp(); });
    addAction(f1);
}

} // namespace tivolan::dashboard
