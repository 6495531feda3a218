#include "console/paint_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace kyr {
namespace {

constexpr qint64 kFrameMs = 16;  // one frame of a 60 Hz display

}  // namespace

PaintPacer::PaintPacer(QWidget* window) : QObject(window), m_window(window) {
    m_deferred.setSingleShot(true);
    m_deferred.setTimerType(Qt::PreciseTimer);
    connect(&m_deferred, &QTimer::timeout, this, &PaintPacer::PaintNow);
    window->installEventFilter(this);
}

bool PaintPacer::eventFilter(QObject* watched, QEvent* event) {
    // Qt asks for a repaint of the whole window's dirty parts with one
    // UpdateRequest, and asks again only after it has been handled.
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_passing) {
        return false;
    }
    if (m_deferred.isActive()) {
        return true;  // a repaint is already booked for the end of this frame
    }
    const qint64 elapsed = m_sinceLastPaint.isValid() ? m_sinceLastPaint.elapsed() : kFrameMs;
    if (elapsed >= kFrameMs) {
        m_sinceLastPaint.start();
        return false;
    }
    m_deferred.start(static_cast<int>(kFrameMs - elapsed));
    return true;
}

void PaintPacer::PaintNow() {
    m_sinceLastPaint.start();
    m_passing = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_passing = false;
}

}  // namespace kyr
