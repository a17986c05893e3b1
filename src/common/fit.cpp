#include "fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QScreen>
#include <QFontMetricsF>
#include <QLabel>
#include <QBoxLayout>
#include <QStyle>
#include <QStyleOptionButton>

namespace tivolan {

namespace {

constexpr double kSmallest = 6.0;
const char *const kBaseFont = "tivolanBaseFont";

QFont baseFont(QWidget *w)
{
    const QVariant v = w->property(kBaseFont);
    if (v.isValid())
        return v.value<QFont>();
    w->setProperty(kBaseFont, w->font());
    return w->font();
}

int roomHeight(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->contentsRect().height() - 2 * label->margin();
    return w->height();
}

// Shrinks the font until the text fits; false when even the smallest size is too wide.
bool fit(QWidget *w, const QString &text, QFont &font)
{
    font = baseFont(w);
    double size = font.pointSizeF();
    if (size <= 0) // a font given in pixels
        size = font.pixelSize() * 0.75;
    while (!textFits(w, text, font)) {
        if (size - 0.25 < kSmallest)
            return false;
        size -= 0.25;
        font.setPointSizeF(size);
    }
    return true;
}

template <typename W>
void setFitted(W *w, const QString &text)
{
    QFont font;
    if (fit(w, text, font)) {
        w->setFont(font);
        w->setText(text);
        w->setToolTip(QString());
        return;
    }
    w->setFont(font);
    const QFontMetrics m(font);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = m.elidedText(line, Qt::ElideMiddle, textRoom(w));
    w->setText(lines.join(QLatin1Char('\n')));
    w->setToolTip(text);
}

} // namespace

int textRoom(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w)) {
        int room = label->contentsRect().width() - 2 * label->margin();
        if (label->indent() > 0)
            room -= label->indent();
        return room;
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
        return contents.width() - button->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, button);
    }
    return w->contentsRect().width();
}

bool textFits(const QWidget *w, const QString &text, const QFont &font)
{
    const QFontMetricsF m(font);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        if (m.horizontalAdvance(line) > textRoom(w))
            return false;
    if (lines.size() > 1 && m.lineSpacing() * lines.size() > roomHeight(w))
        return false;
    return true;
}

void setFittedText(QLabel *label, const QString &text) { setFitted(label, text); }
void setFittedText(QAbstractButton *button, const QString &text) { setFitted(button, text); }

int titleBarWidth(const QWidget *window)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The icon and the buttons (minimise, maximise, close) are squares about
    // as high as the bar, which is a little higher than the text.
    const int button = metrics.height() + 8;
    return metrics.horizontalAdvance(window->windowTitle().trimmed()) + 4 * button + 24;
}

void makeRoomForTitle(QWidget *window)
{
    if (!window || window->windowTitle().trimmed().isEmpty())
        return;
    int wanted = titleBarWidth(window);
    if (const QScreen *screen = window->screen())
        wanted = std::min(wanted, screen->availableGeometry().width() - 40);
    if (window->maximumWidth() < wanted)
        return;
    QLayout *layout = window->layout();
    if (layout && layout->sizeConstraint() != QLayout::SetDefaultConstraint && layout->sizeConstraint() != QLayout::SetNoConstraint) {
        // The layout sets the window's limits (an input box): the room goes
        // to a control that spans the window's width, the first one of a
        // column of controls.
        if (layout->sizeConstraint() == QLayout::SetFixedSize || !qobject_cast<QVBoxLayout *>(layout))
            return;
        for (int i = 0; i < layout->count(); ++i) {
            if (QWidget *w = layout->itemAt(i)->widget()) {
                const QMargins m = layout->contentsMargins() + window->contentsMargins();
                const int room = wanted - m.left() - m.right();
                if (w->minimumWidth() < room) {
                    w->setMinimumWidth(room);
                    layout->activate(); // the window takes the width now, not after it is on screen
                }
                return;
            }
        }
        return;
    }
    if (window->minimumWidth() < wanted)
        window->setMinimumWidth(wanted);
}

} // namespace tivolan
