#include "console/pane_text.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QVariant>
#include <algorithm>

#include "console/drawable_text.h"
#include "console/pane_fill_pacer.h"

namespace kyr {
namespace {

constexpr const char* kExactText = "kyrExactText";
constexpr const char* kRevision = "kyrExactRevision";
constexpr const char* kLaidOutText = "kyrLaidOutText";

// Qt lays out one paragraph in time that grows with the square of its length:
// a single line of a few hundred thousand characters (a padded or binary
// answer) would hold the window for seconds, a megabyte for minutes. A longer
// line is therefore shown broken after every kShownLineLimit characters; the
// exact text kept beside the pane is not changed.
constexpr qsizetype kShownLineLimit = 4096;

QString WithShortLines(const QString& text) {
    const QStringView all(text);
    QString shown;
    bool breaking = false;  // from the first long line on; before it nothing is copied
    qsizetype lineStart = 0;
    while (lineStart < all.size()) {
        qsizetype lineEnd = all.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0) {
            lineEnd = all.size();
        }
        if (!breaking && lineEnd - lineStart > kShownLineLimit) {
            breaking = true;
            shown.reserve(all.size() + all.size() / kShownLineLimit + 1);
            shown += all.first(lineStart);
        }
        if (breaking) {
            qsizetype at = lineStart;
            while (lineEnd - at > kShownLineLimit) {
                qsizetype cut = at + kShownLineLimit;
                if (all[cut].isLowSurrogate()) {
                    ++cut;  // a surrogate pair stays together
                }
                if (cut >= lineEnd) {
                    break;
                }
                shown += all.sliced(at, cut - at);
                shown += QLatin1Char('\n');
                at = cut;
            }
            shown += all.sliced(at, lineEnd - at);
            if (lineEnd < all.size()) {
                shown += QLatin1Char('\n');
            }
        }
        lineStart = lineEnd + 1;
    }
    return breaking ? shown : text;
}

// The RX pane shows a control byte as its picture (U+2400 + byte, U+2421 for
// DEL); where the pane's faces have no such picture, the byte is shown as
// "\xNN", as VisibleBytes shows it, and not as the escapes of the picture.
QString WithDrawablePictures(const QString& text, const DrawableText& faces) {
    auto isPicture = [](QChar c) {
        return (c.unicode() >= 0x2400 && c.unicode() < 0x2420) || c.unicode() == 0x2421;
    };
    if (std::none_of(text.begin(), text.end(), isPicture)) {
        return text;
    }
    QString shown;
    shown.reserve(text.size() + 64);
    for (const QChar c : text) {
        if (isPicture(c) && !faces.Draws(c.unicode())) {
            const int byte = c.unicode() == 0x2421 ? 0x7F : c.unicode() - 0x2400;
            shown += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    return shown;
}

// The text as the pane lays it out: line breaks for CRLF, long lines broken.
void LayOut(QPlainTextEdit* pane, const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Characters the pane's face lacks are written out, so that no text sends
    // Qt through every installed font (DrawableText); Copy keeps them.
    const DrawableText& faces = DrawableText::For(pane->font());
    pane->setPlainText(faces.Of(WithDrawablePictures(WithShortLines(shown), faces)));
    pane->setProperty(kLaidOutText, text);
    pane->setProperty(kRevision, pane->document()->revision());
}

// Not edited by the operator since the last text was laid out.
bool Untouched(const QPlainTextEdit* pane) {
    const QVariant revision = pane->property(kRevision);
    return revision.isValid() && revision.toInt() == pane->document()->revision();
}

// The cursor at the start, nothing selected, scrolled to the top left: where
// moving the cursor to the start would leave the pane.
bool AtStart(const QPlainTextEdit* pane) {
    const QTextCursor cursor = pane->textCursor();
    return cursor.position() == 0 && !cursor.hasSelection() &&
           pane->verticalScrollBar()->value() == 0 && pane->horizontalScrollBar()->value() == 0;
}

enum class Pacing { kOncePerFrame, kAtOnce };

void ShowText(QPlainTextEdit* pane, const QString& text, Pacing pacing) {
    // What Copy hands out changes at once, whenever the layout follows.
    pane->setProperty(kExactText, text);
    PaneFillPacer& pacer = PaneFillPacer::Of(pane);
    // The same text again into a pane the operator has not touched: only the
    // cursor goes back to the start, as putting the text in anew would leave it.
    // A sweep gets the same answer for every row, and laying it out again
    // would be a fifth of a step.
    if (Untouched(pane) && pane->property(kLaidOutText).toString() == text) {
        pacer.Cancel();
        if (!AtStart(pane)) {
            pane->moveCursor(QTextCursor::Start);
        }
        return;
    }
    if (pacing == Pacing::kOncePerFrame) {
        pacer.Show(text, LayOut);
        return;
    }
    pacer.Cancel();
    LayOut(pane, text);
}

}  // namespace

void SetPaneText(QPlainTextEdit* pane, const QString& text) {
    ShowText(pane, text, Pacing::kOncePerFrame);
}

void SetPaneTextNow(QPlainTextEdit* pane, const QString& text) {
    ShowText(pane, text, Pacing::kAtOnce);
}

QString PaneText(const QPlainTextEdit* pane) {
    // A text waiting for the end of the frame is newer than any edit.
    const PaneFillPacer* pacer = PaneFillPacer::Find(pane);
    if (Untouched(pane) || (pacer != nullptr && pacer->Waiting())) {
        return pane->property(kExactText).toString();
    }
    // Edited by the operator: its lines, each ended as the panes end them.
    QString text = pane->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

}  // namespace kyr
