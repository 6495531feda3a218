#include "console/service_tab_strip.h"

#include <QApplication>
#include <QEvent>
#include <QProxyStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QVariant>

namespace kyr {
namespace {

// The row gives each of the eight tabs about 66 pixels; the
// style's usual space beside a caption (two dozen pixels) would leave
// "Service 3" half its digit. A few pixels each side keep every caption whole.
constexpr int kCaptionSpacePixels = 8;

class TabStripStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_TabBarTabHSpace ? std::min(base, kCaptionSpacePixels) : base;
    }
};

}  // namespace

ServiceTabStrip::ServiceTabStrip(QWidget* parent) : QTabWidget(parent) {
    auto* bar = new EvenTabBar(this);
    // On the application's own style: without a base named, a proxy style
    // builds the platform's default style, and the tabs would be drawn unlike
    // the rest of the window.
    auto* style = new TabStripStyle(QApplication::style()->name());
    style->setParent(bar);  // lives as long as the bar that draws with it
    bar->setStyle(style);
    bar->setElideMode(Qt::ElideNone);
    setTabBar(bar);
    setUsesScrollButtons(false);
}

int ServiceTabStrip::PageTop() const {
    // As QTabWidget lays its pages out: the contents of the frame below the bar.
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).top();
}

void ServiceTabStrip::PlacePages() {
    const int top = PageTop();
    for (int i = 0; i < count(); ++i) {
        const QObjectList& children = widget(i)->children();
        for (QObject* child : children) {
            auto* control = qobject_cast<QWidget*>(child);
            const QVariant stripY = child->property(kStripY);
            if (control != nullptr && stripY.isValid()) {
                control->move(control->x(), stripY.toInt() - top);
            }
        }
    }
}

void ServiceTabStrip::changeEvent(QEvent* event) {
    QTabWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        PlacePages();
    }
}

void ServiceTabStrip::showEvent(QShowEvent* event) {
    QTabWidget::showEvent(event);
    PlacePages();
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
