/*
 * Runs the main window: a criteria list on the left, a pupil list on the right, four buttons that
 * choose the criteria and four options that choose what happens to a pupil. The constructor only
 * builds the window; LoadDashboard then reads the database, fills the lists and reports what is
 * missing through flags_. Rows are matched by position with the lines kept beside each list, whose
 * search forms are worked out on first need. The actions themselves are callbacks in services_.
 * Editing a table hides the window, and comeBack loads everything anew.
 */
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

namespace {

// The style hint guides Qt where the family is not installed: a fixed-width font in place of
// Courier New, so that columns stay aligned, and a serif one for the others.
QFont makeFont(const char *family, double points, bool bold = true)
{
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    if (qstrcmp(family, "Courier New") == 0)
        f.setStyleHint(QFont::TypeWriter);
    else
        f.setStyleHint(QFont::Serif);
    return f;
}

// The style sheet a coloured label hands on to its tooltip.
const char *const kTipSheet = "tivolanTipSheet";

// A label's colours, given through its palette: drawn as a style sheet of
// the same colours draws them, without the cost of a style sheet per label
// when the dashboard opens. The tooltip of a text too long for its label is
// drawn in the label's colours, as the style sheet makes it: the label takes
// that style sheet when its first tooltip is asked for (see eventFilter).
void colour(QLabel *w, const char *text, const char *background, QObject *tips)
{
    QString css;
    QPalette pal = w->palette();
    if (text) {
        css += QStringLiteral("color: #%1;").arg(QLatin1String(text));
        // One hexadecimal text serves both forms: "80FF80" goes as it is into the style sheet and,
        // read in base 16, into the palette. A null text or background leaves that colour alone.
        const QColor c = QColor(QRgb(QByteArray(text).toUInt(nullptr, 16)));
        pal.setColor(QPalette::WindowText, c);
        pal.setColor(QPalette::Text, c);
    }
    if (background) {
        css += QStringLiteral("background-color: #%1;").arg(QLatin1String(background));
        pal.setColor(QPalette::Window, QColor(QRgb(QByteArray(background).toUInt(nullptr, 16))));
        // A label does not paint its palette's background unless told to.
        w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
    // Kept for eventFilter, which `tips` must provide: it reads this property when a tooltip is
    // asked for.
    w->setProperty(kTipSheet, css);
    w->installEventFilter(tips);
}

// These three tables share one index, the button number less one. The chosen button is told apart
// by its capitals.
const char *const kButtonNames[4] = {"Bouton1", "Bouton2", "Bouton3", "Bouton4"};
const char *const kButtonNormal[4] = {"Classes", "Nations", "Cantine", "Villes"};
const char *const kButtonChosen[4] = {"CLASSES", "NATIONS", "CANTINE", "VILLES"};

QString listMessage()
{
    return joinLines({QStringLiteral("Pour obtenir la liste demandée"), QStringLiteral("effectuez un double-clic sur"),
                      QStringLiteral("la ligne correspondante au critère"),
                      QStringLiteral("de tri souhaité dans la fenêtre"), QStringLiteral("déroulante de gauche...")});
}

// What goes with one pupil mode: the option's object name, the caption above the list, and the
// title and lines of the message shown when the mode is chosen from the menu.
struct ModeText {
    const char *option;
    const char *caption;
    const char *title;
    QStringList lines;
};

// `mode` must be from 1 to 4; it is not checked. The table is static, so the reference returned
// stays valid. Its order is that of the options F, M, R and S, and of the values of choix_.
const ModeText &modeText(int mode)
{
    static const ModeText modes[4] = {
        {"o1", "Sélection = Fiche individuelle", "Edition d'une fiche individuelle",
         {"Pour obtenir l'édition", "d'une fiche individuelle", "pour un(e) élève sélectionné(e)",
          "effectuez un double-clic sur", "le nom de cet élève dans la", "liste déroulante des élèves..."}},
        {"O2", "Sélection = Modifications", "Modifications apportées à la base de données",
         {"Pour effectuer des modifications", "concernant les coordonnées d'un(e) élève,",
          "effectuez un double-clic sur le nom", "de cet élève dans la liste déroulante", "des élèves inscrits..."}},
        {"O3", "Sélection = Radiation d'un(e) élève", "Demande de radiation d'un(e) élève",
         {"Pour effectuer la radiation", "d'un(e) élève inscrit(e),", "effectuez un double-clic sur",
          "le nom de cet élève dans la", "liste déroulante des élèves..."}},
        {"O4", "Sélection = Certificat de Scolarité", "Edition d'un certificat de scolarité",
         {"Pour obtenir l'édition d'un", "certificat de scolarité,", "effectuez un double-clic sur",
          "le nom de cet élève dans la", "liste déroulante des élèves..."}},
    };
    return modes[mode - 1];
}

} // namespace

Accueil::Accueil(DashboardServices services, QWidget *parent) : QMainWindow(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("accueil"));
    setWindowTitle(QStringLiteral("TIVOLAN - Version ") + programVersion());
    buildWidgets();
    buildMenus();
    // 839 by 550 pixels.
    resize(px(12585), px(8250));
    // Only created here; LoadDashboard starts it.
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    connect(timer_, &QTimer::timeout, this, &Accueil::tick);
}

