#include "kyr/exchange_reporter.h"

#include <QByteArray>

#include "kyr/message_key.h"
#include "transcript/iso_time.h"

namespace kyr::cli {

void ExchangeReporter::Tx(std::string_view bytes, std::int64_t nowUs) {
    for (const auto& m : tx_.Feed(bytes)) {
        if (pending_.size() >= kMaxPending) {
            ++unpaired_;
            continue;
        }
        const QByteArray body = QByteArray::fromStdString(m.bodyStart);
        pending_.push_back(Pending{KeyOfBody(body).Text(), m.size, nowUs});
    }
}

void ExchangeReporter::Rx(std::string_view bytes, std::int64_t nowUs) {
    for (const auto& m : rx_.Feed(bytes)) {
        Pending p{QStringLiteral("-"), 0, nowUs};
        if (!pending_.empty()) {
            p = pending_.front();
            pending_.pop_front();
        }
        // The clock time only: the date is in the transcript.
        const QString time = QString::fromStdString(IsoUtcMs(WallClockMs())).mid(11, 12);
        print_(QStringLiteral("%1 conn %2 %3 tx %4 B rx %5 B answer %6 ms")
                   .arg(time)
                   .arg(conn_)
                   .arg(p.key)
                   .arg(p.txBytes)
                   .arg(m.size)
                   .arg(static_cast<double>(nowUs - p.sentUs) / 1000.0, 0, 'f', 3));
    }
}

}  // namespace kyr::cli
