#include "kyr/capture_input.h"

#include <memory>

#include "capture/capture_sniff.h"
#include "capture/pcap_file.h"
#include "transcript/background_writer.h"
#include "transcript/iso_time.h"

namespace kyr::cli {
namespace {

// One device's segment being written. Its lines are made and written on a
// thread of their own: base64 and the writes are about half of an import's
// time, and the packets can be read and put in order meanwhile.
struct SegmentOut {
    CaptureSegment segment;
    BackgroundTranscriptWriter writer;
    bool open = false;
    std::uint64_t lastConn = 0;
};

QString Packets(std::uint64_t n) {
    return n == 1 ? QStringLiteral("packet 1") : QStringLiteral("packet %1").arg(n);
}

}  // namespace

bool LooksLikeCapture(const QString& path) {
    return capture::LooksLikeCapture(path.toStdString());
}

CaptureReadResult ReadCapture(const QString& path, const capture::ImportOptions& options,
                              const QString& tempStem, const QString& tool) {
    CaptureReadResult result;
    std::string error;
    const std::unique_ptr<capture::PcapFile> file =
        capture::PcapFile::Open(path.toStdString(), error);
    if (!file) {
        result.error = path + QStringLiteral(": ") + QString::fromStdString(error);
        return result;
    }
    const auto link = capture::LinkTypeOfDlt(file->Dlt());
    if (!link) {
        result.error = path + QStringLiteral(": ") +
                       QString::fromStdString(capture::UnreadLinkTypeText(file->DltText()));
        return result;
    }
    result.linkName = QString::fromUtf8(capture::LinkTypeName(*link).data());

    std::vector<std::unique_ptr<SegmentOut>> outs;
    QString writeError;
    auto begin = [&](const capture::Endpoint& device, std::int64_t firstUs) {
        auto out = std::make_unique<SegmentOut>();
        out->segment.device = device;
        out->segment.path = (tempStem + QStringLiteral(".%1").arg(outs.size() + 1)).toStdString();
        TranscriptHeader header;
        header.created = IsoUtcMs(firstUs / 1000);
        header.tool = tool.toStdString();
        header.device = device.Text();
        std::string openError;
        out->open = out->writer.Open(out->segment.path, header, openError);
        if (!out->open && writeError.isEmpty()) {
            writeError = QString::fromStdString(openError);
        }
        SegmentOut* raw = out.get();
        outs.push_back(std::move(out));
        return [raw, &writeError](const Record& r) {
            ++raw->segment.records;
            if (r.conn != raw->lastConn && r.conn > raw->segment.connections) {
                raw->segment.connections = r.conn;
            }
            raw->lastConn = r.conn;
            if (raw->open && !raw->writer.Append(r) && writeError.isEmpty()) {
                writeError = QString::fromStdString(raw->writer.LastError());
            }
        };
    };
    capture::CaptureImport import(*link, options, begin);
    capture::PcapFile::Packet packet;
    for (;;) {
        const auto step = file->Next(packet, error);
        if (step == capture::PcapFile::Step::End) {
            break;
        }
        if (step == capture::PcapFile::Step::Error) {
            result.warning =
                path + QStringLiteral(": cut short after %1: %2; the packets before it are read")
                           .arg(Packets(import.Stats().packets), QString::fromStdString(error));
            break;
        }
        import.Packet(packet.timeUs, packet.bytes);
        if (!writeError.isEmpty()) {
            break;
        }
    }
    import.Finish();
    for (auto& out : outs) {
        if (out->open && !out->writer.Close() && writeError.isEmpty()) {
            writeError = QString::fromStdString(out->writer.LastError());
        }
        result.segments.push_back(out->segment);
    }
    result.stats = import.Stats();
    if (!writeError.isEmpty()) {
        result.error = writeError;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace kyr::cli