void Accueil::buildWidgets()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("fond"));
    central->setAutoFillBackground(true);
    QPalette pal = central->palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0xFF));
    central->setPalette(pal);
    central->setFont(makeFont("Times New Roman", 14.25));
    setCentralWidget(central);

    auto label = [&](const char *name, QRect place, const QFont &f, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        auto *l = new QLabel(central);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(place);
        l->setFont(f);
        l->setAlignment(align);
        l->setAutoFillBackground(false);
        return l;
    };
    identification_ = label("identification_ecole", twipsRect(120, 120, 5415, 1575), makeFont("Courier New", 12.75),
                            Qt::AlignLeft | Qt::AlignTop);
    colour(identification_, "80FF80", "000040", this);
    mail_ = label("mailecole", twipsRect(120, 1680, 5415, 375), makeFont("Times New Roman", 14.25));
    colour(mail_, "C000C0", "000040", this);
    calendar_ = label("calendar", twipsRect(360, 2160, 4695, 495), makeFont("Times New Roman", 18), Qt::AlignCenter);
    colour(calendar_, "FFFF00", "000000", this);
    clock_ = label("clock", twipsRect(840, 2760, 3255, 615), makeFont("Times New Roman", 24), Qt::AlignCenter);
    colour(clock_, "80FFFF", "000040", this);

    const int lefts[4] = {240, 1680, 3120, 4560};
    // A null colour leaves the second button in the application's own style.
    const char *const buttonColours[4] = {"00FF00", nullptr, "FF0000", "C00000"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(central);
        b->setObjectName(QString::fromLatin1(kButtonNames[i]));
        b->setGeometry(twipsRect(lefts[i], 3480, 1335, 345));
        b->setFont(makeFont("Times New Roman", 12));
        // Drawn flat in their own colour: a style's shading would wash it out.
        if (buttonColours[i])
            b->setStyleSheet(QStringLiteral("QPushButton { background-color: #%1; color: #000000; border: 1px solid #404040; }"
                                            "QPushButton:pressed { border: 2px inset #404040; }"
                                            "QPushButton:focus { border: 1px dotted #000000; }")
                                 .arg(QLatin1String(buttonColours[i])));
        // `i` is captured by value, since the loop variable is gone when the click comes; buttons
        // are numbered from 1.
        connect(b, &QPushButton::clicked, this, [this, i] { chooseButton(i + 1); });
        buttons_[i] = b;
    }
    sel1_ = label("sel1", twipsRect(120, 3840, 5775, 375), makeFont("Times New Roman", 18), Qt::AlignCenter);

    auto list = [&](const char *name, QRect place) {
        auto *l = new QListWidget(central);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(place);
        l->setFont(makeFont("Courier New", 9.75));
        // Grey, the whole list, through its palette, with the frame's shades
        // taken from that grey; the scroll bars keep the application's own
        // colours. This is how the style sheet
        // "QListWidget { background-color: #C0C0C0; }" draws a list, at a
        // fraction of its cost when the dashboard opens.
        const QColor grey(0xC0, 0xC0, 0xC0);
        QPalette pal = l->palette();
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            pal.setColor(role, grey);
        pal.setColor(QPalette::Light, grey.lighter(115));
        pal.setColor(QPalette::Midlight, grey.lighter(107));
        pal.setColor(QPalette::Dark, grey.darker(150));
        pal.setColor(QPalette::Shadow, grey.darker(300));
        l->setPalette(pal);
        l->setAutoFillBackground(true);
        for (QScrollBar *bar : {l->verticalScrollBar(), l->horizontalScrollBar()}) {
            QPalette plain = QApplication::palette(bar);
            plain.setResolveMask(~QPalette::ResolveMask(0)); // every colour its own, none from the list
            bar->setPalette(plain);
        }
        // With lines of one height, Qt can measure one of them instead of the whole list.
        l->setUniformItemSizes(true);
        l->setItemDelegate(new PlainLinesDelegate(l)); // each line laid out once when drawn
        return l;
    };
    zl1_ = list("zl1", twipsRect(120, 4320, 5655, 2940));
    connect(zl1_, &QListWidget::itemDoubleClicked, this, &Accueil::criterionDoubleClicked);
    // Above the pupil list, a field that keeps only the pupils whose surname
    // or first names begin with what is typed.
    search_ = new QLineEdit(central);
    search_->setObjectName(QStringLiteral("rechercheEleve"));
    search_->setGeometry(twipsRect(6360, 480, 6135, 345));
    search_->setFont(makeFont("Times New Roman", 11, false));
    search_->setPlaceholderText(QStringLiteral("Rechercher un(e) élève : nom ou prénom"));
    search_->setClearButtonEnabled(true);
    // filterPupils works on zl2_, created just after, so the field's text must not be changed
    // between these two lines.
    connect(search_, &QLineEdit::textChanged, this, &Accueil::filterPupils);
    zl2_ = list("zl2", twipsRect(6360, 840, 6135, 6420));
    connect(zl2_, &QListWidget::itemDoubleClicked, this, &Accueil::pupilDoubleClicked);
    // Enter and typed letters in either list reach eventFilter this way.
    zl1_->installEventFilter(this);
    zl2_->installEventFilter(this);

    const int tops[4] = {240, 840, 1560, 2280};
    const char *const captions[4] = {"F", "M", "R", "S"};
    // The group makes the four options exclude one another, and its ids are the mode numbers.
    auto *group = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto *o = new QRadioButton(QString::fromLatin1(captions[i]), central);
        o->setObjectName(QString::fromLatin1(modeText(i + 1).option));
        o->setGeometry(twipsRect(5640, tops[i], 735, 495));
        o->setFont(makeFont("Courier New", 18));
        group->addButton(o, i + 1);
        // `clicked` comes from the user alone. chooseMode checks the option itself, and with
        // `toggled` that would call it again.
        connect(o, &QRadioButton::clicked, this, [this, i] { chooseMode(i + 1, false); });
        options_[i] = o;
    }
    // Above the whole width of the pupil list, so that the longest mode
    // caption keeps a readable size.
    sel2_ = label("sel2", twipsRect(6375, 0, 6120, 390), makeFont("Times New Roman", 18), Qt::AlignCenter);
    etat1_ = label("etat1", twipsRect(120, 7320, 3255, 375), makeFont("Times New Roman", 15.75), Qt::AlignCenter);
    nombase_ = label("nombase", twipsRect(3480, 7320, 5655, 375), makeFont("Times New Roman", 12), Qt::AlignCenter);
    colour(nombase_, "FF00FF", "000000", this);
    etat2_ = label("etat2", twipsRect(9240, 7320, 3255, 375), makeFont("Times New Roman", 15.75), Qt::AlignCenter);
    nameDashboardControls(this);
    growListsWithWindow(this);
    // Comes last because it writes to the labels, buttons, options, lists and search field made
    // above.
    resetToInitial();
}

