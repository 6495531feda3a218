#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <memory>

#include "kyr/cli_support.h"
#include "kyr/commands.h"
#include "kyr/exchange_comparison.h"
#include "kyr/message_key.h"
#include "kyr/request_rewrite.h"
#include "kyr/segment_choice.h"
#include "kyr/transcript_input.h"
#include "kyr_version.h"
#include "link/intake_rules.h"
#include "text/visible_bytes.h"
#include "transcript/http_stream_framer.h"
#include "transcript/iso_time.h"
#include "transcript/transcript_recorder.h"
#include "transcript/transcript_writer.h"

namespace kyr::cli {
namespace {

constexpr std::uint64_t kConn = 1;

std::string_view View(const QByteArray& b) {
    return {b.constData(), static_cast<std::size_t>(b.size())};
}

// How many whole HTTP messages the bytes hold.
std::size_t MessageCount(const std::string& bytes) {
    HttpStreamFramer framer;
    return framer.Feed(bytes).size();
}

// One connection to the device, every byte recorded.
class DeviceLine {
  public:
    DeviceLine(TranscriptRecorder& recorder, int timeoutMs)
        : recorder_(recorder), timeoutMs_(timeoutMs) {}

    bool Open(const HostPort& to, QString& error) {
        recorder_.Event(kConn, kEventConnect);
        socket_.connectToHost(to.host, to.port);
        if (!socket_.waitForConnected(timeoutMs_)) {
            error = socket_.errorString();
            recorder_.Event(kConn, std::string(kEventErrorPrefix) + error.toStdString());
            recorder_.Event(kConn, kEventClosed);
            return false;
        }
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        recorder_.Event(kConn, kEventConnected);
        return true;
    }

    // Sends a request and collects what comes back until `messages` whole
    // answers are in, the timeout passes (expecting none: always waits it
    // out), or the device closes. The arrivals as they came, joined.
    QByteArray Exchange(const QByteArray& request, std::size_t messages, QString& problem) {
        recorder_.Tx(kConn, View(request));
        socket_.write(request);
        QByteArray answer;
        std::size_t whole = 0;
        const QDeadlineTimer deadline(timeoutMs_);
        while ((messages == 0 || whole < messages) && !closed_) {
            if (socket_.bytesToWrite() > 0) {
                socket_.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
            }
            if (socket_.bytesAvailable() == 0 &&
                !socket_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
                if (socket_.state() != QAbstractSocket::ConnectedState) {
                    closed_ = true;
                    recorder_.Event(kConn, kEventClosedByPeer);
                    problem = QStringLiteral("the device closed the connection");
                } else if (messages > 0) {
                    problem = QStringLiteral("no whole answer within %1 ms").arg(timeoutMs_);
                }
                break;
            }
            const QByteArray bytes = socket_.readAll();
            recorder_.Rx(kConn, View(bytes));
            whole += framer_.Feed(View(bytes)).size();
            answer += bytes;
        }
        return answer;
    }

    void Close() {
        recorder_.EndConnection(kConn);
        socket_.disconnectFromHost();
        recorder_.Event(kConn, kEventClosed);
    }

