#pragma once
// The welcome of a first start, when the program folder holds no database
// yet: one window offering the four ways to begin, the example database
// chosen beforehand (it changes nothing that cannot be undone).

#include <QDialog>
#include <QString>

class QRadioButton;

namespace tivolan::app {

enum class WelcomeChoice {
    None,            // closed without choosing ("Plus tard")
    Example,         // partir de la base d'exemple
    Empty,           // créer une base vide
    WindowsRegister, // reprendre le registre de l'ancien logiciel Windows
    DosFiles,        // importer les fichiers de l'ancien logiciel MS-DOS
};

inline const QString kWelcomeTitle = QStringLiteral("Bienvenue dans TIVOLAN");

class WelcomeWindow : public QDialog {
    Q_OBJECT
public:
    explicit WelcomeWindow(const QString &folder, QWidget *parent = nullptr);
    // The choice made; None until the window is accepted.
    WelcomeChoice choice() const;

private:
    QRadioButton *choices_[4] = {};
};

// Shows the welcome and waits for the user's choice.
WelcomeChoice askWelcome(const QString &folder, QWidget *parent);

} // namespace tivolan::app
