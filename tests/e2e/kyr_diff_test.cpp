#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include "kyr_process.h"
#include "sim_process.h"
#include "transcript/transcript_reader.h"
#include "transcript/transcript_writer.h"

using kyr::cli::test::runKyr;
using kyr::sim::test::SimProcess;

namespace {

// login, three grooms, a mux switch and the logout: six exchanges.
const QByteArray kPlan = "login\nexpect status ok\nsplice all-in 1>8 2>7 3>6\nmux 1\nlogout\n";

// Eight services with ids of their own, so each groom request is told apart.
QByteArray EightDistinctServices() {
    QByteArray ini;
    for (int n = 1; n <= 8; ++n) {
        const QByteArray i = QByteArray::number(n);
        ini += "[Service_" + i + "]\r\nService_Name=Service " + i + "\r\nInput_Line_ID=1/" + i +
               "i\r\nOutput_Line_ID=1/" + i + "o\r\nOutput_Pgm_ID=" + i + "\r\n";
    }
    return ini;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// What a person may be shown: valid UTF-8 and no NUL.
bool IsCleanText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return !utf8.hasError() && !bytes.contains('\0') && text.toUtf8() == bytes;
}

QString HttpMessage(const QString& firstLine, const QString& body) {
    return firstLine +
           QStringLiteral("\r\nHost: 127.0.0.1:1\r\nContent-Length: %1\r\n\r\n")
               .arg(body.toUtf8().size()) +
           body;
}

// A transcript of whole exchanges, one connection, written as a recorder would.
bool WriteSession(const QString& path, const QList<std::pair<QString, QString>>& exchanges) {
    kyr::TranscriptWriter writer;
    std::string error;
    if (!writer.Open(path.toStdString(), {1, "2026-12-25T23:00:00.000Z", "test", "127.0.0.1:1"},
                     error)) {
        return false;
    }
    std::uint64_t seq = 0;
    const auto add = [&](kyr::Direction dir, const QString& text) {
        kyr::Record r;
        r.seq = ++seq;
        r.tUs = static_cast<std::int64_t>(seq) * 1000;
        r.time = "2026-12-25T23:00:00.000Z";
        r.conn = 1;
        r.dir = dir;
        r.data = text.toStdString();
        return writer.Append(r);
    };
    for (const auto& [request, answer] : exchanges) {
        if (!add(kyr::Direction::Tx,
                 HttpMessage(QStringLiteral("POST /xmlrq HTTP/1.1"), request)) ||
            !add(kyr::Direction::Rx, HttpMessage(QStringLiteral("HTTP/1.1 200 OK"), answer))) {
            return false;
        }
    }
    writer.Close();
    return true;
}

// One recording of a small session: its own session values, a value that
// changes from run to run (uptime) and the firmware's version.
QList<std::pair<QString, QString>> Session(const QString& sid, const QString& manager, int uptime,
                                           const QString& firmware) {
    QList<std::pair<QString, QString>> s;
    s.append({QStringLiteral("<request id=\"G1000\" command=\"add\" category=\"login\" "
                             "time=\"Fri Dec 25 23:0%1:00 EDT 2026\"><user name=\"Admin\" "
                             "password=\"***\"/></request>")
                  .arg(uptime % 10),
              QStringLiteral("<response id=\"G1000\" status=\"ok\"><session sid=\"%1\" "
                             "manager-id=\"%2\"/></response>")
                  .arg(sid, manager)});
    for (int i = 0; i < 3; ++i) {
        s.append({QStringLiteral("<request id=\"G1002\" command=\"add\" category=\"groom\" "
                                 "sid=\"%1\"><path><manager id=\"%2\"/></path></request>")
                      .arg(sid, manager),
                  QStringLiteral("<response id=\"G1002\" status=\"ok\" uptime=\"%1\"/>")
                      .arg(uptime + i)});
    }
    s.append({QStringLiteral("<request id=\"G1005\" command=\"get\" category=\"status\" "
                             "sid=\"%1\"/>")
                  .arg(sid),
              QStringLiteral("<response id=\"G1005\" status=\"ok\"><firmware version=\"%1\"/>"
                             "</response>")
                  .arg(firmware)});
    return s;
}

// The transcript without the lines of its nth exchange (1-based): its tx
// line and the rx lines after it.
QByteArray WithoutExchange(const QByteArray& transcript, int n) {
    QByteArray out;
    int tx = 0;
    bool dropping = false;
    for (const QByteArray& line : transcript.split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        const QString dir =
            QJsonDocument::fromJson(line).object().value(QStringLiteral("dir")).toString();
        if (dir == QStringLiteral("tx")) {
            dropping = ++tx == n;
        } else if (dir != QStringLiteral("rx")) {
            dropping = false;
        }
        if (!dropping) {
            out += line + '\n';
        }
    }
    return out;
}

QProcessEnvironment WithPassword() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KYR_PASSWORD"), QStringLiteral("pw"));
    return env;
}

}  // namespace

class KyrDiffTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void twoRunsOfOnePlanAreTheSame();
    void aMissingExchangeIsOneStepAndTheRestPairUp();
    void noiseSetsApartWhatChangesFromRunToRun();
    void bytesThatAreNotTextComeOutReadable();
    void resendNamesItsTargetInHost();
    void anUnwritableReportIsRefusedBeforeAnyWork();
    void answersBeyondTheXmlLimitsAreComparedAsBytes();
    void everySegmentIsComparedOrTheOnePicked();
    void aSegmentTheFileLacksIsRefused();
    void aBadLineAfterManyExchangesGivesItsErrorAlone();

  private:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // The plan run against the simulator, recorded to `out`.
    bool record(const SimProcess& sim, const QString& out) const {
        const auto run =
            runKyr({QStringLiteral("run"), m_plan, QStringLiteral("--to"),
                    QStringLiteral("127.0.0.1:%1").arg(sim.port()), QStringLiteral("--settings"),
                    m_settings, QStringLiteral("--out"), out},
                   WithPassword());
        return run.exitCode == 0 || run.exitCode == 1;
    }

    QTemporaryDir m_dir;
    QString m_plan;
    QString m_settings;
    SimProcess m_sim;
    QString m_first;
    QString m_second;
};

void KyrDiffTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_plan = file(QStringLiteral("session.plan"));
    QVERIFY(WriteAll(m_plan, kPlan));
    m_settings = file(QStringLiteral("TestApp.ini"));
    QVERIFY(WriteAll(m_settings, EightDistinctServices()));
    QVERIFY(m_sim.start({}, QStringLiteral("pw")));
    m_first = file(QStringLiteral("first.jsonl"));
    m_second = file(QStringLiteral("second.jsonl"));
    QVERIFY(record(m_sim, m_first));
    QVERIFY(record(m_sim, m_second));
}

// Each run opens its own session: learned from each side's login answer,
// its values are no difference.
void KyrDiffTest::twoRunsOfOnePlanAreTheSame() {
    const kyr::TranscriptReadResult first = kyr::ReadTranscriptFile(m_first.toStdString());
    const kyr::TranscriptReadResult second = kyr::ReadTranscriptFile(m_second.toStdString());
    QVERIFY(first.ok && second.ok);
    QVERIFY(ReadAll(m_first) != ReadAll(m_second));
    const QString html = file(QStringLiteral("same.html"));
    const auto diff =
        runKyr({QStringLiteral("diff"), m_first, m_second, QStringLiteral("--html"), html});
    QVERIFY2(diff.exitCode == 0, qPrintable(diff.out + diff.err));
    QCOMPARE(diff.out.count(QStringLiteral(": same\n")), 6);
    QVERIFY(diff.out.endsWith(
        QStringLiteral("6 exchanges: 6 same, 0 different, 0 only in A, 0 only in B\n")));
    const QString page = QString::fromUtf8(ReadAll(html));
    QVERIFY(page.contains(QStringLiteral("<summary>exchanges 1 to 6: same (6)</summary>")));
    // No temporary file is left beside the report.
    QCOMPARE(
        QDir(m_dir.path()).entryList({QStringLiteral("same.html*")}, QDir::Files | QDir::Hidden),
        QStringList{QStringLiteral("same.html")});
}

