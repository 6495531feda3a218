#include "console/transcript_files.h"

#include <QFile>
#include <cstdint>
#include <filesystem>

#include "console/qt_text.h"
#include "transcript/transcript_reader.h"
#include "transcript/transcript_writer.h"

namespace kyr {

bool SaveTranscriptFile(const QString& path, const TranscriptHeader& header,
                        const SessionStore& store, QString* error) {
    const QString part = path + QStringLiteral(".part");
    TranscriptWriter writer;
    std::string reason;
    if (!writer.Open(part.toStdString(), header, reason)) {
        *error = ToQString(reason);
        return false;
    }
    for (std::size_t i = 0; i < store.Size(); ++i) {
        if (!writer.Append(store.At(i))) {
            *error = ToQString(writer.LastError());
            QFile::remove(part);
            return false;
        }
    }
    writer.Close();
    std::error_code failed;
    std::filesystem::rename(part.toStdString(), path.toStdString(), failed);  // in one step
    if (failed) {
        *error = QStringLiteral("%1: %2").arg(path, ToQString(failed.message()));
        QFile::remove(part);
        return false;
    }
    return true;
}

OpenedTranscript OpenTranscriptFile(const QString& path) {
    OpenedTranscript opened;
    TranscriptReadResult read = ReadTranscriptFile(path.toStdString());
    if (!read.ok) {
        opened.error = ToQString(read.error.Text());
        return opened;
    }
    // A file is shown whole, however long.
    opened.store = SessionStore({read.transcript.records.size() + 1, SIZE_MAX});
    for (Record& record : read.transcript.records) {
        opened.store.Append(std::move(record));
    }
    opened.header = read.transcript.header;
    opened.cutShort = read.transcript.cutShort;
    opened.ok = true;
    return opened;
}

}  // namespace kyr
