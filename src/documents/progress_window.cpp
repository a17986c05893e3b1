#include "progress_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QProgressBar>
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
// window and the windows it uncovers are drawn meanwhile, the window system's
// drawing events are handled here, never the user's clicks and keys: those
// wait, and the window being modal they are dropped before it goes.
void ProgressWindow::showProgress()
{
    show();
    raise();
    // A window shows nothing until the window system says it is on screen.
    QDeadlineTimer deadline(1000);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    while (!(windowHandle() && windowHandle()->isExposed()) && !deadline.hasExpired()) {
        QThread::msleep(5);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    repaint();
}

void ProgressWindow::setProgress(double percent)
{
    const int v = int(std::lround(std::clamp(percent, 0.0, 100.0)));
    if (v == bar_->value())
        return;
    bar_->setValue(v);
    if (isVisible()) {
        bar_->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void ProgressWindow::hideProgress()
{
    if (isVisible()) {
        // Clicks and keys given while the document was built reach no window
        // while this one is modal: they start nothing once it is gone.
        QCoreApplication::processEvents();
    }
    hide();
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    // Only the command that showed the window hides it.
    event->ignore();
}

int ProgressWindow::value() const { return bar_->value(); }

} // namespace tivolan::documents
