#include "document_text.h"

#include "common/cp1252.h"
#include "common/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "common/safe_file.h"

namespace tivolan::documents {

namespace {

QString unwritable(const QString &what, const QString &path)
{
    return joinLines({what, QDir::toNativeSeparators(path), QString(),
                      QStringLiteral("Vérifiez que le disque n'est pas protégé en écriture"),
                      QStringLiteral("et que vous avez le droit d'y écrire."), QString(),
                      QStringLiteral("Le texte n'a pas été enregistré; il reste affiché.")});
}

} // namespace

QString displayText(const QString &raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == QLatin1Char('\r')) {
            if (i + 1 < raw.size() && raw[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1Char('\n');
        } else {
            out += c;
        }
    }
    return out;
}

QStringList printLines(const QString &raw)
{
    QStringList lines{QString(), QString(), QString()};
    if (!raw.isEmpty())
        lines += displayText(raw).split(QLatin1Char('\n'));
    return lines;
}

std::optional<QString> chooseDocumentFile(const QString &programFolder, QString &error)
{
    const QDir root(programFolder);
    const QString folder = root.filePath(QStringLiteral("DOCUMENTS"));
    if (!QFileInfo(folder).isDir() && !root.mkpath(QStringLiteral("DOCUMENTS"))) {
        error = unwritable(QStringLiteral("Le dossier des documents n'a pas pu être créé:"), folder);
        return std::nullopt;
    }
    for (int n = 1;; ++n) {
        const QString path = QDir(folder).filePath(QStringLiteral("Document %1.rtf").arg(n));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            error = unwritable(QStringLiteral("Le fichier du document n'a pas pu être ouvert:"), path);
            return std::nullopt;
        }
        const qint64 size = file.size();
        file.close();
        if (size < 5)
            return path;
    }
}

bool writeDocumentFile(const QString &path, const QString &text, QString &error)
{
    // Whole or not at all, never through a link planted under the document's name.
    if (writeFileSafely(path, encodeCp1252(text) + "\r\n")) {
        error = unwritable(QStringLiteral("Le fichier du document n'a pas pu être écrit:"), path);
        return false;
    }
    return true;
}

QString copyMessage()
{
    return QStringLiteral(" Le texte se trouve actuellement dans") + CR
           + QStringLiteral("le presse-papiers de Windows (= Edition + Copier)") + CR
           + QStringLiteral("Vous pouvez le coller dans une autre") + CR
           + QStringLiteral(" application telle que WORD ou dans") + CR + QStringLiteral("le bloc-notes de Windows...") + CR
           + LF + LF + QStringLiteral("(Pour retrouver le document original,") + CR
           + QStringLiteral("vous devrez sélectionner la police COURIER NEW") + CR
           + QStringLiteral(" et la taille de caractères 10 ...)") + CR + LF;
}

QString clipboardFailureMessage()
{
    return joinLines({QStringLiteral("Le document n'a pas pu être enregistré"),
                      QStringLiteral("suite à un problème technique mais vous"),
                      QStringLiteral("pouvez le récupérer dans le presse-papier"),
                      QStringLiteral("de Windows en le collant dans une nouvelle"),
                      QStringLiteral("page d'un traitement de texte...")});
}

QString savedMessage(const QString &path)
{
    return QStringLiteral("Le document a été enregistré sous") + CR + QDir::toNativeSeparators(path) + CR + LF + LF
           + QStringLiteral("Vous pourrez l'ouvrir avec WORD ou tout") + CR
           + QStringLiteral("autre traitement de texte puis le modifier") + CR
           + QStringLiteral("et enfin l'imprimer avec toute imprimante") + CR
           + QStringLiteral("connectée à votre ordinateur.");
}

QString printMessage()
{
    return QStringLiteral(" Le texte a été transmis à l'imprimante") + CR + QStringLiteral("connectée à votre ordinateur...")
           + CR + QStringLiteral("(imprimante par défaut)") + CR + LF + CR + LF;
}

} // namespace tivolan::documents
