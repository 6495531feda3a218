#pragma once

#include <QString>

class QPlainTextEdit;

namespace kyr {

// A pane shows line ends as line breaks, so the exact text that was put into
// it (CRLF and all) is kept beside it; Copy hands out that exact text while
// the operator has not edited the pane, and the edited text otherwise.
void SetPaneText(QPlainTextEdit* pane, const QString& text);
QString PaneText(const QPlainTextEdit* pane);

}  // namespace kyr
