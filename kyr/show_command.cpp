#include <QCommandLineParser>

#include "kyr/cli_support.h"
#include "kyr/commands.h"
#include "kyr/message_key.h"
#include "kyr/transcript_input.h"
#include "kyr/visible_text.h"
#include "transcript/http_stream_framer.h"

namespace kyr::cli {
namespace {

struct ShowOptions {
    bool hex = false;
    bool xml = false;
    QString only;  // "", "tx" or "rx"
};

QByteArray Bytes(const std::string& s) {
    return QByteArray::fromStdString(s);
}

// The id a record's bytes carry, when they hold a start tag to read it from.
QString KeyNote(const QByteArray& data) {
    const MessageKey key = data.contains("\r\n\r\n") ? KeyOfMessage(data) : KeyOfBody(data);
    return key.element.isEmpty()
               ? QString()
               : QStringLiteral("  ") + key.element + QLatin1Char(' ') + key.Text();
}

void ShowRecord(const Record& r, std::int64_t previousUs, const ShowOptions& o) {
    const QByteArray data = Bytes(r.data);
    QString title = QStringLiteral("#%1  %2  +%3 ms  conn %4  %5")
                        .arg(r.seq)
                        .arg(QString::fromStdString(r.time))
                        .arg(static_cast<double>(r.tUs - previousUs) / 1000.0, 0, 'f', 3)
                        .arg(r.conn)
                        .arg(QString::fromUtf8(DirectionText(r.dir).data()));
    if (r.dir == Direction::Event) {
        PrintLine(title + QStringLiteral("  ") + QString::fromStdString(r.event));
        return;
    }
    PrintLine(title + QStringLiteral("  %1 B").arg(data.size()) + KeyNote(data));
    for (const QString& line : VisibleLines(data)) {
        PrintLine(QStringLiteral("  | ") + line);
    }
    if (o.hex) {
        for (const QString& row : HexRows(data)) {
            PrintLine(QStringLiteral("  ") + row);
        }
    }
    if (o.xml) {
        const std::string_view body = HttpBodyOf(r.data);
        const QString pretty =
            PrettyXml(body.empty() ? data : QByteArray(body.data(), qsizetype(body.size())));
        if (!pretty.isEmpty()) {
            PrintLine(QStringLiteral("  xml:"));
            for (const QString& line : pretty.split(QLatin1Char('\n'))) {
                PrintLine(QStringLiteral("    ") + line);
            }
        }
    }
}

}  // namespace

int RunShow(const QStringList& arguments) {
    const QString command = arguments.value(0);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Prints a transcript for a person: one block per record with its time, the time\n"
        "since the record before, direction, length and request/response id, then the\n"
        "exact text with CR, LF and control bytes made visible."));
    p.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The transcript."));
    p.addOptions({
        {QStringLiteral("hex"), QStringLiteral("Add offset/hex/ASCII rows to every block.")},
        {QStringLiteral("xml"), QStringLiteral("Add an indented copy of well-formed XML bodies.")},
        {QStringLiteral("only"), QStringLiteral("Show only tx or only rx records."),
         QStringLiteral("tx|rx")},
    });
    if (const auto exit = ParseOrExplain(p, arguments)) {
        return *exit;
    }
    const ShowOptions o{p.isSet(QStringLiteral("hex")), p.isSet(QStringLiteral("xml")),
                        p.value(QStringLiteral("only"))};
    if (!o.only.isEmpty() && o.only != QStringLiteral("tx") && o.only != QStringLiteral("rx")) {
        return Fail(command, QStringLiteral("--only takes tx or rx, not '%1'").arg(o.only));
    }
    if (p.positionalArguments().size() != 1) {
        return Fail(command, QStringLiteral("one transcript FILE is needed"));
    }
    const QString path = p.positionalArguments().constFirst();
    const auto transcript = LoadTranscript(command, path);
    if (!transcript) {
        return 2;
    }
    const TranscriptHeader& h = transcript->header;
    PrintLine(QStringLiteral("transcript %1: created %2 by %3, device %4, %5 records")
                  .arg(path, QString::fromStdString(h.created), QString::fromStdString(h.tool),
                       QString::fromStdString(h.device))
                  .arg(transcript->records.size()));
    std::int64_t previousUs = 0;
    for (const Record& r : transcript->records) {
        if (o.only.isEmpty() || o.only == QString::fromUtf8(DirectionText(r.dir).data())) {
            ShowRecord(r, previousUs, o);
        }
        previousUs = r.tUs;
    }
    return 0;
}

}  // namespace kyr::cli