// Puts what is shown and remembered back to the state before a database is read. The lines, folded
// names and search words go together with the rows, since they are matched by position.
void Accueil::resetToInitial()
{
    setFittedText(identification_, QString());
    setFittedText(mail_, QString());
    setFittedText(calendar_, QStringLiteral("Calendrier automatique"));
    setFittedText(clock_, QStringLiteral("Pendule"));
    for (int i = 0; i < 4; ++i)
        setFittedText(buttons_[i], QString::fromLatin1(kButtonNormal[i]));
    setFittedText(sel1_, QStringLiteral(" Sélection = par classe simple"));
    setFittedText(sel2_, QStringLiteral(" Sélection = Fiche individuelle"));
    {
        const QSignalBlocker quiet(options_[0]); // the design's choice, not a click
        options_[0]->setChecked(true);
    }
    zl1_->clear();
    criteriaLines_.clear();
    criteriaFolded_.clear();
    zl2_->clear();
    pupilLines_.clear();
    pupilFolded_.clear();
    pupilWords_.clear();
    // If the field held text, this runs filterPupils, which finds the list already empty.
    search_->clear();
    setFittedText(etat1_, QStringLiteral("Nombre de classes"));
    setFittedText(nombase_, QString());
    setFittedText(etat2_, QStringLiteral("Nombre d'élèves inscrits"));
    flags_ = {};
    choix_ = 1;
    seliste_ = 5;
    genreliste_ = QStringLiteral("1");
}

// Called by the timer each second, and directly where the clock should not wait for the next tick.
void Accueil::tick() { setFittedText(clock_, services_.clock.now().time().toString(QStringLiteral("HH:mm:ss"))); }

