#pragma once

#include <functional>

class QWidget;

namespace kyr::bench {

// Calls done once, as soon as the widget has been painted for the first time
// after this call: from the event loop, right after the paint that the widget's
// Paint event belongs to has finished (the window's whole repaint, children
// included, runs in one go).
void AfterNextPaint(QWidget* widget, std::function<void()> done);

}  // namespace kyr::bench
