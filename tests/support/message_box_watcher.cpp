#include "message_box_watcher.h"

#include <QAbstractButton>
#include <QApplication>

namespace kyr::test {

MessageBoxWatcher::MessageBoxWatcher() {
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxWatcher::poll);
    m_timer.start();
}

void MessageBoxWatcher::poll() {
    if (m_inPoll) {
        return;
    }
    m_inPoll = true;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box == nullptr || !box->isVisible()) {
            continue;
        }
        m_seen.append(Seen{box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        if (m_whileOpen) {
            m_whileOpen();
        }
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
        } else {
            box->reject();
        }
    }
    m_inPoll = false;
}

}  // namespace kyr::test
