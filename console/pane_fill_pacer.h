#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class QPlainTextEdit;

namespace kyr {

// Puts text into a pane's document at most once per display frame. In a sweep
// every answer brings a new request and a new answer, one every few hundred
// microseconds; laying each of them out would cost more than the exchange
// itself, and no screen could show them. The first text after a quiet frame
// goes in at once; texts that follow within the frame wait for its end, and
// only the latest of them is laid out. Before the operator types, clicks or
// pastes into the pane, a waiting text goes in first, so an edit always
// applies to what was sent or received last.
class PaneFillPacer : public QObject {
    Q_OBJECT
  public:
    using Fill = void (*)(QPlainTextEdit* pane, const QString& text);

    // The pane's pacer, made on first use; it lives as long as the pane.
    static PaneFillPacer& Of(QPlainTextEdit* pane);
    // The pane's pacer, or none while nothing was shown in it.
    static const PaneFillPacer* Find(const QPlainTextEdit* pane);

    // fill lays the text out; it runs now or at the end of this frame.
    void Show(const QString& text, Fill fill);
    // Puts a waiting text in now, if there is one.
    void FlushNow();
    // Forgets a waiting text (a newer one went in by other means).
    void Cancel();
    bool Waiting() const { return m_waiting.has_value(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit PaneFillPacer(QPlainTextEdit* pane);
    void FillNow(const QString& text);

    QPlainTextEdit* m_pane;
    Fill m_fill = nullptr;
    std::optional<QString> m_waiting;
    QElapsedTimer m_sinceLastFill;
    QTimer m_endOfFrame;
};

}  // namespace kyr
