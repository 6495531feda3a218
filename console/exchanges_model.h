#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QTimer>
#include <cstdint>
#include <unordered_map>

#include "transcript/transcript_index.h"

namespace kyr {

class SessionStore;
struct IndexedFile;

// The records of a session as table rows: number, time, Δt, direction,
// bytes, id, first line. New records are taken in batches (a sweep adds
// records faster than anyone reads them), dropped ones leave from the top.
// Or the records of a segment of an indexed file, read back by seek for the
// rows in sight (a few thousand rows kept), rows added as it is indexed.
class ExchangesModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { kNumber, kTime, kDelta, kDirection, kBytes, kId, kFirstLine, kColumnCount };

    explicit ExchangesModel(QObject* parent = nullptr);

    // The store shown from now on (nullptr: none); it must outlive its showing.
    void SetStore(const SessionStore* store);
    const SessionStore* Store() const { return m_store; }
    // The records `first` on of the file, as many as NoteIndexed says.
    void SetIndexedFile(const IndexedFile* file, std::size_t first);
    // The store changed: rows are brought up to date soon, in one batch.
    void NoteAppended();
    // The file's segment holds `count` records now: rows soon, in one batch.
    void NoteIndexed(std::size_t count);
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
    QString CellTextOfRow(const RecordRow& row, std::size_t at, int column) const;
    // The row of record `at` of the segment shown from the file.
    const RecordRow& FileRow(std::size_t at) const;
    int Available() const;

    const SessionStore* m_store = nullptr;
    const IndexedFile* m_file = nullptr;
    std::size_t m_fileFirst = 0;
    std::size_t m_fileCount = 0;
    mutable std::unordered_map<std::size_t, RecordRow> m_fileRows;
    std::uint64_t m_shownDropped = 0;  // the store's drop count when rows last changed
    int m_rows = 0;
    QTimer m_batch;
    QFont m_cellFont;
};

}  // namespace kyr
