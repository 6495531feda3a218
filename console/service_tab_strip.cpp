#include "console/service_tab_strip.h"

namespace kyr {

ServiceTabStrip::ServiceTabStrip(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new EvenTabBar(this));
    setUsesScrollButtons(false);
}

QSize EvenTabBar::tabSizeHint(int index) const {
    QSize size = QTabBar::tabSizeHint(index);
    const QWidget* strip = parentWidget();
    if (strip != nullptr && count() > 0) {
        // A couple of pixels stay free for the frame the style draws around the row.
        size.setWidth((strip->width() - 4) / count());
    }
    return size;
}

}  // namespace kyr
