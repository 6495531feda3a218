#include "console/exchanges_model.h"

#include <QDateTime>
#include <algorithm>
#include <climits>

#include "console/drawable_text.h"
#include "console/qt_text.h"
#include "console/transcript_files.h"
#include "session/record_text.h"
#include "session/session_store.h"

namespace kyr {
namespace {

// New rows at most this often: a table can follow a sweep without slowing it.
constexpr int kBatchMs = 50;

// Rows of a file kept read back: many screens of them.
constexpr std::size_t kFileRowsKept = 4096;

QString TimeOfDay(const std::string& isoTime) {
    // 2026-12-24T02:14:49.123Z -> 02:14:49.123
    const QString all = QString::fromStdString(isoTime);
    const qsizetype t = all.indexOf(QLatin1Char('T'));
    QString shown = t < 0 ? all : all.mid(t + 1);
    if (shown.endsWith(QLatin1Char('Z'))) {
        shown.chop(1);
    }
    return shown;
}

QString Milliseconds(std::int64_t us) {
    return QString::number(static_cast<double>(us) / 1000.0, 'f', 3);
}

}  // namespace

ExchangesModel::ExchangesModel(QObject* parent) : QAbstractTableModel(parent) {
    m_batch.setSingleShot(true);
    m_batch.setInterval(kBatchMs);
    connect(&m_batch, &QTimer::timeout, this, &ExchangesModel::Sync);
}

void ExchangesModel::SetStore(const SessionStore* store) {
    beginResetModel();
    m_file = nullptr;
    m_fileRows.clear();
    m_store = store;
    m_rows = store == nullptr ? 0 : static_cast<int>(store->Size());
    m_shownDropped = store == nullptr ? 0 : store->Dropped();
    endResetModel();
    emit Synced();
}

void ExchangesModel::SetIndexedFile(const IndexedFile* file, std::size_t first) {
    beginResetModel();
    m_store = nullptr;
    m_shownDropped = 0;
    m_file = file;
    m_fileFirst = first;
    m_fileCount = 0;
    m_fileRows.clear();
    m_rows = 0;
    endResetModel();
    emit Synced();
}

void ExchangesModel::NoteIndexed(std::size_t count) {
    m_fileCount = count;
    NoteAppended();
}

int ExchangesModel::Available() const {
    // A table has at most INT_MAX rows; a file of more shows its first ones.
    constexpr std::size_t kMostRows = INT_MAX;
    return static_cast<int>(std::min(m_fileCount, kMostRows));
}

void ExchangesModel::NoteAppended() {
    if (!m_batch.isActive()) {
        m_batch.start();
    }
}

void ExchangesModel::Sync() {
    m_batch.stop();
    if (m_file != nullptr) {
        const int now = Available();
        if (now > m_rows) {
            beginInsertRows(QModelIndex(), m_rows, now - 1);
            m_rows = now;
            endInsertRows();
            emit Synced();
        }
        return;
    }
    if (m_store == nullptr) {
        return;
    }
    if (m_store->Dropped() < m_shownDropped) {
        SetStore(m_store);  // the store was emptied and began again
        return;
    }
    const std::uint64_t gone = m_store->Dropped() - m_shownDropped;
    const int removed =
        static_cast<int>(std::min<std::uint64_t>(gone, static_cast<std::uint64_t>(m_rows)));
    if (removed > 0) {
        beginRemoveRows(QModelIndex(), 0, removed - 1);
        m_rows -= removed;
        m_shownDropped += static_cast<std::uint64_t>(removed);
        endRemoveRows();
    }
    m_shownDropped = m_store->Dropped();
    const int now = static_cast<int>(m_store->Size());
    if (now > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, now - 1);
        m_rows = now;
        endInsertRows();
    }
    if (removed > 0 || now > 0) {
        emit Synced();
    }
}

