/*
 * Runs the dialog that changes how many days automatic copies are kept. The present number is
 * proposed and asked again until it is valid or the user cancels; a valid one is stored first,
 * then applied at once by rotating the copies.
 */
#include "copies_keeping.h"

#include "auto_copies.h"

#include <QDir>

namespace tivolan::maintenance {

void askKeptDays(Dialogs &dialogs, const Clock &clock, const QString &folder)
{
    const QString title = QStringLiteral("Copies automatiques");
    const QString prompt = joinLines({QStringLiteral("Chaque jour, et avant chaque opération de maintenance,"),
                                      QStringLiteral("une copie de la base de données est rangée dans"),
                                      QDir::toNativeSeparators(automaticCopiesFolder(folder)) + QLatin1Char('.'),
                                      QString(),
                                      QStringLiteral("Nombre de jours de conservation des copies (de 1 à 3650) :")});
    QString proposed = QString::number(keptDays(folder));
    for (;;) {
        const std::optional<QString> typed = dialogs.input(title, prompt, proposed);
        if (!typed)
            return;
        bool ok = false;
        // toInt accepts only a whole number, so "30 jours", an empty answer or a number too big
        // for int clears ok; " 30 " passes thanks to the trimming, while 0 and 3651 convert but
        // fail the range test.
        const int days = typed->trimmed().toInt(&ok);
        if (!ok || days < 1 || days > 3650) {
            dialogs.inform(title, joinLines({QStringLiteral("« %1 » n'est pas un nombre de jours de 1 à 3650.").arg(typed->trimmed()),
                                             QStringLiteral("Tapez un nombre entier, par exemple 30.")}),
                           Icon::Exclamation);
            // The next round shows the rejected text as typed, so that it can be corrected.
            proposed = *typed;
            continue;
        }
        // Storing comes before the rotation: when it fails, the function returns before any copy
        // is removed for a duration that was not kept.
        if (const FileFailure failure = setKeptDays(folder, days)) {
            dialogs.inform(title, joinLines({QStringLiteral("La durée de conservation n'a pas pu être enregistrée :"),
                                             failure->isEmpty() ? QStringLiteral("erreur inconnue.") : *failure}),
                           Icon::Critical);
            return;
        }
        const QStringList removed = rotateAutomaticCopies(folder, clock.today(), days);
        QStringList lines{days == 1 ? QStringLiteral("Les copies automatiques sont gardées 1 jour.")
                                    : QStringLiteral("Les copies automatiques sont gardées %1 jours.").arg(days)};
        if (!removed.isEmpty())
            lines << (removed.size() == 1 ? QStringLiteral("1 copie plus ancienne a été supprimée.")
                                          : QStringLiteral("%1 copies plus anciennes ont été supprimées.").arg(removed.size()));
        dialogs.inform(title, joinLines(lines));
        return;
    }
}

} // namespace tivolan::maintenance
