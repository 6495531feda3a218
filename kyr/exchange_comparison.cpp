#include "kyr/exchange_comparison.h"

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

void PairStream::Side::DropTo(std::size_t i) {
    while (first < i && !held.empty()) {
        held.pop_front();
        ++first;
    }
}

// Takes the side's next exchange with its key and the session it is in.
bool PairStream::Side::Pull(std::string& key) {
    std::shared_ptr<const Exchange> e = feed();
    if (!e) {
        return false;
    }
    const MessageKey k = keys.Of(e->request);
    key = e->request.empty() ? "(no request)" : k.Text().toStdString();
    if (k.command == QStringLiteral("add") && k.category == QStringLiteral("login")) {
        ApplyLoginAnswer(e->AnswerBytes(), session);
    }
    held.push_back(Held{std::move(e), key, session});
    return true;
}

PairStream::PairStream(ExchangeFeed a, ExchangeFeed b, const CompareRules& rules)
    : rules_(rules), settler_([this](std::size_t i, std::size_t j) {
          // Of the ways to pair a run of one key, the one whose requests match.
          CompareRules withSessions = rules_;
          withSessions.sessionA = a_.At(i).session;
          withSessions.sessionB = b_.At(j).session;
          return CompareMessages(Shared(a_.At(i).exchange->request),
                                 Shared(b_.At(j).exchange->request), withSessions)
              .differences.empty();
      }) {
    a_.feed = std::move(a);
    b_.feed = std::move(b);
}

const std::string& PairStream::KeyOf(const AlignedStep& s) const {
    return s.a != AlignedStep::kNone ? a_.At(s.a).key : b_.At(s.b).key;
}

// Feeds the alignment until a settled step is ready; false when none is left.
bool PairStream::Fill() {
    std::vector<AlignedStep> ready;
    while (settled_.empty() && !aligned_) {
        const SequenceAligner::Wants wants = aligner_.Run(steps_);
        for (const AlignedStep& s : steps_) {
            settler_.Add(s, KeyOf(s), ready);
        }
        steps_.clear();
        std::string key;
        if (wants == SequenceAligner::Wants::A) {
            a_.Pull(key) ? aligner_.AddA(std::move(key)) : aligner_.EndA();
        } else if (wants == SequenceAligner::Wants::B) {
            b_.Pull(key) ? aligner_.AddB(std::move(key)) : aligner_.EndB();
        } else {
            settler_.End(ready);
            aligned_ = true;
        }
        settled_.insert(settled_.end(), ready.begin(), ready.end());
        ready.clear();
    }
    return !settled_.empty();
}

bool PairStream::Next(ExchangePair& p) {
    if (!Fill()) {
        return false;
    }
    const AlignedStep s = settled_.front();
    settled_.pop_front();
    p = ExchangePair{};
    p.number = ++number_;
    p.label = QString::fromStdString(KeyOf(s));
    CompareRules withSessions = rules_;
    if (s.a != AlignedStep::kNone) {
        p.a = a_.At(s.a).exchange;
        p.numberA = static_cast<int>(s.a + 1);
        withSessions.sessionA = a_.At(s.a).session;
    }
    if (s.b != AlignedStep::kNone) {
        p.b = b_.At(s.b).exchange;
        p.numberB = static_cast<int>(s.b + 1);
        withSessions.sessionB = b_.At(s.b).session;
    }
    if (p.a != nullptr && p.b != nullptr) {
        Compare(p, withSessions);
    }
    // Each side's steps come in its order: what is before is done with.
    if (s.a != AlignedStep::kNone) {
        a_.DropTo(s.a + 1);
    }
    if (s.b != AlignedStep::kNone) {
        b_.DropTo(s.b + 1);
    }
    return true;
}

void NoiseApart::Apply(ExchangePair& p) {
    if (p.a == nullptr) {
        return;
    }
    // The noise comparison has every exchange of A once, in A's order.
    while (!ended_ && numberA_ < p.numberA) {
        ExchangePair q;
        if (!fromNoise_.Next(q)) {
            ended_ = true;
        } else if (q.a != nullptr) {
            numberA_ = q.numberA;
            missing_ = q.b == nullptr;
            places_.clear();
            for (const Difference& d : q.differences) {
                places_.insert(d.where);
            }
        }
    }
    if (numberA_ != p.numberA) {
        return;
    }
    p.missingFromNoiseToo = p.b == nullptr && missing_;
    if (places_.isEmpty()) {
        return;
    }
    std::vector<Difference> kept;
    for (Difference& d : p.differences) {
        (places_.contains(d.where) ? p.noise : kept).push_back(std::move(d));
    }
    p.differences = std::move(kept);
}

void VerdictCounts::Add(Verdict v) {
    switch (v) {
        case Verdict::Same:
            ++same;
            break;
        case Verdict::Different:
            ++different;
            break;
        case Verdict::OnlyInA:
            ++onlyInA;
            break;
        case Verdict::OnlyInB:
            ++onlyInB;
            break;
        case Verdict::Noise:
            ++noise;
            break;
    }
}

}  // namespace kyr::cli
