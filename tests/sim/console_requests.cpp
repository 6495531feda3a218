#include "console_requests.h"

#include "expected_requests.h"

namespace kyr::sim::test {
namespace {

QByteArray Bytes(const std::string& text) {
    return QByteArray::fromStdString(text);
}

kyr::test::ExpectedPath PathOf(const ProgramIds& ids) {
    return {ids.line.toStdString(), ids.mux.toStdString(), ids.program.toStdString()};
}

// The simulator hands out one id for the manager and the farmer alike.
kyr::test::ExpectedSession SessionOf(const Session& session) {
    return {session.sid.toStdString(), session.managerId.toStdString(),
            session.managerId.toStdString()};
}

QList<GroomDialect> DialectsFromTheSharedTable() {
    QList<GroomDialect> dialects;
    for (const auto& d : kyr::test::kExpectedGroomDialects) {
        dialects.append({QByteArray(d.version.data(), qsizetype(d.version.size())),
                         QByteArray(d.actionDefsLine.data(), qsizetype(d.actionDefsLine.size())),
                         QByteArray(d.progGroomLine.data(), qsizetype(d.progGroomLine.size()))});
    }
    return dialects;
}

}  // namespace

const QList<GroomDialect> kGroomDialects = DialectsFromTheSharedTable();

QByteArray frameRequest(const QByteArray& body, quint16 port) {
    return Bytes(kyr::test::FramedRequest(body.toStdString(), "127.0.0.1:" + std::to_string(port)));
}

QByteArray loginBody(const QByteArray& user, const QByteArray& password,
                     const QByteArray& version) {
    kyr::test::ExpectedLogin login;
    login.user = user.toStdString();
    login.password = password.toStdString();
    login.version = version.toStdString();
    return Bytes(kyr::test::LoginBody(login));
}

QByteArray logoutBody(const QByteArray& sid, const QByteArray& version) {
    return Bytes(kyr::test::LogoutBody({sid.toStdString(), version.toStdString()}));
}

QByteArray groomBody(const Groom& groom) {
    kyr::test::ExpectedGroom expected;
    expected.id = groom.id.toStdString();
    expected.dialect = std::size_t(groom.dialect);
    if (groom.version) {
        expected.version = groom.version->toStdString();
    }
    expected.session = SessionOf(groom.session);
    expected.output = PathOf(groom.output);
    expected.input = PathOf(groom.input);
    if (groom.mirror) {
        expected.mirror = PathOf(*groom.mirror);
    }
    return Bytes(kyr::test::GroomBody(expected));
}

QByteArray updateBody(const Session& session, const QByteArray& state, bool fullForm) {
    return Bytes(kyr::test::MuxUpdateBody({SessionOf(session), state.toStdString(), fullForm}));
}

}  // namespace kyr::sim::test
