#include "console/pane_buttons.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>

#include "console/pane_text.h"

namespace kyr {

void ClearPane(QPlainTextEdit* pane) {
    SetPaneTextNow(pane, QString());
}

void CopyPane(const QPlainTextEdit* pane) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(PaneText(pane));
}

}  // namespace kyr
