#pragma once
// Sinks that record what a command hands over, and a line-by-line comparison
// of document texts that shows the first differing line.

#include "documents/sink.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tivolan::testing {

struct RecordingSink : documents::DocumentSink {
    void ShowDocument(const QString &text) override { documents.append(text); }
    void setDocumentRows(const documents::DocumentRows &r) override { rows.append(r); }
    QStringList documents;
    QList<documents::DocumentRows> rows; // the rows given with the documents, in order
};

struct RecordingProgress : documents::ProgressSink {
    void showProgress() override { events.append(QStringLiteral("show")); visible = true; }
    void setProgress(double percent) override { values.append(percent); }
    void hideProgress() override { events.append(QStringLiteral("hide")); visible = false; }
    QStringList events;
    QList<double> values;
    bool visible = false;
};

// The header block of the fixture's school (DbFixture::addSchool) in the
// school year of the tests' date.
inline const QString kHeader = QStringLiteral(
    " Ecole Jules Ferry                                Année scolaire 2026 - 2027\n"
    " 12 rue des Ecoles\n"
    " 69100 - VILLEURBANNE\n"
    " Tél: 04 78 00 00 00                              Email: ecole@exemple.fr\r\n"
    "\r\n"
    "\r\n");

// CR and LF made visible, so a misplaced separator shows in the failure.
inline QString visible(QString s)
{
    return s.replace(QLatin1Char('\r'), QStringLiteral("<CR>")).replace(QLatin1Char('\n'), QStringLiteral("<LF>"));
}

// Compares two texts line by line (split after each LF, separators kept
// visible), then as a whole.
inline void expectSameText(const QString &actual, const QString &expected)
{
    const QStringList a = actual.split(QLatin1Char('\n'));
    const QStringList e = expected.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::min(a.size(), e.size()); ++i)
        EXPECT_EQ(visible(a[i]).toStdString(), visible(e[i]).toStdString()) << "line " << i + 1;
    EXPECT_EQ(a.size(), e.size()) << "number of lines";
    EXPECT_EQ(actual, expected);
}

} // namespace tivolan::testing