void KyrDiffTest::aMissingExchangeIsOneStepAndTheRestPairUp() {
    const QString shorter = file(QStringLiteral("shorter.jsonl"));
    QVERIFY(WriteAll(shorter, WithoutExchange(ReadAll(m_first), 3)));
    const auto diff = runKyr({QStringLiteral("diff"), m_first, shorter});
    QCOMPARE(diff.exitCode, 1);
    const QStringList lines = diff.out.trimmed().split(u'\n');
    QCOMPARE(lines.mid(2), (QStringList{
                               QStringLiteral("exchange 1 G1000 add/login: same"),
                               QStringLiteral("exchange 2 G1002 add/groom: same"),
                               QStringLiteral("exchange 3 G1002 add/groom: only in A"),
                               QStringLiteral("exchange 4 G1002 add/groom (B 3): same"),
                               QStringLiteral("exchange 5 G1099 update/config (B 4): same"),
                               QStringLiteral("exchange 6 G1004 remove/login (B 5): same"),
                               QStringLiteral("6 exchanges: 5 same, 0 different, 1 only in A, "
                                              "0 only in B"),
                           }));
    // The other way round it is one only in B, and a difference still.
    const auto back = runKyr({QStringLiteral("diff"), shorter, m_second});
    QCOMPARE(back.exitCode, 1);
    QCOMPARE(back.out.count(QStringLiteral(": only in B\n")), 1);
    QVERIFY(back.out.endsWith(
        QStringLiteral("6 exchanges: 5 same, 0 different, 0 only in A, 1 only in B\n")));
}

void KyrDiffTest::noiseSetsApartWhatChangesFromRunToRun() {
    const QString a = file(QStringLiteral("a.jsonl"));
    const QString again = file(QStringLiteral("a-again.jsonl"));  // A's firmware, another run
    const QString newer = file(QStringLiteral("newer.jsonl"));    // a newer firmware
    const QString rerun = file(QStringLiteral("rerun.jsonl"));    // A's firmware, a third run
    QVERIFY(WriteSession(
        a, Session(QStringLiteral("1-a"), QStringLiteral("M-1"), 100, QStringLiteral("5.0"))));
    QVERIFY(WriteSession(
        again, Session(QStringLiteral("1-cc"), QStringLiteral("M-3"), 250, QStringLiteral("5.0"))));
    QVERIFY(WriteSession(newer, Session(QStringLiteral("1-bbb"), QStringLiteral("M-2"), 999,
                                        QStringLiteral("5.1"))));
    QVERIFY(WriteSession(
        rerun, Session(QStringLiteral("1-d"), QStringLiteral("M-4"), 731, QStringLiteral("5.0"))));

    const auto plain = runKyr({QStringLiteral("diff"), a, newer});
    QCOMPARE(plain.exitCode, 1);
    QVERIFY(plain.out.endsWith(
        QStringLiteral("5 exchanges: 1 same, 4 different, 0 only in A, 0 only in B\n")));

    const QString html = file(QStringLiteral("noise.html"));
    const auto noise = runKyr({QStringLiteral("diff"), a, newer, QStringLiteral("--noise"), again,
                               QStringLiteral("--html"), html});
    QCOMPARE(noise.exitCode, 1);
    const QStringList lines = noise.out.trimmed().split(u'\n');
    QCOMPARE(lines.value(2), QStringLiteral("noise: %1 (its one segment)").arg(again));
    QVERIFY(lines.contains(QStringLiteral("exchange 2 G1002 add/groom: noise")));
    QVERIFY(
        lines.contains(QStringLiteral("  noise: answer /response/@uptime: \"100\" -> \"999\"")));
    QVERIFY(lines.contains(QStringLiteral("exchange 5 G1005 get/status: different")));
    QVERIFY(
        lines.contains(QStringLiteral("  answer /response/firmware/@version: \"5.0\" -> \"5.1\"")));
    QCOMPARE(lines.last(), QStringLiteral("5 exchanges: 1 same, 1 different, 0 only in A, 0 only "
                                          "in B, 3 noise"));
    // The report marks the changed attribute in both texts.
    const QString page = QString::fromUtf8(ReadAll(html));
    QVERIFY(page.contains(QStringLiteral("<mark>version=&quot;5.0&quot;</mark>")));
    QVERIFY(page.contains(QStringLiteral("<mark>version=&quot;5.1&quot;</mark>")));
    QVERIFY(page.contains(QStringLiteral("<th>noise</th><td>3</td>")));

    // The same firmware again: only noise, so nothing counts.
    const auto quiet = runKyr({QStringLiteral("diff"), a, rerun, QStringLiteral("--noise"), again});
    QVERIFY2(quiet.exitCode == 0, qPrintable(quiet.out));
    QVERIFY(quiet.out.endsWith(
        QStringLiteral("5 exchanges: 2 same, 0 different, 0 only in A, 0 only in B, 3 noise\n")));
}

