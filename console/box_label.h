#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace kyr {

// A static text with a single-line sunken border and centred text, placed in
// pixels within its parent: the caption beside a box.
QLabel* NewBoxLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                    int h);

}  // namespace kyr
