#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTest>
#include <array>
#include <cerrno>
#include <optional>

#include "sim/idle_parking.h"

using kyr::sim::IdleParking;

namespace {

// Both ends of a connected pair of stream sockets; the test keeps `far`.
struct Pair {
    int near = -1;
    int far = -1;
};

Pair MakePair() {
    std::array<int, 2> ends{};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        return {};
    }
    return {ends[0], ends[1]};
}

bool IsOpen(int descriptor) {
    return ::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF;
}

}  // namespace

// Idle connections wait in the parking until they speak or leave.
class IdleParkingTest : public QObject {
    Q_OBJECT

  private slots:
    void aConnectionIsHandedOnWithItsBytesUnreadWhenItSpeaks() {
        std::optional<std::pair<int, QString>> taken;
        IdleParking parking(
            [&](int descriptor, const QString& peer) {
                taken = {descriptor, peer};
            },
            [](const QString&) { QFAIL("nothing closed"); });
        const Pair pair = MakePair();
        QVERIFY(parking.park(pair.near, QStringLiteral("peer A")));
        QTest::qWait(50);  // a turn of the loop with nothing to read hands nothing on
        QVERIFY(!taken);
        QCOMPARE(parking.parked(), std::size_t{1});

        QCOMPARE(::send(pair.far, "POST", 4, 0), ssize_t{4});
        QTRY_VERIFY(taken.has_value());
        QCOMPARE(taken->first, pair.near);
        QCOMPARE(taken->second, QStringLiteral("peer A"));
        QCOMPARE(parking.parked(), std::size_t{0});
        std::array<char, 8> read{};
        QCOMPARE(::recv(pair.near, read.data(), read.size(), 0), ssize_t{4});
        QCOMPARE(QByteArray(read.data(), 4), QByteArray("POST"));
        ::close(pair.near);
        ::close(pair.far);
    }

    void aConnectionThatLeavesUnheardIsClosedAndTold() {
        QString closedPeer;
        bool closedAtTelling = false;
        const Pair pair = MakePair();
        IdleParking parking([](int, const QString&) { QFAIL("nothing to hand on"); },
                            [&](const QString& peer) {
                                closedPeer = peer;
                                closedAtTelling = !IsOpen(pair.near);
                            });
        QVERIFY(parking.park(pair.near, QStringLiteral("peer B")));
        ::close(pair.far);
        QTRY_COMPARE(closedPeer, QStringLiteral("peer B"));
        QVERIFY(closedAtTelling);
        QCOMPARE(parking.parked(), std::size_t{0});
    }

    void whatIsStillParkedIsClosedWithTheParking() {
        const Pair pair = MakePair();
        {
            IdleParking parking([](int, const QString&) {}, [](const QString&) {});
            QVERIFY(parking.park(pair.near, QStringLiteral("peer C")));
        }
        QVERIFY(!IsOpen(pair.near));
        ::close(pair.far);
    }

    void aDescriptorTheSetRefusesStaysWithTheCaller() {
        IdleParking parking([](int, const QString&) {}, [](const QString&) {});
        const Pair pair = MakePair();
        QVERIFY(parking.park(pair.near, QStringLiteral("peer D")));
        QVERIFY(!parking.park(pair.near, QStringLiteral("peer D again")));  // already in it
        QCOMPARE(parking.parked(), std::size_t{1});
        ::close(pair.far);
    }
};

QTEST_GUILESS_MAIN(IdleParkingTest)
#include "idle_parking_test.moc"
