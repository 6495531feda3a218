#pragma once

#include <QString>

namespace kyr::cli {

// True when the file looks like a HAR log (JSON whose first byte is '{'), not
// a packet capture.
bool LooksLikeHar(const QString& path);

// kyr import IN.har --out T.jsonl [--force]: the transcript of a HAR log.
int ImportHar(const QString& command, const QString& input, const QString& out, bool force);

}  // namespace kyr::cli
