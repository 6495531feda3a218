#pragma once

class QPlainTextEdit;

namespace kyr {

// Clear: the pane becomes empty; its byte count is left as it was.
void ClearPane(QPlainTextEdit* pane);

// Copy: the clipboard is emptied, then gets the pane's whole text as plain text.
void CopyPane(const QPlainTextEdit* pane);

}  // namespace kyr
