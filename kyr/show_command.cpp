#include <QCommandLineParser>
#include <cerrno>
#include <cstring>

#include "kyr/cli_support.h"
#include "kyr/commands.h"
#include "kyr/show_printer.h"
#include "kyr/transcript_input.h"
#include "transcript/transcript_stream.h"

namespace kyr::cli {
namespace {

std::optional<Direction> OnlyOf(const QString& text) {
    if (text == QStringLiteral("tx")) {
        return Direction::Tx;
    }
    if (text == QStringLiteral("rx")) {
        return Direction::Rx;
    }
    return std::nullopt;
}

// Record by record, as they are read: memory stays bounded by the longest
// line however long the file is. A bad line ends the output where it is,
// with the error (file:line) on stderr and exit code 2.
int ShowStream(const QString& command, const QString& path, const ShowOptions& o,
               const TranscriptLimits& limits) {
    TranscriptStream stream(limits);
    if (!stream.Open(path.toStdString())) {
        return Fail(command, QString::fromStdString(stream.Error().Text()));
    }
    ShowPrinter printer(o, stdout);
    printer.Line("transcript " + path.toStdString());
    std::size_t records = 0;
    for (;;) {
        switch (stream.Next()) {
            case TranscriptStream::Item::Header:
                printer.Segment(stream.SegmentNumber(), stream.HeaderLine(),
                                stream.SegmentHeader());
                continue;
            case TranscriptStream::Item::Record:
                printer.Show(stream.Current());
                ++records;
                continue;
            case TranscriptStream::Item::Error:
                printer.Flush();
                return Fail(command, QString::fromStdString(stream.Error().Text()));
            case TranscriptStream::Item::End:
                break;
        }
        break;
    }
    printer.Line(SegmentsSummary(path, stream.SegmentNumber(), records).toStdString());
    if (!printer.Flush()) {
        return Fail(command, QStringLiteral("cannot write the output: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (stream.CutShort()) {
        WarnCutShort(command, path);
    }
    return 0;
}

}  // namespace

int RunShow(const QStringList& arguments) {
    const QString command = arguments.value(0);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Prints a transcript for a person: a heading per segment (each recording in the\n"
        "file: its device, tool and created time), then one block per record with its\n"
        "time, the time since the record before, direction, length and request/response\n"
        "id, then the exact text with CR, LF, control bytes and bytes that are not UTF-8\n"
        "made visible (\\r, \\n, \\xNN)."));
    p.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The transcript."));
    p.addOptions({
        {QStringLiteral("hex"), QStringLiteral("Add offset/hex/ASCII rows to every block.")},
        {QStringLiteral("xml"), QStringLiteral("Add an indented copy of well-formed XML bodies.")},
        {QStringLiteral("only"), QStringLiteral("Show only tx or only rx records."),
         QStringLiteral("tx|rx")},
        MaxLineOption(),
    });
    if (const auto exit = ParseOrExplain(p, arguments)) {
        return *exit;
    }
    const QString only = p.value(QStringLiteral("only"));
    const ShowOptions o{p.isSet(QStringLiteral("hex")), p.isSet(QStringLiteral("xml")),
                        OnlyOf(only)};
    if (!only.isEmpty() && !o.only) {
        return Fail(command, QStringLiteral("--only takes tx or rx, not '%1'").arg(only));
    }
    if (p.positionalArguments().size() != 1) {
        return Fail(command, QStringLiteral("one transcript FILE is needed"));
    }
    const auto limits = TranscriptLimitsOf(command, p);
    if (!limits) {
        return 2;
    }
    const QString path = p.positionalArguments().constFirst();
    return ShowStream(command, path, o, *limits);
}

}  // namespace kyr::cli
