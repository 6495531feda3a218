#pragma once

#include <QTcpSocket>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "plan/answer_reader.h"
#include "plan/device_list.h"
#include "plan/plan_link.h"

namespace kyr {

class TranscriptRecorder;

// A plan's link to one device over TCP, used from one thread with the
// socket's blocking calls: each exchange writes the request, then reads until
// one whole answer is in, the timeout runs out or the device closes. When a
// recorder is given, everything that goes over the wire is recorded.
class SocketLink : public PlanLink {
  public:
    // An answer's body may hold at most maxAnswerBytes (--max-answer-bytes).
    SocketLink(const Device& device, int timeoutMs, TranscriptRecorder* recorder,
               std::size_t maxAnswerBytes = AnswerReader::kDefaultMaxBody);
    ~SocketLink() override;

    std::string Open() override;
    void Close() override;
    LinkAnswer Exchange(const std::string& framed) override;
    void Pause(int milliseconds) override;
    void WriteInPieces(int pieces) override;

  private:
    std::string WriteFailure();
    bool WriteAll(const std::string& framed, std::string& failure);
    bool ReadAnswer(std::int64_t deadlineUs, std::string& answer, std::string& failure);
    bool TakeArrival();
    void DropUnaskedAnswers();
    void Event(const std::string& text);

    Device m_device;
    int m_timeoutMs;
    TranscriptRecorder* m_recorder;
    std::size_t m_maxAnswerBytes;
    std::unique_ptr<QTcpSocket> m_socket;
    AnswerReader m_reader;
    std::uint64_t m_conn = 0;
    bool m_open = false;
    int m_pieces = 1;
};

}  // namespace kyr
