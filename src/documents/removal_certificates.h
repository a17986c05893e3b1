#pragma once
// Certificates of removal made again from the register of removed pupils:
// each as it was on the day of the removal (the class abbreviation, the
// school's name and its head kept then), one at a time or several in one
// document, one certificate per page.

#include "frame.h"
#include "sink.h"
#include "store/archive.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace tivolan::documents {

// The certificate of the removed pupil, dated on the day of his removal
// (`today` when that day is not known). What was kept on that day is
// printed; today's class abbreviation and school fill what was not kept.
// Nothing when a value it prints is missing.
std::optional<QString> composeRemovalCertificateAgain(const store::RemovedPupil &removed, const QString &sigleToday,
                                                      const std::optional<store::School> &schoolToday,
                                                      const QDate &today);

struct RemovalCertificates {
    QString text;                          // empty when no certificate was made
    int made = 0;
    QList<store::RemovedPupil> missing;    // left out for missing data, in the order given
};

// Several certificates in one document, separated by form feeds (one per
// page); those that cannot be made listed on a last page. `sigles` gives
// today's abbreviation of each class name.
RemovalCertificates composeRemovalCertificates(const QList<store::RemovedPupil> &removed,
                                               const std::function<QString(const QString &)> &sigleToday,
                                               const std::optional<store::School> &schoolToday, const QDate &today);

inline const QString kRemovalCertificatesTitle = QStringLiteral("Certificats de radiation");
// The message shown when a removed pupil's certificate lacks a value: the
// archived record is corrected in the register.
QString removedMissingDataText();
QString removalCertificatesLeftOutText(int made, int missing);

// Reads the removed pupils `archiveIds` (in that order), composes and hands
// over their certificates. True when a document was handed over.
bool runRemovalCertificates(CommandContext &ctx, const QList<int> &archiveIds);

} // namespace tivolan::documents
