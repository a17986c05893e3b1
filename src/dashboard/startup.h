#pragma once
// The texts the dashboard shows at start-up, computed without widgets.

#include "store/records.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace tivolan::dashboard {

// "mardi 15 décembre 2026"
QString frenchLongDate(const QDate &day);

// "Année scolaire 2026 - 2027", read from the long date: the school year
// changes on 1 August.
QString schoolYearLabel(const QString &longDate);

struct Identity {
    QString block; // identification_ecole
    QString mail;  // mailecole
};

// The identity block and e-mail line; nothing when a value the block needs
// is missing (the labels then stay as they were).
std::optional<Identity> nom_ecole(const store::School &school);

QString elevesinscrits(int count);     // " 128 élèves inscrits" / " Aucun élève inscrit"
QString classescrees(int count);     // " 12 sections de classes" / " Aucune classe créée"
QString databaseLabel(const QString &folder);

// The five status flags: school identity unreadable, pupils not countable,
// classes not countable, class list not shown, pupil list not shown.
using Flags = std::array<bool, 5>;

// Empty when no flag is set.
QString statusReport(const Flags &flags);
inline const QString kStatusTitle = QStringLiteral("Absence de données - affichage impossible");
inline bool allFlags(const Flags &f) { return f[0] && f[1] && f[2] && f[3] && f[4]; }

QString firstRunText();
inline const QString kFirstRunTitle = QStringLiteral("Nécessité de créer une base de données");

QString passageText();
inline const QString kPassageTitle = QStringLiteral("Conseils pour les passages de classe");

QString exitText();
inline const QString kExitTitle = QStringLiteral("Quitter TIVOLAN");

QString pupilListFailureText();
inline const QString kPupilListFailureTitle = QStringLiteral("Impossible d'afficher la liste d'élèves");

} // namespace tivolan::dashboard
