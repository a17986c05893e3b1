#pragma once
// Drawing of the agenda's month grid, pixel by pixel, on an image of the
// grid's size. The window shows that image; tests look at it directly.

#include "agenda/agendastate.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace tivolan::agenda {

inline constexpr int GridWidth = 526;
inline constexpr int GridHeight = 458;

// Column boundaries of the grid, in pixels.
inline constexpr int GridLeft = 4;
inline constexpr int GridRight = 517;
inline constexpr int ColumnRules[] = {54, 92, 277, 499};

// Top of row r (1..31): row 1 at 18, row 31 at 438.
constexpr int RowTop(int row) { return 14 * row + 4; }

// A pen on the grid: current font, colour and line width, as the drawing
// procedures use them.
class GridPen {
public:
    explicit GridPen(QImage &image);

    void setColour(const QColor &colour) { colour_ = colour; }
    void setLineWidth(int width) { width_ = width; }
    // "Courier New" in points, bold or not.
    void setFont(int points, bool bold);
    void clear();

    QPainter &painter() { return painter_; }
    const QColor &colour() const { return colour_; }
    const QFont &font() const { return font_; }
    int lineWidth() const { return width_; }

private:
    QPainter painter_;
    QColor colour_ = Qt::black;
    int width_ = 1;
    QFont font_;
};

// Draws text in the current font and colour, its top left corner at (x, y).
void DrawText(GridPen &pen, const QString &text, int x, int y);
// Draws a straight line in the current colour and width.
void DrawLine(GridPen &pen, int x1, int y1, int x2, int y2);

// Clears the grid and draws the titles and the rules.
void DrawGridFrame(GridPen &pen, const AgendaState &state);
// Reads the displayed month's notes into the state and fills the grid.
void DrawMonth(GridPen &pen, AgendaState &state, const QString &folder);

// The whole grid for the state's displayed month: frame, then month.
QImage RenderAgendaGrid(AgendaState &state, const QString &folder, qreal scale = 1);

} // namespace tivolan::agenda
