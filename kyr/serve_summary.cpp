#include "kyr/serve_summary.h"

namespace kyr::cli {
namespace {

// At most this many names a list prints; the count says the rest.
constexpr std::size_t kMaxListed = ServeTally::kMaxNamed;

}  // namespace

QStringList SummaryLines(const ServeTally& tally, const RecordedDevice& device) {
    const std::vector<QString> never = device.NeverAskedFor();
    QStringList lines{QStringLiteral("summary: %1 exchange(s) played, %2 request(s) not in the "
                                     "transcript, %3 recorded exchange(s) never asked for")
                          .arg(tally.played)
                          .arg(tally.notInTranscript)
                          .arg(never.size())};
    for (const QString& name : tally.notInTranscriptNames) {
        lines << QStringLiteral("not in transcript: ") + name;
    }
    if (tally.notInTranscript > static_cast<std::size_t>(tally.notInTranscriptNames.size())) {
        lines << QStringLiteral("not in transcript: ... and %1 more")
                     .arg(tally.notInTranscript -
                          static_cast<std::size_t>(tally.notInTranscriptNames.size()));
    }
    for (std::size_t i = 0; i < never.size() && i < kMaxListed; ++i) {
        lines << QStringLiteral("never asked for: ") + never[i];
    }
    if (never.size() > kMaxListed) {
        lines << QStringLiteral("never asked for: ... and %1 more").arg(never.size() - kMaxListed);
    }
    return lines;
}

}  // namespace kyr::cli
