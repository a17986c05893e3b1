/*
 * Fits the Qt application to the desktop: French locale and Qt texts, a dark palette when the
 * desktop asks for one and its theme gives none, and two event filters on the application that act
 * on windows as they are shown. The colour decisions rest on one luminance function, used to tell
 * a dark palette from a light one and to measure the contrast of two colours. The colour filter
 * compares each widget with the application's palette at that moment, so the palette is settled
 * before the first window is shown.
 */
#include "desktop.h"
#include "common/fit.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleHints>
#include <QTranslator>
#include <QWidget>

#include <cmath>

namespace tivolan::app {

// The locale is set before the translations are looked for, so numbers are written the French way
// even when this returns false.
bool useFrench(QCoreApplication &app)
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // The application owns the translator and deletes it at the end; only one that failed to load
    // is deleted here.
    auto *qt = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!qt->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete qt;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    return true;
}

namespace {

// Relative luminance, from 0 for black to 1 for white. Each channel is made linear before the
// weighted sum: the grey 0x35 is 53 / 255 = 0.208, which gives about 0.036.
double luminance(const QColor &c)
{
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) + 0.0722 * channel(rgb.blue());
}

// Dark means a background darker than its own text, with no fixed threshold; equal luminances
// count as light.
bool isDark(const QPalette &p) { return luminance(p.color(QPalette::Window)) < luminance(p.color(QPalette::WindowText)); }

// GTK_THEME wins when set, and a name without "dark" then counts as light: "Adwaita:dark" gives
// Dark, "Adwaita" gives Light. Otherwise gsettings is asked, and Unknown stands for no usable
// answer.
ColourScheme gtkPreference()
{
    const QString theme = qEnvironmentVariable("GTK_THEME");
    if (!theme.isEmpty())
        return theme.contains(QLatin1String("dark"), Qt::CaseInsensitive) ? ColourScheme::Dark : ColourScheme::Light;
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return ColourScheme::Unknown;
    QProcess p;
    p.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme")});
    // A gsettings that hangs holds the start-up for two seconds, then is killed; the second wait
    // lets it end before the QProcess is destroyed.
    if (!p.waitForFinished(2000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(500);
        return ColourScheme::Unknown;
    }
    // gsettings prints the value between quotes and with a line end, so it is searched for, not
    // compared.
    const QByteArray answer = p.readAllStandardOutput();
    if (answer.contains("prefer-dark"))
        return ColourScheme::Dark;
    if (answer.contains("prefer-light") || answer.contains("default"))
        return ColourScheme::Light;
    return ColourScheme::Unknown;
}

const QPalette &lightPalette()
{
    static const QPalette light = [] {
        QPalette p(QColor(0xEF, 0xEF, 0xEF));
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, Qt::black);
        p.setColor(QPalette::WindowText, Qt::black);
        p.setColor(QPalette::ButtonText, Qt::black);
        return p;
    }();
    return light;
}

// The colour with the better contrast against `other`: black or white.
QColor blackOrWhite(const QColor &other)
{
    // On the grey 0x35, black reaches about 1.7 and white about 12.3, so white is returned; a tie
    // gives black.
    return contrastRatio(other, Qt::black) >= contrastRatio(other, Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
}

// Mends a background and its text only when exactly one of them differs from the theme. Two fixed
// colours were set as a pair, and two theme colours belong together, so both cases are left alone,
// as is a contrast of 4.5 or more.
void pairColours(QWidget *w, const QPalette &theme)
{
    QPalette p = w->palette();
    bool changed = false;
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::Window, QPalette::WindowText}, {QPalette::Base, QPalette::Text}, {QPalette::Button, QPalette::ButtonText}};
    for (const auto &[back, fore] : pairs) {
        const QColor b = p.color(QPalette::Active, back), f = p.color(QPalette::Active, fore);
        const bool backFixed = b != theme.color(QPalette::Active, back);
        const bool foreFixed = f != theme.color(QPalette::Active, fore);
        if (backFixed == foreFixed || contrastRatio(b, f) >= 4.5)
            continue;
        // White fixed under the dark theme's 0xF0 text has a contrast of about 1.1; the text
        // becomes black, for 21. The Disabled group keeps its own text colour.
        if (backFixed) {
            const QColor text = blackOrWhite(b);
            for (auto group : {QPalette::Active, QPalette::Inactive})
                p.setColor(group, fore, text);
        } else {
            // The background the text was chosen for: the light one.
            const QColor background = lightPalette().color(QPalette::Active, back);
            // The light background is used only if it reads better: pure blue text has about 1.8
            // on the dark 0x24 base and 8.6 on white.
            if (contrastRatio(background, f) <= contrastRatio(b, f))
                continue;
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                p.setColor(group, back, background);
            // A child widget does not paint its Window colour unless asked to, so the new
            // background would not show.
            if (back == QPalette::Window && !w->isWindow())
                w->setAutoFillBackground(true);
        }
        changed = true;
    }
    // setPalette sends a PaletteChange, which comes back through the filter. That second pass
    // changes nothing: black or white reaches at least 4.58 on any background, and a replaced
    // background leaves both colours fixed.
    if (changed)
        w->setPalette(p);
}