// Reads the database through a single connection, fills what it can, then reports what is missing.
// flags_[3] stands for the classes and flags_[4] for the pupils in the criteria and pupil lists;
// without a database all five flags are raised.
void Accueil::LoadDashboard()
{
    flags_ = {};
    // The import of the former files is offered only while there is no database.
    recupgestion_->setEnabled(false);
    // Starting a running timer begins its interval again, so a reload does not add a second one.
    timer_->start(1000);
    tick();
    const QString longDate = frenchLongDate(services_.clock.today());
    setFittedText(calendar_, longDate);
    anneeScolaire_ = schoolYearLabel(longDate);

    const QString path = databasePath(services_.folder);
    setFittedText(nombase_, databaseLabel(services_.folder));
    std::unique_ptr<store::Connection> conn;
    // A database left whole by an interrupted operation is offered back
    // before anything says that there is none.
    if (!QFileInfo::exists(path)) {
        // The window is shown first so that the question has the dashboard behind it.
        show();
        maintenance::offerRecovery(services_.dialogs, services_.folder);
    }
    try {
        conn = std::make_unique<store::Connection>(path);
    } catch (const store::StoreError &e) {
        if (e.kind == store::StoreError::Missing) {
            // Raising them all skips both lists below and leads to the first-start branches at the
            // end.
            flags_ = {true, true, true, true, true};
            setFittedText(etat2_, elevesinscrits(0));
        } else {
            // A file that is not ours, unreadable or in use elsewhere: say so and touch nothing.
            show();
            services_.dialogs.inform(e.kind == store::StoreError::InUse ? QStringLiteral("Base de données en cours d'utilisation")
                                                                          : QStringLiteral("Base de données illisible"),
                                     store::describe(e), Icon::Critical);
            // Ends here with empty lists, the clock still running, and no offer to create or
            // import anything over that file.
            return;
        }
    }

    if (conn) {
        try {
            // Each reading has its own try, so a table that cannot be read leaves its label as it
            // was and the next ones are still attempted.
            if (auto school = store::readSchool(*conn))
                if (auto id = nom_ecole(*school)) {
                    setFittedText(identification_, displayLineBreaks(id->block));
                    setFittedText(mail_, id->mail);
                }
        } catch (const store::StoreError &) {
        }
        try {
            const int pupils = store::countRows(*conn, store::t::Eleves);
            setFittedText(etat2_, elevesinscrits(pupils));
            // A large school takes a moment to list: the window is drawn first.
            if (pupils >= kDrawnBeforeListing)
                drawNow();
        } catch (const store::StoreError &) {
        }
        try {
            setFittedText(etat1_, classescrees(store::countRows(*conn, store::t::Classes)));
        } catch (const store::StoreError &) {
        }
    }

    // Classes in the criteria list, mode F, then the pupils, read through the
    // connection already open.
    if (!flags_[3]) {
        const auto shown = fillCriteria(kind::Classe, conn.get());
        // Replaces the count written above once the lines are really in the list: 12 classes give
        // " 12 sections de classe".
        if (shown && *shown > 0)
            setFittedText(etat1_, PlainNumber(*shown) + QStringLiteral(" sections de classe"));
    }
    options_[0]->setChecked(true);
    chooseMode(1, false);
    setFittedText(buttons_[0], QString::fromLatin1(kButtonChosen[0]));
    if (!flags_[4])
        fillPupils(conn.get());
    // No connection stays open while the questions below wait for an answer.
    conn.reset();
    choix_ = 1;
    seliste_ = kind::Classe;
    genreliste_ = QStringLiteral("1");

    // Status report.
    const QString report = statusReport(flags_);
    // Nothing is missing, so there is nothing to tell; showing the window is left to the caller.
    if (report.isEmpty())
        return;
    if (allFlags(flags_))
        setFittedText(nombase_, QStringLiteral(" Base de données inexistante ou déplacée..."));
    if (flags_[1])
        setFittedText(etat2_, QStringLiteral("Aucun élève inscrit"));
    if (flags_[2])
        setFittedText(etat1_, QStringLiteral("Aucune classe définie"));
    show();
    // nameTaken() also sees a dangling link, which the test for an existing file does not. With
    // the name taken in that way, the report is given instead of the welcome.
    if (allFlags(flags_) && services_.welcome && !nameTaken(path)) {
        // A first start, not a failure: the welcome offers the ways to begin.
        setFittedText(nombase_, QStringLiteral(" Aucune base de données en service"));
        recupgestion_->setEnabled(bool(services_.importFormerFiles));
        services_.welcome();
        return;
    }
    services_.dialogs.inform(kStatusTitle, report, Icon::Critical);
    if (allFlags(flags_)) {
        // Set before the question, because taking the example database reloads the dashboard and
        // switches this entry off. Set afterwards, it would be on beside a working database.
        recupgestion_->setEnabled(bool(services_.importFormerFiles));
        firstRunDialog();
    }
}

void Accueil::ReloadDashboard()
{
    // The lists stay where the user left them.
    const int top1 = zl1_->verticalScrollBar()->value(), top2 = zl2_->verticalScrollBar()->value();
    resetToInitial();
    LoadDashboard();
    zl1_->verticalScrollBar()->setValue(top1);
    zl2_->verticalScrollBar()->setValue(top2);
}

// Yes creates an empty database and No takes the example one; Cancel leaves everything as it is.
void Accueil::firstRunDialog()
{
    const Answer a = services_.dialogs.ask(kFirstRunTitle, firstRunText(), Buttons::YesNoCancel);
    if (a == Answer::Yes) {
        createDatabase();
    } else if (a == Answer::No) {
        takeExampleDatabase();
    }
}

