#pragma once
// Certificates of schooling for every pupil of a class, in one document:
// one certificate per page, in the order of the class list, each exactly the
// certificate the pupil list's mode S gives for that pupil. The pages are
// separated by form feeds (FF, 12). Pupils whose certificate cannot be made
// (a value it prints is missing) are listed on a last page.

#include "frame.h"
#include "sink.h"
#include "store/records.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tivolan::documents {

inline const QChar kFormFeed = QChar(12);

struct ClassCertificates {
    QString text;                  // empty when no certificate was made
    int made = 0;                  // certificates in the text
    QList<store::Pupil> missing;   // pupils left out for missing data, in list order
};

// `pupils` in the class list's order; `classSigle` the class's abbreviation.
ClassCertificates composeClassCertificates(const QString &className, const QList<store::Pupil> &pupils,
                                           const QString &classSigle, const std::optional<store::School> &school,
                                           const SchoolFrame &frame, const QDate &today);

// Asks the user to choose one of `items`; nothing when cancelled.
using ListChooser =
    std::function<std::optional<QString>(const QString &title, const QString &prompt, const QStringList &items)>;

// The dashboard's command: choose the class, compose, hand over. True when a
// document was handed over.
bool runClassCertificates(CommandContext &ctx, const ListChooser &choose);

// Message texts.
inline const QString kClassCertificatesTitle = QStringLiteral("Certificats de scolarité d'une classe");
QString chooseClassPrompt();
QString noClassText();
QString certificatesLeftOutText(int made, int missing);

} // namespace tivolan::documents
