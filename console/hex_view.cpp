#include "console/hex_view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <limits>

#include "console/exchanges_accessible_hex.h"

namespace kyr {
namespace {

constexpr int kOffsetChars = 10;  // "00000000  "
constexpr int kHexChars = 3 * HexView::kBytesPerRow + 1;
constexpr int kMargin = 4;
constexpr int kRowChars = kOffsetChars + kHexChars + HexView::kBytesPerRow;
static_assert(HexView::kTextRowStride == kRowChars + 1);

// A new record's text is told to assistive technology with the text itself
// up to this size; beyond it, that the text changed, to be read from the view.
constexpr int kToldTextChars = 64 * 1024;

char HexDigit(int v) {
    return "0123456789abcdef"[v & 15];
}

QChar AsciiOf(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b < 0x7F ? QChar(QLatin1Char(c)) : QChar(QLatin1Char('.'));
}

}  // namespace

HexView::HexView(QWidget* parent) : QAbstractScrollArea(parent) {
    InstallHexViewAccessible();
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));
}

void HexView::SetBytes(const QByteArray& bytes) {
    const bool told = QAccessible::isActive() && TextLength() <= kToldTextChars;
    const QString before = told ? TextRange(0, TextLength()) : QString();
    m_bytes = bytes;
    m_selStart = m_selEnd = m_anchor = m_cursor = 0;
    UpdateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    if (!QAccessible::isActive()) {
        return;
    }
    if (told && TextLength() <= kToldTextChars) {
        QAccessibleTextUpdateEvent update(this, 0, before, TextRange(0, TextLength()));
        QAccessible::updateAccessibility(&update);
    } else {
        QAccessibleEvent changed(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

qsizetype HexView::RowCount() const {
    return (m_bytes.size() + kBytesPerRow - 1) / kBytesPerRow;
}

qsizetype HexView::FirstVisibleRow() const {
    return verticalScrollBar()->value();
}

int HexView::RowHeight() const {
    return fontMetrics().height();
}

int HexView::VisibleRows() const {
    return std::max(1, viewport()->height() / RowHeight());
}

void HexView::UpdateScrollRange() {
    // One scroll step per row. A bar counts in int: 2^31 rows are 32 GB, far
    // beyond what the session store keeps.
    const qsizetype last = std::max<qsizetype>(0, RowCount() - VisibleRows());
    verticalScrollBar()->setRange(0, static_cast<int>(last));
    verticalScrollBar()->setPageStep(VisibleRows());
}

QString HexView::RowText(qsizetype row) const {
    const qsizetype start = row * kBytesPerRow;
    const qsizetype count = std::min<qsizetype>(kBytesPerRow, m_bytes.size() - start);
    QString text(kOffsetChars + kHexChars + kBytesPerRow, QLatin1Char(' '));
    const auto offset = static_cast<quint64>(start);
    for (int i = 0; i < 8; ++i) {
        text[i] = QLatin1Char(HexDigit(static_cast<int>(offset >> (4 * (7 - i)))));
    }
    for (qsizetype i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(m_bytes[start + i]);
        const qsizetype at = kOffsetChars + 3 * i;
        text[at] = QLatin1Char(HexDigit(b >> 4));
        text[at + 1] = QLatin1Char(HexDigit(b));
        text[kOffsetChars + kHexChars + i] = AsciiOf(m_bytes[start + i]);
    }
    text.truncate(kOffsetChars + kHexChars + count);
    return text;
}

void HexView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    const int h = RowHeight();
    const int cw = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const qsizetype first = FirstVisibleRow();
    const qsizetype last = std::min(RowCount(), first + VisibleRows() + 1);
    for (qsizetype row = first; row < last; ++row) {
        const int y = static_cast<int>(row - first) * h;
        // The selected bytes, marked in both the hex and the ASCII columns.
        const qsizetype rowStart = row * kBytesPerRow;
        const qsizetype from = std::max(m_selStart, rowStart);
        const qsizetype to = std::min(m_selEnd, rowStart + kBytesPerRow);
        if (from < to) {
            const int a = static_cast<int>(from - rowStart);
            const int n = static_cast<int>(to - from);
            painter.fillRect(kMargin + (kOffsetChars + 3 * a) * cw, y, (3 * n - 1) * cw, h,
                             palette().highlight());
            painter.fillRect(kMargin + (kOffsetChars + kHexChars + a) * cw, y, n * cw, h,
                             palette().highlight());
        }
        painter.setPen(palette().text().color());
        painter.drawText(kMargin, y + fontMetrics().ascent(), RowText(row));
    }
    if (hasFocus()) {
        PaintFocus(painter);
    }
}

void HexView::PaintFocus(QPainter& painter) const {
    // The byte the keyboard is at, framed in both columns, and a frame in
    // the highlight colour around the rows: focus is seen at a glance.
    painter.setPen(QPen(palette().highlight().color(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    if (m_bytes.isEmpty()) {
        return;
    }
    const int cw = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int y = static_cast<int>(m_cursor / kBytesPerRow - FirstVisibleRow()) * RowHeight();
    const int inRow = static_cast<int>(m_cursor % kBytesPerRow);
    painter.setPen(QPen(palette().text().color(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(kMargin + (kOffsetChars + 3 * inRow) * cw - 1, y, 2 * cw + 1, RowHeight() - 1);
    painter.drawRect(kMargin + (kOffsetChars + kHexChars + inRow) * cw - 1, y, cw + 1,
                     RowHeight() - 1);
}

void HexView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void HexView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void HexView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

void HexView::ScrollToByte(qsizetype offset) {
    const qsizetype row = offset / kBytesPerRow;
    const qsizetype first = FirstVisibleRow();
    if (row < first) {
        verticalScrollBar()->setValue(static_cast<int>(row));
    } else if (row >= first + VisibleRows()) {
        verticalScrollBar()->setValue(static_cast<int>(row - VisibleRows() + 1));
    }
}

void HexView::SelectRange(qsizetype start, qsizetype length) {
    m_selStart = std::clamp<qsizetype>(start, 0, m_bytes.size());
    m_selEnd = std::clamp<qsizetype>(start + length, m_selStart, m_bytes.size());
    m_anchor = m_cursor = m_selStart;
    ScrollToByte(m_selStart);
    viewport()->update();
    SayCaretMoved();
}

bool HexView::Find(const QByteArray& needle, bool backward) {
    if (needle.isEmpty() || m_bytes.isEmpty()) {
        return false;
    }
    const qsizetype at =
        backward ? (m_selStart > 0 ? m_bytes.lastIndexOf(needle, m_selStart - 1) : qsizetype{-1})
                 : m_bytes.indexOf(needle, m_selEnd > m_selStart ? m_selStart + 1 : m_selStart);
    if (at < 0) {
        return false;
    }
    SelectRange(at, needle.size());
    return true;
}

QString HexView::SelectedRowsText() const {
    if (m_selEnd <= m_selStart) {
        return {};
    }
    QString text;
    for (qsizetype row = m_selStart / kBytesPerRow; row <= (m_selEnd - 1) / kBytesPerRow; ++row) {
        text += RowText(row) + QLatin1Char('\n');
    }
    return text;
}

void HexView::CopySelection() const {
    const QString text = SelectedRowsText();
    if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
}

qsizetype HexView::ByteAt(QPoint point) const {
    const int cw = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const qsizetype row = FirstVisibleRow() + point.y() / RowHeight();
    const int column = (point.x() - kMargin) / std::max(1, cw);
    int inRow = 0;
    if (column >= kOffsetChars + kHexChars) {
        inRow = column - kOffsetChars - kHexChars;
    } else if (column >= kOffsetChars) {
        inRow = (column - kOffsetChars) / 3;
    }
    inRow = std::clamp(inRow, 0, kBytesPerRow - 1);
    return std::clamp<qsizetype>(row * kBytesPerRow + inRow, 0,
                                 std::max<qsizetype>(0, m_bytes.size() - 1));
}

void HexView::MoveCursor(qsizetype to, bool extend) {
    if (m_bytes.isEmpty()) {
        return;
    }
    m_cursor = std::clamp<qsizetype>(to, 0, m_bytes.size() - 1);
    if (!extend) {
        m_anchor = m_cursor;
    }
    m_selStart = std::min(m_anchor, m_cursor);
    m_selEnd = std::max(m_anchor, m_cursor) + 1;
    ScrollToByte(m_cursor);
    viewport()->update();
    SayCaretMoved();
}

void HexView::SayCaretMoved() {
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleTextCursorEvent caret(this, TextOffsetOfByte(m_cursor));
    QAccessible::updateAccessibility(&caret);
    if (m_selEnd > m_selStart) {
        QAccessibleTextSelectionEvent selection(this, TextOffsetOfByte(m_selStart),
                                                TextOffsetOfByte(m_selEnd - 1) + 2);
        QAccessible::updateAccessibility(&selection);
    }
}

int HexView::TextLength() const {
    const qsizetype rows = RowCount();
    if (rows == 0) {
        return 0;
    }
    const qsizetype length = (rows - 1) * kTextRowStride + RowText(rows - 1).size();
    return static_cast<int>(std::min<qsizetype>(length, std::numeric_limits<int>::max()));
}

QString HexView::TextRange(int start, int end) const {
    const int length = TextLength();
    start = std::clamp(start, 0, length);
    end = end < 0 ? length : std::clamp(end, start, length);
    if (start == end) {
        return {};
    }
    const qsizetype firstRow = start / kTextRowStride;
    const qsizetype lastRow = (end - 1) / kTextRowStride;
    QString text;
    text.reserve(static_cast<qsizetype>(lastRow - firstRow + 1) * kTextRowStride);
    for (qsizetype row = firstRow; row <= lastRow; ++row) {
        text += RowText(row);
        if (row + 1 < RowCount()) {
            text += QLatin1Char('\n');
        }
    }
    return text.mid(start - firstRow * kTextRowStride, end - start);
}

int HexView::TextOffsetOfByte(qsizetype byte) {
    const qsizetype offset =
        byte / kBytesPerRow * kTextRowStride + kOffsetChars + 3 * (byte % kBytesPerRow);
    return static_cast<int>(std::min<qsizetype>(offset, std::numeric_limits<int>::max()));
}

qsizetype HexView::ByteAtTextOffset(int offset) const {
    if (m_bytes.isEmpty()) {
        return 0;
    }
    const qsizetype row = std::max(0, offset) / kTextRowStride;
    const int column = std::max(0, offset) % kTextRowStride;
    int inRow = kBytesPerRow - 1;  // the newline
    if (column < kOffsetChars) {
        inRow = 0;
    } else if (column < kOffsetChars + kHexChars) {
        inRow = std::min((column - kOffsetChars) / 3, kBytesPerRow - 1);
    } else if (column < kRowChars) {
        inRow = column - kOffsetChars - kHexChars;
    }
    return std::clamp<qsizetype>(row * kBytesPerRow + inRow, 0, m_bytes.size() - 1);
}

QRect HexView::TextCharRect(int offset) const {
    if (offset < 0 || offset >= TextLength()) {
        return {};
    }
    const int cw = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const qsizetype row = offset / kTextRowStride;
    const int column = offset % kTextRowStride;
    const auto y = static_cast<int>(row - FirstVisibleRow()) * RowHeight();
    return QRect(kMargin + column * cw, y, cw, RowHeight());
}

int HexView::TextOffsetAt(QPoint point) const {
    const int cw = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
    if (point.x() < kMargin || point.y() < 0) {
        return -1;
    }
    const qsizetype row = FirstVisibleRow() + point.y() / RowHeight();
    const int column = (point.x() - kMargin) / cw;
    if (row >= RowCount() || column >= static_cast<int>(RowText(row).size())) {
        return -1;
    }
    return static_cast<int>(
        std::min<qsizetype>(row * kTextRowStride + column, std::numeric_limits<int>::max()));
}

void HexView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectRange(0, m_bytes.size());
        return;
    }
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    const qsizetype page = static_cast<qsizetype>(VisibleRows()) * kBytesPerRow;
    switch (event->key()) {
        case Qt::Key_Left:
            MoveCursor(m_cursor - 1, extend);
            return;
        case Qt::Key_Right:
            MoveCursor(m_cursor + 1, extend);
            return;
        case Qt::Key_Up:
            MoveCursor(m_cursor - kBytesPerRow, extend);
            return;
        case Qt::Key_Down:
            MoveCursor(m_cursor + kBytesPerRow, extend);
            return;
        case Qt::Key_PageUp:
            MoveCursor(m_cursor - page, extend);
            return;
        case Qt::Key_PageDown:
            MoveCursor(m_cursor + page, extend);
            return;
        case Qt::Key_Home:
            MoveCursor(0, extend);
            return;
        case Qt::Key_End:
            MoveCursor(m_bytes.size() - 1, extend);
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
    }
}

void HexView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    MoveCursor(ByteAt(event->position().toPoint()), (event->modifiers() & Qt::ShiftModifier) != 0);
}

void HexView::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) != 0) {
        MoveCursor(ByteAt(event->position().toPoint()), true);
    }
}

}  // namespace kyr