// Puts the example database into service by renaming it, not copying it, so the example is gone
// from the folder afterwards. The dashboard is then loaded again.
void Accueil::takeExampleDatabase()
{
    {
        const QString example = inFolder(services_.folder, exampleFileName());
        const QString folder = QStringLiteral("   ") + QDir::toNativeSeparators(services_.folder);
        if (!QFile::exists(example)) {
            services_.dialogs.inform(
                QStringLiteral("Base de données par défaut absente"),
                joinLines({QStringLiteral("La base de données par défaut \"Defbase.mdb\" est absente"),
                           QStringLiteral("du dossier du programme:"), folder, QString(),
                           QStringLiteral("Pour continuer, choisissez dans le menu \"Base de données\""),
                           QStringLiteral("\"Créer la structure d'une nouvelle base de données\","),
                           QStringLiteral("ou replacez le fichier \"Defbase.mdb\" dans ce dossier puis"),
                           QStringLiteral("choisissez \"Actualisation des données\" dans le menu FENÊTRE...")}),
                Icon::Critical);
            return;
        }
        const QString target = databasePath(services_.folder);
        QFile file(example);
        // QFile::rename() refuses an existing target, so a database already there is not
        // overwritten. The two likely reasons are then looked for before falling back on the
        // system's own words.
        if (!file.rename(target)) {
            QString reason;
            if (QFileInfo::exists(target))
                reason = QStringLiteral("un élément nommé \"Mabase.mdb\" existe déjà dans ce dossier.");
            else if (!QFileInfo(services_.folder).isWritable())
                reason = QStringLiteral("le dossier est protégé en écriture.");
            else
                reason = file.errorString();
            services_.dialogs.inform(QStringLiteral("Opération impossible"),
                                     joinLines({QStringLiteral("Le fichier \"Defbase.mdb\" n'a pas pu être renommé"),
                                                QStringLiteral("en \"Mabase.mdb\" dans le dossier du programme:"), folder,
                                                QString(), QStringLiteral("Raison: ") + reason}),
                                     Icon::Critical);
            return;
        }
        ReloadDashboard();
    }
}

void Accueil::editTable(int button, const QString &title, const QString &question, const QString &table)
{
    // The button is chosen before the question, so the criteria list shows its lines even if the
    // user then declines.
    chooseButton(button);
    if (services_.dialogs.ask(title, question, Buttons::OkCancel) != Answer::Ok)
        return;
    // The dashboard is closed while the table is edited; it loads anew on return.
    closeForEditing();
    services_.openTableEditor(table);
}

void Accueil::closeForEditing()
{
    // Tells comeBack that the tables may have changed and must be read again.
    closedForEditor_ = true;
    hide();
}

void Accueil::pupilDoubleClicked()
{
    // The lines are in the order of the pupils read with them, never moved.
    const int row = zl2_->currentRow();
    // A line without a record number stands for no pupil, so a double-click on it does nothing.
    if (row < 0 || row >= pupilLines_.size() || !services_.pupilAction || !pupilLines_[row].rowId)
        return;
    services_.pupilAction(choix_, *pupilLines_[row].rowId, zl2_->item(row)->text());
}

void Accueil::comeBack()
{
    // Only a return from editing reads the database again; otherwise the lists, the search and the
    // chosen line stay as they were.
    if (closedForEditor_) {
        closedForEditor_ = false;
        ReloadDashboard();
    }
    show();
    raise();
    activateWindow();
}

void Accueil::createDatabase()
{
    if (services_.releaseDatabase)
        services_.releaseDatabase();
    // Stays empty when the service is not provided, so createNewDatabase receives no import to
    // call.
    std::function<void()> import;
    if (services_.importFormerFiles)
        import = [this] { importFormerFiles(); };
    const auto outcome = maintenance::createNewDatabase(services_.dialogs, services_.clock, services_.folder, import);
    if (outcome.nombase)
        setFittedText(nombase_, *outcome.nombase);
    // Only the first flag is lowered; the others keep their values until the dashboard is loaded
    // again.
    if (outcome.created)
        flags_[0] = false;
}

void Accueil::importFormerFiles()
{
    if (!services_.importFormerFiles)
        return;
    if (services_.releaseDatabase)
        services_.releaseDatabase();
    // A false result leaves the dashboard as it was.
    if (services_.importFormerFiles()) {
        ReloadDashboard();
        // The reload switches this entry on again if it still finds no database; after an import
        // reported as done it is off in either case.
        recupgestion_->setEnabled(false);
    }
}

void Accueil::exitWithConfirmation()
{
    if (services_.dialogs.ask(kExitTitle, exitText(), Buttons::YesNo, Icon::Question) == Answer::Yes)
        quitProgram();
}

