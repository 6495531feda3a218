#include "kyr/capture_input.h"

#include <QFile>
#include <memory>

#include "capture/pcap_file.h"
#include "transcript/iso_time.h"
#include "transcript/transcript_writer.h"

namespace kyr::cli {
namespace {

// One device's segment being written.
struct SegmentOut {
    CaptureSegment segment;
    TranscriptWriter writer;
    std::uint64_t lastConn = 0;
};

QString Packets(std::uint64_t n) {
    return n == 1 ? QStringLiteral("packet 1") : QStringLiteral("packet %1").arg(n);
}

}  // namespace

bool LooksLikeCapture(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray magic = f.read(4);
    static const char* const kMagics[] = {"\xd4\xc3\xb2\xa1", "\xa1\xb2\xc3\xd4",
                                          "\x4d\x3c\xb2\xa1", "\xa1\xb2\x3c\x4d",
                                          "\x0a\x0d\x0d\x0a"};
    for (const char* m : kMagics) {
        if (magic == QByteArray(m, 4)) {
            return true;
        }
    }
    return false;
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
        result.error = path + QStringLiteral(
                                  ": link type %1 is not read; captures of Ethernet, "
                                  "Linux cooked (v1, v2), loopback and raw IP are")
                                  .arg(QString::fromStdString(file->DltText()));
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
        if (!out->writer.Open(out->segment.path, header, openError) && writeError.isEmpty()) {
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
            if (raw->writer.IsOpen() && !raw->writer.AppendUnflushed(r) && writeError.isEmpty()) {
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
        if (out->writer.IsOpen() && !out->writer.Flush() && writeError.isEmpty()) {
            writeError = QString::fromStdString(out->writer.LastError());
        }
        out->writer.Close();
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
