#pragma once

#include <QAccessibleTextInterface>
#include <QAccessibleWidget>

namespace kyr {

class HexView;

// The Hex view as assistive technology sees it: a read-only, multi-line text
// whose text is the rows the view draws, with the caret at the byte the
// keyboard is at and the selected bytes as the selection. The text is made
// from the rows asked for, so a record of any size is read without holding
// its whole text.
class HexViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit HexViewAccessible(HexView* view);

    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    using QAccessibleWidget::text;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

  private:
    HexView* View() const;
};

// Makes HexViewAccessible the interface of every HexView (once per program).
void InstallHexViewAccessible();

}  // namespace kyr
