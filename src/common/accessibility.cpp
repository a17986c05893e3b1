/*
 * Names controls for assistive technology and checks a window for what was left out. A label's
 * text becomes a control's name through captionFor, which hands it to nameControl. The two checks
 * walk the children of a given widget and only report, judging names by spokenName and keys by
 * accessKey. Nothing is kept between calls.
 */
#include "accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QMenuBar>
#include <QRegularExpression>
#include <QWidget>

namespace tivolan {

namespace {

QString plainCaption(QString text)
{
    // Drops each ampersand that no other one follows, so a pair loses its second: "A && B" is "A &
    // B" already, while "&&&X" becomes "&&X", which the next step turns into "&X".
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    text = text.simplified();
    while (text.endsWith(QLatin1Char(':')))
        text = text.chopped(1).trimmed();
    return text;
}

} // namespace

void nameControl(QWidget *control, const QString &name, const QString &description)
{
    if (!control)
        return;
    control->setAccessibleName(name);
    if (!description.isEmpty())
        control->setAccessibleDescription(description);
    if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->lineEdit()) {
        combo->lineEdit()->setAccessibleName(name);
        if (!description.isEmpty())
            combo->lineEdit()->setAccessibleDescription(description);
    }
}

void captionFor(QLabel *label, QWidget *control, const QString &description)
{
    if (!label || !control)
        return;
    label->setBuddy(control);
    // nameControl overwrites a name, so a control that already has one gets only the description.
    if (control->accessibleName().isEmpty())
        nameControl(control, plainCaption(label->text()), description);
    else if (!description.isEmpty())
        control->setAccessibleDescription(description);
}

QString spokenName(QWidget *widget)
{
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget))
        return iface->text(QAccessible::Name).trimmed();
    return {};
}

QList<QWidget *> namelessControls(QWidget *root)
{
    QList<QWidget *> nameless;
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (QWidget *w : all) {
        // isVisibleTo ignores whether the root itself is shown, so a window can be checked before
        // it opens.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(root) || !w->isEnabled())
            continue;
        // An editable drop-down list's text field speaks for its list.
        if (auto *combo = qobject_cast<QComboBox *>(w->parentWidget()); combo && combo->lineEdit() == w)
            continue;
        // Focus goes on to the proxy, which is checked in its own right if it lies below the root.
        if (w->focusProxy())
            continue;
        if (spokenName(w).size() < 2)
            nameless << w;
    }
    return nameless;
}

QChar accessKey(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            // Steps over the second half of a pair, which would otherwise count as a marker: "A &&
            // &B" gives 'B', not a space.
            ++i;
            continue;
        }
        return caption[i + 1].toUpper();
    }
    return {};
}

QStringList duplicateAccessKeys(QWidget *window)
{
    QMap<QChar, QStringList> users;
    auto note = [&](const QString &caption) {
        const QChar key = accessKey(caption);
        if (!key.isNull())
            users[key] << plainCaption(caption);
    };
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->window() == window && b->isVisibleTo(window))
            note(b->text());
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->window() == window && l->buddy() && l->isVisibleTo(window))
            note(l->text());
    // menuWidget is asked because QMainWindow::menuBar would create a bar where there is none.
    if (auto *main = qobject_cast<QMainWindow *>(window); main && main->menuWidget()) {
        if (auto *bar = qobject_cast<QMenuBar *>(main->menuWidget()))
            for (QAction *a : bar->actions())
                if (a->isVisible())
                    note(a->text());
    }
    QStringList twice;
    // The map is sorted, so the report follows key order: "Fi&le" and "&List" give "L: File,
    // List".
    for (auto it = users.cbegin(); it != users.cend(); ++it)
        if (it->size() > 1)
            twice << QString(it.key()) + QStringLiteral(": ") + it->join(QStringLiteral(", "));
    return twice;
}

} // namespace tivolan
