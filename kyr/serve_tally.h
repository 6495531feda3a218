#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>

namespace kyr::cli {

// What kyr serve did, for its end summary: exchanges played from the
// transcript, and the requests it did not hold (the first kMaxNamed named).
struct ServeTally {
    static constexpr qsizetype kMaxNamed = 100;

    std::size_t played = 0;
    std::size_t notInTranscript = 0;
    QStringList notInTranscriptNames;

    void NotInTranscript(const QString& name) {
        ++notInTranscript;
        if (notInTranscriptNames.size() < kMaxNamed) {
            notInTranscriptNames.append(name);
        }
    }
};

}  // namespace kyr::cli
