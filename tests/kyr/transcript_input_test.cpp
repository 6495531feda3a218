// How a command says which segments of a file it reads.

#include <QTest>

#include "kyr/transcript_input.h"

namespace {

kyr::Transcript TwoSegments() {
    const kyr::TranscriptReadResult r = kyr::ParseTranscriptText(
        "{\"kyr_transcript\":1,\"created\":\"C1\",\"tool\":\"kyr record 1\",\"device\":\"h:1\"}\n"
        "{\"seq\":1,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":\"connect\"}\n"
        "{\"kyr_transcript\":1,\"created\":\"C2\",\"tool\":\"kyr-console\\u0007 2\","
        "\"device\":\"h:2\"}\n",
        "f");
    return r.transcript;
}

class TranscriptInputTest : public QObject {
    Q_OBJECT
  private slots:
    void segmentsAreNamedByNumberLineAndHeader() {
        const kyr::Transcript t = TwoSegments();
        QCOMPARE(t.segments.size(), std::size_t{2});
        QCOMPARE(kyr::cli::SegmentName(t, 1),
                 QStringLiteral("segment 1 of 2 (line 1: device h:1, kyr record 1, created C1)"));
        // Header texts come from the file: shown by the one rule.
        QCOMPARE(kyr::cli::SegmentName(t, 2),
                 QStringLiteral("segment 2 of 2 (line 3: device h:2, kyr-console\\x07 2, "
                                "created C2)"));
        QCOMPARE(kyr::cli::SegmentChoiceNote(QStringLiteral("F"), t, 0),
                 QStringLiteral("F: all 2 segments"));
        QCOMPARE(kyr::cli::SegmentChoiceNote(QStringLiteral("F"), t, 2),
                 QStringLiteral("F: segment 2 of 2 (line 3: device h:2, kyr-console\\x07 2, "
                                "created C2)"));
        QCOMPARE(kyr::cli::SegmentsSummary(QStringLiteral("F"), 1, 1),
                 QStringLiteral("F: 1 segment, 1 record"));
    }
    void aChosenSegmentIsOneOfTheFile() {
        const kyr::Transcript t = TwoSegments();
        const auto all =
            kyr::cli::ChooseSegments(QStringLiteral("kyr x"), QStringLiteral("F"), t, 0);
        QVERIFY(all && all->size() == 2 && all->at(1) == &t.segments[1]);
        const auto second =
            kyr::cli::ChooseSegments(QStringLiteral("kyr x"), QStringLiteral("F"), t, 2);
        QVERIFY(second && second->size() == 1 && second->front() == &t.segments[1]);
        QVERIFY(!kyr::cli::ChooseSegments(QStringLiteral("kyr x"), QStringLiteral("F"), t, 3));
    }
};

}  // namespace

QTEST_GUILESS_MAIN(TranscriptInputTest)
#include "transcript_input_test.moc"
