#pragma once
// The windows' side of taking over the former Windows program's register:
// the progress window of a conversion, the file chooser, and the
// conversions themselves run in a child process (the program run with
// --convertir-access), so that a damaged file cannot bring the program down.

#include "common/clock.h"
#include "common/dialogs.h"
#include "formats/access_takeover.h"

#include <QProgressDialog>
#include <QString>

namespace tivolan::app {

// The progress window `conversionaccess`: a bar and Annuler.
class AccessProgressWindow : public QProgressDialog {
    Q_OBJECT
public:
    explicit AccessProgressWindow(QWidget *parent = nullptr);
    // Shows the window on its first call; false once the user cancelled.
    // A negative count only keeps the window answering.
    bool advance(qint64 done, qint64 total);
};

// Converts the Access file `access` into the place of the register in
// service of `folder`, with the confirmation, the safety copy, the progress
// window and the final report (formats::convertAccessIntoRegister). The
// windows holding Mabase.mdb must have let go of it. True when the converted
// register is now Mabase.mdb (the dashboard must be reloaded).
// For the menu item and for the first-run welcome.
bool convertAccessRegisterOnScreen(QWidget *parent, Dialogs &dialogs, const Clock &clock, const QString &folder,
                                   const QString &access);

// At start-up: when Mabase.mdb is an Access file, explains and offers its
// conversion. True when the converted register took its place.
bool offerAccessConversionOnScreen(QWidget *parent, Dialogs &dialogs, const Clock &clock, const QString &folder);

// A file dialog for an Access file; empty when cancelled.
QString chooseAccessFileOnScreen(QWidget *parent, const QString &folder);

} // namespace tivolan::app
