#include "e2e/first_paint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kyr::bench {
namespace {

class PaintWatch : public QObject {
  public:
    PaintWatch(QWidget* widget, std::function<void()> done)
        : QObject(widget), m_done(std::move(done)) {
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            watched->removeEventFilter(this);
            // The paint is still to run: report once it and its flush are over.
            QTimer::singleShot(0, this, [this] {
                m_done();
                deleteLater();
            });
        }
        return false;
    }

  private:
    std::function<void()> m_done;
    bool m_seen = false;
};

}  // namespace

void AfterNextPaint(QWidget* widget, std::function<void()> done) {
    new PaintWatch(widget, std::move(done));
}

}  // namespace kyr::bench
