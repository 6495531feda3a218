#include "sim/answer_budget.h"

#include <QMetaObject>

namespace kyr::sim {

void AnswerBudget::release(qint64 bytes) {
    m_total -= bytes;
    if (m_total > kOverall || m_waiting.empty()) {
        return;
    }
    std::vector<Waiting> woken;
    woken.swap(m_waiting);
    for (auto& waiting : woken) {
        if (waiting.who) {
            // Queued: the release may come from inside another connection's write.
            QMetaObject::invokeMethod(waiting.who, std::move(waiting.resume), Qt::QueuedConnection);
        }
    }
}

bool AnswerBudget::mayTakeMore(qint64 own) const {
    return own <= kAlwaysAllowed || (own <= kPerConnection && m_total <= kOverall);
}

void AnswerBudget::waitForRoom(QObject* who, std::function<void()> resume) {
    for (const auto& waiting : m_waiting) {
        if (waiting.who == who) {
            return;
        }
    }
    m_waiting.push_back({who, std::move(resume)});
}

}  // namespace kyr::sim
