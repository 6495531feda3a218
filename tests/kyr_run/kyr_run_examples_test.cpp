#include <QDir>
#include <QFile>
#include <QTest>

#include "kyr_run_process.h"
#include "sim_process.h"

using kyr::sim::test::SimProcess;
using kyr::test::KyrRun;
using kyr::test::RunKyr;

// The example plans of the package, run as a user would run them: against a
// simulator with its defaults and the console's default services. So no
// example can stop working unnoticed.
class KyrRunExamplesTest : public QObject {
    Q_OBJECT
  private slots:
    void everyExamplePlanPasses_data();
    void everyExamplePlanPasses();
    void thePlansGuideShowsAnExampleThatIsShipped();
};

void KyrRunExamplesTest::everyExamplePlanPasses_data() {
    QTest::addColumn<QString>("plan");
    const QDir examples(QStringLiteral(KYR_EXAMPLE_PLANS));
    const QStringList plans = examples.entryList({QStringLiteral("*.plan")}, QDir::Files);
    QVERIFY(plans.size() >= 3);
    for (const QString& name : plans) {
        QTest::newRow(qPrintable(name)) << examples.filePath(name);
    }
}

void KyrRunExamplesTest::everyExamplePlanPasses() {
    QFETCH(QString, plan);
    SimProcess sim;
    QVERIFY(sim.start());
    const QString password;  // the simulator's default: empty
    const KyrRun run = RunKyr({QStringLiteral("run"), plan, QStringLiteral("--to"),
                               QStringLiteral("127.0.0.1:%1").arg(sim.port())},
                              &password);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QVERIFY(run.lines().last().endsWith(QStringLiteral(" passed, 0 failed")));
    QVERIFY(sim.isHealthy());
}

// The example in docs/plans.md is the shipped after-firmware-drop.plan, word
// for word, so what the guide shows is what the test above runs.
void KyrRunExamplesTest::thePlansGuideShowsAnExampleThatIsShipped() {
    QFile guide(QStringLiteral(KYR_PLANS_GUIDE));
    QVERIFY(guide.open(QIODevice::ReadOnly));
    const QByteArray text = guide.readAll();
    const qsizetype heading = text.indexOf("### Example\n");
    QVERIFY(heading >= 0);
    const qsizetype start = text.indexOf("```text\n", heading);
    QVERIFY(start >= 0);
    const qsizetype end = text.indexOf("```\n", start + 8);
    QVERIFY(end > start);
    const QByteArray shown = text.mid(start + 8, end - start - 8);
    QFile example(QDir(QStringLiteral(KYR_EXAMPLE_PLANS))
                      .filePath(QStringLiteral("after-firmware-drop.plan")));
    QVERIFY(example.open(QIODevice::ReadOnly));
    QCOMPARE(shown, example.readAll());
}

QTEST_GUILESS_MAIN(KyrRunExamplesTest)
#include "kyr_run_examples_test.moc"
