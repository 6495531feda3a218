#pragma once

#include <QString>

class QPlainTextEdit;

namespace kyr {

// A pane shows line ends as line breaks, so the exact text that was put into
// it (CRLF and all) is kept beside it; Copy hands out that exact text while
// the operator has not edited the pane, and the edited text otherwise.
// The pane is laid out at most once per display frame (see PaneFillPacer);
// PaneText has the new text at once. SetPaneTextNow lays it out at once, for
// what the operator does by hand.
void SetPaneText(QPlainTextEdit* pane, const QString& text);
void SetPaneTextNow(QPlainTextEdit* pane, const QString& text);
QString PaneText(const QPlainTextEdit* pane);

}  // namespace kyr
