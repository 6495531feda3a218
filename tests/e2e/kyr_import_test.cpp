#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "console_driver.h"
#include "kyr_process.h"
#include "sim_process.h"
#include "transcript/transcript_reader.h"

using kyr::cli::test::KyrProcess;
using kyr::cli::test::runKyr;
using kyr::sim::test::kPatience;
using kyr::sim::test::SimProcess;
using kyr::test::ConsoleDriver;

namespace {

const QString kPassword = QStringLiteral("Se<r&t7");

// A login and an eight-row sweep through the console's controls.
bool RunSession(ConsoleDriver& c) {
    c.setText(QStringLiteral("txtPass"), kPassword);
    c.click(QStringLiteral("cmdLogIn"));
    if (!QTest::qWaitFor([&] { return !c.window().State().session.sessionId.empty(); },
                         kPatience)) {
        return false;
    }
    for (int r = 0; r < 8; ++r) {
        c.select(QStringLiteral("cmbSrc_%1").arg(r), r + 1);
        c.select(QStringLiteral("cmbDes_%1").arg(r), 8 - r);
    }
    c.click(QStringLiteral("cmbSplice"));
    return QTest::qWaitFor([&] { return c.window().State().sweepCursor.Row() == 8; }, kPatience);
}

// tcpdump writing what crosses loopback to one port, packet by packet.
class LoopbackCapture {
  public:
    bool start(const QString& file, quint16 port) {
        m_process.setProgram(QStringLiteral("tcpdump"));
        m_process.setArguments({QStringLiteral("-i"), QStringLiteral("lo"), QStringLiteral("-U"),
                                QStringLiteral("--immediate-mode"), QStringLiteral("-Z"),
                                QStringLiteral("root"), QStringLiteral("-w"), file,
                                QStringLiteral("tcp port %1").arg(port)});
        m_process.start();
        if (!m_process.waitForStarted(kPatience)) {
            return false;
        }
        // It captures once it says it listens.
        return QTest::qWaitFor(
            [&] {
                m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
                return m_err.contains(QStringLiteral("listening on"));
            },
            kPatience);
    }
    bool stop() {
        m_process.terminate();
        return m_process.waitForFinished(kPatience) && m_process.exitCode() == 0;
    }
    QString err() const { return m_err; }

  private:
    QProcess m_process;
    QString m_err;
};

QString Fixture(const QString& name) {
    return QStringLiteral(KYR_CAPTURE_FIXTURES) + QLatin1Char('/') + name;
}

}  // namespace

class KyrImportTest : public QObject {
    Q_OBJECT

  private slots:
    // Every test its own folder.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void aLoopbackCaptureOfASessionImportsAsItsRecording();
    void theCommittedCaptureImportsAsItsRecording();
    void everyCommittedCaptureIsARealCapture();
    void badInputIsRefusedWithOneLine();