// Installed on the application, so it sees the events of its widgets without each window having to
// ask.
class ColourPairing : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A colour set while the window is shown (the sex in blue or red) is paired at once.
        if (event->type() == QEvent::PaletteChange && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            // Windows, and children of a window still hidden, are left to the Show branch, which
            // goes through the whole window.
            if (!w->isWindow() && w->window()->isVisible())
                pairColours(w, QApplication::palette(w));
        }
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow()) {
                const QPalette theme = QApplication::palette();
                pairColours(w, theme);
                // Each child is compared with the palette of its own class, since a theme may give
                // some classes different colours.
                for (QWidget *child : w->findChildren<QWidget *>())
                    pairColours(child, QApplication::palette(child));
            }
        }
        // False lets the event go on to its widget; true would swallow it.
        return false;
    }
};

} // namespace

// The lighter colour goes on top, so the order of the arguments does not matter: black and white
// give 1.05 / 0.05 = 21.
double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

ColourScheme desktopColourScheme()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    switch (QGuiApplication::styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark:
        return ColourScheme::Dark;
    case Qt::ColorScheme::Light:
        return ColourScheme::Light;
    default:
        break;
    }
#endif
    // A light palette settles nothing, because the theme may have missed a dark preference; GTK is
    // then asked.
    if (isDark(QGuiApplication::palette()))
        return ColourScheme::Dark;
    return gtkPreference();
}

QPalette darkPalette()
{
    QPalette p;
    // The text on the window colour has a contrast of about 10.8, the muted text of disabled
    // widgets about 3.6.
    const QColor window(0x35, 0x35, 0x35), base(0x24, 0x24, 0x24), text(0xF0, 0xF0, 0xF0), muted(0x8C, 0x8C, 0x8C);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0xA8, 0xA8, 0xA8));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xFF, 0x60, 0x60));
    p.setColor(QPalette::Light, window.lighter(150));
    p.setColor(QPalette::Midlight, window.lighter(125));
    p.setColor(QPalette::Mid, window.darker(120));
    p.setColor(QPalette::Dark, window.darker(150));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x3D, 0x8E, 0xE0));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Link, QColor(0x6C, 0xB4, 0xFF));
    p.setColor(QPalette::LinkVisited, QColor(0xC0, 0x9C, 0xFF));
    // setColor without a group sets all three groups, so the Disabled colours must come after the
    // general ones.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    return p;
}

void followDesktopColourScheme(QApplication &app)
{
    if (isDark(QApplication::palette()))
        return; // the theme has its own dark colours
    if (desktopColourScheme() != ColourScheme::Dark)
        return;
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    // Set after the style, because a change of style can put the palette back to default colours;
    // it applies even when Fusion could not be made.
    QApplication::setPalette(darkPalette());
    Q_UNUSED(app);
}

void pairFixedColours(QApplication &app)
{
    app.installEventFilter(new ColourPairing(&app));
}

namespace {

class TitleRoom : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A message box sizes itself after this, in its own way (common/qtdialogs.cpp).
        if (event->type() == QEvent::Show && watched->isWidgetType() && !qobject_cast<QMessageBox *>(watched)) {
            auto *w = static_cast<QWidget *>(watched);
            // Windows that are neither dialogs nor modal keep their size.
            if (w->isWindow() && (qobject_cast<QDialog *>(w) || w->windowModality() != Qt::NonModal))
                makeRoomForTitle(w);
        }
        return false;
    }
};

} // namespace

void makeRoomForTitles(QApplication &app)
{
    // The application owns the filter. Qt calls the filter installed last first, and both return
    // false, so each sees every Show event that reaches the application.
    app.installEventFilter(new TitleRoom(&app));
}

} // namespace tivolan::app
