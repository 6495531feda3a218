#pragma once

#include <QWidget>
#include <memory>

#include "session/session_store.h"
#include "transcript/record.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace kyr {

class ExchangesModel;
struct OpenedTranscript;
class HexView;
class SessionRecorder;
class SlicedText;

// frmExchanges: every record of the session in a table that follows it
// live, and the selected record in three views (Raw, Hex, XML), with Find,
// and Save / Open transcript. A file that was opened is shown read only in
// place of the session until "Live session" is pressed.
class ExchangesWindow : public QWidget {
    Q_OBJECT
  public:
    // Every line in sight is laid out whole at each paint, however little of
    // it shows: the Raw view breaks lines (of binary escapes) after this many bytes.
    static constexpr std::size_t kRawLineLimit = 512;

    explicit ExchangesWindow(SessionRecorder& recorder, QWidget* parent = nullptr);
    ~ExchangesWindow() override;

    // The record shown in the views: its index in the store shown, or -1.
    qint64 ShownIndex() const;
    const SessionStore& ShownStore() const;
    bool ShowingFile() const { return m_file != nullptr; }
    // Selects the row of the store's record `index` and shows it.
    void SelectRecord(std::size_t index);
    // Writes the shown records as a transcript; false with the reason.
    bool SaveTranscript(const QString& path, QString* error) const;
    // The same, a failure said in a message box (Save transcript's work once
    // the file is chosen); whether it was saved.
    bool SaveTranscriptAndSay(const QString& path);
    // Shows a transcript file read only, its first segment (recording);
    // false with the reason.
    // A packet capture (pcap, pcapng: known by its first bytes) is imported
    // into segments in memory, a segment per device, as kyr import does.
    bool OpenTranscript(const QString& path, QString* error);
    // The same, a failure said in a message box naming the file and why
    // (Open transcript's work once the file is chosen); whether it opened.
    bool OpenTranscriptAndSay(const QString& path);
    // The segments of the file shown (0 for the live session), and which one
    // is shown (from 0); cmbTranscriptSegment chooses another.
    std::size_t SegmentCount() const;
    void ShowSegment(std::size_t index);
    void ShowLiveSession();
    // Formats the XML of the shown record now, whatever its size (the button's work).
    void FormatXmlInBackground();
    // Find in the current view: true when found (and selected).
    bool FindNext(bool backward);
    // A transcript file opened is still being read (indexed) in the background.
    bool FileBeingRead() const;

  signals:
    void FileIndexed();  // the file shown was read to its end

  private:
    void BuildControls();
    void ConnectEvents();
    void OnCurrentRowChanged();
    void ShowRecord(qint64 index);
    const Record* ShownRecord() const;
    void ShowXml();
    void ShowRoundTrip();
    void UpdateInfo();
    void AskSave();
    void AskOpen();
    void CopyTableSelection() const;
    // An indexed file's record with a long line, read on a worker thread:
    // shown when read.
    void LoadFileRecordLater(qint64 index);
    void ShowLoaded(qint64 index, const QString& failed);
    void TimeRoundTripLater(std::size_t at);
    QString FileAmountText() const;
    void IndexInBackground();
    void AddSegmentItems(std::size_t from);
    void UpdateFileTitle();
    QWidget* CurrentView() const;  // Raw, Hex or XML, as its tab is chosen

    SessionRecorder& m_recorder;
    std::unique_ptr<OpenedTranscript> m_file;  // an opened transcript, or none
    QString m_fileName;
    QComboBox* m_segments = nullptr;
    ExchangesModel* m_model = nullptr;
    std::uint64_t m_shownSeq = 0;  // 0: none (records count from 1)
    bool m_xmlStale = true;
    int m_xmlJob = 0;
    std::uint64_t m_readJob = 0;  // a record or a round trip read for another selection is dropped

    QPushButton* m_save = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_live = nullptr;
    QLabel* m_info = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_roundTrip = nullptr;
    QTabWidget* m_views = nullptr;
    QPlainTextEdit* m_raw = nullptr;
    HexView* m_hex = nullptr;
    QPlainTextEdit* m_xml = nullptr;
    QPushButton* m_formatXml = nullptr;
    QLineEdit* m_find = nullptr;
    QPushButton* m_findNext = nullptr;
    QPushButton* m_findPrevious = nullptr;
    QLabel* m_findResult = nullptr;
    SlicedText* m_rawText = nullptr;
    SlicedText* m_xmlText = nullptr;
};

}  // namespace kyr
