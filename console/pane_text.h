#pragma once

#include <QString>

class QPlainTextEdit;

namespace kyr {

// A pane shows line ends as line breaks, so the exact text that was put into
// it (CRLF and all) is kept beside it; Copy hands out that exact text while
// the operator has not edited the pane, and the edited text otherwise.
// SetPaneText lays the pane out at most once per display frame (see
// PaneFillPacer), SetPaneTextNow at once; PaneText has the new text at once
// either way. The same text again is not laid out anew.
void SetPaneText(QPlainTextEdit* pane, const QString& text);
void SetPaneTextNow(QPlainTextEdit* pane, const QString& text);
QString PaneText(const QPlainTextEdit* pane);

}  // namespace kyr
