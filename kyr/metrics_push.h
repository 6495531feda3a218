#pragma once

#include <QByteArray>
#include <QString>

namespace kyr {

// The path under a Pushgateway's URL for one group: "/metrics/job/J/instance/I",
// each value in the gateway's base64url form ("job@base64/...") unless it is
// plain letters, digits and "._-~", so a name with '/' or blanks cannot
// change the group it lands in.
QByteArray PushGroupPath(const QString& job, const QString& instance);

// PUTs the metrics text to the Pushgateway at `url` (http://HOST:PORT[/PREFIX])
// as the group of that job and instance, replacing what the group held.
// Empty when the gateway took it, else why not.
QString PushMetrics(const QString& url, const QString& job, const QString& instance,
                    const QByteArray& text, int timeoutMs);

}  // namespace kyr
