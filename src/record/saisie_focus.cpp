// The record window and the keyboard: where the focus goes when the window
// opens or comes back, and the file taken again after it was let go.

#include "saisie.h"

#include "store/connection.h"

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

namespace tivolan::record {

void Saisie::takeDatabaseAgain()
{
    // Never while a question of the file's own command is open.
    if (connection_ || !isVisible() || QApplication::activeModalWidget())
        return;
    openDatabase();
    // The fields were disabled meanwhile: the keyboard goes back to the first.
    focusFirstField();
}

void Saisie::focusFirstField()
{
    QWidget *first = boxes_.value(QStringLiteral("NOMS"));
    for (QWidget *w = first; w; w = w->nextInFocusChain()) {
        if (w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && centralWidget()->isAncestorOf(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
        if (w->nextInFocusChain() == first)
            break;
    }
}

void Saisie::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    takeDatabaseAgain();
    // Coming back, the keyboard returns to the field it left, or to the first one.
    QWidget *focus = focusWidget();
    if (!focus || !focus->isEnabled() || !centralWidget()->isAncestorOf(focus))
        focusFirstField();
}

bool Saisie::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut)
        focusOutReason_ = static_cast<QFocusEvent *>(event)->reason();
    else if (event->type() == QEvent::FocusIn)
        focusOutReason_ = -1;
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tivolan::record
