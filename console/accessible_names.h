#pragma once

#include <QKeySequence>
#include <QString>
#include <vector>

#include "console/window_controls.h"

namespace kyr {

// What assistive technology reads for one control of the main window, and the
// key that reaches it without the mouse.
struct AccessibleEntry {
    QWidget* control = nullptr;
    QLabel* caption = nullptr;  // the design's label beside the control, if any
    QString name;               // as the caption on the screen reads
    QString description;        // where the name alone would be ambiguous
    QKeySequence key;           // presses a button; moves the focus to any other control
};

// The one table of the window's accessible names, descriptions and keys, made
// from the captions the window shows.
std::vector<AccessibleEntry> AccessibleTable(const WindowControls& c);

// Ties each caption to its control (its buddy), gives each control its name
// and description, and makes its key. The captions on the screen, the object
// names and the places stay as they are.
void ApplyAccessibleTable(const std::vector<AccessibleEntry>& table, QWidget* window);

}  // namespace kyr
