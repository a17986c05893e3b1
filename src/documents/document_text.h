#pragma once
// What the document window does with its text, without the widgets: line
// breaks, the Windows-1252 bytes of a saved file, the choice of its name,
// and the texts of the window's messages.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tivolan::documents {

// A CR followed by an LF ends one line; every other CR and every other LF
// ends one line by itself (so LF CR leaves an empty line). The result has
// one "\n" per line end.
QString displayText(const QString &raw);

// The lines a printer receives: three empty lines (the top margin), then the
// lines of the text (none for an empty text).
QStringList printLines(const QString &raw);


// The file a save goes to: the first "DOCUMENTS/Document n.rtf" (n = 1, 2,
// ...) of the program folder shorter than 5 bytes, a missing one being
// created empty. Creates DOCUMENTS when needed. On failure, returns nothing
// and sets `error` to a message for the user.
std::optional<QString> chooseDocumentFile(const QString &programFolder, QString &error);

// Writes the text in Windows-1252 followed by CR LF, replacing the file's
// content. On failure returns false and sets `error`.
bool writeDocumentFile(const QString &path, const QString &text, QString &error);

// Message titles and texts of the document window.
inline const QString kCopyTitle = QStringLiteral("Envoi du texte vers le presse-papiers");
inline const QString kSaveFailedTitle = QStringLiteral("Enregistrement impossible");
inline const QString kSavedTitle = QStringLiteral("Enregistrement du texte");
inline const QString kPrintTitle = QStringLiteral("IMPRESSION EN COURS !");
QString copyMessage();
QString clipboardFailureMessage();
QString savedMessage(const QString &path);
QString printMessage();

// Printing that did not happen: no printer installed, or a printer that
// did not take the job.
inline const QString kNoPrinterTitle = QStringLiteral("Aucune imprimante");
QString noPrinterMessage();
inline const QString kPrintFailedTitle = QStringLiteral("Impression impossible");
QString printFailedMessage();

inline const QString kOpenFolderTitle = QStringLiteral("Dossier DOCUMENTS");
QString openFolderFailedMessage(const QString &folder);

} // namespace tivolan::documents
