#pragma once

#include <QLatin1String>
#include <QString>

namespace kyr {

// The window's design gives frames and tab pages in twips and the controls
// inside a frame in pixels; the window is laid out at 15 twips per pixel.
inline constexpr int kTwipsPerPixel = 15;

constexpr int Px(int twips) {
    return twips / kTwipsPerPixel;
}

// The objectName of one of an array of controls: "name_index".
inline QString Indexed(const char* name, int index) {
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

// Gives a new control its objectName and its place, in pixels within its parent.
template <typename W>
W* Place(W* widget, const QString& name, int x, int y, int w, int h) {
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

}  // namespace kyr