  private:
    TranscriptRecorder& recorder_;
    int timeoutMs_;
    QTcpSocket socket_;
    HttpStreamFramer framer_;
    bool closed_ = false;
};

// The Host field for a device at `to`: an IPv6 address in brackets.
std::string HostField(const HostPort& to) {
    const QString host =
        to.host.contains(u':') && !to.host.startsWith(u'[') ? u'[' + to.host + u']' : to.host;
    return (host + u':' + QString::number(to.port)).toStdString();
}

struct ResendOptions {
    QString file;
    HostPort to;
    QString out;
    int timeoutMs = 5000;
    int segment = 0;  // 0: all
};

std::optional<ResendOptions> ReadOptions(const QCommandLineParser& p, const QString& command) {
    QString error;
    const QString to = p.value(QStringLiteral("to"));
    const auto target = ParseHostPort(to, false, error);
    bool ok = true;
    const int timeout =
        p.isSet(QStringLiteral("timeout")) ? p.value(QStringLiteral("timeout")).toInt(&ok) : 5000;
    QString segmentError;
    const auto segment = SegmentValue(p, segmentError);
    if (p.positionalArguments().size() != 1) {
        Fail(command, QStringLiteral("one transcript FILE is needed"));
    } else if (to.isEmpty() || !target) {
        Fail(command, to.isEmpty() ? QStringLiteral("--to HOST:PORT is needed") : error);
    } else if (!ok || timeout <= 0) {
        Fail(command, QStringLiteral("--timeout takes milliseconds above 0"));
    } else if (!segment) {
        Fail(command, segmentError);
    } else {
        return ResendOptions{p.positionalArguments().constFirst(), *target,
                             p.value(QStringLiteral("out")), timeout, *segment};
    }
    return std::nullopt;
}

}  // namespace

int RunResend(const QStringList& arguments) {
    const QString command = arguments.value(0);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Sends a transcript's requests again, in order, on one connection, each after the\n"
        "answer to the one before, and prints per exchange 'same' or 'different' with the\n"
        "first difference (compared as kyr diff does). The masked password is replaced by\n"
        "the environment variable KYR_PASSWORD; the new login's session values replace the\n"
        "recorded ones, each request gets today's time stamp and a Host field naming the\n"
        "device it goes to. Every segment of the file is sent, in order, unless --segment\n"
        "picks one.\n"
        "Exit code 0: every answer the same, 1: any different, 2: error."));
    p.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The transcript."));
    p.addOptions({
        {QStringLiteral("to"), QStringLiteral("The device at HOST:PORT."),
         QStringLiteral("host:port")},
        {QStringLiteral("out"), QStringLiteral("Record the new session to NEW."),
         QStringLiteral("new")},
        {QStringLiteral("timeout"),
         QStringLiteral("Wait at most MS milliseconds for each answer (default 5000)."),
         QStringLiteral("ms")},
        SegmentOption(),
    });
    p.addOption(MaxLineOption());
    if (const auto exit = ParseOrExplain(p, arguments)) {
        return *exit;
    }
    const auto options = ReadOptions(p, command);
    if (!options) {
        return 2;
    }
    const auto limits = TranscriptLimitsOf(command, p);
    auto chosen =
        limits ? ReadExchanges(command, options->file, options->segment, *limits) : std::nullopt;
    if (!chosen) {
        return 2;
    }
    std::vector<Exchange> recorded;
    for (Exchange& e : chosen->exchanges) {
        if (!e.request.empty() && e.requestWhole) {
            recorded.push_back(std::move(e));
        }
    }
    const bool havePassword = qEnvironmentVariableIsSet("KYR_PASSWORD");
    for (const Exchange& e : recorded) {
        if (!havePassword && HasMaskedPassword(QByteArray::fromStdString(e.request))) {
            return Fail(command, QStringLiteral("the transcript's login password is masked: "
                                                "set KYR_PASSWORD to the password"));
        }
    }

    TranscriptWriter writer;
    if (!options->out.isEmpty()) {
        std::string error;
        const TranscriptHeader header{1, IsoUtcMs(WallClockMs()),
                                      QStringLiteral("%1 %2.%3.%4")
                                          .arg(command)
                                          .arg(version::kMajor)
                                          .arg(version::kMinor)
                                          .arg(version::kRevision)
                                          .toStdString(),
                                      options->to.Text().toStdString()};
        if (!writer.Open(options->out.toStdString(), header, error)) {
            return Fail(command, QString::fromStdString(error));
        }
    }
    bool writeFailed = false;
    TranscriptRecorder recorder([&](const Record& r) {
        if (!options->out.isEmpty() && !writeFailed && !writer.Append(r)) {
            writeFailed = true;
            PrintError(command + QStringLiteral(": ") + QString::fromStdString(writer.LastError()));
        }
    });
    DeviceLine line(recorder, options->timeoutMs);
    QString error;
    if (!line.Open(options->to, error)) {
        return Fail(command,
                    QStringLiteral("cannot connect to %1: %2").arg(options->to.Text(), error));
    }

    PrintLine(QStringLiteral("resending %1 (%2) to %3")
                  .arg(QString::fromStdString(VisibleBytes(options->file.toStdString())),
                       chosen->which, options->to.Text()));
    RewriteValues values;
    values.password = qEnvironmentVariable("KYR_PASSWORD").toStdString();
    values.host = HostField(options->to);
    CompareRules rules;
    int different = 0;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        const Exchange& e = recorded[i];
        values.timeStamp = TimeStampNow();
        const QByteArray request = RewriteRequest(QByteArray::fromStdString(e.request), values);
        const std::string recordedAnswer = e.AnswerBytes();
        QString problem;
        const QByteArray answer = line.Exchange(request, MessageCount(recordedAnswer), problem);
        if (IsLoginExchange(e)) {
            ApplyLoginAnswer(recordedAnswer, values.recorded);
            ApplyLoginAnswer(View(answer), values.current);
        }
        // Each side's own session counts as the same value.
        rules.sessionA = values.recorded;
        rules.sessionB = values.current;
        const Comparison c =
            CompareMessages(QByteArray::fromStdString(recordedAnswer), answer, rules);
        QStringList differences = c.Lines();
        if (!problem.isEmpty()) {
            differences.prepend(problem);
        }
        QString name = QStringLiteral("exchange %1 %2").arg(i + 1).arg(ExchangeLabel(e));
        if (differences.isEmpty()) {
            name += QStringLiteral(": same");
        } else {
            ++different;
            name += QStringLiteral(": different: ") + differences.constFirst();
        }
        // How a part was compared (e.g. as bytes: beyond the XML limits).
        PrintLine(c.notes.isEmpty()
                      ? name
                      : name + QStringLiteral(" (") + c.notes.join(QStringLiteral("; ")) + u')');
    }
    line.Close();
    PrintLine(QStringLiteral("%1 exchanges: %2 same, %3 different")
                  .arg(recorded.size())
                  .arg(static_cast<int>(recorded.size()) - different)
                  .arg(different));
    if (writeFailed) {
        return 2;
    }
    return different == 0 ? 0 : 1;
}

}  // namespace kyr::cli
