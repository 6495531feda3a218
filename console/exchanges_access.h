#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QPlainTextEdit;
class QPoint;
class QWidget;

namespace kyr {

class ExchangesWindow;
class SessionRecorder;

// The ways to the Exchanges window from the main window: the action
// actExchanges (Ctrl+E) and "Show all exchanges…" in the TX and RX panes'
// context menus. The window is made on first use and kept.
class ExchangesAccess : public QObject {
    Q_OBJECT
  public:
    ExchangesAccess(SessionRecorder& recorder, QWidget* mainWindow, QPlainTextEdit* txPane,
                    QPlainTextEdit* rxPane);

    QAction* Action() const { return m_action; }
    ExchangesWindow* Window();  // made when first asked for
    void ShowWindow();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowPaneMenu(QPlainTextEdit* pane, const QPoint& at);

    SessionRecorder& m_recorder;
    QWidget* m_mainWindow;
    QAction* m_action;
    QPointer<ExchangesWindow> m_window;
};

}  // namespace kyr
