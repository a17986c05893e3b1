// Lists drawn line by line with one text layout each must look exactly as
// the style draws them.
#include "common/plain_lines.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>

using namespace tivolan;

namespace {

// The list is rendered without needing to be on screen, and both images are brought to one format,
// so that pixel values can be compared directly.
QImage drawn(QListWidget &list) { return list.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

} // namespace

TEST(PlainLines, AListIsDrawnPixelForPixelAsTheStyleDrawsIt)
{
    // The lists below use this style without owning it. It is declared outside the loops so that
    // it outlives each list drawn with it.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_TRUE(fusion);
    const QStringList lines{
        QStringLiteral("1   - DURAND          Lucie           03/05/2016"),
        QStringLiteral("2   - ÉLOI            Zoë-Ève         31/12/2017"),
        QString(),
        QStringLiteral("n° Code CP  NOM DE LA COMMUNE    Sigle"),
        QStringLiteral("W") + QString(200, QLatin1Char('m')), // longer than its row: elided
        QStringLiteral("  espaces   au milieu  "),
        QStringLiteral("3   - N'DIAYE         Aïssatou        01/01/2015"),
    };
    struct Case {
        const char *state;
        int selectedRow;
        int currentRow;
        bool focused;
        bool enabled;
    };
    const Case cases[] = {
        {"plain", -1, -1, false, true},
        {"a row selected", 1, 1, false, true},
        {"the current row with the focus", 3, 3, true, true},
        {"disabled", -1, -1, false, false},
    };
    for (const char *family : {"Courier New", "Times New Roman"})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(family) + ", " + c.state);
            QImage images[2];
            // Pass 0 keeps the list's own delegate and gives the reference image, pass 1 installs
            // PlainLinesDelegate. Any other setting must stay the same in both passes, or the
            // comparison would measure that setting instead.
            for (int k = 0; k < 2; ++k) {
                QListWidget list;
                list.setStyle(fusion.get());
                list.setFont(QFont(QString::fromLatin1(family), 10));
                QPalette pal = list.palette();
                pal.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
                list.setPalette(pal);
                list.setUniformItemSizes(true);
                list.resize(360, 160);
                list.addItems(lines);
                if (k == 1)
                    list.setItemDelegate(new PlainLinesDelegate(&list));
                if (c.currentRow >= 0)
                    list.setCurrentRow(c.currentRow);
                // Setting the current row also selects it. The selection is therefore emptied
                // first and then built from selectedRow alone, where -1 means no row.
                list.clearSelection();
                if (c.selectedRow >= 0)
                    list.item(c.selectedRow)->setSelected(true);
                list.setEnabled(c.enabled);
                // Only the focus case needs a shown, active window; the other lists are grabbed
                // without being shown.
                if (c.focused) {
                    list.show();
                    list.activateWindow();
                    list.setFocus();
                }
                images[k] = drawn(list);
            }
            // Equal sizes are required before the loop, which reads both images with the bounds of
            // the first.
            ASSERT_EQ(images[0].size(), images[1].size());
            int differing = 0;
            // Each comparison adds 0 or 1, so the total is the number of pixels that differ and a
            // failure tells how large the difference is.
            for (int y = 0; y < images[0].height(); ++y)
                for (int x = 0; x < images[0].width(); ++x)
                    differing += images[0].pixel(x, y) != images[1].pixel(x, y);
            EXPECT_EQ(differing, 0);
        }
}
