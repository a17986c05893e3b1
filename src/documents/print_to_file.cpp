/*
 * Watches the events of the whole application for as long as the object lives, and writes a
 * proposed path into a print dialog's file field when that dialog is shown. The path is asked for
 * at each showing, not kept.
 */
#include "print_to_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QPrintDialog>

namespace tivolan::documents {

PrintToFileDefault::PrintToFileDefault(std::function<QString()> proposal) : proposal_(std::move(proposal))
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

PrintToFileDefault::~PrintToFileDefault()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool PrintToFileDefault::propose(QObject *dialog, const QString &path)
{
    // Qt's printing dialog names its file field "filename".
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    if (!field)
        return false;
    field->setText(QDir::toNativeSeparators(path));
    return true;
}

bool PrintToFileDefault::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && qobject_cast<QPrintDialog *>(watched) && proposal_) {
        const QString path = proposal_();
        if (!path.isEmpty())
            propose(watched, path);
    }
    // False lets the event go on to the dialog, which opens as usual.
    return false;
}

} // namespace tivolan::documents
