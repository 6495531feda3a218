#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "kyr/xml_compare.h"
#include "transcript/exchanges.h"

namespace kyr::cli {

enum class Verdict { Same, Different, OnlyInA, OnlyInB, Noise };

// "same", "different", "only in A", "only in B", "noise".
QString VerdictText(Verdict v);

// One step of the comparison: two exchanges paired by their request keys,
// or one found on one side only, and how they differ.
struct ExchangePair {
    int number = 0;   // 1-based step of the comparison
    int numberA = 0;  // 1-based place among A's exchanges; 0: not in A
    int numberB = 0;
    QString label;  // "G1002 add/groom" from A's request (B's when only in B)
    const Exchange* a = nullptr;
    const Exchange* b = nullptr;
    std::vector<Difference> differences;  // counted; empty: the same
    std::vector<Difference> noise;        // also differ between A and the noise recording
    QStringList notes;                    // how parts were compared
    bool missingFromNoiseToo = false;     // only in A, and not in the noise recording either

    Verdict Result() const;
};

// Lines up A's and B's exchanges by request key (id, command, category),
// minimal in windows (transcript/exchange_alignment.h), so an exchange
// missing on one side is one step and the rest pair up, then compares each
// pair's requests and answers. Each side's session values are learned from
// its own login answers, as it goes.
std::vector<ExchangePair> CompareExchanges(const std::vector<Exchange>& a,
                                           const std::vector<Exchange>& b,
                                           const CompareRules& rules);

// With `fromNoise` the comparison of the same A against a second recording
// of A's side: a difference of `pairs` that the other comparison has at the
// same place of the same A exchange changes from run to run and moves to
// noise; so does an exchange only in A that the second recording lacks too.
void SetNoiseApart(std::vector<ExchangePair>& pairs, const std::vector<ExchangePair>& fromNoise);

struct VerdictCounts {
    int same = 0;
    int different = 0;
    int onlyInA = 0;
    int onlyInB = 0;
    int noise = 0;
    bool AnyDifference() const { return different + onlyInA + onlyInB > 0; }
};
VerdictCounts CountVerdicts(const std::vector<ExchangePair>& pairs);

// The label of an exchange: its request's key, or "(no request)".
QString ExchangeLabel(const Exchange& e);

// Whether an exchange's request is a login (add/login).
bool IsLoginExchange(const Exchange& e);

}  // namespace kyr::cli
