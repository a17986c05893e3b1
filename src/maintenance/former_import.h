#pragma once
// Import of the data files of the school's former MS-DOS program into a new,
// empty database. First each former file (FICHIER, CLASSES, NATIONS, VILLES,
// RESTO, ECOLE) is converted from code page 850 and saved as NAME.txt in the
// sub-folder Database; then the reference tables and the pupils are written
// from those text files, all in one transaction.

#include "common/dialogs.h"
#include "documents/sink.h"
#include "store/connection.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace tivolan::maintenance {

// A former or converted file that cannot be used; the message is French and
// names the file.
class FormerImportError : public std::runtime_error {
public:
    explicit FormerImportError(const QString &message)
        : std::runtime_error(message.toStdString()), message(message) {}
    QString message;
};

// Code page 850 to the Windows-1252 repertoire; ends at the first NUL.
// A character that Windows-1252 lacks (box drawing, ...) becomes "?".
QString Dos2Win(const QByteArray &cp850);

// The fields of a converted file in the comma-separated syntax of sequential
// files: fields end at a comma or a line end, a field in double quotes loses
// its quotes and may hold commas, blanks before a field are skipped.
// Reads `records` records of `fieldsPerRecord` fields, whatever lines they
// stand on; throws FormerImportError (naming `fileName`) when the text holds
// fewer fields.
QList<QStringList> readRecords(const QString &text, int records, int fieldsPerRecord, const QString &fileName);

// Reads a converted file (Windows-1252): as many records as its length in
// bytes holds records of `recordSize` bytes, less `fewer`. Throws
// FormerImportError when the file is missing, unreadable or too short.
QList<QStringList> readConvertedFile(const QString &path, int recordSize, int fieldsPerRecord, int fewer = 0);

// The sub-folder Database of the program folder, its name matched without
// regard to case; "Database" when there is none yet.
QString convertedFolder(const QString &programFolder);

// What the import met on its way, for its final report.
struct ImportReport {
    qint64 formerPupilRecords = -1;          // records of the former FICHIER (its size ÷ 500); -1: unknown
    int pupils = 0;                          // pupils written
    QList<QPair<QString, qint64>> dropped;   // former file, bytes ignored after a NUL
    QMap<QString, int> cut;                  // "Table, champ Field (size caractères)" → values cut
};

// The lines of the final report; empty when there is nothing to report.
QStringList importReportLines(const ImportReport &report);
// True when the report holds something the user must look at.
bool importReportWarns(const ImportReport &report);

struct ImportOutcome {
    bool converted = false;   // the six converted files were saved
    bool transferred = false; // the dashboard reloads and disables recupgestion
};

// Menu recupgestion: both stages, with their questions and messages. The
// former files are read from `formerFolder`; the converted text is shown in
// `work`. Catches its own failures and reports them.
// `progress` (may be null) shows the progress window while the pupils are written.
ImportOutcome recupgestion(Dialogs &dialogs, documents::DocumentSink &work, const QString &programFolder,
                           const QString &formerFolder, documents::ProgressSink *progress = nullptr);

// Writes Classes, Villes, Nations, Resto, Ecole, Etudesurv, ActiviteA and
// ActiviteB from the converted files of <programFolder>/Database. The tables
// must be empty. Throws FormerImportError or store::StoreError; the caller
// owns the transaction.
void recuptablesannexes(const store::Connection &c, const QString &programFolder, ImportReport *report = nullptr);

// Writes Elèves from <programFolder>/Database/FICHIER.txt, translating the
// pupils' codes through the reference tables already written. Elèves must be
// empty. Throws FormerImportError or store::StoreError.
void recuptableleves(const store::Connection &c, const QString &programFolder, ImportReport *report = nullptr,
                     documents::ProgressSink *progress = nullptr);

} // namespace tivolan::maintenance
