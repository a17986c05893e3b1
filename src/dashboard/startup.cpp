/*
 * Composes the dashboard's start-up texts from plain values, with no widget and no state kept
 * between calls. The long date made by frenchLongDate() is the input schoolYearLabel() expects, so
 * the format of the one and the parsing of the other must change together. The remaining functions
 * turn the school's record, the counts and the status flags into display text, or return fixed
 * messages.
 */
#include "startup.h"

#include "common/version.h"

#include "common/dialogs.h"
#include "common/paths.h"
#include "lines.h"

#include <QLocale>

namespace tivolan::dashboard {

// The locale is fixed, so the month names are French whatever the system's language. Lower case
// matters as well: schoolYearLabel() compares month endings in lower case.
QString frenchLongDate(const QDate &day)
{
    return QLocale(QLocale::French, QLocale::France).toString(day, QStringLiteral("dddd d MMMM yyyy")).toLower();
}

// Expects the date to end in a blank and a four-digit year.
QString schoolYearLabel(const QString &longDate)
{
    const int year = longDate.right(4).toInt();
    const int blank = longDate.size() - 5; // the blank before the year
    // The four characters before that blank identify the month. In "mardi 15 décembre 2026" the
    // blank is at 17, so characters 13 to 16 give "mbre" and the label is 2026 - 2027. In
    // "mercredi 12 mai 2027" they give " mai", which is not in the list, so the year starts in
    // 2026. Text too short for this gives an empty ending, handled like a month before August.
    const QString monthEnd = blank >= 4 ? longDate.mid(blank - 4, 4) : QString();
    // "mbre" covers septembre, novembre and décembre, and "obre" covers octobre. August is
    // accepted with or without its accent.
    static const QStringList autumn = {QStringLiteral("aout"), QStringLiteral("août"), QStringLiteral("mbre"),
                                       QStringLiteral("obre")};
    const int first = autumn.contains(monthEnd) ? year : year - 1;
    return QStringLiteral("Année scolaire %1 - %2").arg(first).arg(first + 1);
}

std::optional<Identity> nom_ecole(const store::School &s)
{
    // These values are dereferenced below, so a single absent one gives up the whole block. The
    // e-mail is not among them, since it has a replacement text.
    if (!s.nom || !s.adresse || !s.codePostal || !s.commune || !s.tel || !s.nomDirlo)
        return std::nullopt;
    // Stays empty when sexeDir is neither 1 nor 2; the name then appears without a title.
    QString title;
    if (s.sexeDir == 1)
        title = QStringLiteral("Directeur: ");
    else if (s.sexeDir == 2)
        title = QStringLiteral("Directrice: ");
    Identity id;
    id.block = joinLines({QStringLiteral("  ") + *s.nom, QStringLiteral("   ") + *s.adresse,
                          QStringLiteral("   ") + *s.codePostal + QStringLiteral(" - ") + *s.commune,
                          QStringLiteral("   Tél: ") + *s.tel, QStringLiteral("   ") + title + *s.nomDirlo});
    id.mail = QStringLiteral("   ") + (s.email ? *s.email : QStringLiteral("email non défini"));
    return id;
}

// Zero and negative counts both give the "Aucun" text.
QString elevesinscrits(int count)
{
    return count > 0 ? PlainNumber(count) + QStringLiteral(" élèves inscrits") : QStringLiteral(" Aucun élève inscrit");
}

QString classescrees(int count)
{
    return count > 0 ? PlainNumber(count) + QStringLiteral(" sections de classes") : QStringLiteral(" Aucune classe créée");
}

QString databaseLabel(const QString &folder) { return QStringLiteral("Base de données: ") + databasePath(folder); }

QString statusReport(const Flags &f)
{
    // Indexed by flag: the order here must follow that of Flags.
    static const char *const lines[5] = {
        "- Ecole non définie ou base de données absente",
        "- Aucun élève inscrit ...",
        "- Aucune classe encore définie...",
        "- Impossible d'afficher la liste des classes...",
        "- Impossible d'afficher la liste des élèves...",
    };
    QString text;
    for (int i = 0; i < 5; ++i) {
        if (!f[i])
            continue;
        // The break belongs to the line's position in the table, not to what has been written so
        // far: a report with only flag 2 set begins with a break.
        if (i > 0)
            text += LFCR;
        // The lines are narrow literals with accented letters, hence the explicit decoding from
        // UTF-8.
        text += QString::fromUtf8(lines[i]);
    }
    // All five flags together add a sixth line, naming the database itself as the cause.
    if (allFlags(f))
        text += LFCR + QStringLiteral("- Base de données inexistante ou déplacée...");
    return text;
}

// The text assigns a meaning to OUI, NON and ANNULER, so the dialog showing it must offer those
// three answers with the same meanings.
QString firstRunText()
{
    return joinLines({
        QStringLiteral("Vous devez créer une base de données pour pouvoir"),
        QStringLiteral("utiliser ce logiciel de TIVOLAN..."),
        QString(),
        QStringLiteral("1 - Soit vous importez les données antérieures"),
        QStringLiteral("  d'un système de gestion développé par Zelmor"),
        QStringLiteral("  en quelques clics: cliquer sur OUI pour continuer..."),
        QString(),
        QStringLiteral("2 - Soit vous utilisez la base de données par défaut"),
        QStringLiteral("   livrée avec ce logiciel: \"Defbase.mdb\": "),
        QStringLiteral("   cliquez sur NON pour poursuivre avec cette base..."),
        QString(),
        QStringLiteral("3 - Soit vous avez déplacé ou renommé la base de données"),
        QStringLiteral("   d'origine: renommez-la: \"Mabase.mdb\" pour poursuivre..."),
        QStringLiteral("   Dans ce cas, cliquez sur ANNULER..."),
    });
}

QString passageText()
{
    return joinLines({
        QStringLiteral("Pour les passages de classe en fin d'année scolaire,"),
        QStringLiteral("et les orientations des élèves voir les conseils"),
        QStringLiteral("donnés dans l'aide en cliquant sur: \"?\" puis en"),
        QStringLiteral("sélectionnant dans l'index:\"Orientation des élèves\""),
        QStringLiteral("ou \"Passage de classe\"..."),
    });
}

QString exitText()
{
    return QStringLiteral("Voulez-vous quitter TIVOLAN") + LF + QStringLiteral("Version ") + programVersion() +
           QStringLiteral(" ?");
}

QString pupilListFailureText()
{
    return joinLines({
        QStringLiteral("La base de données contient des enregistrements"),
        QStringLiteral("incohérents ou vides provoquant des erreurs"),
        QStringLiteral("d'affichage des noms d'élèves..."),
        QStringLiteral("Corriger ces erreurs dans la base de données"),
        QStringLiteral("pour régler le problème..."),
    });
}

} // namespace tivolan::dashboard
