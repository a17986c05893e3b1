/*
 * Converts a document's text into display lines, printer lines and Windows-1252 bytes, and finds
 * and fills the numbered file of a save. A save takes two calls in order: chooseDocumentFile
 * returns a path whose file exists by then, and writeDocumentFile replaces that file's content.
 * Both report a failure through their return value and a ready-made French message in `error`. The
 * other functions build the window's message texts. Nothing is remembered between calls, so the
 * number search starts again at 1 each time.
 */
#include "document_text.h"
#include "export.h"

#include "common/cp1252.h"
#include "common/dialogs.h"

#include "common/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tivolan::documents {

namespace {

// Shared by the folder, open and write failures, which differ only in the first line. The last
// line promises that the text is still displayed, so a caller must not clear or change the box
// before the write has succeeded.
QString unwritable(const QString &what, const QString &path)
{
    return joinLines({what, QDir::toNativeSeparators(path), QString(),
                      QStringLiteral("Vérifiez que le disque n'est pas protégé en écriture"),
                      QStringLiteral("et que vous avez le droit d'y écrire."), QString(),
                      QStringLiteral("Le texte n'a pas été enregistré; il reste affiché.")});
}

#ifdef Q_OS_UNIX
// True when the folder of `path` takes no new file: the safe writer's work
// file cannot be created beside the document.
bool folderRefusesNewFiles(const QString &path)
{
    // The probe uses the same name the safe writer would, so it tests the very creation that is in
    // question.
    const QByteArray work = QFile::encodeName(workFileFor(path));
    // With O_EXCL the call succeeds only if it made the file itself, so the unlink below cannot
    // remove a file that was there before.
    const int fd = ::open(work.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(work.constData());
        return false;
    }
    // errno must be read before any other call can change it. Only refusals of permission or a
    // read-only disk count; a full disk or a leftover work file gives false, and the direct
    // overwrite is then not tried.
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

#endif

} // namespace

// One pass that looks one character ahead at each CR. "a\r\nb\n\rc" becomes "a\nb\n\nc": the CR LF
// pair gives one line end, while LF CR gives two. An LF on its own goes through the last branch
// unchanged.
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

// The empty text is tested first because splitting an empty string gives one empty line, which
// would make four lines instead of three. "A\r\nB" gives five lines: three empty ones, "A" and
// "B".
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
    // The loop ends by returning the first usable number or by failing to open a file; a refused
    // file is not skipped in favour of the next number.
    for (int n = 1;; ++n) {
        const QString path = QDir(folder).filePath(QStringLiteral("Document %1.rtf").arg(n));
        // A name held by a link is passed over: opening it would create or
        // grow the link's target, wherever that lies.
        if (isSymLink(path))
            continue;
        // A number a PDF or a spreadsheet of the folder holds is not taken again.
        if (!QFileInfo::exists(path) && numberTaken(folder, QStringLiteral("Document"), n))
            continue;
        QFile file(path);
        // Append creates a missing file but keeps what an existing one holds. WriteOnly alone
        // would empty each saved document the search passes over.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            error = unwritable(QStringLiteral("Le fichier du document n'a pas pu être ouvert:"), path);
            return std::nullopt;
        }
        const qint64 size = file.size();
        file.close();
        // A file of 4 bytes is reused and one of 5 is not. A file holding just the closing CR LF,
        // 2 bytes, therefore still counts as free.
        if (size < 5)
            return path;
    }
}

bool writeDocumentFile(const QString &path, const QString &text, QString &error)
{
    // Whole or not at all, never through a link planted under the document's name.
    const QByteArray bytes = encodeCp1252(text) + "\r\n";
    // A FileFailure tests true when the write failed. The direct overwrite below replaces this
    // first result, so a success there makes the whole save a success.
    FileFailure failure = writeFileSafely(path, bytes);
#ifdef Q_OS_UNIX
    // A folder that refuses the work file may still let its own files be
    // written: the chosen (nearly empty) file then takes the text directly.
    if (failure && folderRefusesNewFiles(path))
        failure = overwriteFileInPlace(path, bytes);
#endif
    if (failure) {
        error = unwritable(QStringLiteral("Le fichier du document n'a pas pu être écrit:"), path);
        return false;
    }
    return true;
}

// The clipboard receives plain text, which carries no font, so the message names the font and size
// that bring back the look of the document.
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

// printText shows this only after the painting has succeeded and the printer reports no error.
QString printMessage()
{
    return QStringLiteral(" Le texte a été transmis à l'imprimante") + CR + QStringLiteral("connectée à votre ordinateur...")
           + CR + QStringLiteral("(imprimante par défaut)") + CR + LF + CR + LF;
}

// The menu and item names quoted here repeat the captions set in the DocumentWindow constructor;
// renaming one side means renaming the other, here and in printFailedMessage.
QString noPrinterMessage()
{
    return joinLines({QStringLiteral("Aucune imprimante n'est installée sur cet ordinateur:"),
                      QStringLiteral("le texte n'a pas été imprimé."), QString(),
                      QStringLiteral("Vous pouvez l'exporter en PDF (menu « Aperçu et exports »,"),
                      QStringLiteral("« Exporter en PDF ») puis imprimer le fichier sur un"),
                      QStringLiteral("autre ordinateur ou l'envoyer par courrier électronique.")});
}

QString printFailedMessage()
{
    return joinLines({QStringLiteral("L'imprimante n'a pas accepté le document:"),
                      QStringLiteral("le texte n'a pas été imprimé."), QString(),
                      QStringLiteral("Vérifiez que l'imprimante est allumée et reliée à"),
                      QStringLiteral("l'ordinateur, ou exportez le texte en PDF"),
                      QStringLiteral("(menu « Aperçu et exports », « Exporter en PDF »).")});
}

QString openFolderFailedMessage(const QString &folder)
{
    return joinLines({QStringLiteral("Le dossier des documents n'a pas pu être ouvert:"), QDir::toNativeSeparators(folder),
                      QString(), QStringLiteral("Vous pouvez l'ouvrir vous-même avec le gestionnaire de fichiers.")});
}

} // namespace tivolan::documents
