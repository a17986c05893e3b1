/*
 * Builds the first-start window from a table of four ways to begin and turns the checked button
 * into a WelcomeChoice. The table, the choices_ array and the list in choice() share one order, so
 * position i means the same way in all three. askWelcome runs the window and reads the answer once
 * it has closed; carrying out the choice is left to the caller.
 */
#include "welcome.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tivolan::app {

namespace {

// `name` becomes the button's object name, `caption` its text, where & marks the shortcut letter,
// and `detail` the explanation below it.
struct Way {
    const char *name;
    const char *caption;
    const char *detail;
};

const Way kWays[4] = {
    {"partirexemple", "Partir de la base d'&exemple",
     "Une école fictive, avec ses classes et ses élèves, pour découvrir le logiciel ;\n"
     "vous la modifierez ensuite pour votre école."},
    {"basevide", "Créer une base &vide",
     "Vous saisirez vous-même l'école, les classes puis les élèves."},
    {"registrewindows", "Reprendre le registre de l'ancien logiciel &Windows",
     "Le fichier Mabase.mdb (format Access) de l'ancien logiciel est converti."},
    {"fichiersdos", "Importer les fichiers de l'ancien logiciel &MS-DOS",
     "Les fichiers du dossier TIVOLDOS de l'ancien logiciel sont importés."},
};

} // namespace

WelcomeWindow::WelcomeWindow(const QString &folder, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("bienvenue"));
    setWindowTitle(kWelcomeTitle);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    auto *intro = new QLabel(
        QStringLiteral("<b>Bienvenue dans TIVOLAN.</b><br><br>"
                       "Le registre des élèves de votre école sera tenu dans le dossier :<br>"
                       "&nbsp;&nbsp;&nbsp;%1<br><br>Comment voulez-vous commencer ?")
            .arg(QDir::toNativeSeparators(folder).toHtmlEscaped()),
        this);
    intro->setObjectName(QStringLiteral("presentation"));
    intro->setTextFormat(Qt::RichText);
    layout->addWidget(intro);

    for (int i = 0; i < 4; ++i) {
        auto *button = new QRadioButton(QString::fromUtf8(kWays[i].caption), this);
        button->setObjectName(QString::fromLatin1(kWays[i].name));
        // remove() edits the string in place, so it works on a separate copy; the spoken name
        // loses the & that the visible caption needs.
        QString plain = QString::fromUtf8(kWays[i].caption);
        button->setAccessibleName(plain.remove(QLatin1Char('&')));
        button->setAccessibleDescription(QString::fromUtf8(kWays[i].detail));
        auto *detail = new QLabel(QString::fromUtf8(kWays[i].detail), this);
        detail->setContentsMargins(24, 0, 0, 6);
        detail->setBuddy(button);
        layout->addWidget(button);
        layout->addWidget(detail);
        // The buttons share this window as parent, which makes them exclusive: checking one
        // unchecks the others.
        choices_[i] = button;
    }
    choices_[0]->setChecked(true);
    choices_[0]->setFocus();

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *go = buttons->addButton(QStringLiteral("&Continuer"), QDialogButtonBox::AcceptRole);
    go->setObjectName(QStringLiteral("continuer"));
    // With the first way already checked, pressing Enter at once accepts the example database.
    go->setDefault(true);
    QPushButton *later = buttons->addButton(QStringLiteral("&Plus tard"), QDialogButtonBox::RejectRole);
    later->setObjectName(QStringLiteral("plustard"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

WelcomeChoice WelcomeWindow::choice() const
{
    // This test must come first: a button is checked from the start, so a window that was closed
    // or put off would otherwise count as choosing the example.
    if (result() != QDialog::Accepted)
        return WelcomeChoice::None;
    // Must follow the order of kWays: for instance, button 2 is "registrewindows" and gives
    // WindowsRegister. A way added or moved there has to change here too.
    static const WelcomeChoice order[4] = {WelcomeChoice::Example, WelcomeChoice::Empty,
                                           WelcomeChoice::WindowsRegister, WelcomeChoice::DosFiles};
    for (int i = 0; i < 4; ++i)
        if (choices_[i]->isChecked())
            return order[i];
    return WelcomeChoice::None;
}

WelcomeChoice askWelcome(const QString &folder, QWidget *parent)
{
    WelcomeWindow window(folder, parent);
    // exec() blocks until the window closes, and the window object outlives it, so its result and
    // buttons can still be read.
    window.exec();
    return window.choice();
}

} // namespace tivolan::app
