#include "sim/session_keys.h"

namespace kyr::sim {

QString withoutSessionKeys(QString text) {
    // A space before "=" is enough to break the exact-substring match.
    text.replace(QStringLiteral("session sid="), QStringLiteral("session sid ="));
    text.replace(QStringLiteral("manager-id="), QStringLiteral("manager-id ="));
    return text;
}

}  // namespace kyr::sim
