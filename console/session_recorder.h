#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "session/session_store.h"
#include "transcript/transcript_recorder.h"
#include "transcript/transcript_writer.h"

namespace kyr {

class DeviceSocket;
class SegmentCutter;

// Keeps the running session: every request sent, every arrival and every
// change of the link, stamped, numbered and with a login password masked, in
// a bounded store; and, when the console was started with --record, in a
// transcript file, line by line as it happens.
class SessionRecorder : public QObject {
    Q_OBJECT
  public:
    SessionRecorder(DeviceSocket& ws, QObject* parent);
    ~SessionRecorder() override;

    const SessionStore& Store() const { return m_store; }
    // Off, nothing more is kept or written: for measuring what keeping costs.
    void SetRecording(bool on) { m_on = on; }
    // For a session that has not begun: a store of another bound.
    void SetBound(SessionStore::Bound bound) { m_store = SessionStore(bound); }

    // Writes every record from now on to the end of the file, never
    // emptying it: the file is made at once when missing; the session's
    // first segment begins with the first record (its header names the
    // device), and a new one wherever the session connects to another device
    // (SegmentCutter). False with the reason when the file cannot be written
    // or is not a transcript.
    bool RecordTo(const QString& path, QString* error);
    // The header a transcript of this session starts with.
    TranscriptHeader Header() const;
    // Something the console did not send, kept as an event of the current
    // connection (e.g. a splice row refused for a missing id).
    void Note(const std::string& text);

  signals:
    // A record was added (and perhaps old ones dropped). Emitted for each
    // one: listeners that paint should gather them.
    void Appended();

  private:
    void Keep(const Record& record);
    void WriteToFile(const Record& record);
    std::string Device() const;  // where the socket connects, "host:port"

    DeviceSocket& m_ws;
    bool m_on = true;
    SessionStore m_store;
    TranscriptRecorder m_recorder;
    std::string m_created;
    QString m_recordPath;
    std::unique_ptr<SegmentCutter> m_cutter;
    std::unique_ptr<TranscriptWriter> m_file;
};

// "kyr-console 0.0.25": the tool of a transcript the console writes.
std::string ConsoleToolText();

}  // namespace kyr