  private:
    QString file(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The console through kyr record to kyr-sim, with tcpdump on loopback: the
// capture of record's side to the simulator, imported, is the recording.
void KyrImportTest::aLoopbackCaptureOfASessionImportsAsItsRecording() {
    if (QStandardPaths::findExecutable(QStringLiteral("tcpdump")).isEmpty() || geteuid() != 0) {
        QSKIP("needs tcpdump and the right to capture (root); the committed capture stands in");
    }
    SimProcess sim;
    QVERIFY(sim.start({}, kPassword));
    const QString capture = file(QStringLiteral("session.pcap"));
    const QString recorded = file(QStringLiteral("session.jsonl"));
    LoopbackCapture tcpdump;
    QVERIFY2(tcpdump.start(capture, sim.port()), qPrintable(tcpdump.err()));
    {
        KyrProcess record;
        QVERIFY(record.start({QStringLiteral("record"), QStringLiteral("--listen"),
                              QStringLiteral("127.0.0.1:0"), QStringLiteral("--to"),
                              QStringLiteral("127.0.0.1:%1").arg(sim.port()),
                              QStringLiteral("--out"), recorded}));
        {
            ConsoleDriver console(kyr::test::EightDistinctServices());
            QVERIFY(console.connectTo(record.port()));
            QVERIFY(RunSession(console));
        }
        QTRY_VERIFY_WITH_TIMEOUT(record.out().count(QStringLiteral(" conn 1 ")) == 9, kPatience);
        QCOMPARE(record.terminate(), 0);
    }
    QVERIFY2(tcpdump.stop(), qPrintable(tcpdump.err()));
    // To remake the committed pair: KYR_SAVE_CAPTURE=DIR ctest -R test_kyr_import
    const QString save = qEnvironmentVariable("KYR_SAVE_CAPTURE");
    if (!save.isEmpty()) {
        QFile::copy(capture, QDir(save).filePath(QStringLiteral("console_session.pcap")));
        QFile::copy(recorded, QDir(save).filePath(QStringLiteral("console_session.jsonl")));
    }

    // No --port: the simulator's port is found by its first request.
    const QString imported = file(QStringLiteral("imported.jsonl"));
    const auto import =
        runKyr({QStringLiteral("import"), capture, QStringLiteral("--out"), imported});
    QVERIFY2(import.exitCode == 0, qPrintable(import.err));
    QVERIFY2(
        import.out.contains(QStringLiteral("device 127.0.0.1:%1, 1 connection(s)").arg(sim.port())),
        qPrintable(import.out));
    const auto diff =
        runKyr({QStringLiteral("diff"), QStringLiteral("--strict"), recorded, imported});
    QVERIFY2(diff.exitCode == 0, qPrintable(diff.out + diff.err));
    QVERIFY(diff.out.contains(QStringLiteral("9 same, 0 different")));

    // The capture holds the password as sent; the imported transcript never.
    const kyr::TranscriptReadResult read = kyr::ReadTranscriptFile(imported.toStdString());
    QVERIFY(read.ok);
    for (const kyr::Record& r : read.transcript.records) {
        QVERIFY(r.data.find("Se&lt;r&amp;t7") == std::string::npos);
    }
}

// Made by the test above on loopback (see KYR_SAVE_CAPTURE): where tcpdump
// cannot run, the same comparison on the capture it wrote.
void KyrImportTest::theCommittedCaptureImportsAsItsRecording() {
    const QString imported = file(QStringLiteral("imported.jsonl"));
    const auto import =
        runKyr({QStringLiteral("import"), Fixture(QStringLiteral("console_session.pcap")),
                QStringLiteral("--out"), imported});
    QVERIFY2(import.exitCode == 0, qPrintable(import.err));
    const auto diff = runKyr({QStringLiteral("diff"), QStringLiteral("--strict"),
                              Fixture(QStringLiteral("console_session.jsonl")), imported});
    QVERIFY2(diff.exitCode == 0, qPrintable(diff.out + diff.err));
    QVERIFY(diff.out.contains(QStringLiteral("9 same, 0 different")));
}

void KyrImportTest::everyCommittedCaptureIsARealCapture() {
    if (QStandardPaths::findExecutable(QStringLiteral("tshark")).isEmpty()) {
        QSKIP("tshark is not installed (scripts/test.sh installs it)");
    }
    const QStringList captures =
        QDir(QStringLiteral(KYR_CAPTURE_FIXTURES))
            .entryList({QStringLiteral("*.pcap"), QStringLiteral("*.pcapng")});
    QVERIFY(captures.size() >= 8);
    for (const QString& name : captures) {
        QProcess tshark;
        tshark.start(QStringLiteral("tshark"), {QStringLiteral("-r"), Fixture(name)});
        QVERIFY(tshark.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(tshark.readAllStandardError());
        if (name == QStringLiteral("truncated.pcap")) {
            QVERIFY2(err.contains(QStringLiteral("cut short")), qPrintable(err));
            continue;
        }
        QVERIFY2(tshark.exitCode() == 0, qPrintable(name + QStringLiteral(": ") + err));
        QVERIFY2(!tshark.readAllStandardOutput().isEmpty(), qPrintable(name));
    }
}

void KyrImportTest::badInputIsRefusedWithOneLine() {
    const QString out = file(QStringLiteral("t.jsonl"));
    QFile notCapture(file(QStringLiteral("notes.txt")));
    QVERIFY(notCapture.open(QIODevice::WriteOnly));
    notCapture.write("hello\n");
    notCapture.close();
    const struct {
        QStringList arguments;
        int exitCode;
        QString message;
    } cases[] = {
        {{Fixture(QStringLiteral("wifi.pcap")), QStringLiteral("--out"), out},
         2,
         QStringLiteral("link type IEEE802_11")},
        {{notCapture.fileName(), QStringLiteral("--out"), out},
         2,
         QStringLiteral("not a packet capture")},
        {{file(QStringLiteral("none.pcap")), QStringLiteral("--out"), out},
         2,
         QStringLiteral("no such file")},
        {{Fixture(QStringLiteral("repair.pcap"))}, 2, QStringLiteral("--out FILE is needed")},
        {{Fixture(QStringLiteral("repair.pcap")), QStringLiteral("--out"), out,
          QStringLiteral("--port"), QStringLiteral("99999")},
         2,
         QStringLiteral("--port takes")},
        {{Fixture(QStringLiteral("repair.pcap")), QStringLiteral("--out"), out,
          QStringLiteral("--device"), QStringLiteral("127.0.0.1:9")},
         2,
         QStringLiteral("no connection to a device")},
    };
    for (const auto& c : cases) {
        const auto r = runKyr(QStringList{QStringLiteral("import")} + c.arguments);
        QCOMPARE(r.exitCode, c.exitCode);
        QVERIFY2(r.err.contains(c.message), qPrintable(r.err));
        QCOMPARE(r.err.trimmed().count(QLatin1Char('\n')), 0);
        QVERIFY(!QFile::exists(out));
    }
    // A capture cut mid-packet: what came before it, and a warning that says where.
    const auto cut = runKyr({QStringLiteral("import"), Fixture(QStringLiteral("truncated.pcap")),
                             QStringLiteral("--out"), out});
    QCOMPARE(cut.exitCode, 0);
    QVERIFY2(cut.err.contains(QStringLiteral("cut short after packet 3")), qPrintable(cut.err));
    // An existing transcript is not replaced without --force.
    const auto again = runKyr({QStringLiteral("import"), Fixture(QStringLiteral("repair.pcap")),
                               QStringLiteral("--out"), out});
    QCOMPARE(again.exitCode, 2);
    QVERIFY2(again.err.contains(QStringLiteral("--force")), qPrintable(again.err));
    const auto forced = runKyr({QStringLiteral("import"), Fixture(QStringLiteral("repair.pcap")),
                                QStringLiteral("--out"), out, QStringLiteral("--force")});
    QCOMPARE(forced.exitCode, 0);
    QVERIFY2(forced.err.contains(QStringLiteral("20 lost")), qPrintable(forced.err));
}

QTEST_MAIN(KyrImportTest)
#include "kyr_import_test.moc"
