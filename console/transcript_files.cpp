#include "console/transcript_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "console/qt_text.h"
#include "session/session_segments.h"
#include "transcript/transcript_reader.h"
#include "transcript/transcript_writer.h"

namespace kyr {

namespace {

// The bytes of the file indexed at once when it is opened: a small file is
// read whole before the window shows it, a big one shows its first rows.
constexpr std::uint64_t kOpenAtOnceBytes = std::uint64_t{1} << 20;

// Records of a store, for WriteSegments.
struct StoreRecords {
    const SessionStore& store;
    std::size_t Size() const { return store.Size(); }
    const Record* At(std::size_t i, std::string&) const { return &store.At(i); }
};

// Records of a segment of an indexed file, read back one at a time.
struct FileRecords {
    const IndexedFile& file;
    std::size_t first;
    std::size_t count;
    mutable std::optional<Record> read;
    std::size_t Size() const { return count; }
    const Record* At(std::size_t i, std::string& reason) const {
        read = file.Read(first + i, reason);
        return read ? &*read : nullptr;
    }
};

// Every record as its segment numbers it; a segment's header before its
// first record (the first opened to replace, the rest to append). False
// with the reason.
template <typename Records>
bool WriteSegments(const std::string& part, const TranscriptHeader& header, const Records& records,
                   std::string& reason) {
    TranscriptWriter writer;
    SegmentCutter cutter(header);
    if (records.Size() == 0) {
        return writer.Open(part, header, reason) && writer.Flush();
    }
    for (std::size_t i = 0; i < records.Size(); ++i) {
        const Record* record = records.At(i, reason);
        if (record == nullptr) {
            return false;
        }
        if (const auto begins = cutter.Begins(*record)) {
            const auto mode =
                i == 0 ? TranscriptWriter::Mode::Replace : TranscriptWriter::Mode::Append;
            if (i > 0 && !writer.Flush()) {
                reason = writer.LastError();
                return false;
            }
            if (!writer.Open(part, *begins, reason, mode)) {
                return false;
            }
        }
        Record renumbered;
        if (cutter.Renumbers()) {
            renumbered = *record;
            cutter.Renumber(renumbered);
        }
        if (!writer.AppendUnflushed(cutter.Renumbers() ? renumbered : *record)) {
            reason = writer.LastError();
            return false;
        }
    }
    if (!writer.Flush()) {
        reason = writer.LastError();
        return false;
    }
    return true;
}

// Writes the records to a temporary file beside `path`, which then takes
// its place.
template <typename Records>
bool SaveRecords(const QString& path, const TranscriptHeader& header, const Records& records,
                 QString* error) {
    const QString part = path + QStringLiteral(".part");
    std::string reason;
    if (!WriteSegments(part.toStdString(), header, records, reason)) {
        // Named by the file the user chose; the temporary one is gone.
        const std::string prefix = part.toStdString() + ": ";
        if (reason.rfind(prefix, 0) == 0) {
            reason.erase(0, prefix.size());
        }
        *error = QStringLiteral("%1: %2").arg(path, ToQString(reason));
        QFile::remove(part);  // never half a transcript left behind
        return false;
    }
    std::error_code failed;
    std::filesystem::rename(part.toStdString(), path.toStdString(), failed);  // in one step
    if (failed) {
        *error = QStringLiteral("%1: %2").arg(path, ToQString(failed.message()));
        QFile::remove(part);
        return false;
    }
    return true;
}

}  // namespace

bool SaveTranscriptFile(const QString& path, const TranscriptHeader& header,
                        const SessionStore& store, QString* error) {
    return SaveRecords(path, header, StoreRecords{store}, error);
}

bool SaveIndexedSegment(const QString& path, const TranscriptHeader& header,
                        const IndexedFile& file, std::size_t first, std::size_t count,
                        QString* error) {
    return SaveRecords(path, header, FileRecords{file, first, count, std::nullopt}, error);
}

QString OpenedTranscript::ShownText() const {
    if (segments.size() < 2) {
        return {};
    }
    return QStringLiteral("segment %1 of %2, from line %3")
        .arg(shown + 1)
        .arg(segments.size())
        .arg(Shown().headerLine);
}

std::size_t OpenedTranscript::ShownCount() const {
    if (!file) {
        return Shown().store.Size();
    }
    return file->index.Segments()[shown].count;
}

bool OpenedTranscript::LoadShown(qint64 index, QString* failed) {
    loaded.reset();
    if (index < 0) {
        return false;
    }
    std::string why;
    loaded = file->Read(Shown().first + static_cast<std::size_t>(index), why);
    loadedIndex = static_cast<std::size_t>(index);
    *failed = ToQString(why);
    return loaded.has_value();
}

std::size_t OpenedTranscript::TakeNewSegments() {
    const std::vector<IndexedSegment>& found = file->index.Segments();
    const std::size_t before = segments.size();
    for (std::size_t k = before; k < found.size(); ++k) {
        OpenedSegment& kept = segments.emplace_back();
        kept.header = found[k].header;
        kept.headerLine = found[k].headerLine;
        kept.first = found[k].first;
    }
    return segments.size() - before;
}

OpenedTranscript OpenTranscriptFile(const QString& path) {
    OpenedTranscript opened;
    auto file = std::make_unique<IndexedFile>();
    file->path = path.toStdString();
    auto indexer = std::make_unique<TranscriptIndexer>();
    if (!indexer->Open(file->path)) {
        opened.error = ToQString(indexer->Error().Text());
        return opened;
    }
    TranscriptIndex::Part part;
    const TranscriptIndexer::State state = indexer->Step(kOpenAtOnceBytes, part);
    std::string error;
    if (state == TranscriptIndexer::State::Failed) {
        opened.error = ToQString(indexer->Error().Text());
        return opened;
    }
    if (!file->reader.Open(file->path, error)) {
        opened.error = ToQString(error);
        return opened;
    }
    std::error_code unknown;
    opened.fileSize = std::filesystem::file_size(file->path, unknown);
    file->index.Append(std::move(part));
    opened.file = std::move(file);
    opened.TakeNewSegments();
    opened.cutShort = state == TranscriptIndexer::State::Done && indexer->CutShort();
    if (state == TranscriptIndexer::State::More) {
        opened.job = std::make_unique<IndexingJob>(std::move(indexer));
    }
    opened.ok = !opened.segments.empty();
    if (!opened.ok) {
        opened.error = path + QStringLiteral(": no transcript header");
    }
    return opened;
}

void ReadRecordInBackground(QObject* context, const std::string& path, std::uint64_t offset,
                            std::uint32_t length, RecordTaker done) {
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, path, offset, length, done = std::move(done)] {
        IndexedRecordReader reader;  // its own: the window's is the event loop's
        std::string error;
        std::shared_ptr<Record> record;
        if (reader.Open(path, error)) {
            if (auto read = reader.Read(offset, length, error)) {
                record = std::make_shared<Record>(std::move(*read));
            }
        }
        QMetaObject::invokeMethod(
            qApp,
            [guard, record, error = ToQString(error), done] {
                if (guard) {
                    done(record, error);
                }
            },
            Qt::QueuedConnection);
    });
}

