#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <optional>

namespace kyr::sim::test {

// The console's request texts (tests/support/expected_requests.h) as Qt byte
// arrays, with the simulator's sessions, which use one id for the manager and
// the farmer.

// The nine header lines and the empty line the console puts before a body.
QByteArray frameRequest(const QByteArray& body, quint16 port);

struct Session {
    QByteArray sid;
    QByteArray managerId;
};

// One firmware dialect of the groom request: its protocol version and the
// action-defs and prog-groom start lines it writes.
struct GroomDialect {
    QByteArray version;
    QByteArray actionDefsLine;
    QByteArray progGroomLine;
};
extern const QList<GroomDialect> kGroomDialects;  // by firmware index 0 to 5

struct ProgramIds {
    QByteArray line;
    QByteArray mux;
    QByteArray program;
};

struct Groom {
    QByteArray id = "G1002";
    int dialect = 5;
    std::optional<QByteArray> version;  // the dialect's own when not set
    Session session;
    ProgramIds output{"1/2o", "0008", "1"};
    ProgramIds input{"1/2i", "000C", "102"};
    std::optional<ProgramIds> mirror;
};

QByteArray loginBody(const QByteArray& user, const QByteArray& password,
                     const QByteArray& version = "5.0");
QByteArray logoutBody(const QByteArray& sid, const QByteArray& version = "5.0");
QByteArray groomBody(const Groom& groom);
QByteArray updateBody(const Session& session, const QByteArray& state, bool fullForm);

}  // namespace kyr::sim::test
