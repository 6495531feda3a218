#include "console/sliced_text.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>

namespace kyr {
namespace {

// About 10 ms of layout on a desktop machine for lines of a few thousand characters.
constexpr qsizetype kSliceChars = 64 * 1024;

}  // namespace

SlicedText::SlicedText(QPlainTextEdit* view) : QObject(view), m_view(view) {
    view->setUndoRedoEnabled(false);
}

void SlicedText::Load(QString text) {
    ++m_generation;
    m_text = std::move(text);
    m_at = 0;
    m_view->clear();
    AppendSlice();
    // Inserted where the view's own cursor stood, the text pushed it to the
    // end; reading (and a find) starts at the top.
    m_view->moveCursor(QTextCursor::Start);
}

void SlicedText::AppendSlice() {
    if (m_view.isNull()) {
        return;
    }
    qsizetype end = std::min(m_text.size(), m_at + kSliceChars);
    if (end < m_text.size()) {
        // End the slice after a line end where there is one, and never
        // inside a surrogate pair.
        const qsizetype lineEnd = m_text.lastIndexOf(QLatin1Char('\n'), end - 1);
        if (lineEnd >= m_at) {
            end = lineEnd + 1;
        } else if (m_text[end].isLowSurrogate()) {
            ++end;
        }
    }
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringView(m_text).sliced(m_at, end - m_at).toString());
    m_at = end;
    if (m_at < m_text.size()) {
        const int generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation) {
                AppendSlice();
            }
        });
        return;
    }
    m_text.clear();
    m_at = 0;
    emit Loaded();
}

}  // namespace kyr
