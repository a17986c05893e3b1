#include "progress_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QStyle>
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
    layout->addWidget(picture_, 1);
    layout->addWidget(bar_);
}

void ProgressWindow::showProgress()
{
    show();
    raise();
    repaint();
}

void ProgressWindow::setProgress(double percent)
{
    const int v = int(std::lround(std::clamp(percent, 0.0, 100.0)));
    if (v == bar_->value())
        return;
    bar_->setValue(v);
    // The list is built without returning to the event loop: paint now.
    if (isVisible())
        bar_->repaint();
}

void ProgressWindow::hideProgress() { hide(); }

int ProgressWindow::value() const { return bar_->value(); }

} // namespace tivolan::documents
