#pragma once
// While it lives, every printing dialog that opens (the preview's "Print"
// button opens Qt's own) proposes, for printing to a file, the file a PDF
// export would take in DOCUMENTS rather than a file of the home folder.

#include <QObject>
#include <QString>
#include <functional>

namespace tivolan::documents {

class PrintToFileDefault : public QObject {
public:
    // `proposal` gives the file's path when a dialog opens; empty: unchanged.
    explicit PrintToFileDefault(std::function<QString()> proposal);
    ~PrintToFileDefault() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Puts the proposal in the file name field of a printing dialog; false
    // when the dialog has no such field.
    static bool propose(QObject *dialog, const QString &path);

private:
    std::function<QString()> proposal_;
};

} // namespace tivolan::documents