void KyrDiffTest::bytesThatAreNotTextComeOutReadable() {
    SimProcess bad;
    QVERIFY(bad.start({QStringLiteral("--bad-bytes")}, QStringLiteral("pw")));
    const QString broken = file(QStringLiteral("bad-bytes.jsonl"));
    QVERIFY(record(bad, broken));
    QVERIFY(ReadAll(broken).size() > 0);
    const QString html = file(QStringLiteral("bad-bytes.html"));
    const auto diff =
        runKyr({QStringLiteral("diff"), m_first, broken, QStringLiteral("--html"), html});
    QCOMPARE(diff.exitCode, 1);
    const auto resend = runKyr({QStringLiteral("resend"), m_first, QStringLiteral("--to"),
                                QStringLiteral("127.0.0.1:%1").arg(bad.port())},
                               WithPassword());
    QCOMPARE(resend.exitCode, 1);
    const QByteArray page = ReadAll(html);
    for (const QByteArray& output : {diff.out.toUtf8(), resend.out.toUtf8(), page}) {
        QVERIFY(IsCleanText(output));
        QVERIFY(output.contains("\\x00"));
    }
    // The runner reads the processes' output as UTF-8: check the raw bytes too.
    QProcess raw;
    raw.start(QStringLiteral(KYR_EXE), {QStringLiteral("diff"), m_first, broken});
    QVERIFY(raw.waitForFinished(kyr::cli::test::kKyrPatience));
    QVERIFY(IsCleanText(raw.readAllStandardOutput()));
}

void KyrDiffTest::resendNamesItsTargetInHost() {
    SimProcess other;
    QVERIFY(other.start({}, QStringLiteral("pw")));
    QVERIFY(other.port() != m_sim.port());
    const QString resent = file(QStringLiteral("resent.jsonl"));
    const auto resend =
        runKyr({QStringLiteral("resend"), m_first, QStringLiteral("--to"),
                QStringLiteral("127.0.0.1:%1").arg(other.port()), QStringLiteral("--out"), resent},
               WithPassword());
    QVERIFY2(resend.exitCode == 0, qPrintable(resend.out + resend.err));
    const kyr::TranscriptReadResult read = kyr::ReadTranscriptFile(resent.toStdString());
    QVERIFY(read.ok);
    const std::string host = "\r\nHost: 127.0.0.1:" + std::to_string(other.port()) + "\r\n";
    int requests = 0;
    for (const kyr::Record& r : read.transcript.records) {
        if (r.dir == kyr::Direction::Tx) {
            ++requests;
            QVERIFY2(r.data.find(host) != std::string::npos, r.data.c_str());
        }
    }
    QCOMPARE(requests, 6);
    // Host follows from where the request went: no difference.
    const auto diff = runKyr({QStringLiteral("diff"), m_first, resent});
    QVERIFY2(diff.exitCode == 0, qPrintable(diff.out));
}

