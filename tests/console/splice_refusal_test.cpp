// A splice row refused for a missing id: the box keeps its designed words,
// and the session record says which row it was.
#include <QTest>

#include "console/session_recorder.h"
#include "console_driver.h"
#include "message_box_watcher.h"

using kyr::test::ConsoleDriver;
using kyr::test::MessageBoxWatcher;

class SpliceRefusalTest : public QObject {
    Q_OBJECT
  private slots:
    void theRefusedRowIsNamedInTheRecord_data();
    void theRefusedRowIsNamedInTheRecord();
};

void SpliceRefusalTest::theRefusedRowIsNamedInTheRecord_data() {
    QTest::addColumn<QString>("emptied");
    QTest::addColumn<QString>("sweep");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("record");
    // Row 3 splices service 2 onto service 5; All Out splices service 5 onto itself.
    QTest::newRow("source input line")
        << QStringLiteral("txtIn_3") << QStringLiteral("cmbSplice")
        << QStringLiteral("Please enter the Input Line ID for the source service")
        << QStringLiteral(
               "input refused: splice row 3 (source service 2, destination service 5): "
               "Please enter the Input Line ID for the source service");
    QTest::newRow("destination output program")
        << QStringLiteral("txtOut_14") << QStringLiteral("cmbSplice")
        << QStringLiteral("Please enter the Output Program ID for the destination service")
        << QStringLiteral(
               "input refused: splice row 3 (source service 2, destination service 5): "
               "Please enter the Output Program ID for the destination service");
    QTest::newRow("all out, the destination's own input mux")
        << QStringLiteral("txtIn_13") << QStringLiteral("cmdHome")
        << QStringLiteral("Please enter the Input Mux ID for the source service")
        << QStringLiteral(
               "input refused: splice row 3 (source service 5, destination service 5): "
               "Please enter the Input Mux ID for the source service");
}

void SpliceRefusalTest::theRefusedRowIsNamedInTheRecord() {
    QFETCH(QString, emptied);
    QFETCH(QString, sweep);
    QFETCH(QString, message);
    QFETCH(QString, record);
    ConsoleDriver c(kyr::test::EightDistinctServices());
    c.setText(emptied, QString());
    c.select(QStringLiteral("cmbSrc_2"), 2);
    c.select(QStringLiteral("cmbDes_2"), 5);
    MessageBoxWatcher boxes;
    c.click(sweep);
    QCOMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.seen()[0].title, QStringLiteral("Error"));
    QCOMPARE(boxes.seen()[0].text, message);  // the designed words, no row in them
    const kyr::SessionStore& store = c.window().Recorder().Store();
    QCOMPARE(store.Size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(store.Back().event), record);
}

QTEST_MAIN(SpliceRefusalTest)
#include "splice_refusal_test.moc"