// Tries to end the program and returns false when it goes on. quitting_ is raised first because
// closing this window sends closeEvent, which would otherwise start the whole thing again.
bool Accueil::quitProgram()
{
    if (quitting_)
        return true;
    quitting_ = true;
    timer_->stop();
    const bool ended = services_.quit ? services_.quit() : close();
    if (!ended) {
        // A window kept the program open: everything goes on as before.
        quitting_ = false;
        timer_->start(1000);
        tick();
    }
    return ended;
}

void Accueil::closeEvent(QCloseEvent *event)
{
    // While the program is ending, the close is accepted at once; a close asked for by the user
    // first has to get through quitProgram, and is refused if that fails.
    event->setAccepted(quitting_ || quitProgram());
}

// Lists the records of one kind, through `open` when given, otherwise through a connection that
// lasts for this call. Returns the number of records, not of lines: an empty table of towns shows
// the lines of noTownLines() but gives 0. Nothing is returned for an unknown kind or a table that
// cannot be read.
std::optional<int> Accueil::fillCriteria(int which, const store::Connection *open)
{
    try {
        std::unique_ptr<store::Connection> own;
        if (!open)
            own = std::make_unique<store::Connection>(databasePath(services_.folder));
        const store::Connection &conn = open ? *open : *own;
        QList<ListLine> lines;
        int rows = 0;
        switch (which) {
        // These three kinds are all chosen by class, so they show the same lines and differ only
        // in the seliste_ handed on later.
        case kind::Classe:
        case kind::ClasseAdresses:
        case kind::Appel: {
            const auto r = store::readClasses(conn);
            rows = r.size();
            lines = listeclasses(r);
            break;
        }
        case kind::Nation: {
            const auto r = store::readNations(conn);
            rows = r.size();
            lines = listenations(r);
            break;
        }
        case kind::Tarif: {
            const auto r = store::readTariffs(conn);
            rows = r.size();
            lines = listetarifs(r);
            break;
        }
        case kind::Commune: {
            const auto r = store::readTowns(conn);
            rows = r.size();
            lines = r.isEmpty() ? noTownLines() : listevilles(r);
            break;
        }
        case kind::Etude:
        case kind::ActiviteA:
        case kind::ActiviteB: {
            const QString table = which == kind::Etude ? store::t::Etudesurv : which == kind::ActiviteA ? store::t::ActiviteA : store::t::ActiviteB;
            const auto r = store::readChoices(conn, table);
            rows = r.size();
            lines = which == kind::Etude ? Listetude(r) : which == kind::ActiviteA ? ListactA(r) : ListactB(r);
            break;
        }
        default:
            return std::nullopt;
        }
        setCriteriaLines(lines);
        return rows;
    } catch (const store::StoreError &e) {
        // Towns that cannot be read show the same lines as an empty table; for the other kinds,
        // the list keeps its former content.
        if (which == kind::Commune)
            setCriteriaLines(noTownLines());
        // Only a missing table or file raises the flag for the status report; other errors do not.
        if (e.kind == store::StoreError::Missing && (which == kind::Classe || which == kind::ClasseAdresses || which == kind::Appel))
            flags_[3] = true;
        return std::nullopt;
    }
}

void Accueil::setCriteriaLines(const QList<ListLine> &lines)
{
    // As for the pupils: the lines go in at once and take their record
    // numbers quietly; the names are folded when typed letters first need them.
    QStringList texts;
    texts.reserve(lines.size());
    for (const auto &l : lines)
        texts.append(l.text);
    zl1_->clear();
    criteriaLines_ = lines;
    // Emptied so that foldedCriterionName works from the new lines, not the former ones.
    criteriaFolded_.clear();
    zl1_->addItems(texts);
    // Without this, each record number would send a change signal for a value that is not
    // displayed.
    const QSignalBlocker quiet(zl1_->model());
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].rowId)
            zl1_->item(i)->setData(Qt::UserRole, *lines[i].rowId);
}

const QString &Accueil::foldedCriterionName(int i)
{
    if (criteriaFolded_.isEmpty()) {
        criteriaFolded_.reserve(criteriaLines_.size());
        for (const ListLine &l : criteriaLines_)
            criteriaFolded_.append(searchFold(l.name));
    }
    // A reference is returned, so the empty name given for a row out of range has to outlive the
    // call.
    static const QString none;
    return i < criteriaFolded_.size() ? criteriaFolded_[i] : none;
}

