#include "console/transcript_files.h"

#include <QFile>
#include <cstdint>
#include <filesystem>

#include "console/qt_text.h"
#include "session/session_segments.h"
#include "transcript/transcript_reader.h"
#include "transcript/transcript_writer.h"

namespace kyr {

namespace {

// Every record as its segment numbers it; a segment's header before its
// first record (the first opened to replace, the rest to append). False
// with the reason.
bool WriteSegments(const std::string& part, const TranscriptHeader& header,
                   const SessionStore& store, std::string& reason) {
    TranscriptWriter writer;
    SegmentCutter cutter(header);
    if (store.Empty()) {
        return writer.Open(part, header, reason) && writer.Flush();
    }
    for (std::size_t i = 0; i < store.Size(); ++i) {
        const Record& record = store.At(i);
        if (const auto begins = cutter.Begins(record)) {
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
            renumbered = record;
            cutter.Renumber(renumbered);
        }
        if (!writer.AppendUnflushed(cutter.Renumbers() ? renumbered : record)) {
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

}  // namespace

bool SaveTranscriptFile(const QString& path, const TranscriptHeader& header,
                        const SessionStore& store, QString* error) {
    const QString part = path + QStringLiteral(".part");
    std::string reason;
    if (!WriteSegments(part.toStdString(), header, store, reason)) {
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

QString OpenedTranscript::ShownText() const {
    if (segments.size() < 2) {
        return {};
    }
    return QStringLiteral("segment %1 of %2, from line %3")
        .arg(shown + 1)
        .arg(segments.size())
        .arg(Shown().headerLine);
}

OpenedTranscript OpenTranscriptFile(const QString& path) {
    OpenedTranscript opened;
    TranscriptReadResult read = ReadTranscriptFile(path.toStdString());
    if (!read.ok) {
        opened.error = ToQString(read.error.Text());
        return opened;
    }
    for (TranscriptSegment& segment : read.transcript.segments) {
        OpenedSegment& kept = opened.segments.emplace_back();
        kept.header = std::move(segment.header);
        kept.headerLine = segment.headerLine;
        // A file is shown whole, however long.
        kept.store = SessionStore({segment.records.size() + 1, SIZE_MAX});
        for (Record& record : segment.records) {
            kept.store.Append(std::move(record));
        }
    }
    opened.cutShort = read.transcript.cutShort;
    opened.ok = !opened.segments.empty();
    if (!opened.ok) {
        opened.error = path + QStringLiteral(": no transcript header");
    }
    return opened;
}

}  // namespace kyr
