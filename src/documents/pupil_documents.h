#pragma once
// The documents about one pupil: the individual record sheet (from the
// dashboard's pupil list and from the record window), the certificate of
// schooling, and the removal from the register with its certificate.
//
// The dashboard's pupil-list line carries the pupil's record number: the
// confirmation shows the line as the user saw it, and the pupil is then read
// by that number, never found again by the names shown on the line.

#include "frame.h"
#include "sink.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tivolan::documents {

// The chosen line of the pupil list: the pupil's record number and the line's text.
struct PupilPick {
    int id = 0;
    QString lineText;
};

// ---- The pupil-list line read back.

struct PupilLineParts {
    QString listNumber; // the number field before "- ": columns 1-3, wider from 1,000 pupils
    QString namesPart;  // the 31 columns after "- ": surname and first-names columns
    QString datePart;   // the last 10 characters; question marks in the shape of a date when the line ends without one
};
PupilLineParts pupilLineParts(const QString &lineText);

// ---- Message texts.

inline const QString kPupilSelectionTitle = QStringLiteral("Sélection d'un(e) élève");
QString selectionText(const QString &lineText);
// Shown once the record window stands on the pupil chosen for modification.
inline const QString kModificationTitle = QStringLiteral("Modification d'une fiche-élève");
QString modificationText(const QString &lineText, int recordNumber);

inline const QString kPupilRemovalTitle = QStringLiteral("Radiation d'un(e) élève");
QString removalQuestionText(const QString &lineText);
QString removalDoneText(const QString &lineText);

// The record window's confirmation: the first name and the name it shows.
QString recordWindowSelectionText(const QString &prenoms, const QString &noms);

inline const QString kCannotEditTitle = QStringLiteral("Impossible d'éditer ce document");
QString cannotEditText();

// Titles of the commands, on their failure messages.
inline const QString kRecordSheetTitle = QStringLiteral("Edition d'une fiche individuelle");
inline const QString kRemovalRequestTitle = QStringLiteral("Demande de radiation d'un(e) élève");
inline const QString kSchoolingCertificateTitle = QStringLiteral("Edition d'un certificat de scolarité");

// The chosen pupil is no longer in the database (removed since the list was
// filled, or the record window's record was never written).
QString pupilGoneText();
QString recordNotStoredText();

// ---- Composition: records, header pieces and today's date in, text out.
// Each composer gives nothing when a value it must print has no default and
// is missing.

// What the record sheet and the certificates look up for the pupil.
struct PupilReferences {
    QString townName;   // Nom_Ville of the pupil's postal code; empty when none
    QString classSigle; // SIGLE_Classe of the pupil's class; empty when none
};

// The individual record sheet, below `header`; the date line ends with `headTitle`.
std::optional<QString> composeRecordSheet(const store::Pupil &pupil, const PupilReferences &refs,
                                          const std::optional<store::School> &school, const QString &header,
                                          const QString &headTitle, const QDate &today);

// The record window's own header block: the name padded to 50 columns
// followed by `endOfLine1`, and the e-mail always placed by one rule.
QString recordWindowHeader(const std::optional<store::School> &school, const QString &endOfLine1);

enum class Certificate { Removal, Schooling };

// The title a pupil's document is known by (its file's, its print job's):
// its title line, " - ", the pupil's first names and surname.
QString pupilDocumentTitle(const QString &text, const store::Pupil &pupil);

// `destination` (removal only): the school or town the pupil leaves for,
// printed below the proposed orientation when given.
std::optional<QString> composeCertificate(Certificate kind, const store::Pupil &pupil, const QString &classSigle,
                                          const std::optional<store::School> &school, const SchoolFrame &frame,
                                          const QDate &today, const QString &destination = {});

// ---- Commands. Each catches its own failures and tells the user.

// The selection step common to the four modes: Yes gives true.
bool confirmPupilSelection(Dialogs &dialogs, const QString &lineText);

// Mode F: the selection step, then the record sheet. True when a sheet was shown.
bool runRecordSheet(CommandContext &ctx, const PupilPick &pick);

// Mode S: the selection step, then the certificate of schooling. True when shown.
bool runSchoolingCertificate(CommandContext &ctx, const PupilPick &pick);

// Mode R: the selection step, the certificate of removal, the question, and
// on Yes the destination asked (optional; Cancel keeps the pupil), then that
// record alone moved to the register of removed pupils. True when it was.
bool runRemoval(CommandContext &ctx, const PupilPick &pick);

// The record window's "Imprimer la fiche en cours" for the stored record
// `pupilId`: its own confirmation and header. True when a sheet was shown.
bool runRecordSheetFromRecordWindow(CommandContext &ctx, int pupilId);

// ---- The register of removed pupils.

inline const QString kRemovedRegisterTitle = QStringLiteral("Registre des élèves radiés");
inline const QString kDestinationTitle = QStringLiteral("Destination de l'élève");
QString destinationPrompt();
inline const QString kReenrolmentTitle = QStringLiteral("Réinscription d'un(e) élève radié(e)");

// The school-year label of a day ("Année scolaire 2026 - 2027" from August 2026 to July 2027).
QString schoolYearOf(const QDate &day);

// Shows again the certificate of removal of the removed pupil `archiveId`:
// the same text, dated as on the day of the removal. True when shown.
bool runRemovalCertificateAgain(CommandContext &ctx, int archiveId);

// Asks, then puts the removed pupil back among the enrolled pupils (his former
// record number when it is free). The record number given, or nothing.
std::optional<int> runReenrolment(CommandContext &ctx, int archiveId);

} // namespace tivolan::documents
