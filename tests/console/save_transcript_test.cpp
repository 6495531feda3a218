// The Exchanges window's Save transcript when the disk says no: a file that
// cannot be made, a write that fails half way, a rename that fails. Each is
// said in a message box, no temporary file stays and the file that was
// there before is left as it was; a failure is never taken for a save.
#include <sys/resource.h>
#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "console/exchanges_window.h"
#include "console/session_recorder.h"
#include "console_driver.h"
#include "loopback_peer.h"
#include "message_box_watcher.h"

using kyr::ExchangesWindow;
using kyr::test::ConsoleDriver;
using kyr::test::LoopbackPeer;
using kyr::test::MessageBoxWatcher;

class SaveTranscriptTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void aSaveThatWorksSaysNothing();
    void aFileThatCannotBeMadeIsSaid();
    void aWriteThatFailsIsSaidAndTheOldFileStays();
    void aRenameThatFailsIsSaid();

  private:
    QString path(const char* name) const { return m_dir->filePath(QLatin1String(name)); }
    QStringList filesLeft() const {
        return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    // Save transcript to `target`; the boxes it showed.
    QList<MessageBoxWatcher::Seen> save(const QString& target, bool expectSaved);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LoopbackPeer> m_peer;
    std::unique_ptr<ConsoleDriver> m_console;
    ExchangesWindow* m_window = nullptr;
};

namespace {

constexpr int kPatience = 15000;

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot open)");
}

// Files this process writes end at `bytes`; a write past it fails with
// EFBIG ("File too large") instead of killing the process.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit m_before{};
    void (*m_handler)(int) = nullptr;
};

}  // namespace

void SaveTranscriptTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_peer = std::make_unique<LoopbackPeer>();
    LoopbackPeer* peer = m_peer.get();
    peer->setResponder([peer](const QByteArray&) {
        peer->send("HTTP/1.1 200 OK\r\nContent-Length: 22\r\n\r\n<response id=\"G1099\"/>");
    });
    m_console = std::make_unique<ConsoleDriver>(kyr::test::TemporarySettingsPath());
    QVERIFY(m_console->connectTo(m_peer->port()));
    m_console->click(QStringLiteral("Command1_0"));
    // connect, connected, the request and its answer
    QTRY_COMPARE_WITH_TIMEOUT(m_console->window().Recorder().Store().Size(), std::size_t{4},
                              kPatience);
    m_console->window().findChild<QAction*>(QStringLiteral("actExchanges"))->trigger();
    m_window = m_console->window().findChild<ExchangesWindow*>(QStringLiteral("frmExchanges"));
    QVERIFY(m_window != nullptr);
}

void SaveTranscriptTest::cleanup() {
    m_console.reset();
    m_peer.reset();
    m_dir.reset();
}

QList<MessageBoxWatcher::Seen> SaveTranscriptTest::save(const QString& target, bool expectSaved) {
    MessageBoxWatcher boxes;
    const bool saved = m_window->SaveTranscriptAndSay(target);
    [&] { QCOMPARE(saved, expectSaved); }();
    return boxes.seen();
}

void SaveTranscriptTest::aSaveThatWorksSaysNothing() {
    const QString target = path("session.jsonl");
    QVERIFY(save(target, true).isEmpty());
    QCOMPARE(ReadFile(target).count('\n'), 5);  // the header and four records
    QCOMPARE(filesLeft(), QStringList{QStringLiteral("session.jsonl")});
}

void SaveTranscriptTest::aFileThatCannotBeMadeIsSaid() {
    const QString target = path("no/such/folder/session.jsonl");
    const auto seen = save(target, false);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QStringLiteral("Save transcript"));
    QCOMPARE(seen[0].icon, QMessageBox::Warning);
    QCOMPARE(seen[0].text, QStringLiteral("The transcript was not saved.\n") + target +
                               QStringLiteral(": No such file or directory"));
    QVERIFY(filesLeft().isEmpty());
}

void SaveTranscriptTest::aWriteThatFailsIsSaidAndTheOldFileStays() {
    const QString target = path("session.jsonl");
    WriteFile(target, "the transcript saved before\n");
    QList<MessageBoxWatcher::Seen> seen;
    {
        // Room for the header line and not for the records after it.
        FileSizeLimit limit(200);
        seen = save(target, false);
    }
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QStringLiteral("Save transcript"));
    QCOMPARE(seen[0].text, QStringLiteral("The transcript was not saved.\n") + target +
                               QStringLiteral(": File too large"));
    QCOMPARE(ReadFile(target), QByteArray("the transcript saved before\n"));
    QCOMPARE(filesLeft(), QStringList{QStringLiteral("session.jsonl")});
}

void SaveTranscriptTest::aRenameThatFailsIsSaid() {
    // A folder of that name: the temporary file is written, and cannot take its place.
    const QString target = path("session.jsonl");
    QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
    const auto seen = save(target, false);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, QStringLiteral("The transcript was not saved.\n") + target +
                               QStringLiteral(": Is a directory"));
    QCOMPARE(filesLeft(), QStringList{QStringLiteral("session.jsonl")});
    QVERIFY(QFileInfo(target).isDir());
}

QTEST_MAIN(SaveTranscriptTest)
#include "save_transcript_test.moc"
