#include "sim/groom_dialect.h"

#include <QStringList>
#include <array>

namespace kyr::sim {
namespace {

struct DialectSignature {
    QString version;
    QString description;
    QStringList actionDefsAttributes;
    QStringList progGroomAttributes;
};

const std::array<DialectSignature, kFirmwareDialects>& signatures() {
    const QString disableMred = QStringLiteral("force-disable-mred");
    const auto names = [](const char* list) { return QString::fromLatin1(list).split(u' '); };
    static const std::array<DialectSignature, kFirmwareDialects> table{{
        {QStringLiteral("2.0"),
         QStringLiteral("HD1"),
         {},
         names("description priority recoder min-video-bit-rate max-video-bit-rate")},
        {QStringLiteral("2.2"),
         QStringLiteral("1/1_1551"),
         {disableMred},
         names("description ebif-filter-id cue-insertion-enabled pass-streams priority "
               "min-video-bit-rate max-video-bit-rate")},
        {QStringLiteral("2.3"),
         QStringLiteral("1/5_1"),
         {disableMred},
         names("description ebif-filter-id cue-insertion-enabled pass-streams priority "
               "min-video-bit-rate max-video-bit-rate")},
        {QStringLiteral("2.3"),
         QStringLiteral("1/1_1"),
         {disableMred},
         names("description ebif-filter-id cue-insertion-enabled pass-streams priority "
               "min-video-bit-rate max-video-bit-rate")},
        {QStringLiteral("2.1"),
         QStringLiteral("TRV"),
         {},
         names(
             "description ebif-filter-id priority recoder min-video-bit-rate max-video-bit-rate")},
        {QStringLiteral("5.0"),
         QStringLiteral("TRV"),
         {disableMred},
         names("description encrypt-by-default cue-insertion-enabled pass-streams pass-descriptor "
               "cue-conversion-enabled priority min-video-bit-rate max-video-bit-rate")},
    }};
    return table;
}

// Attribute order carries no meaning in XML, so names are compared as sets.
bool sameNames(QStringList a, QStringList b) {
    a.sort();
    b.sort();
    return a == b;
}

}  // namespace

QString protocolVersionOfDialect(int dialect) {
    if (dialect < 0 || dialect >= kFirmwareDialects) {
        return {};
    }
    return signatures()[static_cast<std::size_t>(dialect)].version;
}

bool isKnownProtocolVersion(const QString& version) {
    for (const auto& signature : signatures()) {
        if (signature.version == version) {
            return true;
        }
    }
    return false;
}

std::optional<int> groomDialect(const XmlElement& actionDefs, const XmlElement& progGroom) {
    const auto description = progGroom.attributeOr(QStringLiteral("description"));
    for (int dialect = 0; dialect < kFirmwareDialects; ++dialect) {
        const auto& signature = signatures()[static_cast<std::size_t>(dialect)];
        if (signature.description == description &&
            sameNames(signature.actionDefsAttributes, actionDefs.attributeNames()) &&
            sameNames(signature.progGroomAttributes, progGroom.attributeNames())) {
            return dialect;
        }
    }
    return std::nullopt;
}

}  // namespace kyr::sim
