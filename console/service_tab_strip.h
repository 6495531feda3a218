#pragma once

#include <QTabBar>
#include <QTabWidget>

namespace kyr {

// The services' tab strip: all tabs in one row, sharing its width evenly, as
// a row of eight fixed tabs does; no scrolling. The controls of its pages are
// designed in the strip's own coordinates, caption row included; the strip
// puts them there whatever height the style gives that row.
class ServiceTabStrip : public QTabWidget {
    Q_OBJECT
  public:
    // The property that holds a page control's top in the strip, in pixels.
    static constexpr const char* kStripY = "kyrStripY";

    explicit ServiceTabStrip(QWidget* parent);

    // Where the pages start in the strip, as the style lays them out.
    int PageTop() const;
    // Moves every page control carrying kStripY to that place in the strip.
    void PlacePages();

  protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

class EvenTabBar : public QTabBar {
    Q_OBJECT
  public:
    using QTabBar::QTabBar;

  protected:
    QSize tabSizeHint(int index) const override;
};

}  // namespace kyr
