#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "kyr/xml_compare.h"
#include "transcript/exchanges.h"

namespace kyr::cli {

// One pair of exchanges (paired in order of requests) and how they differ.
struct ExchangePair {
    int number = 0;  // 1-based
    QString label;   // "G1002 add/groom" from A's request (B's when only in B)
    const Exchange* a = nullptr;
    const Exchange* b = nullptr;
    QStringList differences;  // "request: ..." and "answer: ..." lines; empty: the same
};

std::vector<ExchangePair> PairExchanges(const std::vector<Exchange>& a,
                                        const std::vector<Exchange>& b, const CompareRules& rules);

// The label of an exchange: its request's key, or "(no request)".
QString ExchangeLabel(const Exchange& e);

}  // namespace kyr::cli