void Accueil::fillPupils(const store::Connection *open)
{
    try {
        std::unique_ptr<store::Connection> own;
        if (!open)
            own = std::make_unique<store::Connection>(databasePath(services_.folder));
        const store::Connection &conn = open ? *open : *own;
        const auto lines = listeleves(store::readPupilsByName(
            conn, {QStringLiteral("NOMS"), QStringLiteral("Prénoms"), QStringLiteral("néle")}));
        // The lines go in at once: one item at a time, each insertion would
        // make the shown list lay itself out again. Each line's record number
        // stays beside it in pupilLines_, in the same order.
        QStringList texts;
        texts.reserve(lines.size());
        for (const auto &l : lines)
            texts.append(l.text);
        zl2_->clear();
        // The three companions of the rows are emptied together, or letters typed later would be
        // compared with the former pupils.
        pupilLines_.clear();
        pupilFolded_.clear();
        pupilWords_.clear();
        zl2_->addItems(texts);
        // Must come before the filter, which builds its words from these lines. The filter is run
        // again because new rows come in visible, even with text in the search field.
        pupilLines_ = lines;
        filterPupils(search_->text());
    } catch (const store::StoreError &e) {
        // A missing table waits for the status report and a Foreign error passes in silence; the
        // others are told at once.
        if (e.kind == store::StoreError::Missing)
            flags_[4] = true;
        else if (e.kind != store::StoreError::Foreign)
            services_.dialogs.inform(kPupilListFailureTitle, pupilListFailureText(), Icon::Critical);
    }
}

// `chosen` counts from 1; a number outside 1 to 4 leaves the four captions in their ordinary form.
void Accueil::setButtonCaptions(int chosen)
{
    for (int i = 0; i < 4; ++i)
        setFittedText(buttons_[i], QString::fromLatin1(i + 1 == chosen ? kButtonChosen[i] : kButtonNormal[i]));
}

QString Accueil::activityName(int which)
{
    std::optional<store::School> school;
    try {
        store::Connection conn(databasePath(services_.folder));
        school = store::readSchool(conn);
    } catch (const store::StoreError &) {
    }
    // When the database cannot be read, `school` is empty and the name is asked for all the same;
    // the second argument tells the first activity from the other.
    return store::activityName(school, which == kind::ActiviteA);
}

void Accueil::chooseButton(int button)
{
    const CriteriaChoice c = buttonChoice(button);
    applyChoice(c);
    const auto rows = fillCriteria(c.seliste);
    // A table that cannot be read counts as 0 here, unlike in chooseKindFromMenu, which then keeps
    // the former count.
    setFittedText(etat1_, countLabel(c, rows.value_or(0)));
}

void Accueil::chooseKindFromMenu(int which)
{
    services_.dialogs.inform(QStringLiteral("Edition d'une liste d'élèves"), listMessage());
    QString caption;
    // The captions of these two carry a name read from the school's record; the other kinds pass
    // an empty caption.
    if (which == kind::ActiviteA || which == kind::ActiviteB)
        caption = activityCaption(activityName(which));
    const CriteriaChoice c = menuChoice(which, caption);
    applyChoice(c);
    // A table that cannot be read leaves the count as it was.
    if (const auto rows = fillCriteria(which))
        setFittedText(etat1_, countLabel(c, *rows));
}

// seliste_ changes before the list is read, so it names the new kind even if the reading then
// fails. It is what criterionDoubleClicked hands on.
void Accueil::applyChoice(const CriteriaChoice &c)
{
    setButtonCaptions(c.button);
    setFittedText(sel1_, c.caption);
    seliste_ = c.seliste;
}

// `mode` goes from 1 to 4 and is remembered in choix_, which pupilDoubleClicked passes on as the
// action to carry out. The explanation is shown only for a choice made in the menu.
void Accueil::chooseMode(int mode, bool fromMenu)
{
    const ModeText &m = modeText(mode);
    setFittedText(sel2_, QString::fromUtf8(m.caption));
    options_[mode - 1]->setChecked(true);
    choix_ = mode;
    if (fromMenu)
        services_.dialogs.inform(QString::fromUtf8(m.title), joinLines(m.lines));
}

void Accueil::criterionDoubleClicked()
{
    QListWidgetItem *it = zl1_->currentItem();
    if (!it || !services_.criterionList)
        return;
    std::optional<int> rowId;
    if (it->data(Qt::UserRole).isValid())
        rowId = it->data(Qt::UserRole).toInt();
    // The callback's answer replaces genreliste_ whatever it is.
    genreliste_ = services_.criterionList(seliste_, rowId, it->text());
}

