// Text readable in a dark theme: each label's text against its background,
// measured on the rendered pixels of every main window.

#include "agenda/agendawindow.h"
#include "app/desktop.h"
#include "app/program.h"
#include "support/db_fixture.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <gtest/gtest.h>

using namespace tivolan;
using tivolan::testing::DbFixture;
using tivolan::testing::ScriptedDialogs;

namespace {

struct Measure {
    QColor background, text;
    double ratio = 21;
};

// The most frequent colour of the label's place is its background; the pixel
// that stands out most from it is its text (the core of a glyph).
std::optional<Measure> measure(const QImage &image, const QRect &place)
{
    QHash<QRgb, int> counts;
    // A label may stick out of the window, and QImage::pixel() must only be asked for points
    // inside the image. With no overlap the loops do not run and the label counts as having
    // nothing written.
    const QRect r = place.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y)];
    if (counts.size() < 2)
        return std::nullopt; // nothing written
    QRgb background = 0;
    int most = 0;
    // In a label of 100 by 20 pixels where glyphs touch 300, the other 1700 share one colour and
    // win.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    Measure m{QColor(background), QColor(background), 1};
    // Antialiasing blends the edges of glyphs into the background, and those pixels score less
    // than the core, so the highest ratio comes closest to the real text colour.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = app::contrastRatio(QColor(background), QColor(it.key()));
        if (ratio > m.ratio || m.ratio == 1) {
            if (ratio > m.ratio) {
                m.ratio = ratio;
                m.text = QColor(it.key());
            }
        }
    }
    return m;
}

// Each fault begins with the label's object name and a space; the test reads the name back up to
// that space to leave out the design colours.
QStringList unreadableLabels(QWidget *window)
{
    // Pending layout events are handled first, or the picture could show labels at their old
    // places.
    QApplication::processEvents();
    // RGB32 carries no alpha, so pixels of the same colour give the same hash key in measure().
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = image.devicePixelRatio();
    QStringList faults;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // findChildren() also goes down into child dialogs, which are windows of their own and do
        // not appear in this picture.
        if (!label->isVisibleTo(window) || label->text().trimmed().isEmpty() || label->window() != window)
            continue;
        // Widget geometry is in logical pixels and the image in device pixels: at a scale of 2, a
        // label at 10,20 of 80 by 16 is measured at 20,40 as 160 by 32.
        const QRect place(label->mapTo(window, QPoint(0, 0)) * scale, label->size() * scale);
        const auto m = measure(image, place);
        if (m && m->ratio < 4.5)
            faults << QStringLiteral("%1 \"%2\": %3 on %4, %5:1")
                          .arg(label->objectName(), label->text().left(30), m->text.name(), m->background.name())
                          .arg(m->ratio, 0, 'f', 2);
    }
    return faults;
}

} // namespace

TEST(DarkTheme, EveryLabelKeepsAContrastOfFourAndAHalfToOne)
{
    const QPalette before = QApplication::palette();
    // Fusion draws from the palette on every platform, whereas a native style may ignore it. Style
    // and palette are set before the windows are built.
    QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    QApplication::setStyle(fusion);
    QApplication::setPalette(app::darkPalette());
    app::pairFixedColours(*qApp);

    DbFixture fx;
    fx.create();
    fx.addSchool();
    fx.addClass("A", "COURS PREPARATOIRE", "CP");
    fx.addTown("A", "69100", "VILLEURBANNE", "VIL");
    fx.addPupil("MARTIN", "Léa", "2", QDate(2020, 4, 2), "COURS PREPARATOIRE");
    fx.addPupil("BERNARD", "Hugo", "1", QDate(2019, 1, 30), "COURS PREPARATOIRE");
    fx.close();
    ScriptedDialogs dialogs;
    FixedClock clock{QDate(2026, 12, 15)};
    Program program(dialogs, clock, fx.folder(), [] {});
    program.start();

    QList<QWidget *> windows{&program.dashboard()};
    program.recordWindow().show();
    windows << &program.recordWindow();
    program.dashboard().findChild<QAction *>(QStringLiteral("alphabetotal"))->trigger();
    windows << &program.documentWindow();
    program.tableEditor().show();
    windows << &program.tableEditor();
    QWidget dashboardStandIn;
    QTemporaryDir notes;
    auto *agenda = agenda::showAgenda(&dashboardStandIn, dialogs, clock, notes.path());
    windows << agenda;

    // Colours the design fixes for both text and background, the same in
    // every theme: the school's e-mail (magenta on navy) and the sex code in
    // red on the record window's lavender.
    const QStringList designColours{QStringLiteral("mailecole"), QStringLiteral("codesexe")};
    for (QWidget *window : windows) {
        window->show();
        SCOPED_TRACE(window->objectName().toStdString());
        QStringList faults;
        for (const QString &fault : unreadableLabels(window))
            if (!designColours.contains(fault.section(QLatin1Char(' '), 0, 0)))
                faults << fault;
        // EXPECT and not ASSERT: after a fault the other windows are still measured, and the
        // palette, shared by all tests of the process, is still put back below.
        EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    }
    agenda->close();
    QApplication::setPalette(before);
}
