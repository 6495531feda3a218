#include "console/exchanges_access.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>

#include "console/exchanges_window.h"
#include "console/session_recorder.h"

namespace kyr {

ExchangesAccess::ExchangesAccess(SessionRecorder& recorder, QWidget* mainWindow,
                                 QPlainTextEdit* txPane, QPlainTextEdit* rxPane)
    : QObject(mainWindow),
      m_recorder(recorder),
      m_mainWindow(mainWindow),
      m_action(new QAction(QStringLiteral("Show all exchanges\u2026"), mainWindow)) {
    m_action->setObjectName(QStringLiteral("actExchanges"));
    m_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    m_action->setShortcutContext(Qt::WindowShortcut);
    mainWindow->addAction(m_action);
    connect(m_action, &QAction::triggered, this, &ExchangesAccess::ShowWindow);
    // On X11 a text box takes Ctrl+E for "end of line" before any shortcut
    // sees it, so from the address box (the first control) Ctrl+E did nothing.
    qApp->installEventFilter(this);
    for (QPlainTextEdit* pane : {txPane, rxPane}) {
        // The pane's own menu (copy, select all) with the way to the whole session below.
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pane, &QWidget::customContextMenuRequested, this,
                [this, pane](const QPoint& at) { ShowPaneMenu(pane, at); });
    }
}

ExchangesWindow* ExchangesAccess::Window() {
    if (m_window.isNull()) {
        m_window = new ExchangesWindow(m_recorder, m_mainWindow);
    }
    return m_window;
}

void ExchangesAccess::ShowWindow() {
    ExchangesWindow* window = Window();
    window->show();
    window->raise();
    window->activateWindow();
}

bool ExchangesAccess::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != m_mainWindow) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (QKeySequence(key->keyCombination()) != m_action->shortcut()) {
        return false;
    }
    event->ignore();  // not the box's: the window's shortcut then takes it
    return true;
}

void ExchangesAccess::ShowPaneMenu(QPlainTextEdit* pane, const QPoint& at) {
    QMenu* menu = pane->createStandardContextMenu(at);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addAction(m_action);
    menu->popup(pane->viewport()->mapToGlobal(at));
}

}  // namespace kyr
