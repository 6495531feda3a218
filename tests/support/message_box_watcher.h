#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <functional>

namespace kyr::test {

// Watches for modal message boxes, notes what each showed and closes it with
// its OK button, so a test can drive handlers that open one.
class MessageBoxWatcher : public QObject {
    Q_OBJECT
  public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    MessageBoxWatcher();

    const QList<Seen>& seen() const { return m_seen; }
    void clear() { m_seen.clear(); }
    // Runs while a box is open, before it is closed (e.g. to let data arrive).
    void setWhileOpen(std::function<void()> action) { m_whileOpen = std::move(action); }

  private:
    void poll();

    QTimer m_timer;
    QList<Seen> m_seen;
    std::function<void()> m_whileOpen;
    bool m_inPoll = false;
};

}  // namespace kyr::test
