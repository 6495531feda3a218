#include "sim_steps.h"

namespace kyr::sim::test {

std::optional<HttpAnswer> exchange(SimClient& client, quint16 port, const QByteArray& body) {
    client.send(frameRequest(body, port));
    return client.readAnswer();
}

Session login(SimClient& client, quint16 port, const QByteArray& user, const QByteArray& password) {
    const auto answer = exchange(client, port, loginBody(user, password));
    if (!answer) {
        return {};
    }
    return {QuotedValueAfter(answer->whole, "session sid="),
            QuotedValueAfter(answer->whole, "manager-id=")};
}

QByteArray statusOf(const HttpAnswer& answer) {
    return QuotedValueAfter(answer.body, "status=");
}

bool carriesSessionKeys(const QByteArray& text) {
    return text.contains("session sid=") || text.contains("manager-id=");
}

}  // namespace kyr::sim::test
