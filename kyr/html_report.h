#pragma once

#include <QString>
#include <vector>

#include "kyr/exchange_comparison.h"

namespace kyr::cli {

// What a report is about: the files, which of their segments, the noise recording.
struct ReportSides {
    QString nameA;
    QString whichA;  // "all 2 segments", ...
    QString nameB;
    QString whichB;
    QString nameNoise;  // empty: no noise recording
    QString whichNoise;
};

// A side-by-side report of a comparison as one HTML page (UTF-8): the summary
// first (same, different, only in A, only in B, noise), then per exchange its
// verdict, its differences and both sides' request and answer text with the
// attributes and text that differ marked. Runs of exchanges that are the
// same are folded (<details>), open to read.
QString HtmlReport(const ReportSides& sides, const std::vector<ExchangePair>& pairs);

}  // namespace kyr::cli
