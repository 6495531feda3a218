#include "console/pane_fill_pacer.h"

#include <QEvent>
#include <QPlainTextEdit>

namespace kyr {
namespace {

constexpr qint64 kFrameMs = 16;  // one frame of a 60 Hz display

// What the operator does to a pane's text, by key, mouse, menu or drop.
bool IsOperatorInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

}  // namespace

PaneFillPacer& PaneFillPacer::Of(QPlainTextEdit* pane) {
    if (auto* pacer = pane->findChild<PaneFillPacer*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *pacer;
    }
    return *new PaneFillPacer(pane);
}

const PaneFillPacer* PaneFillPacer::Find(const QPlainTextEdit* pane) {
    return pane->findChild<const PaneFillPacer*>(QString(), Qt::FindDirectChildrenOnly);
}

PaneFillPacer::PaneFillPacer(QPlainTextEdit* pane) : QObject(pane), m_pane(pane) {
    m_endOfFrame.setSingleShot(true);
    m_endOfFrame.setTimerType(Qt::PreciseTimer);
    connect(&m_endOfFrame, &QTimer::timeout, this, &PaneFillPacer::FlushNow);
    pane->installEventFilter(this);
    pane->viewport()->installEventFilter(this);
}

void PaneFillPacer::Show(const QString& text, Fill fill) {
    m_fill = fill;
    if (m_endOfFrame.isActive()) {
        m_waiting = text;  // the frame's fill is booked; it takes the latest text
        return;
    }
    const qint64 elapsed = m_sinceLastFill.isValid() ? m_sinceLastFill.elapsed() : kFrameMs;
    if (elapsed >= kFrameMs) {
        FillNow(text);
        return;
    }
    m_waiting = text;
    m_endOfFrame.start(static_cast<int>(kFrameMs - elapsed));
}

void PaneFillPacer::FlushNow() {
    m_endOfFrame.stop();
    if (m_waiting) {
        const QString text = std::move(*m_waiting);
        m_waiting.reset();
        FillNow(text);
    }
}

void PaneFillPacer::Cancel() {
    m_endOfFrame.stop();
    m_waiting.reset();
}

void PaneFillPacer::FillNow(const QString& text) {
    m_fill(m_pane, text);
    // The frame counts from the end of the fill: a text of megabytes takes
    // longer than a frame to lay out, and one fill after another would leave
    // the window no time for anything else.
    m_sinceLastFill.start();
}

bool PaneFillPacer::eventFilter(QObject* watched, QEvent* event) {
    if (m_waiting && IsOperatorInput(event->type())) {
        FlushNow();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kyr
