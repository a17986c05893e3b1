#pragma once
// The progress window `patience`, shown while a list reads its pupils.

#include "sink.h"

#include <QWidget>

class QLabel;
class QProgressBar;

namespace tivolan::documents {

class ProgressWindow : public QWidget, public ProgressSink {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget *parent = nullptr);

    void showProgress() override;
    void setProgress(double percent) override;
    void hideProgress() override;

    int value() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void handlePending();

    QLabel *picture_ = nullptr;
    QProgressBar *bar_ = nullptr;
};

} // namespace tivolan::documents
