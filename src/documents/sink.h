#pragma once
// What a document producer hands its work to: the document window and the
// progress window. Commands take them as collaborators so tests can record.

#include "common/clock.h"
#include "common/dialogs.h"
#include "export.h"

#include <QString>
#include <functional>

namespace tivolan::documents {

// Makes the rows behind a document from what it was composed from.
using RowsMaker = std::function<DocumentRows()>;

class DocumentSink {
public:
    virtual ~DocumentSink() = default;
    // Replaces the document window's text, enables copy and save, shows the window.
    virtual void ShowDocument(const QString &text) = 0;
    // The rows the document just handed over was composed from, for the
    // spreadsheet export. A hand-over without them has none.
    virtual void setDocumentRows(const DocumentRows &rows) { Q_UNUSED(rows); }
    // The same rows, to be made only if the user asks for them: a list of a
    // whole school is shown without making them first. Made at once unless
    // the sink keeps the maker.
    virtual void setDocumentRowsMaker(const RowsMaker &make) { setDocumentRows(make()); }
    // The title of the document just handed over, when its own title line
    // does not say enough (a pupil's document names the pupil). A hand-over
    // without it is known by its title line.
    virtual void setDocumentTitle(const QString &title) { Q_UNUSED(title); }
};

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void showProgress() = 0;
    virtual void setProgress(double percent) = 0; // 0 to 100
    virtual void hideProgress() = 0;
};

// Everything a document command needs from its surroundings.
struct CommandContext {
    Dialogs &dialogs;
    const Clock &clock;
    QString folder;                         // the program folder, holding Mabase.mdb
    DocumentSink &sink;
    ProgressSink &progress;
    std::function<void()> hideDashboard;    // may be empty
    std::function<void()> showDashboard;    // may be empty
    QString anneeScolaire;                  // the dashboard's school-year label
};

// Hands a composed document over in place of the progress window: the
// document window is shown, and drawn, before the progress window goes, so
// that no empty screen shows between the two.
inline void showInPlaceOfProgress(CommandContext &ctx, const QString &text)
{
    ctx.sink.ShowDocument(text);
    ctx.progress.hideProgress();
}

} // namespace tivolan::documents
