// Makes the user guide's pictures of the real windows: the console connected
// and logged in to kyr-sim after a sweep, the Exchanges window on that sweep,
// and the Hex view of a binary answer. scripts/screenshots.sh runs it on a
// virtual display: kyr-screenshots OUT_FOLDER
#include <QAction>
#include <QApplication>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <cstdio>

#include "console/exchanges_window.h"
#include "console/session_recorder.h"
#include "console/startup_style.h"
#include "console_driver.h"
#include "loopback_peer.h"
#include "sim_process.h"

using kyr::ExchangesWindow;
using kyr::sim::test::kPatience;
using kyr::test::ConsoleDriver;

namespace {

bool Fail(const char* what) {
    std::fprintf(stderr, "kyr-screenshots: %s\n", what);
    return false;
}

bool Save(QWidget* widget, const QString& folder, const char* name) {
    QTest::qWait(300);  // every pending paint done
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    if (!widget->grab().save(path)) {
        return Fail("could not write a picture");
    }
    std::printf("saved %s\n", qPrintable(path));
    return true;
}

bool SweepAgainstTheSimulator(ConsoleDriver& c, kyr::sim::test::SimProcess& sim) {
    if (!sim.start({}) || !c.connectTo(sim.port())) {
        return Fail("kyr-sim did not start or connect");
    }
    c.click(QStringLiteral("cmdLogIn"));
    if (!QTest::qWaitFor([&] { return !c.window().State().session.sessionId.empty(); },
                         kPatience)) {
        return Fail("no login answer");
    }
    for (int r = 0; r < 8; ++r) {
        c.select(QStringLiteral("cmbSrc_%1").arg(r), r + 1);
        c.select(QStringLiteral("cmbDes_%1").arg(r), 8 - r);
    }
    c.click(QStringLiteral("cmbSplice"));
    return QTest::qWaitFor(
               [&] {
                   return c.window().State().sweepCursor.Row() == 8 &&
                          c.text(QStringLiteral("txtRx")).contains(QStringLiteral("G1002"));
               },
               kPatience) ||
           Fail("the sweep did not end");
}

// A device that answers the next request with 2 KB of binary bytes.
bool BinaryAnswer(ConsoleDriver& c, kyr::test::LoopbackPeer& peer) {
    QByteArray body(2048, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& b : body) {
        b = static_cast<char>(generator.bounded(256));
    }
    const QByteArray answer =
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
        QByteArray::number(body.size()) + "\r\n\r\n" + body;
    peer.setResponder([&peer, answer](const QByteArray&) { peer.send(answer); });
    c.click(QStringLiteral("cmdClose"));
    const bool closed = QTest::qWaitFor(
        [&] { return c.text(QStringLiteral("lblStat")) != QStringLiteral("Connected"); },
        kPatience);
    if (!closed || !c.connectTo(peer.port())) {
        return Fail("the test peer did not connect");
    }
    const std::size_t before = c.window().Recorder().Store().Size();
    c.click(QStringLiteral("Command1_0"));
    return QTest::qWaitFor(
               [&] {
                   const kyr::SessionStore& s = c.window().Recorder().Store();
                   return s.Size() > before && s.Back().dir == kyr::Direction::Rx;
               },
               kPatience) ||
           Fail("no binary answer");
}

bool MakeAll(const QString& folder) {
    kyr::sim::test::SimProcess sim;
    ConsoleDriver c(kyr::test::EightDistinctServices("Studio feed "));
    if (!SweepAgainstTheSimulator(c, sim) || !Save(&c.window(), folder, "main-window.png")) {
        return false;
    }
    c.window().findChild<QAction*>(QStringLiteral("actExchanges"))->trigger();
    auto* window = c.window().findChild<ExchangesWindow*>(QStringLiteral("frmExchanges"));
    window->resize(1100, 700);
    window->SelectRecord(6);  // the second row's groom request
    if (!Save(window, folder, "exchanges-window.png")) {
        return false;
    }
    kyr::test::LoopbackPeer peer;
    if (!BinaryAnswer(c, peer)) {
        return false;
    }
    window->findChild<QTabWidget*>(QStringLiteral("tabExchangeViews"))->setCurrentIndex(1);
    window->SelectRecord(c.window().Recorder().Store().Size() - 1);
    return Save(window, folder, "exchanges-hex.png");
}

}  // namespace

int main(int argc, char* argv[]) {
    kyr::ChooseStartupStyle(argc, argv);  // the look kyr-console starts with
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kyr-screenshots OUT_FOLDER\n");
        return 2;
    }
    return MakeAll(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