void TimeRoundTripInBackground(QObject* context, const OpenedTranscript& file, std::size_t at,
                               std::function<void(const QString& text)> done) {
    const IndexedSegment& segment = file.file->index.Segments()[file.shown];
    const std::size_t from =
        std::max(segment.first, at > kRoundTripHorizon ? at - kRoundTripHorizon : 0);
    const std::size_t to = std::min(segment.first + segment.count, at + 1 + kRoundTripHorizon);
    auto slice = std::make_shared<const TranscriptIndex>(file.file->index.Slice(from, to));
    const std::size_t i = at - from;
    const std::string path = file.file->path;
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, path, slice, i, done = std::move(done)] {
        IndexedRecordReader reader;
        std::string error;
        std::string text = error;
        if (reader.Open(path, error)) {
            text = IndexedRoundTripText(*slice, slice->Segments()[0], i, reader).value_or("");
        } else {
            text = error;
        }
        QMetaObject::invokeMethod(
            qApp,
            [guard, text = ToQString(text), done] {
                if (guard) {
                    done(text);
                }
            },
            Qt::QueuedConnection);
    });
}

IndexingJob::IndexingJob(std::unique_ptr<TranscriptIndexer> indexer)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->indexer = std::move(indexer);
}

IndexingJob::~IndexingJob() {
    m_shared->cancelled = true;
}

void IndexingJob::Start(PartTaker onPart, EndTaker onEnd) {
    m_running = true;
    QPointer<IndexingJob> self(this);
    auto shared = m_shared;
    // One thread of the pool, for as long as the file takes.
    QThreadPool::globalInstance()->start(
        [self, shared, onPart = std::move(onPart), onEnd = std::move(onEnd)] {
            TranscriptIndexer& indexer = *shared->indexer;
            TranscriptIndexer::State state = TranscriptIndexer::State::More;
            while (state == TranscriptIndexer::State::More && !shared->cancelled) {
                auto part = std::make_shared<TranscriptIndex::Part>();
                state = indexer.Step(kPartBytes, *part);
                if (shared->cancelled) {
                    return;  // the window (and maybe the application) is going
                }
                const std::uint64_t read = indexer.BytesRead();
                QMetaObject::invokeMethod(
                    qApp,
                    [self, part, read, onPart] {
                        if (self) {
                            self->m_bytesRead = read;
                            onPart(std::move(*part));
                        }
                    },
                    Qt::QueuedConnection);
            }
            if (shared->cancelled) {
                return;
            }
            const bool ok = state == TranscriptIndexer::State::Done;
            const QString error = ok ? QString() : ToQString(indexer.Error().Text());
            const bool cutShort = ok && indexer.CutShort();
            QMetaObject::invokeMethod(
                qApp,
                [self, ok, error, cutShort, onEnd] {
                    if (self) {
                        self->m_running = false;
                        onEnd(ok, error, cutShort);
                    }
                },
                Qt::QueuedConnection);
        });
}

}  // namespace kyr