qint64 ExchangesModel::StoreIndex(int row) const {
    if (m_file != nullptr) {
        return row >= 0 && row < m_rows ? row : -1;
    }
    if (m_store == nullptr || row < 0 || row >= m_rows) {
        return -1;
    }
    // Records dropped since the rows last changed are still rows at the top.
    const auto unsynced = static_cast<qint64>(m_store->Dropped() - m_shownDropped);
    const qint64 index = row - unsynced;
    return index >= 0 && index < static_cast<qint64>(m_store->Size()) ? index : -1;
}

int ExchangesModel::RowOfStoreIndex(std::size_t index) const {
    if (m_file != nullptr) {
        return index < static_cast<std::size_t>(m_rows) ? static_cast<int>(index) : -1;
    }
    if (m_store == nullptr) {
        return -1;
    }
    const auto row =
        static_cast<qint64>(index) + static_cast<qint64>(m_store->Dropped() - m_shownDropped);
    return row < m_rows ? static_cast<int>(row) : -1;
}

int ExchangesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int ExchangesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ExchangesModel::data(const QModelIndex& index, int role) const {
    const qint64 at = StoreIndex(index.row());
    if (at < 0) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return CellText(static_cast<std::size_t>(at), index.column());
    }
    if (role == Qt::TextAlignmentRole && index.column() != kFirstLine &&
        index.column() != kDirection && index.column() != kId) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

const RecordRow& ExchangesModel::FileRow(std::size_t at) const {
    const std::size_t i = m_fileFirst + at;
    if (const RecordRow* kept = m_file->index.KeptRow(i)) {
        return *kept;
    }
    if (const auto found = m_fileRows.find(i); found != m_fileRows.end()) {
        return found->second;
    }
    if (m_fileRows.size() >= kFileRowsKept) {
        m_fileRows.clear();  // the rows in sight are read again at the next paint
    }
    std::string error;
    const auto record = m_file->Read(i, error);
    RecordRow row;
    if (record) {
        row = RowOf(*record);
    } else {
        row.firstLine = error;  // said in the row rather than shown as nothing
    }
    return m_fileRows.emplace(i, std::move(row)).first->second;
}

QString ExchangesModel::CellTextOfRow(const RecordRow& r, std::size_t at, int column) const {
    switch (column) {
        case kNumber:
            return QString::number(r.seq);
        case kTime:
            return TimeOfDay(r.time);
        case kDelta:
            return at == 0 ? QString() : Milliseconds(r.tUs - FileRow(at - 1).tUs);
        case kDirection:
            return ToQString(DirectionText(r.dir));
        case kBytes:
            return r.dir == Direction::Event ? QString() : QString::number(r.bytes);
        case kId:
            return ToQString(r.id);
        case kFirstLine:
            return DrawableText::For(m_cellFont).Of(ToQString(r.firstLine));
        default:
            return {};
    }
}

QString ExchangesModel::CellText(std::size_t at, int column) const {
    if (m_file != nullptr) {
        // A copy: reading the row before it may make room in the rows kept.
        const RecordRow row = FileRow(at);
        return CellTextOfRow(row, at, column);
    }
    const Record& r = m_store->At(at);
    switch (column) {
        case kNumber:
            return QString::number(r.seq);
        case kTime:
            return TimeOfDay(r.time);
        case kDelta:
            return at == 0 ? QString() : Milliseconds(r.tUs - m_store->At(at - 1).tUs);
        case kDirection:
            return ToQString(DirectionText(r.dir));
        case kBytes:
            return r.dir == Direction::Event ? QString() : QString::number(r.data.size());
        case kId:
            return ToQString(RecordIdOf(r));
        case kFirstLine:
            return DrawableText::For(m_cellFont).Of(ToQString(FirstLineOf(r)));
        default:
            return {};
    }
}

QVariant ExchangesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    static const char* const kNames[kColumnCount] = {"#",     "Time (UTC)", "\xCE\x94t ms", "Dir",
                                                     "Bytes", "Id",         "First line"};
    return section >= 0 && section < kColumnCount ? QString::fromUtf8(kNames[section]) : QString();
}

}  // namespace kyr
