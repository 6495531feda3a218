#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace kyr {

// Repaints the window at most once per display frame. A sweep changes the
// panes and counts once per answer, thousands of times a second on a fast
// link; painting each of those states would cost more than the exchange
// itself, and no screen could show them. The controls still change at once;
// only their painting waits, never longer than one frame.
class PaintPacer : public QObject {
  public:
    explicit PaintPacer(QWidget* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void PaintNow();

    QWidget* m_window;
    QElapsedTimer m_sinceLastPaint;
    QTimer m_deferred;
    bool m_passing = false;
};

}  // namespace kyr