bool Accueil::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // A coloured label about to show its tooltip takes its style sheet
        // first: the tooltip then shows in the label's colours.
        auto *w = qobject_cast<QWidget *>(watched);
        const QVariant sheet = w ? w->property(kTipSheet) : QVariant();
        // Done once per label: the sheet is no longer empty at the next tooltip. The event then
        // goes on to its usual handling, which shows the tooltip.
        if (sheet.isValid() && w->styleSheet().isEmpty())
            w->setStyleSheet(sheet.toString());
    }
    if ((watched == zl1_ || watched == zl2_) && event->type() == QEvent::KeyPress) {
        auto *list = static_cast<QListWidget *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter acts on the chosen line as the double-click does.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The search may have hidden the current line; Enter must not act on a pupil who is
            // not visible.
            if (list->currentItem() && !list->currentItem()->isHidden()) {
                if (list == zl1_)
                    criterionDoubleClicked();
                else
                    pupilDoubleClicked();
            }
            // The key stops here even when no line is chosen, so the list does not handle it as
            // well.
            return true;
        }
        const QString text = key->text();
        // Shift is not in the list, so capitals count as typing, while Ctrl, Alt and Meta
        // combinations keep their ordinary meaning.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && !text.isEmpty() && text.at(0).isPrint())
            return typeAhead(list, text);
    }
    return QMainWindow::eventFilter(watched, event);
}

// Selects the first visible line whose name begins with the letters typed so far, always searching
// from the top. "D" then "U" in quick succession look for "DU"; after a pause, "U" alone is looked
// for. Without a match the selection stays, but the key is still taken.
bool Accueil::typeAhead(QListWidget *list, const QString &text)
{
    // Letters typed in quick succession make one name; a pause starts anew.
    if (!lastKey_.isValid() || lastKey_.elapsed() > QApplication::keyboardInputInterval())
        typed_.clear();
    lastKey_.start();
    // Only a leading blank is turned away; one typed inside a name, as in "LE G", is added to it.
    if (typed_.isEmpty() && text.trimmed().isEmpty())
        return false; // a blank alone keeps its ordinary meaning
    typed_ += text;
    // Each list folds the typed text with the function used for its stored names; mixing the two
    // could make equal names differ.
    const QString wanted = list == zl2_ ? typeAheadFold(typed_) : searchFold(typed_);
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *it = list->item(i);
        if (it->isHidden())
            continue;
        const QString name = list == zl2_ ? foldedPupilName(i) : foldedCriterionName(i);
        if (name.startsWith(wanted)) {
            list->setCurrentItem(it);
            list->scrollToItem(it);
            break;
        }
    }
    return true;
}

void Accueil::drawNow()
{
    show();
    QElapsedTimer waited;
    waited.start();
    // Waits at most about half a second for the window to reach the screen, in passes of up to 20
    // ms. Clicks and keys are held back, since the dashboard is only partly loaded at this point.
    while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    // Painted at once: update() would wait for the event loop, which is not reached until the
    // pupils are listed.
    repaint();
}

const QString &Accueil::foldedPupilName(int i)
{
    if (pupilFolded_.isEmpty()) {
        // Folded once for the whole list, each surname once.
        QHash<QString, QString> folded;
        pupilFolded_.reserve(pupilLines_.size());
        for (const ListLine &l : pupilLines_) {
            auto f = folded.constFind(l.name);
            if (f == folded.cend())
                f = folded.insert(l.name, typeAheadFold(l.name));
            pupilFolded_.append(*f);
        }
    }
    // `i` must be a row of the pupil list; rows and lines are equal in number, so no other check
    // is made.
    return pupilFolded_[i];
}

// Hides the rows that do not match the typed words without removing any, so row numbers still
// agree with pupilLines_. Text made only of blanks shows all the pupils again.
void Accueil::filterPupils(const QString &typed)
{
    if (typed.trimmed().isEmpty()) {
        for (int i = 0; i < zl2_->count(); ++i)
            if (zl2_->item(i)->isHidden())
                zl2_->item(i)->setHidden(false);
        return;
    }
    // The names are split into words at the first search after each filling and kept for the next
    // keystrokes, each distinct name being split once.
    if (pupilWords_.isEmpty()) {
        QHash<QString, QStringList> words;
        const auto wordsOf = [&words](const QString &name) {
            auto w = words.constFind(name);
            if (w == words.cend())
                w = words.insert(name, nameSearchWords(name));
            // Returned by value, because adding the next name may move the table's entries.
            return *w;
        };
        pupilWords_.reserve(pupilLines_.size());
        for (const ListLine &l : pupilLines_)
            pupilWords_.append({wordsOf(l.name), wordsOf(l.firstNames)});
    }
    const QStringList wanted = typedSearchWords(typed);
    for (int i = 0; i < zl2_->count() && i < pupilWords_.size(); ++i) {
        QListWidgetItem *it = zl2_->item(i);
        const bool hide = !matchesWords(wanted, pupilWords_[i].first, pupilWords_[i].second);
        // Only rows whose state changes are touched, which spares the list needless layout work at
        // each keystroke.
        if (it->isHidden() != hide)
            it->setHidden(hide);
    }
    // No hidden pupil stays selected, so that a later action cannot concern somebody the user no
    // longer sees.
    if (zl2_->currentItem() && zl2_->currentItem()->isHidden())
        zl2_->setCurrentItem(nullptr);
}

} // namespace tivolan::dashboard
