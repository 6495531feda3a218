#include "kyr/exchange_comparison.h"

#include "kyr/message_key.h"

namespace kyr::cli {

QString ExchangeLabel(const Exchange& e) {
    if (e.request.empty()) {
        return QStringLiteral("(no request)");
    }
    return KeyOfMessage(QByteArray::fromStdString(e.request)).Text();
}

std::vector<ExchangePair> PairExchanges(const std::vector<Exchange>& a,
                                        const std::vector<Exchange>& b, const CompareRules& rules) {
    std::vector<ExchangePair> pairs;
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        ExchangePair p;
        p.number = static_cast<int>(i + 1);
        p.a = i < a.size() ? &a[i] : nullptr;
        p.b = i < b.size() ? &b[i] : nullptr;
        p.label = ExchangeLabel(p.a != nullptr ? *p.a : *p.b);
        if (p.a != nullptr && p.b != nullptr) {
            for (const QString& d :
                 CompareMessages(QByteArray::fromStdString(p.a->request),
                                 QByteArray::fromStdString(p.b->request), rules)) {
                p.differences << QStringLiteral("request ") + d;
            }
            for (const QString& d :
                 CompareMessages(QByteArray::fromStdString(p.a->AnswerBytes()),
                                 QByteArray::fromStdString(p.b->AnswerBytes()), rules)) {
                p.differences << QStringLiteral("answer ") + d;
            }
        }
        pairs.push_back(std::move(p));
    }
    return pairs;
}

}  // namespace kyr::cli
