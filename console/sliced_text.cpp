#include "console/sliced_text.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <memory>

#include "console/drawable_text.h"

namespace kyr {
namespace {

// About 10 ms of layout on a desktop machine for lines of a few thousand characters.
constexpr qsizetype kSliceChars = 64 * 1024;

// Slices of a text in hand: each ends after a line end where there is one,
// and never inside a surrogate pair.
SlicedText::Source SlicesOf(QString text) {
    auto state = std::make_shared<std::pair<QString, qsizetype>>(std::move(text), 0);
    return [state]() -> QString {
        const QString& all = state->first;
        qsizetype& at = state->second;
        qsizetype end = std::min(all.size(), at + kSliceChars);
        if (end < all.size()) {
            const qsizetype lineEnd = all.lastIndexOf(QLatin1Char('\n'), end - 1);
            if (lineEnd >= at) {
                end = lineEnd + 1;
            } else if (all[end].isLowSurrogate()) {
                ++end;
            }
        }
        QString slice = QStringView(all).sliced(at, end - at).toString();
        at = end;
        return slice;
    };
}

}  // namespace

SlicedText::SlicedText(QPlainTextEdit* view) : QObject(view), m_view(view) {
    view->setUndoRedoEnabled(false);
}

void SlicedText::Load(QString text) {
    Load(SlicesOf(std::move(text)));
}

void SlicedText::Load(Source source) {
    ++m_generation;
    m_slices = 0;
    m_source = std::move(source);
    m_view->clear();
    AppendSlice();
    // Inserted where the view's own cursor stood, the text pushed it to the
    // end; reading (and a find) starts at the top.
    m_view->moveCursor(QTextCursor::Start);
}

void SlicedText::AppendSlice() {
    if (m_view.isNull() || !m_source) {
        return;
    }
    const QString slice = m_source();
    if (slice.isEmpty()) {
        m_source = nullptr;
        emit Loaded();
        return;
    }
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(DrawableText::For(m_view->font()).Of(slice));
    ++m_slices;
    const int generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation) {
            AppendSlice();
        }
    });
}

}  // namespace kyr
