/*
 * Shows one pupil's record in a form, lets it be edited and writes the differences back to the
 * database. loaded_ holds the fields' texts as last read or written, and writePending compares the
 * boxes with it, so an edit is simply a text that differs from loaded_. openDatabase fills
 * captions and lists before loading a record; loadRecord and startNewRecord both call
 * recordChanged, which refreshes what is derived from the fields. Loading overwrites the boxes and
 * loaded_, so edits worth keeping must go through writePending first. A zero currentId_ with
 * isNew_ false means no record is shown, and writing_ holds off checks and nested writes.
 */
#include "saisie.h"

#include "record_logic.h"
#include "record_store.h"

#include "common/paths.h"
#include "saisie_names.h"
#include "common/text.h"
#include "common/twips.h"
#include "store/connection.h"
#include "store/lookups.h"
#include "store/schema.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QTimer>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QRadioButton>
#include <QToolButton>
#include <stdexcept>

namespace tivolan::record {

namespace {

// The colours carry more than one role: kBlue and kRed mark sex codes 1 and 2 in showSex, but also
// colour the record number, the address and the name and birth boxes. Changing one here alters
// those places together.
const QColor kBackground(192, 192, 255);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kNavy(0, 0, 128);
const QColor kPurple(128, 0, 128);

// Box height of a 12-point line: 375 twips.
constexpr int kLine = 375;

// An entry with three numbers gets the usual line height: {3000, 720, 3375} is 375 twips high,
// while the surname's fourth number makes its box 420 high.
struct Place {
    int x, y, w, h = kLine;
};

// Where each bound box stands, in twips.
const QHash<QString, Place> &boxPlaces()
{
    // Keyed by control name, not by database field. A bound control without an entry gets a Place
    // of zero width in the top left corner, since QHash::value returns a default one, so a new
    // bound field needs its line here too.
    static const QHash<QString, Place> places = {
        {"Noms_Elèves", {3000, 90, 3375, 420}}, {"Prenoms", {3000, 720, 3375}},
        {"nomnation", {8040, 720, 3390}},       {"Date_naissance", {3000, 1200, 1935}},
        {"Text1", {5880, 1200, 5550}},          {"Adresse", {3000, 1680, 8430}},
        {"CodePOSTAL", {3000, 2160, 1335}},     {"photo", {120, 2640, 1815, 330}},
        {"Nom_père", {3000, 2640, 3615}},       {"Text2", {7560, 2640, 3870}},
        {"Text3", {1560, 3120, 1935}},          {"nomdelaclasse", {4680, 3120, 4560}},
        {"observations", {1560, 3600, 7680}},   {"informations", {1560, 4080, 7680}},
        {"numatricule", {9600, 4080, 1830, 330}}, {"Text5", {1560, 4560, 3000}},
        {"Text6", {1560, 5040, 3000}},          {"Text7", {1560, 5520, 3000}},
        {"Text11", {1560, 6000, 3000}},         {"DBCombo1", {8280, 4920, 3150}},
        {"DBCombo2", {8280, 5400, 3150}},       {"Text9", {8280, 5880, 3150}},
        {"DBCombo3", {8280, 6360, 3150}},       {"mailfamille", {1200, 6720, 10230}},
    };
    return places;
}

// Reference column that feeds each drop-down list.
struct ListSource {
    QString table, column;
};
const QHash<QString, ListSource> &listSources()
{
    // The keys are control names, which reloadLists matches against BoundField::control. Each must
    // belong to a field shown as a drop-down list, because reloadLists uses the combo box it finds
    // without a test.
    static const QHash<QString, ListSource> sources = {
        {"nomnation", {store::t::Nations, "Nationalité"}},  {"CodePOSTAL", {store::t::Villes, "Code_Postal"}},
        {"nomdelaclasse", {store::t::Classes, "Nom_Classe"}}, {"DBCombo1", {store::t::Resto, "Tarif_en_clair"}},
        {"DBCombo2", {store::t::Etudesurv, "inscrit"}},     {"Text9", {store::t::ActiviteA, "inscrit"}},
        {"DBCombo3", {store::t::ActiviteB, "inscrit"}},
    };
    return sources;
}

void setTextColour(QWidget *w, const QColor &colour)
{
    // Different widgets draw their text with different palette roles: line edits use Text, labels
    // use WindowText and tool buttons use ButtonText. Setting the three lets one helper serve
    // them.
    QPalette p = w->palette();
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    w->setPalette(p);
}

void setPointSize(QWidget *w, double points)
{
    // Starting from the widget's own font keeps the family and the bold weight inherited from the
    // central widget; only the size changes.
    QFont f = w->font();
    f.setPointSizeF(points);
    w->setFont(f);
}

QLabel *caption(QWidget *parent, const QString &text, int x, int y, int w, int h = kLine)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(twipsRect(x, y, w, h));
    return l;
}

// Linear search by database field name, not control name. An unknown name is a programming error
// and throws std::out_of_range, which the StoreError handlers of the callers do not catch.
const BoundField &fieldNamed(const QString &field)
{
    for (const auto &f : boundFields())
        if (f.field == field)
            return f;
    throw std::out_of_range("field");
}

// Gives one way to reach the text cursor, the selection and editingFinished for both kinds of box.
// A combo box has an inner line edit only once it is editable; before that the result is null.
QLineEdit *lineEditOf(QWidget *box)
{
    if (auto *edit = qobject_cast<QLineEdit *>(box))
        return edit;
    if (auto *combo = qobject_cast<QComboBox *>(box))
        return combo->lineEdit();
    return nullptr;
}

} // namespace

