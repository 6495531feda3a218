#pragma once

#include <QString>
#include <optional>

#include "sim/xml_tree.h"

namespace kyr::sim {

// The console's firmware selector lists six dialects, by index 0 to 5. Each
// writes its own action-defs and prog-groom start tags, and each declares its
// own protocol version.
inline constexpr int kFirmwareDialects = 6;

QString protocolVersionOfDialect(int dialect);

// Any version one of the dialects declares; a login or logout may carry each.
bool isKnownProtocolVersion(const QString& version);

// Which dialect wrote these two start tags: the prog-groom description and the
// set of attribute names on both tell them apart. Nothing when none matches.
std::optional<int> groomDialect(const XmlElement& actionDefs, const XmlElement& progGroom);

}  // namespace kyr::sim
