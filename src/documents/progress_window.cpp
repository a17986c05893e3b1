#include "progress_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QWindow>
#include <QVBoxLayout>
#include <cmath>

namespace tivolan::documents {

ProgressWindow::ProgressWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("patience"));
    setWindowTitle(QStringLiteral(" Edition du document en cours ... "));
    resize(336, 267);

    auto *layout = new QVBoxLayout(this);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("Picture1"));
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(96, 96));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("Barre"));
    bar_->setRange(0, 100);
    bar_->setValue(0);
    // While a document is built the other windows take no click and no key.
    setWindowModality(Qt::ApplicationModal);
    layout->addWidget(picture_, 1);
    layout->addWidget(bar_);
}

// A document is built without returning to the event loop. So that this
// window and the windows it uncovers are drawn meanwhile, pending events are
// handled here each time the bar moves. The window is modal: the user's
// clicks and keys reach no other window meanwhile and are dropped, so that
// nothing else starts while the document is built, nor once it is shown.
void ProgressWindow::showProgress()
{
    if (!isVisible()) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    // A window shows nothing until the window system says it is on screen:
    // wait for that before the first record is read.
    QDeadlineTimer deadline(1000);
    handlePending();
    while (!(windowHandle() && windowHandle()->isExposed()) && !deadline.hasExpired()) {
        QThread::msleep(5);
        handlePending();
    }
    repaint();
    handlePending(); // sends the drawing to the window system
}

void ProgressWindow::handlePending()
{
    // Events reach the widgets in two stages (window system, then Qt): go on
    // while there are any, within a few milliseconds.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void ProgressWindow::setProgress(double percent)
{
    const int v = int(std::lround(std::clamp(percent, 0.0, 100.0)));
    if (v == bar_->value())
        return;
    bar_->setValue(v);
    if (isVisible()) {
        bar_->repaint();
        handlePending();
    }
}

void ProgressWindow::hideProgress()
{
    // Clicks and keys given since the last move of the bar are dropped while
    // the window is still modal.
    if (isVisible())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    hide();
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    // Only the command that showed the window hides it.
    event->ignore();
}

int ProgressWindow::value() const { return bar_->value(); }

} // namespace tivolan::documents
