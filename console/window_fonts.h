#pragma once

#include <QFont>

namespace kyr {

// Registers substitutes for the window's designed fonts ("MS Sans Serif" for
// the controls, "Terminal" for the panes) where the machine lacks them.
void InstallFontSubstitutes();

QFont ControlFont();                // "MS Sans Serif" 8.25
QFont StatusFont(bool underlined);  // "MS Sans Serif" 8.25 bold
QFont PaneFont();                   // "Terminal" 6 bold, a small fixed-pitch font

}  // namespace kyr
