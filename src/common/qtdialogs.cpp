/*
 * Shows the program's message and input boxes through Qt and turns what the user did into an
 * Answer or an optional text. Both entry points attach their box to the active window, put line
 * breaks into one form, then run it modally, so they return only once the box is closed. Message
 * boxes go through a local QMessageBox subclass that widens itself to its title while being shown;
 * input boxes are widened just before they run. Nothing is kept from one call to the next.
 */
#include "qtdialogs.h"
#include "fit.h"

#include <QApplication>
#include <QInputDialog>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

namespace tivolan {

QString displayLineBreaks(const QString &raw)
{
    // The pairs stand before the single characters because the first branch that fits wins:
    // "a\r\nb" gives one break, where a lone \r tried first would give two. "\n\n" still gives
    // two, so blank lines survive.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n\r|\r|\n"));
    QString out = raw;
    out.replace(breaks, QStringLiteral("\n"));
    return out;
}

namespace {

// Qt sizes a message box to its text when it is shown, and reckons its title
// in the plain font with little room for the title bar's buttons: a long
// title over a short question was cut by the window manager. The box is
// widened to its title once Qt has sized it, before it reaches the screen.
class MessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        widenToTitle(true);
    }
    bool event(QEvent *event) override
    {
        const bool done = QMessageBox::event(event);
        // A new layout makes Qt size the box again and lose the widening, so the width is restored
        // after the base class has handled the event. The box is not moved this time.
        if (event->type() == QEvent::LayoutRequest && isVisible())
            widenToTitle(false); // Qt sized it again
        return done;
    }

private:
    void widenToTitle(bool centre)
    {
        int wanted = titleBarWidth(this);
        // The title never pushes the box past the screen: on an available width of 1024 pixels, a
        // title asking for 1200 gets 984.
        if (const QScreen *s = screen())
            wanted = std::min(wanted, s->availableGeometry().width() - 40);
        // Also what stops the widening from repeating when setFixedSize() brings another layout
        // request.
        if (width() >= wanted)
            return;
        const int grown = wanted - width();
        // Wrapped text may need fewer lines in a wider box, so the height is worked out again for
        // the new width when the layout can tell it.
        const int height = layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(wanted) : this->height();
        setFixedSize(wanted, height);
        // Growth goes to the right only; going from 300 to 400 pixels, the box moves 50 to the
        // left.
        if (centre)
            move(x() - grown / 2, y()); // still centred on its parent
    }
};

} // namespace

Answer QtDialogs::ask(const QString &title, const QString &text, Buttons buttons, Icon icon)
{
    MessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(displayLineBreaks(text));
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    }
    // Buttons the box does not have stay null; the tests after exec() rely on it.
    QPushButton *ok = nullptr, *cancel = nullptr, *yes = nullptr, *no = nullptr;
    switch (buttons) {
    case Buttons::Ok:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        break;
    case Buttons::OkCancel:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        cancel = box.addButton(QStringLiteral("&Annuler"), QMessageBox::RejectRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(cancel);
        break;
    case Buttons::YesNo:
        yes = box.addButton(QStringLiteral("&Oui"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("&Non"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        break;
    case Buttons::YesNoCancel:
        yes = box.addButton(QStringLiteral("&Oui"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("&Non"), QMessageBox::NoRole);
        cancel = box.addButton(QStringLiteral("&Annuler"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel);
        break;
    }
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // The test on `clicked` matters: without it, a null `clicked` would equal a null `yes` and
    // answer Yes in a box that has no such button.
    if (clicked && clicked == yes) return Answer::Yes;
    if (clicked && clicked == no) return Answer::No;
    if (clicked && clicked == ok) return Answer::Ok;
    // No Yes, No or OK was clicked: the answer is the escape choice of the set of buttons.
    if (buttons == Buttons::Ok) return Answer::Ok;
    if (buttons == Buttons::YesNo) return Answer::No;
    return Answer::Cancel;
}

std::optional<QString> QtDialogs::input(const QString &title, const QString &prompt,
                                        const QString &proposed)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(displayLineBreaks(prompt));
    dialog.setTextValue(proposed);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("&Annuler"));
    dialog.sizeHint(); // lays the box out
    makeRoomForTitle(&dialog);
    // Cancelling gives no value, whereas accepting an empty field gives an empty string.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace tivolan
