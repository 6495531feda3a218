#include "console/box_label.h"

#include <QFrame>
#include <QLabel>

#include "console/placement.h"

namespace kyr {

QLabel* NewBoxLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                    int h) {
    auto* label = Place(new QLabel(text, parent), name, x, y, w, h);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace kyr
