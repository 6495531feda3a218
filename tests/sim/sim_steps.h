#pragma once

#include <QByteArray>
#include <optional>

#include "console_requests.h"
#include "sim_client.h"

namespace kyr::sim::test {

// Sends one body framed as the console frames it and reads the answer.
std::optional<HttpAnswer> exchange(SimClient& client, quint16 port, const QByteArray& body);

// Logs in and returns the session values the answer hands out, as the console
// would take them; empty when the login fails.
Session login(SimClient& client, quint16 port, const QByteArray& user = "Admin",
              const QByteArray& password = "");

// The value of the status attribute of an answer body.
QByteArray statusOf(const HttpAnswer& answer);

// Whether a text holds either key that the console takes session values from.
bool carriesSessionKeys(const QByteArray& text);

}  // namespace kyr::sim::test
