#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QTimer>
#include <cstdint>

namespace kyr {

class SessionStore;

// The records of a session as table rows: number, time, Δt, direction,
// bytes, id, first line. New records are taken in batches (a sweep adds
// records faster than anyone reads them), dropped ones leave from the top.
class ExchangesModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { kNumber, kTime, kDelta, kDirection, kBytes, kId, kFirstLine, kColumnCount };

    explicit ExchangesModel(QObject* parent = nullptr);

    // The store shown from now on (nullptr: none); it must outlive its showing.
    void SetStore(const SessionStore* store);
    const SessionStore* Store() const { return m_store; }
    // The store changed: rows are brought up to date soon, in one batch.
    void NoteAppended();
    // Brings the rows up to date now.
    void Sync();
    // The store index of a row, or -1 when the row's record is gone.
    qint64 StoreIndex(int row) const;
    int RowOfStoreIndex(std::size_t index) const;
    // The face the table draws its cells in: the first lines are shown with
    // what it cannot draw written out (DrawableText).
    void SetCellFont(const QFont& font) { m_cellFont = font; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  signals:
    void Synced();  // after rows were added or removed

  private:
    QString CellText(std::size_t storeIndex, int column) const;

    const SessionStore* m_store = nullptr;
    std::uint64_t m_shownDropped = 0;  // the store's drop count when rows last changed
    int m_rows = 0;
    QTimer m_batch;
    QFont m_cellFont;
};

}  // namespace kyr