void KyrDiffTest::anUnwritableReportIsRefusedBeforeAnyWork() {
    const QString missing = file(QStringLiteral("no-such-folder/report.html"));
    const QString folder = file(QStringLiteral("a-folder"));
    QVERIFY(QDir().mkpath(folder));
    for (const QString& out : {missing, folder}) {
        const auto diff =
            runKyr({QStringLiteral("diff"), m_first, m_second, QStringLiteral("--html"), out});
        QCOMPARE(diff.exitCode, 2);
        QCOMPARE(diff.out, QString());
        QVERIFY2(diff.err.startsWith(QStringLiteral("kyr diff: ") + out + QStringLiteral(": ")),
                 qPrintable(diff.err));
    }
    QVERIFY(!QFile::exists(missing));
}

// A start tag of 100,000 attributes took Qt's reader most of a minute.
void KyrDiffTest::answersBeyondTheXmlLimitsAreComparedAsBytes() {
    QString wide = QStringLiteral("<response id=\"G1000\" status=\"ok\"");
    for (int i = 0; i < 100000; ++i) {
        wide += QStringLiteral(" a%1=\"x\"").arg(i);
    }
    wide += QStringLiteral("/>");
    const QString login = QStringLiteral(
        "<request id=\"G1000\" command=\"add\" category=\"login\"><user "
        "password=\"**\"/></request>");
    const QString w = file(QStringLiteral("wide.jsonl"));
    const QString w2 = file(QStringLiteral("wide-2.jsonl"));
    QVERIFY(WriteSession(w, {{login, wide}}));
    QVERIFY(WriteSession(w2, {{login, QString(wide).replace(QStringLiteral("a99999=\"x\""),
                                                            QStringLiteral("a99999=\"y\""))}}));
    const QString note = QStringLiteral(
        "answer body not read as XML (more than 64 attributes in one element in A); compared as "
        "bytes");
    const auto diff = runKyr({QStringLiteral("diff"), w, w2});
    QCOMPARE(diff.exitCode, 1);
    QVERIFY2(diff.out.contains(QStringLiteral("\n  answer body: differs at byte ")),
             qPrintable(diff.out));
    QVERIFY2(diff.out.contains(QStringLiteral("\n  note: ") + note + u'\n'), qPrintable(diff.out));
    // The same bytes need no reading: the same, and nothing to note.
    const auto same = runKyr({QStringLiteral("diff"), w, w});
    QCOMPARE(same.exitCode, 0);
    QVERIFY(!same.out.contains(QStringLiteral("note:")));

    // Sent again to the simulator, whose answer is a small one.
    const auto resend = runKyr({QStringLiteral("resend"), w, QStringLiteral("--to"),
                                QStringLiteral("127.0.0.1:%1").arg(m_sim.port())},
                               WithPassword());
    QCOMPARE(resend.exitCode, 1);
    QVERIFY2(resend.out.contains(QStringLiteral("exchange 1 G1000 add/login: different: ")),
             qPrintable(resend.out));
    QVERIFY2(resend.out.contains(QStringLiteral(" (") + note.mid(QStringLiteral("answer ").size()) +
                                 QStringLiteral(")\n")),
             qPrintable(resend.out));
}

