#pragma once

namespace kyr {

// The console's look: Qt's built-in "Windows" style, the classic form the
// window was laid out for (captions on the frame's border, sunken boxes),
// unless the user asked for a style of their own with QT_STYLE_OVERRIDE or
// -style. Call it before the QApplication is made, with the same arguments.
void ChooseStartupStyle(int argc, const char* const argv[]);

}  // namespace kyr
