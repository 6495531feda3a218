#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>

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

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    int RowHeight() const;
    int VisibleRows() const;
    void UpdateScrollRange();
    void ScrollToByte(qsizetype offset);
    qsizetype ByteAt(QPoint point) const;
    void MoveCursor(qsizetype to, bool extend);

    QByteArray m_bytes;
    qsizetype m_selStart = 0;
    qsizetype m_selEnd = 0;  // one past the last selected byte
    qsizetype m_anchor = 0;  // where a mouse drag or Shift selection began
    qsizetype m_cursor = 0;  // the byte the keyboard is at
};

}  // namespace kyr
