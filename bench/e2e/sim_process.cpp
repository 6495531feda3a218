#include "e2e/sim_process.h"

#include "e2e/tool_paths.h"

namespace kyr::bench {

bool SimProcess::Start(const QStringList& extraFlags) {
    static const QRegularExpression listening(
        QStringLiteral("^kyr-sim listening on 127\\.0\\.0\\.1:(\\d+)$"));
    return m_peer.Start(QString::fromUtf8(kSimPath),
                        QStringList{QStringLiteral("--port"), QStringLiteral("0")} + extraFlags,
                        listening);
}

}  // namespace kyr::bench
