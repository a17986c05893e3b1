/*
 * Runs an Access conversion behind an application-modal progress window, either on a file already
 * chosen or on a Mabase.mdb found to be an Access file. Both entry points build the same chain: a
 * hidden window, a converter working through a child process, and a wrapper that hides the window
 * once the conversion ends. Counts go from the converter to the window, and the window's answer
 * carries the user's cancellation back.
 */
#include "access_windows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QScopeGuard>

namespace tivolan::app {

namespace {

// No news from the reading for this long means it hangs on a damaged file.
constexpr std::chrono::seconds kSilence(60);

formats::ChildAccessConverter childConverter()
{
    return formats::ChildAccessConverter(QCoreApplication::applicationFilePath(), kSilence);
}

} // namespace

// The progress window closes before the final message.
struct Closing : formats::AccessConverter {
    // Both references must outlive the wrapper, so the callers declare the window and the
    // converter before it.
    formats::AccessConverter &inner;
    AccessProgressWindow &window;
    Closing(formats::AccessConverter &i, AccessProgressWindow &w) : inner(i), window(w) {}
    formats::AccessConversion convert(const QString &a, const QString &n, const formats::AccessProgress &p) override
    {
        // The guard runs on a return and on an exception alike, so a failed conversion hides the
        // window too.
        const auto done = qScopeGuard([this] { window.hide(); });
        return inner.convert(a, n, p);
    }
};

AccessProgressWindow::AccessProgressWindow(QWidget *parent)
    : QProgressDialog(QStringLiteral("Conversion du registre de l'ancien logiciel..."), QStringLiteral("&Annuler"), 0, 100, parent)
{
    setObjectName(QStringLiteral("conversionaccess"));
    setWindowTitle(formats::kAccessTitle);
    setWindowModality(Qt::ApplicationModal);
    setMinimumDuration(0);
    // Left on, these two would reset and hide the dialog as soon as the bar reached 100, before
    // the conversion has returned.
    setAutoClose(false);
    setAutoReset(false);
    setMinimumWidth(420);
}

bool AccessProgressWindow::advance(qint64 done, qint64 total)
{
    if (!isVisible())
        show();
    // A total of zero would divide by zero. When this test fails, the bar and its text keep their
    // last state.
    if (done >= 0 && total > 0) {
        // The percentage is worked out in 64 bits, then capped: 150 of 200 gives 75, and 210 of
        // 200 gives 100, not 105.
        setValue(int(std::min<qint64>(100, done * 100 / total)));
        setLabelText(QStringLiteral("Conversion du registre de l'ancien logiciel...\n%1 enregistrement(s) sur %2").arg(done).arg(total));
    }
    // On a negative count setValue is not called, so this is where a click on Annuler gets handled
    // before wasCanceled is read.
    QCoreApplication::processEvents();
    return !wasCanceled();
}

bool convertAccessRegisterOnScreen(QWidget *parent, Dialogs &dialogs, const Clock &clock, const QString &folder,
                                   const QString &access)
{
    AccessProgressWindow progress(parent);
    progress.hide();
    auto converter = childConverter();
    Closing closing(converter, progress);
    return formats::convertAccessIntoRegister(dialogs, clock, folder, access, closing,
                                              [&](qint64 done, qint64 total) { return progress.advance(done, total); })
        .replaced;
}

bool offerAccessConversionOnScreen(QWidget *parent, Dialogs &dialogs, const Clock &clock, const QString &folder)
{
    // An ordinary database leaves here, before any window or converter is built.
    if (formats::accessKindOf(QDir(folder).filePath(QStringLiteral("Mabase.mdb"))) == formats::AccessKind::NotAccess)
        return false;
    AccessProgressWindow progress(parent);
    progress.hide();
    auto converter = childConverter();
    Closing closing(converter, progress);
    return formats::offerAccessConversionAtStartup(dialogs, clock, folder, closing,
                                                   [&](qint64 done, qint64 total) { return progress.advance(done, total); })
        .replaced;
}

QString chooseAccessFileOnScreen(QWidget *parent, const QString &folder)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Registre Access de l'ancien logiciel Windows"), folder,
                                        QStringLiteral("Fichiers Access (*.mdb *.MDB);;Tous les fichiers (*)"));
}

} // namespace tivolan::app
