#include "kyr/exchange_comparison.h"

#include <QSet>
#include <unordered_map>

#include "kyr/message_key.h"
#include "link/intake_rules.h"
#include "transcript/exchange_alignment.h"

namespace kyr::cli {
namespace {

// The bytes without a copy (they outlive the comparison).
QByteArray Shared(const std::string& bytes) {
    return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// An answer's bytes: its one arrival as it is, or the arrivals joined.
QByteArray AnswerOf(const Exchange& e, std::string& joined) {
    if (e.answer.size() == 1) {
        return Shared(e.answer.front().bytes);
    }
    joined = e.AnswerBytes();
    return Shared(joined);
}

struct Side {
    std::vector<std::string> keys;
    std::vector<SessionValues> sessions;  // in effect for each exchange
};

// Keys and, as the side goes, the session its own login answers opened.
Side SideOf(const std::vector<Exchange>& exchanges) {
    Side side;
    side.keys.reserve(exchanges.size());
    side.sessions.reserve(exchanges.size());
    SessionValues session;
    for (const Exchange& e : exchanges) {
        const MessageKey key = KeyOfMessage(Shared(e.request));
        side.keys.push_back(e.request.empty() ? "(no request)" : key.Text().toStdString());
        if (key.command == QStringLiteral("add") && key.category == QStringLiteral("login")) {
            ApplyLoginAnswer(e.AnswerBytes(), session);
        }
        side.sessions.push_back(session);
    }
    return side;
}

void Compare(ExchangePair& p, const CompareRules& rules) {
    std::string joinedA;
    std::string joinedB;
    for (Comparison c : {CompareMessages(Shared(p.a->request), Shared(p.b->request), rules,
                                         QStringLiteral("request")),
                         CompareMessages(AnswerOf(*p.a, joinedA), AnswerOf(*p.b, joinedB), rules,
                                         QStringLiteral("answer"))}) {
        p.differences.insert(p.differences.end(), c.differences.begin(), c.differences.end());
        p.notes << c.notes;
    }
}

}  // namespace

QString VerdictText(Verdict v) {
    switch (v) {
        case Verdict::Same:
            return QStringLiteral("same");
        case Verdict::Different:
            return QStringLiteral("different");
        case Verdict::OnlyInA:
            return QStringLiteral("only in A");
        case Verdict::OnlyInB:
            return QStringLiteral("only in B");
        case Verdict::Noise:
            return QStringLiteral("noise");
    }
    return {};
}

Verdict ExchangePair::Result() const {
    if (b == nullptr) {
        return missingFromNoiseToo ? Verdict::Noise : Verdict::OnlyInA;
    }
    if (a == nullptr) {
        return Verdict::OnlyInB;
    }
    if (!differences.empty()) {
        return Verdict::Different;
    }
    return noise.empty() ? Verdict::Same : Verdict::Noise;
}

QString ExchangeLabel(const Exchange& e) {
    if (e.request.empty()) {
        return QStringLiteral("(no request)");
    }
    return KeyOfMessage(QByteArray::fromStdString(e.request)).Text();
}

bool IsLoginExchange(const Exchange& e) {
    const MessageKey key = KeyOfMessage(QByteArray::fromStdString(e.request));
    return key.command == QStringLiteral("add") && key.category == QStringLiteral("login");
}

std::vector<ExchangePair> CompareExchanges(const std::vector<Exchange>& a,
                                           const std::vector<Exchange>& b,
                                           const CompareRules& rules) {
    const Side x = SideOf(a);
    const Side y = SideOf(b);
    std::vector<ExchangePair> pairs;
    CompareRules withSessions = rules;
    std::vector<AlignedStep> steps = AlignSequences(x.keys, y.keys);
    // Of the ways to pair a run of one key, the one whose requests match.
    SettleRunsOfEqualKeys(steps, x.keys, y.keys, [&](std::size_t i, std::size_t j) {
        withSessions.sessionA = x.sessions[i];
        withSessions.sessionB = y.sessions[j];
        return CompareMessages(Shared(a[i].request), Shared(b[j].request), withSessions)
            .differences.empty();
    });
    for (const AlignedStep& s : steps) {
        ExchangePair p;
        p.number = static_cast<int>(pairs.size() + 1);
        if (s.a != AlignedStep::kNone) {
            p.a = &a[s.a];
            p.numberA = static_cast<int>(s.a + 1);
        }
        if (s.b != AlignedStep::kNone) {
            p.b = &b[s.b];
            p.numberB = static_cast<int>(s.b + 1);
        }
        p.label = QString::fromStdString(p.a != nullptr ? x.keys[s.a] : y.keys[s.b]);
        if (p.a != nullptr && p.b != nullptr) {
            withSessions.sessionA = x.sessions[s.a];
            withSessions.sessionB = y.sessions[s.b];
            Compare(p, withSessions);
        }
        pairs.push_back(std::move(p));
    }
    return pairs;
}

void SetNoiseApart(std::vector<ExchangePair>& pairs, const std::vector<ExchangePair>& fromNoise) {
    // By A's exchange: the places that differ, and whether it went missing.
    std::unordered_map<const Exchange*, QSet<QString>> noisy;
    QSet<const Exchange*> missing;
    for (const ExchangePair& p : fromNoise) {
        if (p.a == nullptr) {
            continue;
        }
        if (p.b == nullptr) {
            missing.insert(p.a);
        }
        for (const Difference& d : p.differences) {
            noisy[p.a].insert(d.where);
        }
    }
    for (ExchangePair& p : pairs) {
        if (p.a == nullptr) {
            continue;
        }
        p.missingFromNoiseToo = p.b == nullptr && missing.contains(p.a);
        const auto places = noisy.find(p.a);
        if (places == noisy.end()) {
            continue;
        }
        std::vector<Difference> kept;
        for (Difference& d : p.differences) {
            (places->second.contains(d.where) ? p.noise : kept).push_back(std::move(d));
        }
        p.differences = std::move(kept);
    }
}

VerdictCounts CountVerdicts(const std::vector<ExchangePair>& pairs) {
    VerdictCounts n;
    for (const ExchangePair& p : pairs) {
        switch (p.Result()) {
            case Verdict::Same:
                ++n.same;
                break;
            case Verdict::Different:
                ++n.different;
                break;
            case Verdict::OnlyInA:
                ++n.onlyInA;
                break;
            case Verdict::OnlyInB:
                ++n.onlyInB;
                break;
            case Verdict::Noise:
                ++n.noise;
                break;
        }
    }
    return n;
}

}  // namespace kyr::cli
