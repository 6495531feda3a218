#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "kyr/key_reader.h"
#include "kyr/xml_compare.h"
#include "transcript/exchange_alignment.h"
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
    QString label;                      // "G1002 add/groom" from A's request (B's when only in B)
    std::shared_ptr<const Exchange> a;  // held as long as the pair is
    std::shared_ptr<const Exchange> b;
    std::vector<Difference> differences;  // counted; empty: the same
    std::vector<Difference> noise;        // also differ between A and the noise recording
    QStringList notes;                    // how parts were compared
    bool missingFromNoiseToo = false;     // only in A, and not in the noise recording either

    Verdict Result() const;
};

// Where one side's exchanges come from, one at a time: nothing at the end.
using ExchangeFeed = std::function<std::shared_ptr<const Exchange>()>;

// Lines up A's and B's exchanges by request key (id, command, category),
// minimal in windows (transcript/exchange_alignment.h), so an exchange
// missing on one side is one step and the rest pair up, then compares each
// pair's requests and answers. Each side's session values are learned from
// its own login answers, as it goes. The exchanges are taken from the feeds
// as the alignment needs them and let go once their step is given, so two
// transcripts of any length are compared in bounded memory.
class PairStream {
  public:
    PairStream(ExchangeFeed a, ExchangeFeed b, const CompareRules& rules);
    PairStream(const PairStream&) = delete;  // the settler's check points into it
    PairStream& operator=(const PairStream&) = delete;

    // The next step; false when every exchange of both sides is in one.
    bool Next(ExchangePair& pair);

  private:
    struct Held {
        std::shared_ptr<const Exchange> exchange;
        std::string key;
        SessionValues session;  // in effect for it (its own login answer included)
    };
    struct Side {
        ExchangeFeed feed;
        std::deque<Held> held;  // from number `first` on
        std::size_t first = 0;
        SessionValues session;
        KeyReader keys;
        bool Pull(std::string& key);
        const Held& At(std::size_t i) const { return held[i - first]; }
        void DropTo(std::size_t i);
    };
    bool Fill();
    const std::string& KeyOf(const AlignedStep& s) const;

    Side a_;
    Side b_;
    CompareRules rules_;
    SequenceAligner aligner_;
    RunSettler settler_;
    std::vector<AlignedStep> steps_;   // found, not yet settled
    std::deque<AlignedStep> settled_;  // ready to compare
    bool aligned_ = false;
    int number_ = 0;
};

// With `fromNoise` the comparison of the same A against a second recording
// of A's side: a difference of a pair that the other comparison has at the
// same place of the same A exchange changes from run to run and moves to
// noise; so does an exchange only in A that the second recording lacks too.
// Pairs are given in order of A; the noise comparison is read as far as it.
class NoiseApart {
  public:
    explicit NoiseApart(PairStream& fromNoise) : fromNoise_(fromNoise) {}
    void Apply(ExchangePair& pair);

  private:
    PairStream& fromNoise_;
    int numberA_ = 0;  // A's exchange the places below are of
    QSet<QString> places_;
    bool missing_ = false;
    bool ended_ = false;
};

struct VerdictCounts {
    int same = 0;
    int different = 0;
    int onlyInA = 0;
    int onlyInB = 0;
    int noise = 0;
    bool AnyDifference() const { return different + onlyInA + onlyInB > 0; }
    int Total() const { return same + different + onlyInA + onlyInB + noise; }
    void Add(Verdict v);
};

// The label of an exchange: its request's key, or "(no request)".
QString ExchangeLabel(const Exchange& e);

// Whether an exchange's request is a login (add/login).
bool IsLoginExchange(const Exchange& e);

}  // namespace kyr::cli
