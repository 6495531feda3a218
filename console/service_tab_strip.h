#pragma once

#include <QTabBar>
#include <QTabWidget>

namespace kyr {

// The services' tab strip: all tabs in one row, sharing its width evenly, as
// a row of eight fixed tabs does; no scrolling.
class ServiceTabStrip : public QTabWidget {
    Q_OBJECT
  public:
    explicit ServiceTabStrip(QWidget* parent);
};

class EvenTabBar : public QTabBar {
    Q_OBJECT
  public:
    using QTabBar::QTabBar;

  protected:
    QSize tabSizeHint(int index) const override;
};

}  // namespace kyr
