/*
 * Shows the built-in help pages in one window that is kept for the whole run of the program.
 * openHelp() turns a topic into a page URL by searching the contents, then the index, creates the
 * window at its first use and hands it the URL. Inside the window, the two lists, the search
 * field, the links and the back and forward buttons all drive the same text browser. Its
 * sourceChanged signal then brings the window title and the selected contents row into line with
 * the page. The static topic tables feed both the lists and the topic search.
 */
#include "help_window.h"

#include <QApplication>
#include <QCollator>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

namespace tivolan::dashboard {

namespace {

// One line of the contents or the index. The title is both the text shown and the key topicUrl()
// compares; the target is relative to kRoot, for example "agenda.html#messages".
struct Topic {
    QString title;
    QString target; // page, with an anchor when the topic is a part of it
};

// The qrc scheme makes the text browser load pages and their relative links from the resources
// compiled into the program, so no help file has to be installed.
const QString kRoot = QStringLiteral("qrc:/aide/");

// The contents, in reading order; each title is its page's own title.
const QList<Topic> &contents()
{
    // The first entry doubles as the home page: the Sommaire button and topicUrl()'s fallback both
    // take contents().first(), so the list must not be empty and index.html has to stay on top.
    // Each page file appears once, which lets pageShown() find a single row for it.
    static const QList<Topic> list = {
        {QStringLiteral("Sommaire"), QStringLiteral("index.html")},
        {QStringLiteral("Premiers pas"), QStringLiteral("premiers_pas.html")},
        {QStringLiteral("Le tableau de bord"), QStringLiteral("tableau_de_bord.html")},
        {QStringLiteral("Listes et documents"), QStringLiteral("listes_documents.html")},
        {QStringLiteral("Liste électorale"), QStringLiteral("liste_electorale.html")},
        {QStringLiteral("Enquête statistique"), QStringLiteral("enquete_statistique.html")},
        {QStringLiteral("Passage de classe"), QStringLiteral("passage_de_classe.html")},
        {QStringLiteral("Orientation des élèves"), QStringLiteral("orientation.html")},
        {QStringLiteral("Importer les élèves d'ONDE ou d'un tableur"), QStringLiteral("importer_eleves.html")},
        {QStringLiteral("Les tables de l'école"), QStringLiteral("tables.html")},
        {QStringLiteral("La base de données"), QStringLiteral("base_de_donnees.html")},
        {QStringLiteral("Reprendre le registre de l'ancien logiciel"), QStringLiteral("ancien_logiciel.html")},
        {QStringLiteral("Le calendrier-agenda"), QStringLiteral("agenda.html")},
        {QStringLiteral("L'heure et la date"), QStringLiteral("pendule.html")},
        {QStringLiteral("Le clavier"), QStringLiteral("clavier.html")},
    };
    return list;
}

// The index: the words a user looks for (shown in alphabetical order).
const QList<Topic> &index()
{
    // The order here does not reach the screen, because the window sorts a copy. Several words may
    // lead to the same target, as the two certificates do with "#modes". The part after "#" has to
    // match an anchor in the page for the browser to scroll to it.
    static const QList<Topic> list = {
        {QStringLiteral("Access (registre de l'ancien logiciel)"), QStringLiteral("ancien_logiciel.html")},
        {QStringLiteral("Actualisation des listes"), QStringLiteral("tableau_de_bord.html#actualisation")},
        {QStringLiteral("Ancien logiciel Windows (reprendre son registre)"), QStringLiteral("ancien_logiciel.html")},
        {QStringLiteral("Agenda"), QStringLiteral("agenda.html")},
        {QStringLiteral("Appel (listes d')"), QStringLiteral("listes_documents.html#listes")},
        {QStringLiteral("Base de données"), QStringLiteral("base_de_donnees.html")},
        {QStringLiteral("Base-exemple"), QStringLiteral("base_de_donnees.html#exemple")},
        {QStringLiteral("Calendrier-agenda"), QStringLiteral("agenda.html")},
        {QStringLiteral("Cantine (listes et tarifs)"), QStringLiteral("listes_documents.html#listes")},
        {QStringLiteral("Certificat de radiation"), QStringLiteral("tableau_de_bord.html#modes")},
        {QStringLiteral("Certificat de scolarité"), QStringLiteral("tableau_de_bord.html#modes")},
        {QStringLiteral("Classes (créer, modifier)"), QStringLiteral("tables.html")},
        {QStringLiteral("Communes, nationalités, tarifs"), QStringLiteral("tables.html")},
        {QStringLiteral("Copie de sauvegarde"), QStringLiteral("base_de_donnees.html#sauvegarde")},
        {QStringLiteral("Copier un document"), QStringLiteral("listes_documents.html#copier")},
        {QStringLiteral("Créer une base de données"), QStringLiteral("base_de_donnees.html#creation")},
        {QStringLiteral("Date de l'ordinateur"), QStringLiteral("pendule.html")},
        {QStringLiteral("Dossier DOCUMENTS"), QStringLiteral("listes_documents.html#enregistrer")},
        {QStringLiteral("Enquête statistique"), QStringLiteral("enquete_statistique.html")},
        {QStringLiteral("Enregistrer un document"), QStringLiteral("listes_documents.html#enregistrer")},
        {QStringLiteral("Fiche individuelle"), QStringLiteral("tableau_de_bord.html#modes")},
        {QStringLiteral("Heure de l'ordinateur"), QStringLiteral("pendule.html")},
        {QStringLiteral("Identification de l'école"), QStringLiteral("premiers_pas.html#ecole")},
        {QStringLiteral("Importer des élèves (ONDE, tableur)"), QStringLiteral("importer_eleves.html")},
        {QStringLiteral("Exporter tout le registre"), QStringLiteral("importer_eleves.html#exporter")},
        {QStringLiteral("ONDE (extractions)"), QStringLiteral("importer_eleves.html#onde")},
        {QStringLiteral("Imprimer"), QStringLiteral("listes_documents.html#imprimer")},
        {QStringLiteral("Jours fériés"), QStringLiteral("agenda.html#couleurs")},
        {QStringLiteral("Liste électorale"), QStringLiteral("liste_electorale.html")},
        {QStringLiteral("Listes d'élèves"), QStringLiteral("listes_documents.html#listes")},
        {QStringLiteral("Messages de l'agenda"), QStringLiteral("agenda.html#messages")},
        {QStringLiteral("Modes F, M, R, S"), QStringLiteral("tableau_de_bord.html#modes")},
        {QStringLiteral("Orientation des élèves"), QStringLiteral("orientation.html")},
        {QStringLiteral("Passage de classe"), QStringLiteral("passage_de_classe.html")},
        {QStringLiteral("Premier démarrage"), QStringLiteral("premiers_pas.html#demarrage")},
        {QStringLiteral("Quitter TIVOLAN"), QStringLiteral("tableau_de_bord.html#quitter")},
        {QStringLiteral("Radiation d'un(e) élève"), QStringLiteral("tableau_de_bord.html#modes")},
        {QStringLiteral("Recompacter la base"), QStringLiteral("base_de_donnees.html#compactage")},
        {QStringLiteral("Récupérer une base"), QStringLiteral("base_de_donnees.html#recuperer")},
        {QStringLiteral("Sauvegarder la base"), QStringLiteral("base_de_donnees.html#sauvegarde")},
        {QStringLiteral("Statistiques"), QStringLiteral("enquete_statistique.html")},
        {QStringLiteral("Tables annexes"), QStringLiteral("tables.html")},
        {QStringLiteral("Clavier (touches d'accès, raccourcis)"), QStringLiteral("clavier.html")},
        {QStringLiteral("Touches d'accès"), QStringLiteral("clavier.html")},
    };
    return list;
}

// Letters without their accents and in small letters, for the index search.
QString folded(const QString &text)
{
    // Form D splits an accented letter into its base letter and a separate combining mark, and
    // dropping the marks leaves the base: "Élèves" becomes "eleves". Letters with no such
    // decomposition, such as "œ", stay as they are.
    QString out;
    for (const QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toLower();
    return out;
}

QUrl urlOf(const QString &target) { return QUrl(kRoot + target); }

// Drops the fragment so that two URLs can be compared by page alone.
QString fileOf(const QUrl &url) { return url.adjusted(QUrl::RemoveFragment).toString(); }

const char *kStyle = "body { color: #202020; }"
                     "h1 { color: #00007F; font-size: x-large; }"
                     "h2 { color: #7F0000; font-size: large; margin-top: 14px; }"
                     "p.conseil { background-color: #FFF8DC; }"
                     "a { color: #0040C0; }"
                     ".menu { font-weight: bold; color: #004000; }";

// Has no Q_OBJECT macro: its methods are connected through member pointers and lambdas, which need
// no generated meta-object code. A signal of its own would require the macro.
class HelpWindow : public QWidget {
public:
    HelpWindow() : QWidget(nullptr, Qt::Window)
    {
        setObjectName(QStringLiteral("Aide"));
        // Qt quits when the last window with this attribute closes. With it off, a help window
        // left open does not keep the program running once the other windows are gone.
        setAttribute(Qt::WA_QuitOnClose, false);
        setWindowTitle(QStringLiteral("Aide de TIVOLAN"));
        resize(940, 660);

        QFont readable = font();
        readable.setPointSizeF(11);
        setFont(readable);

        auto *tabs = new QTabWidget;
        tabs->setObjectName(QStringLiteral("onglets"));
        sommaire_ = new QListWidget;
        sommaire_->setObjectName(QStringLiteral("sommaire"));
        sommaire_->setAccessibleName(QStringLiteral("Sommaire de l'aide"));
        sommaire_->setSpacing(2);
        for (const Topic &t : contents())
            addItem(sommaire_, t);
        tabs->addTab(sommaire_, QStringLiteral("Sommaire"));

        auto *indexPage = new QWidget;
        auto *indexLayout = new QVBoxLayout(indexPage);
        indexLayout->setContentsMargins(4, 4, 4, 4);
        indexLayout->addWidget(new QLabel(QStringLiteral("Tapez le mot cherché :")));
        recherche_ = new QLineEdit;
        recherche_->setObjectName(QStringLiteral("recherche"));
        recherche_->setClearButtonEnabled(true);
        indexLayout->addWidget(recherche_);
        index_ = new QListWidget;
        index_->setObjectName(QStringLiteral("index"));
        index_->setSpacing(2);
        QList<Topic> entries = index();
        // A French collator files accented letters with their base letters; comparing code points
        // would put "é" after "z".
        QCollator french{QLocale(QLocale::French)};
        std::sort(entries.begin(), entries.end(),
                  [&](const Topic &a, const Topic &b) { return french.compare(a.title, b.title) < 0; });
        for (const Topic &t : entries)
            addItem(index_, t);
        indexLayout->addWidget(index_);
        tabs->addTab(indexPage, QStringLiteral("Index"));

        page_ = new QTextBrowser;
        page_->setObjectName(QStringLiteral("page"));
        page_->setAccessibleName(QStringLiteral("Page d'aide"));
        page_->setOpenExternalLinks(false);
        // The sheet is applied while HTML is parsed, so it has to be in place before showPage()
        // loads the first page. fromLatin1() means that kStyle must keep to Latin-1 characters.
        page_->document()->setDefaultStyleSheet(QString::fromLatin1(kStyle));
        // The pages set their own text colours: their background is theirs too.
        QPalette paper = page_->palette();
        paper.setColor(QPalette::Base, Qt::white);
        paper.setColor(QPalette::Text, QColor(0x20, 0x20, 0x20));
        page_->setPalette(paper);

        auto *precedent = new QPushButton(QStringLiteral("< &Précédent"));
        precedent->setObjectName(QStringLiteral("precedent"));
        auto *suivant = new QPushButton(QStringLiteral("&Suivant >"));
        suivant->setObjectName(QStringLiteral("suivant"));
        auto *accueil = new QPushButton(QStringLiteral("S&ommaire"));
        accueil->setObjectName(QStringLiteral("accueilaide"));
        auto *fermer = new QPushButton(QStringLiteral("&Fermer"));
        fermer->setObjectName(QStringLiteral("fermer"));
        // Both start disabled because there is no history yet; from then on the browser's
        // backwardAvailable and forwardAvailable signals switch them.
        precedent->setEnabled(false);
        suivant->setEnabled(false);

        auto *buttons = new QHBoxLayout;
        buttons->addWidget(precedent);
        buttons->addWidget(suivant);
        buttons->addWidget(accueil);
        buttons->addStretch();
        buttons->addWidget(fermer);

        auto *splitter = new QSplitter;
        splitter->addWidget(tabs);
        splitter->addWidget(page_);
        splitter->setStretchFactor(1, 1);
        splitter->setSizes({290, 630});

        auto *layout = new QVBoxLayout(this);
        layout->addLayout(buttons);
        layout->addWidget(splitter, 1);

        connect(precedent, &QPushButton::clicked, page_, &QTextBrowser::backward);
        connect(suivant, &QPushButton::clicked, page_, &QTextBrowser::forward);
        connect(page_, &QTextBrowser::backwardAvailable, precedent, &QPushButton::setEnabled);
        connect(page_, &QTextBrowser::forwardAvailable, suivant, &QPushButton::setEnabled);
        connect(accueil, &QPushButton::clicked, this, [this] { showPage(urlOf(contents().first().target)); });
        connect(fermer, &QPushButton::clicked, this, &QWidget::close);
        // A plain QWidget does not react to Escape as a QDialog does, hence the shortcut. close()
        // leaves the window object alive, since WA_DeleteOnClose is not set.
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(escape, &QShortcut::activated, this, &QWidget::close);

        // itemClicked gives one-click opening with the mouse; itemActivated adds the Enter key for
        // someone moving through the list with the arrows.
        for (QListWidget *list : {sommaire_, index_}) {
            connect(list, &QListWidget::itemClicked, this, &HelpWindow::open);
            connect(list, &QListWidget::itemActivated, this, &HelpWindow::open);
        }
        connect(recherche_, &QLineEdit::textChanged, this, &HelpWindow::filter);
        // Enter opens the first entry the filter left visible, in alphabetical order. Typing
        // "cantine" leaves only "Cantine (listes et tarifs)", so Enter goes to
        // listes_documents.html#listes. When nothing matches, the loop ends and the page stays as
        // it was.
        connect(recherche_, &QLineEdit::returnPressed, this, [this] {
            for (int i = 0; i < index_->count(); ++i)
                if (!index_->item(i)->isHidden()) {
                    index_->setCurrentRow(i);
                    open(index_->item(i));
                    return;
                }
        });
        connect(page_, &QTextBrowser::sourceChanged, this, &HelpWindow::pageShown);
    }

    // Loads the page before showing, so that the window does not first appear with the previous
    // one. show() alone would leave a minimized window minimized, or an open one behind others,
    // hence showNormal(), raise() and activateWindow().
    void showPage(const QUrl &url)
    {
        page_->setSource(url);
        QWidget::show();
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
    }

private:
    static void addItem(QListWidget *list, const Topic &t)
    {
        auto *item = new QListWidgetItem(t.title, list);
        // The full URL travels with the item; open() and pageShown() read it back, so neither has
        // to look the title up again.
        item->setData(Qt::UserRole, urlOf(t.target));
    }

    void open(QListWidgetItem *item)
    {
        if (item)
            page_->setSource(item->data(Qt::UserRole).toUrl());
    }

    void filter(const QString &text)
    {
        // Both sides are folded, so "eleves" finds "Listes d'élèves". An empty field gives an
        // empty string, which every title contains, and the whole index comes back. Hiding keeps
        // the rows in place, so nothing has to be rebuilt.
        const QString wanted = folded(text.trimmed());
        for (int i = 0; i < index_->count(); ++i)
            index_->item(i)->setHidden(!folded(index_->item(i)->text()).contains(wanted));
    }

    // The contents follow the page shown, whichever way it was reached.
    void pageShown(const QUrl &url)
    {
        const QString title = page_->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Aide de TIVOLAN")
                                       : QStringLiteral("Aide de TIVOLAN - ") + title);
        // Silences the list until the method returns, so that following the page cannot look like
        // a choice made in the list.
        const QSignalBlocker block(sommaire_);
        // Only files are compared, so a part of a page selects the page itself:
        // tableau_de_bord.html#modes selects row 2, "Le tableau de bord".
        for (int i = 0; i < sommaire_->count(); ++i)
            if (fileOf(sommaire_->item(i)->data(Qt::UserRole).toUrl()) == fileOf(url)) {
                sommaire_->setCurrentRow(i);
                return;
            }
        sommaire_->clearSelection();
    }

    QListWidget *sommaire_ = nullptr;
    QListWidget *index_ = nullptr;
    QLineEdit *recherche_ = nullptr;
    QTextBrowser *page_ = nullptr;
};

// A QPointer turns null by itself when the window is destroyed, so openHelp() and helpWindow() do
// not see a dangling pointer. It is returned by reference because openHelp() assigns the new
// window through it.
QPointer<HelpWindow> &instance()
{
    static QPointer<HelpWindow> window;
    return window;
}

// The page of a topic: a title of the contents, else an entry of the index.
QUrl topicUrl(const QString &topic)
{
    // The comparison ignores case and outer spaces but not accents, unlike the index search:
    // "orientation des élèves" is found, "orientation des eleves" is not and ends at the contents
    // page.
    const QString wanted = topic.trimmed();
    if (!wanted.isEmpty()) {
        // The contents come first, so a title present in both lists, such as "Passage de classe",
        // takes its target from there. "Calendrier-agenda" is only in the index and gives
        // agenda.html.
        for (const QList<Topic> *list : {&contents(), &index()})
            for (const Topic &t : *list)
                if (t.title.compare(wanted, Qt::CaseInsensitive) == 0)
                    return urlOf(t.target);
    }
    return urlOf(contents().first().target);
}

} // namespace

void openHelp(const QString &topic)
{
    // The reference matters: assigning to a copy would leave instance() empty and create another
    // window at each call.
    auto &window = instance();
    if (!window) {
        window = new HelpWindow;
        // The window lives as long as the program; closing only hides it.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    }
    window->showPage(topicUrl(topic));
}

// Null until the first openHelp(). A window that was closed is still returned, so a non-null
// result does not mean that it is visible.
QWidget *helpWindow() { return instance(); }

void showHelpNotice(Dialogs &dialogs)
{
    dialogs.inform(QStringLiteral("Accès aux rubriques d'aide"),
                   joinLines({QStringLiteral("Pour accéder aux rubriques d'aide à propos"),
                              QStringLiteral("du fonctionnement de ce logiciel et de la"),
                              QStringLiteral("base de données, il suffit de cliquer sur"),
                              QStringLiteral("le point d'interrogation \" ? \" à partir de"),
                              QStringLiteral("n'importe quelle fenêtre ouverte du logiciel..."), QString(),
                              QStringLiteral("Vous pouvez également presser la touche de"),
                              QStringLiteral("fonction \"F1\" sur votre clavier...")}),
                   Icon::Information);
    openHelp();
}

} // namespace tivolan::dashboard
