#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QRect>

class QPainter;

namespace kyr {

// Bytes as rows of offset, sixteen bytes in hex and the same bytes as ASCII.
// Only the rows in sight are drawn, so a record of any size scrolls at once.
// A byte range can be selected (mouse, Shift with the arrow keys, or a
// find), and copied as the rows that hold it.
class HexView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    static constexpr int kBytesPerRow = 16;

    explicit HexView(QWidget* parent = nullptr);

    void SetBytes(const QByteArray& bytes);
    const QByteArray& Bytes() const { return m_bytes; }

    // Selects bytes [start, start + length) and scrolls them into sight.
    void SelectRange(qsizetype start, qsizetype length);
    qsizetype SelectionStart() const { return m_selStart; }
    qsizetype SelectionLength() const { return m_selEnd - m_selStart; }
    // The next (or previous) place of the needle after (before) the selection;
    // false when there is none.
    bool Find(const QByteArray& needle, bool backward);
    // The rows that hold the selection, as the view shows them.
    QString SelectedRowsText() const;
    void CopySelection() const;
    // Row text as drawn: "00000010  3c 72 65 ...  <re...".
    QString RowText(qsizetype row) const;
    qsizetype RowCount() const;
    qsizetype FirstVisibleRow() const;
    // The byte the keyboard is at; moving it selects it (extend: from the anchor).
    qsizetype CursorByte() const { return m_cursor; }
    void MoveCursor(qsizetype to, bool extend);
    // Scrolls the row of the byte into sight, if it is not.
    void ScrollToByte(qsizetype offset);

    // The view's text as assistive technology reads it: the rows as drawn,
    // joined by newlines. Rows but the last have one length, so any range is
    // made from its rows alone, whatever the record's size.
    static constexpr int kTextRowStride = 76;  // 75 characters and a newline
    int TextLength() const;
    QString TextRange(int start, int end) const;
    // The offset of a byte's first hex digit, and the byte a text offset
    // shows (its row's first in the offset column, its last at the newline).
    static int TextOffsetOfByte(qsizetype byte);
    qsizetype ByteAtTextOffset(int offset) const;
    // Where a character of the text is drawn and which one is at a point,
    // in the viewport's coordinates; -1 when none is there.
    QRect TextCharRect(int offset) const;
    int TextOffsetAt(QPoint point) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    int RowHeight() const;
    int VisibleRows() const;
    void UpdateScrollRange();
    qsizetype ByteAt(QPoint point) const;
    // Tells assistive technology where the caret and the selection are now.
    void SayCaretMoved();
    void PaintFocus(QPainter& painter) const;

    QByteArray m_bytes;
    qsizetype m_selStart = 0;
    qsizetype m_selEnd = 0;  // one past the last selected byte
    qsizetype m_anchor = 0;  // where a mouse drag or Shift selection began
    qsizetype m_cursor = 0;  // the byte the keyboard is at
};

}  // namespace kyr
