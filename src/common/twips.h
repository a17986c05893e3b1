#pragma once
// Window layouts are given in twips: 15 twips make one pixel at 96 dpi.

#include <QRect>

namespace tivolan {

constexpr int px(int twips) { return twips / 15; }
inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

} // namespace tivolan