// Two recordings in one file: every segment is read unless --segment picks one.
void KyrDiffTest::everySegmentIsComparedOrTheOnePicked() {
    const QString both = file(QStringLiteral("both.jsonl"));
    QVERIFY(WriteAll(both, ReadAll(m_first) + ReadAll(m_second)));
    const auto all = runKyr({QStringLiteral("diff"), both, both});
    QCOMPARE(all.exitCode, 0);
    QVERIFY(all.out.startsWith(
        QStringLiteral("A: %1 (all 2 segments)\nB: %1 (all 2 segments)\n").arg(both)));
    QVERIFY(all.out.endsWith(
        QStringLiteral("12 exchanges: 12 same, 0 different, 0 only in A, 0 only in B\n")));
    const auto longer = runKyr({QStringLiteral("diff"), both, m_first});
    QCOMPARE(longer.exitCode, 1);
    QVERIFY(longer.out.endsWith(
        QStringLiteral("12 exchanges: 6 same, 0 different, 6 only in A, 0 only in B\n")));
    const auto second = runKyr(
        {QStringLiteral("diff"), both, m_first, QStringLiteral("--segment"), QStringLiteral("2")});
    QCOMPARE(second.exitCode, 2);  // m_first has one segment only
    QCOMPARE(
        second.err,
        QStringLiteral("kyr diff: %1: there is no segment 2: the file holds 1\n").arg(m_first));
    const auto picked = runKyr(
        {QStringLiteral("diff"), both, both, QStringLiteral("--segment"), QStringLiteral("2")});
    QCOMPARE(picked.exitCode, 0);
    QVERIFY(picked.out.startsWith(QStringLiteral("A: %1 (segment 2 of 2)\n").arg(both)));
    QVERIFY(picked.out.endsWith(
        QStringLiteral("6 exchanges: 6 same, 0 different, 0 only in A, 0 only in B\n")));
    const auto resend = runKyr({QStringLiteral("resend"), both, QStringLiteral("--to"),
                                QStringLiteral("127.0.0.1:%1").arg(m_sim.port())},
                               WithPassword());
    QVERIFY2(resend.exitCode == 0, qPrintable(resend.out + resend.err));
    QVERIFY(resend.out.startsWith(QStringLiteral("resending %1 (all 2 segments) to ").arg(both)));
    QVERIFY(resend.out.endsWith(QStringLiteral("12 exchanges: 12 same, 0 different\n")));
}

void KyrDiffTest::aSegmentTheFileLacksIsRefused() {
    const auto diff = runKyr({QStringLiteral("diff"), m_first, m_second,
                              QStringLiteral("--segment"), QStringLiteral("2")});
    QCOMPARE(diff.exitCode, 2);
    QCOMPARE(
        diff.err,
        QStringLiteral("kyr diff: %1: there is no segment 2: the file holds 1\n").arg(m_first));
    const auto zero =
        runKyr({QStringLiteral("resend"), m_first, QStringLiteral("--to"),
                QStringLiteral("127.0.0.1:1"), QStringLiteral("--segment"), QStringLiteral("0")});
    QCOMPARE(zero.exitCode, 2);
    QCOMPARE(zero.err, QStringLiteral("kyr resend: --segment takes a number from 1\n"));
}

// The files are compared as they are read, so a bad line deep in one is
// found after many pairs: still nothing but the error is printed, no report
// is left, and when both files are bad the first named is the one reported.
void KyrDiffTest::aBadLineAfterManyExchangesGivesItsErrorAlone() {
    QByteArray many;
    for (int i = 0; i < 50; ++i) {
        many += ReadAll(m_second);
    }
    const QString longB = file(QStringLiteral("long-b.jsonl"));
    QVERIFY(WriteAll(longB, many + "{broken\n"));
    const int badLine = static_cast<int>(many.count('\n')) + 1;
    const QString longA = file(QStringLiteral("long-a.jsonl"));
    QVERIFY(WriteAll(longA, many + "{broken too\n"));
    const QString html = file(QStringLiteral("bad-late.html"));
    const auto diff =
        runKyr({QStringLiteral("diff"), m_first, longB, QStringLiteral("--html"), html});
    QCOMPARE(diff.exitCode, 2);
    QCOMPARE(diff.out, QString());
    QCOMPARE(diff.err, QStringLiteral("kyr diff: %1:%2: not valid JSON\n").arg(longB).arg(badLine));
    QVERIFY(!QFile::exists(html));
    const auto both = runKyr({QStringLiteral("diff"), longA, longB});
    QCOMPARE(both.exitCode, 2);
    QCOMPARE(both.out, QString());
    QCOMPARE(both.err, QStringLiteral("kyr diff: %1:%2: not valid JSON\n").arg(longA).arg(badLine));
}

QTEST_GUILESS_MAIN(KyrDiffTest)
#include "kyr_diff_test.moc"
