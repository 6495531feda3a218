#include "console/exchanges_accessible_hex.h"

#include "console/hex_view.h"

namespace kyr {
namespace {

// A few rows of the view's text, for the word, line and sentence answers of
// Qt's own text interface; offsets in it count from `first`.
class RowsAround final : public QAccessibleTextInterface {
  public:
    RowsAround(const HexView& view, int offset) {
        const int row = offset / HexView::kTextRowStride;
        first = std::max(0, row - 1) * HexView::kTextRowStride;
        m_text = view.TextRange(first, (row + 2) * HexView::kTextRowStride);
    }

    int first = 0;

    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        return m_text.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(m_text.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        return {};
    }

  private:
    QString m_text;
};

QAccessibleInterface* HexViewFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(HexView::staticMetaObject.className()) && object != nullptr &&
        object->isWidgetType()) {
        return new HexViewAccessible(static_cast<HexView*>(object));
    }
    return nullptr;
}

}  // namespace

HexViewAccessible::HexViewAccessible(HexView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

HexView* HexViewAccessible::View() const {
    return static_cast<HexView*>(widget());
}

QAccessible::State HexViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void* HexViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

void HexViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const HexView& view = *View();
    if (selectionIndex != 0 || view.SelectionLength() <= 0) {
        return;
    }
    // From the first selected byte's hex digits to the end of the last one's.
    *startOffset = HexView::TextOffsetOfByte(view.SelectionStart());
    *endOffset = HexView::TextOffsetOfByte(view.SelectionStart() + view.SelectionLength() - 1) + 2;
}

int HexViewAccessible::selectionCount() const {
    return View()->SelectionLength() > 0 ? 1 : 0;
}

void HexViewAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);  // the view has one selection
}

void HexViewAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        View()->SelectRange(View()->CursorByte(), 0);
    }
}

void HexViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0 || endOffset <= startOffset) {
        return;
    }
    HexView& view = *View();
    const qsizetype from = view.ByteAtTextOffset(startOffset);
    const qsizetype to = view.ByteAtTextOffset(endOffset - 1);
    view.SelectRange(from, to - from + 1);
}

int HexViewAccessible::cursorPosition() const {
    return View()->Bytes().isEmpty() ? 0 : HexView::TextOffsetOfByte(View()->CursorByte());
}

void HexViewAccessible::setCursorPosition(int position) {
    View()->MoveCursor(View()->ByteAtTextOffset(position), false);
}

QString HexViewAccessible::text(int startOffset, int endOffset) const {
    return View()->TextRange(startOffset, endOffset);
}

// Qt's answers for words and lines read the whole text; these read the rows
// around the offset (a word or a line of the view never spans more).
QString HexViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    if (boundaryType == QAccessible::NoBoundary) {
        return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset,
                                                          endOffset);
    }
    offset = offset == -2 ? cursorPosition() : offset == -1 ? characterCount() : offset;
    const RowsAround rows(*View(), offset);
    const QString text =
        rows.textBeforeOffset(offset - rows.first, boundaryType, startOffset, endOffset);
    *startOffset += rows.first;
    *endOffset += rows.first;
    return text;
}

QString HexViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
    if (boundaryType == QAccessible::NoBoundary) {
        return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset,
                                                         endOffset);
    }
    offset = offset == -2 ? cursorPosition() : offset == -1 ? characterCount() : offset;
    const RowsAround rows(*View(), offset);
    const QString text =
        rows.textAfterOffset(offset - rows.first, boundaryType, startOffset, endOffset);
    *startOffset += rows.first;
    *endOffset += rows.first;
    return text;
}

QString HexViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const {
    if (boundaryType == QAccessible::NoBoundary) {
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    }
    offset = offset == -2 ? cursorPosition() : offset == -1 ? characterCount() : offset;
    const RowsAround rows(*View(), offset);
    const QString text =
        rows.textAtOffset(offset - rows.first, boundaryType, startOffset, endOffset);
    *startOffset += rows.first;
    *endOffset += rows.first;
    return text;
}

int HexViewAccessible::characterCount() const {
    return View()->TextLength();
}

QRect HexViewAccessible::characterRect(int offset) const {
    const QRect inViewport = View()->TextCharRect(offset);
    if (inViewport.isNull()) {
        return {};
    }
    return QRect(View()->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

int HexViewAccessible::offsetAtPoint(const QPoint& point) const {
    return View()->TextOffsetAt(View()->viewport()->mapFromGlobal(point));
}

void HexViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // The row of the end first, so that the start is in sight when both cannot be.
    HexView& view = *View();
    view.ScrollToByte(view.ByteAtTextOffset(std::max(startIndex, endIndex - 1)));
    view.ScrollToByte(view.ByteAtTextOffset(startIndex));
}

QString HexViewAccessible::attributes(int /*offset*/, int* startOffset, int* endOffset) const {
    // One face and colour throughout: no runs to tell apart.
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void InstallHexViewAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(&HexViewFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace kyr
