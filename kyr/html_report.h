#pragma once

#include <QString>
#include <vector>

#include "kyr/exchange_comparison.h"

namespace kyr::cli {

// A side-by-side report of a comparison as one HTML page: per exchange its
// verdict, its differences and both sides' request and answer text.
QString HtmlReport(const QString& nameA, const QString& nameB,
                   const std::vector<ExchangePair>& pairs);

}  // namespace kyr::cli
