#include "console/capture_files.h"

#include <QStringList>
#include <memory>

#include "capture/capture_import.h"
#include "capture/capture_sniff.h"
#include "capture/pcap_file.h"
#include "console/qt_text.h"
#include "kyr_version.h"
#include "transcript/iso_time.h"

namespace kyr {

namespace {

// Adds records to the segments while the bound allows, and remembers when
// it did not.
struct BoundedSegments {
    OpenedTranscript& opened;
    SessionStore::Bound bound;
    std::size_t records = 0;
    std::size_t bytes = 0;
    bool full = false;

    void Add(std::size_t segment, const Record& record) {
        if (full || records + 1 > bound.records || bytes + record.data.size() > bound.bytes) {
            full = true;
            return;
        }
        ++records;
        bytes += record.data.size();
        opened.segments[segment].store.Append(record);
    }
};

// What the import left out or found missing, in kyr import's words.
QStringList Shortfalls(const capture::ImportStats& s) {
    QStringList notes;
    if (s.lostBytes > 0) {
        notes << QStringLiteral("capture lost %1 bytes").arg(s.lostBytes);
    }
    if (s.cutBytes > 0) {
        notes << QStringLiteral("capture cut %1 bytes").arg(s.cutBytes);
    }
    if (s.malformed > 0) {
        notes << QStringLiteral("%1 packets with broken headers left out").arg(s.malformed);
    }
    if (s.notTcp > 0) {
        notes << QStringLiteral("%1 packets not TCP over IP left out").arg(s.notTcp);
    }
    if (s.fragments > 0) {
        notes << QStringLiteral("%1 IP fragments left out").arg(s.fragments);
    }
    if (s.otherConnections > 0) {
        notes << QStringLiteral("%1 connections not to a device left out").arg(s.otherConnections);
    }
    if (s.unansweredAttempts > 0) {
        notes << QStringLiteral("%1 connection attempts never answered").arg(s.unansweredAttempts);
    }
    return notes;
}

}  // namespace

OpenedTranscript OpenCaptureFile(const QString& path, SessionStore::Bound bound) {
    OpenedTranscript opened;
    std::string error;
    const std::unique_ptr<capture::PcapFile> file =
        capture::PcapFile::Open(path.toStdString(), error);
    if (!file) {
        opened.error = path + QStringLiteral(": ") + ToQString(error);
        return opened;
    }
    const auto link = capture::LinkTypeOfDlt(file->Dlt());
    if (!link) {
        opened.error =
            path + QStringLiteral(": ") + ToQString(capture::UnreadLinkTypeText(file->DltText()));
        return opened;
    }
    BoundedSegments kept{opened, bound};
    auto begin = [&kept, &opened](const capture::Endpoint& device, std::int64_t firstUs) {
        OpenedSegment& segment = opened.segments.emplace_back();
        segment.header.created = IsoUtcMs(firstUs / 1000);
        segment.header.tool = std::string("kyr-console ") + version::kText;
        segment.header.device = device.Text();
        // The bound is kept over all segments; a store alone keeps it all.
        segment.store = SessionStore({kept.bound.records + 1, SIZE_MAX});
        const std::size_t index = opened.segments.size() - 1;
        return [&kept, index](const Record& record) { kept.Add(index, record); };
    };
    capture::CaptureImport import(*link, capture::ImportOptions{}, begin);
    capture::PcapFile::Packet packet;
    QString cutShort;
    while (!kept.full) {
        const auto step = file->Next(packet, error);
        if (step == capture::PcapFile::Step::End) {
            break;
        }
        if (step == capture::PcapFile::Step::Error) {
            cutShort = QStringLiteral("cut short after packet %1: %2")
                           .arg(import.Stats().packets)
                           .arg(ToQString(error));
            break;
        }
        import.Packet(packet.timeUs, packet.bytes);
    }
    if (!kept.full) {
        import.Finish();
    }
    QStringList notes;
    if (kept.full) {
        notes << QStringLiteral("stopped after %1 records (the window holds %2 records or %3 MB)")
                     .arg(kept.records)
                     .arg(bound.records)
                     .arg(bound.bytes / (1024 * 1024));
    }
    if (!cutShort.isEmpty()) {
        notes << cutShort;
    }
    notes << Shortfalls(import.Stats());
    opened.notes = notes.join(QStringLiteral(", "));
    opened.ok = !opened.segments.empty();
    if (!opened.ok) {
        opened.error = path + QStringLiteral(
                                  ": no connection to a device in %1 packets (ports "
                                  "80, 8080, or any port whose first request is "
                                  "POST /xmlrq)")
                                  .arg(import.Stats().packets);
    }
    return opened;
}

}  // namespace kyr
