#pragma once
// What a screen reader and a keyboard user need of the windows: every control
// named, its caption as its label, and a way to check a window for controls
// nobody could find by name or by access key.

#include <QList>
#include <QString>

class QLabel;
class QWidget;

namespace tivolan {

// Gives a control the name a screen reader reads for it and, when it helps,
// a longer description. An editable drop-down list's text field gets the
// same name, since it is what takes the focus.
void nameControl(QWidget *control, const QString &name, const QString &description = {});

// The label is the caption of the control: its buddy (an access key in the
// caption moves the focus to the control) and the source of the control's
// name, unless the control already has one.
void captionFor(QLabel *label, QWidget *control, const QString &description = {});

// The name a screen reader reads for the widget: its accessible name, else
// what the accessibility layer derives (caption, buddy label, text).
QString spokenName(QWidget *widget);

// The focusable, shown controls below `root` whose spoken name is shorter
// than two characters (one letter or a symbol tells the listener nothing).
QList<QWidget *> namelessControls(QWidget *root);

// The access key a caption marks with "&" ("Ins&crire" -> 'C'), upper case;
// a null character when there is none ("&&" is a plain ampersand).
QChar accessKey(const QString &caption);

// The access keys used twice or more among the window's own buttons, option
// buttons, check boxes, labels with a buddy and menu-bar items, each as
// "key: caption, caption".
QStringList duplicateAccessKeys(QWidget *window);

// From now on, a drop-down list tells a screen reader its caption (its
// accessible name) as its name and its current text as its value, on every
// platform; one without a caption is still named by its value. Called once
// at start-up, before any window is shown; later calls do nothing.
void nameDropDownListsByCaption();

} // namespace tivolan
