// A transcript file of several recordings (segments) in the Exchanges
// window: every one can be shown, and the window says which it shows.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "console/exchanges_model.h"
#include "console/exchanges_window.h"
#include "console/session_recorder.h"
#include "console_driver.h"
#include "transcript/transcript_reader.h"
#include "transcript/transcript_writer.h"

using kyr::ExchangesWindow;
using kyr::test::ConsoleDriver;

class ExchangesSegmentsTest : public QObject {
    Q_OBJECT
  private slots:
    void everySegmentIsShownAndNamed();
    void aFileOfOneSegmentHasNoChooser();
};

namespace {

kyr::Record Event(std::uint64_t seq, std::string text) {
    kyr::Record r;
    r.seq = seq;
    r.tUs = static_cast<std::int64_t>(seq) * 10;
    r.time = "2026-12-25T23:00:00.000Z";
    r.conn = 1;
    r.event = std::move(text);
    return r;
}

// Segments of `counts[i]` events each, the device of segment i "dev<i>:80".
QString FileOf(const QTemporaryDir& dir, const std::vector<int>& counts) {
    const QString path = dir.filePath(QStringLiteral("night.jsonl"));
    for (std::size_t s = 0; s < counts.size(); ++s) {
        kyr::TranscriptWriter writer;
        std::string error;
        const kyr::TranscriptHeader header{
            1, QStringLiteral("2026-12-25T2%1:00:00.000Z").arg(s).toStdString(),
            "kyr-console 0.0.25", QStringLiteral("dev%1:80").arg(s + 1).toStdString()};
        writer.Open(
            path.toStdString(), header, error,
            s == 0 ? kyr::TranscriptWriter::Mode::Replace : kyr::TranscriptWriter::Mode::Append);
        for (int i = 1; i <= counts[s]; ++i) {
            const QString text = QStringLiteral("e%1.%2").arg(s + 1).arg(i);
            writer.Append(Event(static_cast<std::uint64_t>(i), text.toStdString()));
        }
    }
    return path;
}

ExchangesWindow* OpenWindow(ConsoleDriver& c) {
    c.window().findChild<QAction*>(QStringLiteral("actExchanges"))->trigger();
    return c.window().findChild<ExchangesWindow*>(QStringLiteral("frmExchanges"));
}

}  // namespace

void ExchangesSegmentsTest::everySegmentIsShownAndNamed() {
    QTemporaryDir dir;
    const QString path = FileOf(dir, {2, 3, 1});
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    ExchangesWindow* window = OpenWindow(c);
    QString error;
    QVERIFY2(window->OpenTranscript(path, &error), qPrintable(error));
    QCOMPARE(window->SegmentCount(), std::size_t{3});
    auto* table = window->findChild<QTableView*>(QStringLiteral("tblExchanges"));
    auto* info = window->findChild<QLabel*>(QStringLiteral("lblExchangeInfo"));
    auto* chooser = window->findChild<QComboBox*>(QStringLiteral("cmbTranscriptSegment"));
    QVERIFY(chooser->isVisibleTo(window));
    QCOMPARE(chooser->count(), 3);
    QCOMPARE(chooser->itemText(1), QStringLiteral("Segment 2: dev2:80, 2026-12-25T21:00:00.000Z"));

    struct Shown {
        int rows;
        QString lastEvent;
        QString where;  // as the title and the info line say it
        QString device;
    };
    const auto check = [&](const Shown& shown) {
        QCOMPARE(table->model()->rowCount(), shown.rows);
        QCOMPARE(table->model()
                     ->index(shown.rows - 1, kyr::ExchangesModel::kFirstLine)
                     .data()
                     .toString(),
                 shown.lastEvent);
        QCOMPARE(window->windowTitle(), QStringLiteral("Exchanges \u2014 night.jsonl, ") +
                                            shown.where + QStringLiteral(" (kyr-console 0.0.25, ") +
                                            shown.device + u')');
        QVERIFY2(info->text().startsWith(QStringLiteral("night.jsonl (read only), ") + shown.where +
                                         QStringLiteral(": %1 records").arg(shown.rows)),
                 qPrintable(info->text()));
    };
    check({2, QStringLiteral("e1.2"), QStringLiteral("segment 1 of 3, from line 1"),
           QStringLiteral("dev1:80")});
    emit chooser->activated(2);  // as when the user picks it
    check({1, QStringLiteral("e3.1"), QStringLiteral("segment 3 of 3, from line 8"),
           QStringLiteral("dev3:80")});
    window->ShowSegment(1);
    QCOMPARE(chooser->currentIndex(), 1);
    check({3, QStringLiteral("e2.3"), QStringLiteral("segment 2 of 3, from line 4"),
           QStringLiteral("dev2:80")});

    // Saving keeps the segment shown, with its own header.
    const QString saved = dir.filePath(QStringLiteral("second.jsonl"));
    QVERIFY2(window->SaveTranscript(saved, &error), qPrintable(error));
    const kyr::TranscriptReadResult read = kyr::ReadTranscriptFile(saved.toStdString());
    QVERIFY2(read.ok, read.error.Text().c_str());
    QCOMPARE(read.transcript.segments.size(), std::size_t{1});
    QCOMPARE(read.transcript.header.device, std::string("dev2:80"));
    QCOMPARE(read.transcript.records.size(), std::size_t{3});

    window->ShowLiveSession();
    QVERIFY(!chooser->isVisibleTo(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("Exchanges"));
}

void ExchangesSegmentsTest::aFileOfOneSegmentHasNoChooser() {
    QTemporaryDir dir;
    const QString path = FileOf(dir, {2});
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    ExchangesWindow* window = OpenWindow(c);
    QString error;
    QVERIFY2(window->OpenTranscript(path, &error), qPrintable(error));
    QCOMPARE(window->SegmentCount(), std::size_t{1});
    QVERIFY(!window->findChild<QComboBox*>(QStringLiteral("cmbTranscriptSegment"))
                 ->isVisibleTo(window));
    QCOMPARE(window->windowTitle(),
             QStringLiteral("Exchanges \u2014 night.jsonl (kyr-console 0.0.25, dev1:80)"));
}

QTEST_MAIN(ExchangesSegmentsTest)
#include "exchanges_segments_test.moc"
