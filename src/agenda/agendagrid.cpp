/*
 * Paints one month of the agenda into an image, at fixed positions counted in grid pixels.
 * RenderAgendaGrid creates the image and a pen, then calls DrawGridFrame, which wipes the surface,
 * before DrawMonth lays the rows over it. The pen keeps its colour, font and line width from one
 * call to the next, so the rows rely on the small font and thin line that the frame leaves set.
 * DrawMonth also fills the state with the notes, their file name and the weekdays, which the
 * window uses later for its captions.
 */
#include "agenda/agendagrid.h"

#include "agenda/calendar.h"

#include <QFontMetrics>

namespace tivolan::agenda {

namespace {

// The grid is laid out for 96 dots per inch (15 twips per pixel).
int pointsToPixels(int points)
{
    // Adding 36, half of 72, rounds to the nearest pixel: 8 points give 804 / 72 = 11, and 10
    // points give 13.
    return (points * 96 + 36) / 72;
}

} // namespace

GridPen::GridPen(QImage &image) : painter_(&image)
{
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
    setFont(8, false);
}

void GridPen::setFont(int points, bool bold)
{
    font_ = QFont(QStringLiteral("Courier New"));
    font_.setStyleHint(QFont::TypeWriter);
    // A size in pixels keeps the text within its row whatever resolution the screen reports.
    font_.setPixelSize(pointsToPixels(points));
    font_.setBold(bold);
    font_.setStyleStrategy(QFont::NoAntialias);
    painter_.setFont(font_);
}

void GridPen::clear()
{
    painter_.fillRect(QRect(0, 0, GridWidth, GridHeight), Qt::white);
}

void DrawText(GridPen &pen, const QString &text, int x, int y)
{
    QPainter &p = pen.painter();
    p.setPen(pen.colour());
    // QPainter places text by its baseline; adding the ascent lets callers give the top of the
    // text as y.
    p.drawText(QPoint(x, y + QFontMetrics(pen.font()).ascent()), text);
}

void DrawLine(GridPen &pen, int x1, int y1, int x2, int y2)
{
    QPainter &p = pen.painter();
    if (pen.lineWidth() <= 1) {
        // Width 0 is Qt's cosmetic pen, one device pixel wide at any scale.
        p.setPen(QPen(pen.colour(), 0));
        p.drawLine(x1, y1, x2, y2);
        return;
    }
    // A wide rule covers the pixels from its line downwards (rightwards for a
    // vertical one), so that its position is predictable.
    const int w = pen.lineWidth();
    // A QRect made from two corners includes both, hence the - 1: width 2 at y = 18 fills 18 and
    // 19.
    if (y1 == y2)
        p.fillRect(QRect(QPoint(qMin(x1, x2), y1), QPoint(qMax(x1, x2), y1 + w - 1)), pen.colour());
    else if (x1 == x2)
        p.fillRect(QRect(QPoint(x1, qMin(y1, y2)), QPoint(x1 + w - 1, qMax(y1, y2))), pen.colour());
    else {
        p.setPen(QPen(pen.colour(), w));
        p.drawLine(x1, y1, x2, y2);
    }
}

void DrawGridFrame(GridPen &pen, const AgendaState &state)
{
    pen.clear();
    pen.setColour(RowBlack);
    pen.setFont(10, true);
    DrawText(pen, QStringLiteral("JOURS"), 7, 1);
    DrawText(pen, QStringLiteral("Q"), 69, 1);
    DrawText(pen, QStringLiteral("Fêtes").toUpper(), 154, 1);
    DrawText(pen, QStringLiteral("MESSAGES"), 358, 1);
    DrawText(pen, QStringLiteral("S"), 506, 1);

    pen.setFont(8, false);
    pen.setLineWidth(2);
    DrawLine(pen, GridLeft, 18, GridRight, 18);
    pen.setLineWidth(1);
    if (state.linesOption) {
        // Starts at row 2, since the wide rule under the headings already closes off row 1.
        for (int r = 2; r <= 31; ++r)
            DrawLine(pen, GridLeft, RowTop(r), GridRight, RowTop(r));
    }
    for (const int x : ColumnRules)
        DrawLine(pen, x, 2, x, 451);
}

void DrawMonth(GridPen &pen, AgendaState &state, const QString &folder)
{
    const int month = state.displayedMonth;
    const int year = state.displayedYear;
    state.noteFileName = NoteFileName(month, year);
    // Loaded before the loop, because ComposeRow builds each row from the state.
    state.notes = ReadMonthNotes(folder, month, year);

    // All 31 rows are composed whatever the month's length, so rowWeekdays is refreshed
    // throughout.
    for (int r = 1; r <= 31; ++r) {
        const RowContent row = ComposeRow(state, r);
        state.rowWeekdays[r] = row.weekday;
        const int y = RowTop(r);
        pen.setColour(row.colour);
        DrawText(pen, row.day, 4, y);
        DrawText(pen, row.dayOfYear, 63, y);
        DrawText(pen, row.feast, 102, y);
        DrawText(pen, row.note, 284, y);
        if (row.weekday == 1) {
            DrawText(pen, row.week, 503, y);
            if (r > 1) {
                // A rule above each Monday marks the start of the week.
                pen.setColour(RowBlack);
                // For row 8 the rule falls at 115 with the lines option and at 116 without it.
                const int ruleY = state.linesOption ? 14 * r + 3 : 14 * r + 4;
                DrawLine(pen, GridLeft, ruleY, GridRight, ruleY);
            }
        }
    }
}

QImage RenderAgendaGrid(AgendaState &state, const QString &folder, qreal scale)
{
    // Drawn in the grid's pixels, at the screen's own resolution when it is scaled.
    scale = qMax<qreal>(1, scale);
    QImage image(qRound(GridWidth * scale), qRound(GridHeight * scale), QImage::Format_RGB32);
    // Set before the painter opens on the image, so that drawing stays in grid units: at scale 2,
    // x = 10 lands on device pixel 20.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    {
        // The inner block destroys the pen, and with it the painter, before the image is returned.
        GridPen pen(image);
        DrawGridFrame(pen, state);
        DrawMonth(pen, state, folder);
    }
    return image;
}

} // namespace tivolan::agenda