Saisie::Saisie(Dialogs &dialogs, const Clock &clock, QString folder, Hooks hooks, QWidget *parent)
    : QMainWindow(parent), dialogs_(dialogs), clock_(clock), folder_(std::move(folder)), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("Saisie"));
    setWindowTitle(QStringLiteral("TIVOLAN - Fiches individuelles - Fenêtre d'affichage, de saisie ou de modification des données"));
    buildWindow();
    buildMenus();
    // Needs the boxes and sex buttons made by buildWindow. The form stays locked until loadRecord
    // or startNewRecord puts a record in it; the database itself is opened later, by showEvent.
    setEditable(false);
}

// The last write has to happen in this body, while the boxes still exist: the base class
// destructors delete the child widgets afterwards, and writePending reads its values from them.
Saisie::~Saisie() { releaseDatabase(); }

void Saisie::buildWindow()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("fond"));
    // A plain child widget does not paint its background by itself, so without this the palette
    // colour set below would not show.
    central->setAutoFillBackground(true);
    QPalette background = central->palette();
    background.setColor(QPalette::Window, kBackground);
    central->setPalette(background);
    // Set on the central widget before its children are made, so that they inherit it and
    // setPointSize has the right font to start from.
    QFont times(QStringLiteral("Times New Roman"));
    times.setPointSizeF(12);
    times.setBold(true);
    central->setFont(times);
    central->setMinimumSize(px(11550), px(7980));
    setCentralWidget(central);

    // Top row: record number, name, sex.
    caption(central, QStringLiteral("Fiche n °"), 120, 120, 960);
    label12_ = new QLabel(central);
    label12_->setObjectName(QStringLiteral("Label12"));
    label12_->setGeometry(twipsRect(1080, 0, 945, 480));
    setPointSize(label12_, 20.25);
    setTextColour(label12_, kBlue);
    caption(central, QStringLiteral("NOM :"), 2040, 120, 900);
    caption(central, QStringLiteral("SEXE : "), 6480, 120, 840);
    sexeM_ = new QRadioButton(QStringLiteral("M"), central);
    sexeM_->setObjectName(QStringLiteral("sexeM"));
    sexeM_->setGeometry(twipsRect(7320, 0, 480, 360));
    setPointSize(sexeM_, 9.75);
    setTextColour(sexeM_, kNavy);
    sexeF_ = new QRadioButton(QStringLiteral("F"), central);
    sexeF_->setObjectName(QStringLiteral("sexeF"));
    sexeF_->setGeometry(twipsRect(7320, 360, 480, 360));
    setPointSize(sexeF_, 9.75);
    setTextColour(sexeF_, kRed);
    codesexe_ = new QLabel(central);
    codesexe_->setObjectName(QStringLiteral("codesexe"));
    codesexe_->setGeometry(twipsRect(7800, 120, 480, kLine));
    codesexe_->setAlignment(Qt::AlignCenter);
    setTextColour(codesexe_, kNavy);
    sexe_ = new QLineEdit(central);
    sexe_->setObjectName(QStringLiteral("sexe"));
    sexe_->setGeometry(twipsRect(8400, 120, 1695, kLine));
    sexe_->setReadOnly(true);
    sexe_->setFocusPolicy(Qt::NoFocus);
    // clicked, unlike toggled, is emitted for the user's action and not for setChecked, so showSex
    // can check a button without being called again through this connection.
    connect(sexeM_, &QRadioButton::clicked, this, [this] { showSex(QStringLiteral("1")); });
    connect(sexeF_, &QRadioButton::clicked, this, [this] { showSex(QStringLiteral("2")); });

    photoeleve_ = new QLabel(central);
    photoeleve_->setObjectName(QStringLiteral("photoeleve"));
    photoeleve_->setGeometry(twipsRect(120, 480, 1815, 2055));
    photoeleve_->setAlignment(Qt::AlignCenter);
    photoeleve_->setFrameShape(QFrame::Panel);
    photoeleve_->setFrameShadow(QFrame::Sunken);

    // Captions of the bound boxes.
    caption(central, QStringLiteral("Prénom :"), 2040, 720, 960);
    caption(central, QStringLiteral("Nationalité :"), 6480, 720, 1560);
    caption(central, QStringLiteral("né(e) le :"), 2040, 1200, 960);
    caption(central, QStringLiteral("né(e) à :"), 5040, 1200, 840);
    caption(central, QStringLiteral("Adresse :"), 2040, 1680, 960);
    caption(central, QStringLiteral("Ville :"), 2040, 2160, 960);
    caption(central, QStringLiteral("Père :"), 2040, 2640, 960);
    caption(central, QStringLiteral("Mère :"), 6720, 2640, 840);
    caption(central, QStringLiteral("Inscrit(e) le :"), 120, 3120, 1440);
    caption(central, QStringLiteral("CLASSE:"), 3600, 3120, 1080);
    caption(central, QStringLiteral("Observations:"), 120, 3600, 1440);
    QLabel *registre = caption(central, QStringLiteral("N° registre élèves inscrits :"), 9300, 3720, 2250, 360);
    registre->setObjectName(QStringLiteral("Label26"));
    setPointSize(registre, 9.75);
    caption(central, QStringLiteral("Informations:"), 120, 4080, 1440);
    caption(central, QStringLiteral("Domicile:"), 120, 4560, 1080);
    caption(central, QStringLiteral("\u260E"), 1200, 4560, 360)->setAlignment(Qt::AlignCenter);
    QLabel *heading = caption(central, QStringLiteral("Activités extra-scolaires ou facultatives"), 4920, 4500, 6510, 420);
    setPointSize(heading, 14.25);
    setTextColour(heading, kNavy);
    caption(central, QStringLiteral("Tél père:"), 120, 5040, 1440);
    caption(central, QStringLiteral("Tarif des repas :"), 4800, 4920, 3420);
    caption(central, QStringLiteral("Tél mère:"), 120, 5520, 1440);
    caption(central, QStringLiteral("Etude surveillée:"), 4800, 5400, 3420);
    caption(central, QStringLiteral("Tél +"), 120, 6000, 1440);
    diversA_ = caption(central, QStringLiteral("Divers A :"), 4800, 5880, 3420);
    diversA_->setObjectName(QStringLiteral("DiversA"));
    diversB_ = caption(central, QStringLiteral("Divers B :"), 4800, 6360, 3420);
    diversB_->setObjectName(QStringLiteral("DiversB"));
    caption(central, QStringLiteral("Email :"), 0, 6600, 780, 240);
    QLabel *at = caption(central, QStringLiteral("@"), 240, 6780, 900, 420);
    setPointSize(at, 20);

    // The bound boxes and drop-down lists.
    for (const BoundField &f : boundFields()) {
        QWidget *box = nullptr;
        if (f.dropDown) {
            auto *combo = new QComboBox(central);
            // Must precede the calls to lineEdit() below, which would return null for a combo box
            // that is not editable. It also lets a value absent from the reference table be shown
            // and typed.
            combo->setEditable(true);
            // Pressing Return on a typed value leaves the list as it is; the choices come from the
            // reference tables alone.
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->lineEdit()->setPlaceholderText(f.placeholder);
            if (f.field == QLatin1String("CodePostal"))
                connect(combo, &QComboBox::currentTextChanged, this, &Saisie::lookUpTown);
            else if (f.field == QLatin1String("Classe"))
                connect(combo, &QComboBox::currentTextChanged, this, &Saisie::lookUpClass);
            box = combo;
        } else {
            auto *edit = new QLineEdit(central);
            edit->setPlaceholderText(f.placeholder);
            box = edit;
        }
        box->setObjectName(f.control);
        const Place p = boxPlaces().value(f.control);
        box->setGeometry(twipsRect(p.x, p.y, p.w, p.h));
        boxes_.insert(f.field, box);
        // The lambda keeps its own copy of the field description, so checkTyped knows which box
        // was left. setText does not emit editingFinished, so filling the form from code does not
        // start a check.
        connect(lineEditOf(box), &QLineEdit::editingFinished, this, [this, f] { checkTyped(f); });
        lineEditOf(box)->installEventFilter(this);
    }
    QWidget *name = boxes_.value(QStringLiteral("NOMS"));
    setPointSize(name, 14.25);
    for (const char *field : {"NOMS", "Prénoms", "néle", "néà"})
        setTextColour(boxes_.value(QString::fromUtf8(field)), kRed);
    setTextColour(boxes_.value(QStringLiteral("Adresse")), kBlue);
    setPointSize(boxes_.value(QStringLiteral("matricule")), 9.75);
    setPointSize(boxes_.value(QStringLiteral("Photos")), 9.75);

    nomcommune_ = new QLineEdit(central);
    nomcommune_->setObjectName(QStringLiteral("nomcommune"));
    nomcommune_->setGeometry(twipsRect(4440, 2160, 6990, kLine));
    nomcommune_->setPlaceholderText(QStringLiteral("Nom de la commune de domicile"));
    nomcommune_->setReadOnly(true);
    nomcommune_->setFocusPolicy(Qt::NoFocus);
    sclasse_ = new QLineEdit(central);
    sclasse_->setObjectName(QStringLiteral("sclasse"));
    sclasse_->setGeometry(twipsRect(9360, 3120, 2070, kLine));
    sclasse_->setReadOnly(true);
    sclasse_->setFocusPolicy(Qt::NoFocus);

    // Navigation bar and position.
    caption(central, QStringLiteral("Retour début liste des élèves"), 120, 7200, 3660)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *data1 = new QFrame(central);
    data1->setObjectName(QStringLiteral("Data1"));
    data1->setGeometry(twipsRect(3840, 7200, 4215, 360));
    data1->setFrameShape(QFrame::Box);
    data1->setAutoFillBackground(true);
    QPalette barPalette = data1->palette();
    barPalette.setColor(QPalette::Window, QColor(240, 240, 240));
    data1->setPalette(barPalette);
    auto *row = new QHBoxLayout(data1);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    // Makes one navigation button and adds it to the bar, so the order of the calls is the order
    // on screen. The label added between the second and third calls takes the remaining width
    // through its stretch of 1. The object names are looked up again below for the tab order.
    auto button = [&](const char *name, const QString &arrow, const QString &tip, void (Saisie::*slot)()) {
        auto *b = new QToolButton(data1);
        b->setObjectName(QString::fromUtf8(name));
        b->setText(arrow);
        b->setToolTip(tip);
        b->setAutoRaise(false);
        b->setFixedWidth(px(330));
        setPointSize(b, 9);
        connect(b, &QToolButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    button("premier", QStringLiteral("|\u25C0"), QStringLiteral("Premier enregistrement"), &Saisie::moveFirst);
    button("precedent", QStringLiteral("\u25C0"), QStringLiteral("Enregistrement précédent"), &Saisie::movePrevious);
    auto *browse = new QLabel(QStringLiteral(" Parcourir la base de données"), data1);
    setPointSize(browse, 9.75);
    browse->setAlignment(Qt::AlignCenter);
    row->addWidget(browse, 1);
    button("suivant", QStringLiteral("\u25B6"), QStringLiteral("Enregistrement suivant"), &Saisie::moveNext);
    button("dernier", QStringLiteral("\u25B6|"), QStringLiteral("Dernier enregistrement"), &Saisie::moveLast);
    caption(central, QStringLiteral("Avancer vers la fin de la liste"), 8160, 7200, 3390);

    numbase_ = new QLabel(central);
    numbase_->setObjectName(QStringLiteral("numbase"));
    numbase_->setGeometry(twipsRect(0, 7560, 1440, 420));
    setPointSize(numbase_, 15.75);
    setTextColour(numbase_, kPurple);
    barre2_ = new QProgressBar(central);
    barre2_->setObjectName(QStringLiteral("barre2"));
    barre2_->setGeometry(twipsRect(1440, 7680, 9855, 255));
    barre2_->setRange(0, 100);
    barre2_->setValue(0);
    barre2_->setTextVisible(false);

    // Tab follows the form: the name, the sex beside it, then the boxes in
    // their order, then the navigation buttons.
    QList<QWidget *> order;
    // Creation order would put the sex buttons before the surname, because they are made first.
    // The list is therefore built explicitly: NOMS, M, F, then the other bound fields.
    for (const BoundField &f : boundFields()) {
        order << boxes_.value(f.field);
        if (f.field == QLatin1String("NOMS"))
            order << sexeM_ << sexeF_;
    }
    for (const char *name : {"premier", "precedent", "suivant", "dernier"})
        order << data1->findChild<QToolButton *>(QString::fromUtf8(name));
    // setTabOrder links two widgets at a time, so the chain is made from neighbouring pairs, first
    // to last; a different order of calls could break links already made.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    nameRecordControls(central);

    adjustSize();
}

void Saisie::buildMenus()
{
    QMenuBar *bar = menuBar();
    // The six items across the window's width.
    QFont menuFont = bar->font();
    // Scaled from the menu bar's current size rather than fixed, so it follows the desktop's font
    // setting: 10 points become 8.5.
    menuFont.setPointSizeF(menuFont.pointSizeF() * 0.85);
    bar->setFont(menuFont);
    auto item = [this](QMenuBar *b, const char *name, const QString &text, auto slot) {
        QAction *a = b->addAction(text);
        a->setObjectName(QString::fromUtf8(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    item(bar, "annuler", QStringLiteral("&Annuler INSCRIPTION en cours"), [this] { cancelEnrolment(); });
    QAction *sheet = item(bar, "imprimerfiche", QStringLiteral("&Imprimer la fiche en cours"), [this] { printSheet(); });
    // Without a recordSheet hook there is nothing to print with, so the item stays visible but
    // greyed.
    sheet->setEnabled(bool(hooks_.recordSheet));
    item(bar, "inscriptionnew", QStringLiteral("Ins&crire un(e) nouvel(le) élève"), [this] { enrolFromWindow(); });
    QMenu *tools = bar->addMenu(QStringLiteral("&OUTILS"));
    tools->setObjectName(QStringLiteral("outils"));
    tools->menuAction()->setObjectName(QStringLiteral("outils"));
    auto sub = [this, tools](const char *name, const QString &text, auto slot) {
        QAction *a = tools->addAction(text);
        a->setObjectName(QString::fromUtf8(name));
        connect(a, &QAction::triggered, this, slot);
    };
    sub("affichernombre", QStringLiteral("&Afficher le nombre exact d'enregistrements"), [this] { showExactCount(); });
    sub("activités", QStringLiteral("&Paramétrer les activités extra-scolaires"), [this] { nameActivities(); });
    sub("newcompact", QStringLiteral("&Recompacter la base de données"), [this] { adviseCompaction(); });
    item(bar, "retour", QStringLiteral("&Retour au tableau de bord"), [this] {
        // close() returns false when closeEvent refuses because a value could not be written; the
        // dashboard is then not called back and the user stays on the record.
        if (close() && hooks_.back)
            hooks_.back();
    });
    QAction *help = item(bar, "saisiehelp", QStringLiteral("?"), [this] {
        if (hooks_.help)
            hooks_.help();
    });
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    help->setEnabled(bool(hooks_.help));
}

// ---------------------------------------------------------------- database

bool Saisie::holdsDatabase() const { return bool(connection_); }

// Tells whether a connection is held, not whether a record is shown: a failure while reading still
// returns true with an empty form. Calling it again with a connection open changes nothing.
bool Saisie::openDatabase()
{
    if (connection_)
        return true;
    try {
        connection_ = std::make_unique<store::Connection>(databasePath(folder_));
    } catch (const store::StoreError &) {
        // The window then shows its design captions and no record.
        showNoRecord();
        return false;
    }
    try {
        showActivityNames();
        // The lists are filled before the record is loaded, so that setTextOf can select the
        // matching entry instead of falling back to free text.
        reloadLists();
        if (const auto first = firstId(*connection_))
            loadRecord(*first);
        else
            showNoRecord();
    } catch (const store::StoreError &) {
        showNoRecord();
    }
    return true;
}

void Saisie::showActivityNames()
{
    // Without a school record both names are empty and the captions shrink to " :"; a name such as
    // Chant gives "Chant :".
    const auto names = readActivityNames(*connection_);
    diversA_->setText((names ? names->first : QString()) + QStringLiteral(" :"));
    diversB_->setText((names ? names->second : QString()) + QStringLiteral(" :"));
    nameActivityLists(centralWidget(), names ? names->first : QString(), names ? names->second : QString());
}

void Saisie::reloadLists()
{
    for (auto it = listSources().begin(); it != listSources().end(); ++it) {
        QComboBox *combo = nullptr;
        for (const auto &f : boundFields())
            if (f.control == it.key())
                combo = qobject_cast<QComboBox *>(boxes_.value(f.field));
        const QString shown = combo->currentText();
        // Emptying and refilling the list would otherwise emit currentTextChanged and run the town
        // or class lookup on passing values, such as the first item of the table.
        const QSignalBlocker quiet(combo);
        combo->clear();
        combo->addItems(referenceValues(*connection_, it->table, it->column));
        // Adding items to an empty combo box selects the first one. The selection is removed and
        // the former text put back, so a refill neither changes the pupil's value nor creates a
        // false edit, even if the value has left the table.
        combo->setCurrentIndex(-1);
        combo->setEditText(shown);
        combo->lineEdit()->setCursorPosition(0); // a long value shows its beginning
    }
}

bool Saisie::writeEdits() { return writePending(WriteMode::Interactive); }

// For use after a pupil may have been deleted elsewhere. It leaves a new record alone, since that
// one is not expected in the file yet, and a record that still exists only gets its counter
// refreshed.
void Saisie::leaveRemovedRecord()
{
    if (!connection_ || !currentId_ || isNew_)
        return;
    try {
        if (idExists(*connection_, currentId_)) {
            updateCounter();
            return;
        }
        // What was typed for the removed pupil goes with it.
        const int gone = currentId_;
        // Forgetting the record before loading a neighbour means no pending edit is tied to the
        // removed number, even if the reads below fail. With 3, 5 and 8 stored, removing 5 shows
        // 8, and removing 8 shows 5.
        loaded_.clear();
        currentId_ = 0;
        if (const auto next = nextId(*connection_, gone))
            loadRecord(*next);
        else if (const auto previous = previousId(*connection_, gone))
            loadRecord(*previous);
        else
            showNoRecord();
    } catch (const store::StoreError &) {
        showNoRecord();
    }
}

void Saisie::releaseDatabase()
{
    if (!connection_)
        return;
    // The write needs the connection, so it comes before the reset. Forced mode reports what
    // cannot be written instead of holding the file, which is why the result is not tested.
    writePending(WriteMode::Forced);
    connection_.reset();
    // Comes after the reset: clearing the boxes signals the town and class lookups, which return
    // at once without a connection.
    showNoRecord();
}

// ---------------------------------------------------------------- showing a record

QString Saisie::textOf(const BoundField &f) const
{
    QWidget *box = boxes_.value(f.field);
    if (auto *combo = qobject_cast<QComboBox *>(box))
        return combo->currentText();
    return static_cast<QLineEdit *>(box)->text();
}

void Saisie::setTextOf(const BoundField &f, const QString &text)
{
    QWidget *box = boxes_.value(f.field);
    if (auto *combo = qobject_cast<QComboBox *>(box)) {
        // The fixed-string flag compares whole texts rather than fragments, and the case flag
        // keeps entries differing in capitals apart. If a table holds the same text twice, the
        // first one is selected.
        const int at = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        combo->setCurrentIndex(at);
        // An index of -1 empties the box, so a value missing from the list is written as free
        // text. Without this, browsing to such a pupil would show an empty box and count as an
        // edit.
        if (at < 0 || combo->currentText() != text)
            combo->setEditText(text);
    } else {
        static_cast<QLineEdit *>(box)->setText(text);
    }
    // A value longer than its box shows its beginning.
    lineEditOf(box)->setCursorPosition(0);
}

QHash<QString, QString> Saisie::currentTexts() const
{
    QHash<QString, QString> texts;
    for (const auto &f : boundFields())
        texts.insert(f.field, textOf(f));
    // The sex is handled apart from the bound boxes: its stored code lives in the codesexe_ label,
    // which the two radio buttons change through showSex.
    texts.insert(kSexField, codesexe_->text());
    return texts;
}

void Saisie::setEditable(bool editable)
{
    for (QWidget *box : std::as_const(boxes_))
        box->setEnabled(editable);
    sexeM_->setEnabled(editable);
    sexeF_->setEnabled(editable);
}

// Returns false, with the form untouched, when the number no longer exists. Pending edits are not
// written here; a StoreError passes to the caller.
bool Saisie::loadRecord(int id)
{
    const auto values = readFields(*connection_, id);
    if (!values)
        return false;
    loaded_.clear();
    for (const auto &f : boundFields()) {
        const QVariant v = values->value(f.field);
        const QString text = f.kind == FieldKind::Date ? displayDate(v) : v.toString();
        setTextOf(f, text);
        // The displayed text is kept, not the stored value, because writePending compares texts.
        // Otherwise a date whose display differs from its stored form would look edited on each
        // record.
        loaded_.insert(f.field, text);
    }
    const QString code = values->value(kSexField).toString();
    codesexe_->setText(code);
    loaded_.insert(kSexField, code);
    currentId_ = id;
    isNew_ = false;
    // Must be set before recordChanged, because updateCounter reads the record's position from
    // this label.
    label12_->setText(QString::number(id));
    setEditable(true);
    recordChanged();
    return true;
}

// Prepares an empty form under the given number without touching the file; the insertion waits for
// writePending. The previous record's edits are dropped, so they have to be written beforehand.
void Saisie::startNewRecord(int id)
{
    loaded_.clear();
    for (const auto &f : boundFields()) {
        setTextOf(f, QString());
        loaded_.insert(f.field, QString());
    }
    // Emptied so that recordChanged first clears the previous pupil's sex; code 1 is then set
    // below as the starting value.
    codesexe_->clear();
    currentId_ = id;
    isNew_ = true;
    label12_->setText(PlainNumber(id));
    setEditable(true);
    recordChanged();
    // The new record's number is both the record shown and the last one.
    numbase_->setText(counterCaption(id, id));
    codesexe_->setText(QStringLiteral("1"));
    showSex(QStringLiteral("1"));
    showPicture();
    // What a new record holds before anything is typed.
    loaded_.insert(kSexField, QStringLiteral("1"));
    // Matches the photo text that recordChanged has put in the empty box. With the sex also
    // recorded as 1, an untouched new record shows no difference and writePending leaves it out of
    // the file.
    loaded_.insert(kPhotoField, kNoPhoto);
}

void Saisie::showNoRecord()
{
    const bool wasWriting = writing_;
    // Raised so that checkTyped ignores the boxes while they are emptied. The former value is
    // restored rather than false, in case the caller had already raised it.
    writing_ = true;
    for (const auto &f : boundFields())
        setTextOf(f, QString());
    writing_ = wasWriting;
    loaded_.clear();
    currentId_ = 0;
    isNew_ = false;
    label12_->clear();
    codesexe_->clear();
    sexe_->clear();
    numbase_->clear();
    photoeleve_->clear();
    photoeleve_->setProperty("picture", QString());
    nomcommune_->clear();
    sclasse_->clear();
    setEditable(false);
}

// Refreshes what depends on the fields just filled. The photo box gets its default name before
// showPicture reads it, and the sex comes first because the default picture depends on it.
void Saisie::recordChanged()
{
    showSex(codesexe_->text());
    QLineEdit *photo = static_cast<QLineEdit *>(boxes_.value(kPhotoField));
    if (photo->text().isEmpty())
        photo->setText(kNoPhoto);
    showPicture();
    updateCounter();
    // The combo boxes signal a change of text only. Going from one pupil to another with the same
    // postal code or class gives no signal, so both lookups are made directly here.
    lookUpTown();
    lookUpClass();
}

void Saisie::showSex(const QString &code)
{
    const auto words = sexWords(code);
    if (!words) {
        // No sex recorded: show none rather than the previous pupil's.
        sexe_->clear();
        // In an exclusive group the checked button cannot be unchecked by setChecked(false).
        // Exclusivity is lifted for the moment it takes to clear both, then restored.
        sexeM_->setAutoExclusive(false);
        sexeF_->setAutoExclusive(false);
        sexeM_->setChecked(false);
        sexeF_->setChecked(false);
        sexeM_->setAutoExclusive(true);
        sexeF_->setAutoExclusive(true);
        return;
    }
    // Set before the picture is chosen at the end of this method, because showPicture reads the
    // code from this label. A code without words returns above and leaves the label as it was, so
    // an unknown stored code is not taken for an edit.
    codesexe_->setText(code);
    sexe_->setText(*words);
    const QColor colour = code == QLatin1String("1") ? kBlue : kRed;
    setTextColour(sexe_, colour);
    setTextColour(codesexe_, colour);
    (code == QLatin1String("1") ? sexeM_ : sexeF_)->setChecked(true);
    // The default picture follows the sex when there is no photo.
    if (photoFile(folder_, static_cast<QLineEdit *>(boxes_.value(kPhotoField))->text()).isEmpty())
        showPicture();
}

void Saisie::showPicture()
{
    const QString name = static_cast<QLineEdit *>(boxes_.value(kPhotoField))->text();
    // The pupil's own photo comes first; an empty result from photoFile leads to the default
    // picture for the sex code.
    QString file = photoFile(folder_, name);
    if (file.isEmpty())
        file = defaultPicture(folder_, codesexe_->text());
    QPixmap picture;
    if (file.isEmpty() || !picture.load(file)) {
        // No photo and no sex to choose a default picture: show nothing.
        if (file.isEmpty()) {
            photoeleve_->clear();
            photoeleve_->setProperty("picture", QString());
        }
        return;
    }
    // Scaled to the area inside the frame, keeping proportions: in an area of 120 by 136 pixels, a
    // photo of 600 by 800 becomes 102 by 136.
    photoeleve_->setPixmap(picture.scaled(photoeleve_->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    photoeleve_->setProperty("picture", file);
}

void Saisie::updateCounter()
{
    if (!connection_)
        return;
    try {
        const int count = countPupils(*connection_);
        // The position is taken from the number displayed, not from a rank in the table, so with
        // gaps in the numbering it can exceed the count.
        const int n = shownNumber(label12_->text());
        numbase_->setText(counterCaption(n, count));
        if (const auto position = barPosition(n, count)) {
            // The bar takes whole steps, so the fraction is cut off; the property keeps the value
            // before that. Without a position the bar stays where it was.
            barre2_->setValue(int(*position));
            barre2_->setProperty("position", *position);
        }
    } catch (const store::StoreError &) {
    }
}

void Saisie::lookUpTown()
{
    // The combo box signal can arrive with no database open, for instance while releaseDatabase
    // empties the form; there is then nothing to look up.
    if (!connection_)
        return;
    try {
        nomcommune_->setText(store::recordTownName(*connection_, textOf(fieldNamed(QStringLiteral("CodePostal")))));
        nomcommune_->setCursorPosition(0);
    } catch (const store::StoreError &) {
        nomcommune_->clear();
    }
}

void Saisie::lookUpClass()
{
    if (!connection_)
        return;
    try {
        sclasse_->setText(store::recordClassAbbreviation(*connection_, textOf(fieldNamed(QStringLiteral("Classe")))));
        sclasse_->setCursorPosition(0);
    } catch (const store::StoreError &) {
        // The abbreviation is a display aid and is not written to the record, so a failed lookup
        // leaves it blank and raises no message.
        sclasse_->clear();
    }
}

// ---------------------------------------------------------------- typing

void Saisie::checkTyped(const BoundField &f)
{
    // Leaving the window (for another window, a message box, a menu) does not
    // leave the box: the value is checked when the record is left.
    const int reason = std::exchange(focusOutReason_, -1);
    // The stored reason is consumed by the exchange above. Pressing Return emits editingFinished
    // without a change of focus, so it finds -1 and the value is checked rather than judged by an
    // old reason.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (writing_ || (!currentId_ && !isNew_))
        return;
    QString typed = textOf(f);
    if (f.field == QLatin1String("NOMS"))
        typed = surnameInCapitals(typed);
    else if (f.field == QStringLiteral("Prénoms"))
        typed = firstNamesCapitalised(typed);
    // The box is rewritten only if the capitals changed something, because setTextOf also moves
    // the cursor to the start.
    if (typed != textOf(f))
        setTextOf(f, typed);
    // An unchanged value is not checked, so an odd value already in the file does not raise a
    // message each time its box is passed through.
    if (typed == loaded_.value(f.field))
        return;
    const StoredValue v = storedValue(f.field, f.label, f.kind, typed);
    if (!v.refusal.isEmpty()) {
        dialogs_.inform(text::refusalTitle, v.refusal, Icon::Critical);
        // Back to the refused value, so that it can be corrected at once.
        QWidget *box = boxes_.value(f.field);
        // Deferred to the next turn of the event loop: the focus is still moving while
        // editingFinished is handled, and setting it now could be undone by that move. Using the
        // box as context cancels the call if the box is destroyed first.
        QTimer::singleShot(0, box, [box] {
            box->setFocus(Qt::OtherFocusReason);
            lineEditOf(box)->selectAll();
        });
        return;
    }
    if (f.field == kPhotoField)
        showPicture();
}

// ---------------------------------------------------------------- writing

bool Saisie::writePending(WriteMode mode)
{
    // True means that the caller may go on, not that something was written. Interactive mode
    // returns false when a value is refused or the write fails, which keeps the user on the
    // record; Forced mode reports the loss and returns true.
    if (!connection_ || writing_ || (!currentId_ && !isNew_))
        return true;
    // The capitals of the surname and first names, whatever way the record is
    // left (a click on a button does not take the focus from the box).
    for (const auto &[field, rule] : {std::pair{QStringLiteral("NOMS"), &surnameInCapitals},
                                      std::pair{QStringLiteral("Prénoms"), &firstNamesCapitalised}}) {
        const BoundField &f = fieldNamed(field);
        const QString typed = textOf(f);
        if (rule(typed) != typed)
            setTextOf(f, rule(typed));
    }
    // Taken after the capitals are applied, so the comparison, the write and the new loaded_ work
    // from the same texts.
    const QHash<QString, QString> texts = currentTexts();
    QVariantMap changes;
    QStringList refusals, lost, refusedFields;
    for (const auto &f : boundFields()) {
        const QString typed = texts.value(f.field);
        if (typed == loaded_.value(f.field))
            continue;
        const StoredValue v = storedValue(f.field, f.label, f.kind, typed);
        if (!v.refusal.isEmpty()) {
            // The three lists serve different ends: the refusal is the message for Interactive
            // mode, lost tells the typed text in Forced mode, and refusedFields keeps these fields
            // out of loaded_ after the write.
            refusals << v.refusal;
            lost << f.label + QStringLiteral(": ") + typed;
            refusedFields << f.field;
            continue;
        }
        changes.insert(f.field, v.value);
    }
    if (texts.value(kSexField) != loaded_.value(kSexField))
        changes.insert(kSexField, texts.value(kSexField));
    if (refusals.isEmpty() && changes.isEmpty())
        return true; // nothing typed (a new record left untouched is not kept)
    // A pupil is known by a surname: a record without one is not written.
    if (texts.value(QStringLiteral("NOMS")).trimmed().isEmpty()) {
        if (mode == WriteMode::Interactive) {
            dialogs_.inform(text::refusalTitle, text::surnameMissing(), Icon::Critical);
            return false;
        }
        // A new record without a surname cannot be inserted, so in Forced mode its typed values
        // are listed for the user and the record is given up.
        if (isNew_) {
            // The file is let go: the values typed are told so as not to be lost.
            QStringList typed;
            for (const auto &f : boundFields())
                if (!texts.value(f.field).isEmpty() && texts.value(f.field) != loaded_.value(f.field))
                    typed << f.label + QStringLiteral(": ") + texts.value(f.field);
            if (!typed.isEmpty())
                dialogs_.inform(text::refusalTitle, text::notWritten(typed), Icon::Critical);
            return true;
        }
        // For an existing record the emptied surname is dropped from the changes and the stored
        // one stays. If the address was edited as well, the address is still written.
        if (changes.contains(QStringLiteral("NOMS"))) {
            changes.remove(QStringLiteral("NOMS"));
            refusedFields << QStringLiteral("NOMS");
            lost << text::surnameKept();
        }
        if (!lost.isEmpty())
            dialogs_.inform(text::refusalTitle, text::notWritten(lost), Icon::Critical);
        // These refusals have just been told through lost; clearing them stops the next block from
        // showing the same message again.
        refusals.clear();
        if (changes.isEmpty())
            return true;
    }
    if (!refusals.isEmpty()) {
        if (mode == WriteMode::Interactive) {
            dialogs_.inform(text::refusalTitle, refusals.first(), Icon::Critical);
            return false;
        }
        dialogs_.inform(text::refusalTitle, text::notWritten(lost), Icon::Critical);
        // With the refused values left out there may be nothing to write. Otherwise Forced mode
        // goes on and stores the accepted changes.
        if (changes.isEmpty())
            return true;
    }

    // The message about a taken number can move the focus or hide the window. While the flag is
    // up, checkTyped and a nested writePending return at once, so the record is not written twice.
    writing_ = true;
    bool written = true;
    try {
        if (isNew_) {
            // Every value of the new record is written, the window's own ones included.
            QVariantMap all;
            for (const auto &f : boundFields()) {
                const StoredValue v = storedValue(f.field, f.label, f.kind, texts.value(f.field));
                if (v.refusal.isEmpty())
                    all.insert(f.field, v.value);
            }
            all.insert(kSexField, texts.value(kSexField));
            int id = currentId_;
            // The number was given when the form was opened, and another record may have taken it
            // since. The check is made just before inserting, and the user is told the new number.
            if (idExists(*connection_, id)) {
                // With records 1, 2 and 5 stored, the count plus one gives 4, which is free. With
                // 1, 2 and 4 the same sum gives 4, which is taken, so the result is 5.
                const int free = nextFreeId(*connection_);
                dialogs_.inform(text::warningTitle, text::numberTaken(id, free), Icon::Information);
                id = free;
            }
            insertRecord(*connection_, id, all);
            // Changed only after insertRecord has returned. If it throws, the record stays new
            // under its old number and the write can be tried again.
            currentId_ = id;
            isNew_ = false;
            label12_->setText(QString::number(id));
        } else {
            updateFields(*connection_, currentId_, changes);
        }
        // What was written is now the record's stored state; refused values stay pending.
        for (const auto &f : boundFields())
            if (!refusedFields.contains(f.field))
                loaded_.insert(f.field, texts.value(f.field));
        loaded_.insert(kSexField, texts.value(kSexField));
    } catch (const store::StoreError &) {
        // loaded_ has not been updated at this point, so the edits still count as pending. The
        // message waits until writing_ is lowered again.
        written = false;
    }
    writing_ = false;
    if (!written) {
        dialogs_.inform(text::refusalTitle, text::writeFailed(), Icon::Critical);
        // Forced mode lets the caller go on after a failed write, because it is about to give up
        // the file; Interactive mode stops it.
        return mode == WriteMode::Forced;
    }
    return true;
}

// ---------------------------------------------------------------- moves

void Saisie::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (connection_) {
        // The reference tables may have changed while the window was hidden.
        try {
            // Refilling keeps each box's current text, so edits left pending when the window was
            // hidden survive. If the tables cannot be read, the lists already filled remain in
            // use.
            reloadLists();
        } catch (const store::StoreError &) {
        }
    } else {
        openDatabase();
    }
    // Comes last because the boxes are disabled until a record is loaded, and a disabled widget
    // cannot take the focus.
    focusFirstField();
}

void Saisie::hideEvent(QHideEvent *event)
{
    // What was typed reaches the file before anything else reads it.
    if (!event->spontaneous())
        writePending(WriteMode::Interactive);
    // A hide event cannot be refused, so the result of the write is not used; a refused value
    // stays in its box as pending. Minimising is a spontaneous event and writes nothing. After a
    // close the connection is already gone, so no second write follows.
    QMainWindow::hideEvent(event);
}

void Saisie::closeEvent(QCloseEvent *event)
{
    // A refused value keeps the window open on the record, so that it can be corrected.
    if (!writePending(WriteMode::Interactive)) {
        // Makes close() return false, which the return item of the menu relies on.
        event->ignore();
        return;
    }
    // The edits have just been written, so the forced write inside finds no differences left and
    // the call mainly frees the file.
    releaseDatabase();
    event->accept();
    // A spontaneous close comes from the window system, such as the title bar's button. The menu
    // item closes through close(), which is not spontaneous, and calls the hook itself, so the
    // hook runs once either way.
    if (event->spontaneous() && hooks_.back)
        hooks_.back();
}

} // namespace tivolan::record
