/*
 * Shows the About window, keeping at most one for a given parent. An open one is found again by
 * its object name and brought forward; otherwise a new one is built, and it deletes itself when
 * closed. The picture is painted in code at the size of the label that holds it, so no image file
 * is needed. The places of the controls are given in twips and converted to pixels.
 */
#include "about_window.h"

#include "common/twips.h"
#include "common/version.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tivolan::dashboard {

namespace {

const QColor kDarkRed(0x80, 0x00, 0x00);

// A small school house under a blue sky, with its flag.
QPixmap schoolPicture(QSize size)
{
    QPixmap pm(size);
    pm.fill(QColor(0x87, 0xCE, 0xEB));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Places below are fractions of these two, so the drawing follows the size asked for:
    // showAbout gives 301 by 200 pixels, which puts the top of the lawn at 156. Later shapes cover
    // earlier ones, so the order counts.
    const qreal w = size.width(), h = size.height();

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4C, 0xAF, 0x50)); // lawn
    p.drawRect(QRectF(0, h * 0.78, w, h * 0.22));
    p.setBrush(QColor(0xFF, 0xD5, 0x4F)); // sun
    p.drawEllipse(QPointF(w * 0.86, h * 0.16), w * 0.07, w * 0.07);

    // The walls end at 0.82 of the height, below the lawn's edge at 0.78, so the house stands in
    // the grass.
    const QRectF body(w * 0.18, h * 0.42, w * 0.64, h * 0.40);
    p.setBrush(QColor(0xF5, 0xE6, 0xC8));
    p.setPen(QPen(QColor(0x5D, 0x40, 0x37), 2));
    p.drawRect(body);
    QPainterPath roof;
    // The eaves reach 5% of the width beyond the walls on each side.
    roof.moveTo(body.left() - w * 0.05, body.top());
    roof.lineTo(w * 0.5, h * 0.20);
    roof.lineTo(body.right() + w * 0.05, body.top());
    roof.closeSubpath();
    p.setBrush(QColor(0xB7, 0x1C, 0x1C));
    p.drawPath(roof);

    // Flagpole on the roof: blue, white, red.
    p.drawLine(QPointF(w * 0.5, h * 0.20), QPointF(w * 0.5, h * 0.04));
    // Three stripes of equal width start at the pole and end at 0.68 of the width. They are drawn
    // without an outline, which is why the pen is set again for the door.
    const qreal fw = w * 0.06, fh = h * 0.07, fx = w * 0.5, fy = h * 0.04;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0x23, 0x95));
    p.drawRect(QRectF(fx, fy, fw, fh));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(fx + fw, fy, fw, fh));
    p.setBrush(QColor(0xED, 0x29, 0x39));
    p.drawRect(QRectF(fx + 2 * fw, fy, fw, fh));

    // Door and windows.
    p.setPen(QPen(QColor(0x5D, 0x40, 0x37), 2));
    p.setBrush(QColor(0x8D, 0x6E, 0x63));
    p.drawRect(QRectF(w * 0.44, h * 0.62, w * 0.12, h * 0.20));
    p.setBrush(QColor(0xBB, 0xDE, 0xFB));
    // The left pair ends at 0.41, before the door at 0.44; the right pair starts at 0.60, after
    // the door's end at 0.56.
    for (qreal x : {0.24, 0.34, 0.60, 0.70})
        p.drawRect(QRectF(w * x, h * 0.58, w * 0.07, h * 0.09));

    p.setPen(QColor(0x5D, 0x40, 0x37));
    QFont f(QStringLiteral("Times New Roman"));
    f.setBold(true);
    // Pixels rather than points, so the lettering follows the picture's size and not the screen's
    // resolution.
    f.setPixelSize(int(h * 0.06));
    p.setFont(f);
    p.drawText(QRectF(body.left(), body.top() + h * 0.015, body.width(), h * 0.07), Qt::AlignCenter,
               QStringLiteral("ÉCOLE"));
    return pm;
}

// The parent owns the label and deletes it with itself; the caller need not keep the pointer.
QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &place, int pointSize)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(place);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSizeF(pointSize);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #FFFFC0; background: transparent;"));
    return l;
}

} // namespace

void showAbout(QWidget *parent)
{
    const QString name = QStringLiteral("apropos");
    QWidget *existing = nullptr;
    if (parent) {
        // Direct children only, so a widget of the same name deeper in the parent is not mistaken
        // for the window.
        existing = parent->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
    } else {
        // Without a parent there is no child list to search, so the parentless top-level windows
        // are looked through instead.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name && !w->parent())
                existing = w;
    }
    if (existing) {
        existing->show();
        existing->raise();
        existing->activateWindow();
        return;
    }

    // Qt::Window gives it a frame of its own although it has a parent, which still deletes it when
    // destroyed itself.
    auto *w = new QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    w->setObjectName(name);
    // Once it is deleted, the search above finds nothing and the next call builds a new window.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // This window does not count when Qt decides whether the last one has closed and the program
    // should end.
    w->setAttribute(Qt::WA_QuitOnClose, false);
    w->setWindowTitle(QStringLiteral("A propos du logiciel TIVOLAN ..."));
    // 381 by 425 pixels.
    w->setFixedSize(px(5715), px(6375));
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, kDarkRed);
    w->setPalette(pal);

    const QRect pictureRect = twipsRect(600, 240, 4515, 3000);
    auto *picture = new QLabel(w);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setGeometry(pictureRect);
    picture->setPixmap(schoolPicture(pictureRect.size()));
    picture->setFrameStyle(QFrame::Box | QFrame::Plain);
    picture->setLineWidth(2);

    label(w, "Label1", QStringLiteral("     "), twipsRect(240, 3360, 5235, 300), 12);
    label(w, "Label2",
          QStringLiteral("TIVOLAN version ") + programVersion() +
              QStringLiteral("\nGestion des élèves de l'école primaire\n"
                             "Assistance : support@example.org"),
          twipsRect(240, 3720, 5235, 1200), 12);
    label(w, "Label3",
          QStringLiteral("Service TIVOLAN - 12, allée des Écoliers\n99999 Villebelle\n"
                         "Tél. 01 99 00 42 42 - https://tivolan.example.org"),
          twipsRect(240, 5040, 5235, 1140), 10);

    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace tivolan::dashboard
