#include "console/exchanges_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QThreadPool>
#include <QVBoxLayout>
#include <memory>

#include "capture/capture_sniff.h"
#include "console/capture_files.h"
#include "console/exchanges_accessible_names.h"
#include "console/exchanges_accessible_window.h"
#include "console/exchanges_model.h"
#include "console/hex_view.h"
#include "console/message_box.h"
#include "console/qt_text.h"
#include "console/session_recorder.h"
#include "console/sliced_text.h"
#include "console/transcript_files.h"
#include "console/xml_pretty.h"
#include "session/answer_timing.h"
#include "session/record_text.h"

namespace kyr {
namespace {

// Bodies up to this size are formatted as soon as the XML view is shown;
// bigger ones only on request, off the event loop.
constexpr std::size_t kXmlAtOnceBytes = 2 * 1024 * 1024;

enum ViewTab { kRawTab, kHexTab, kXmlTab };

template <typename W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QByteArray BytesOf(const std::string& data) {
    return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

QString Megabytes(std::size_t bytes) {
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// "27 KB" or "3.4 MB", for the line that says how much the store holds.
QString Amount(std::size_t bytes) {
    return bytes < 1024 * 1024 ? QStringLiteral("%1 KB").arg((bytes + 1023) / 1024)
                               : Megabytes(bytes) + QStringLiteral(" MB");
}

// Bytes of a record turned into Raw view text per slice, so that a big record
// is never converted in one turn of the event loop.
constexpr std::size_t kRawSliceBytes = 8 * 1024;

// A fixed-pitch face with wide coverage; what it lacks is written out (DrawableText).
QFont ViewFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(QFontDatabase::systemFont(QFontDatabase::FixedFont).pointSize());
    return font;
}

// The Raw view's text of the bytes, made a slice at a time; the copy keeps
// the bytes while the record itself may be dropped from the store.
SlicedText::Source RawTextOf(const QByteArray& bytes) {
    struct State {
        explicit State(const QByteArray& kept)
            : bytes(kept),
              writer(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                     ExchangesWindow::kRawLineLimit) {}
        const QByteArray bytes;
        VisibleRawWriter writer;
    };
    auto state = std::make_shared<State>(bytes);
    return [state] {
        std::string piece;
        state->writer.Write(kRawSliceBytes, piece);
        return ToQString(piece);
    };
}

}  // namespace

ExchangesWindow::ExchangesWindow(SessionRecorder& recorder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_recorder(recorder) {
    InstallExchangesWindowAccessible();
    setObjectName(QStringLiteral("frmExchanges"));
    setWindowTitle(QStringLiteral("Exchanges"));
    resize(980, 640);
    BuildControls();
    m_model->SetStore(&m_recorder.Store());
    ConnectEvents();
    UpdateInfo();
    // Opened from the keyboard, the window starts in its list of records.
    m_table->setFocus(Qt::OtherFocusReason);
}

ExchangesWindow::~ExchangesWindow() = default;

const SessionStore& ExchangesWindow::ShownStore() const {
    return m_file ? m_file->Shown().store : m_recorder.Store();  // empty for an indexed file
}

qint64 ExchangesWindow::ShownIndex() const {
    if (m_file && m_file->Indexed()) {
        return m_file->loaded ? static_cast<qint64>(m_file->loadedIndex) : -1;
    }
    // By number, not by place: the oldest records may have gone since.
    const auto index = ShownStore().IndexOfSeq(m_shownSeq);
    return index ? static_cast<qint64>(*index) : -1;
}

const Record* ExchangesWindow::ShownRecord() const {
    if (m_file && m_file->Indexed()) {
        return m_file->loaded ? &*m_file->loaded : nullptr;
    }
    const qint64 index = ShownIndex();
    return index < 0 ? nullptr : &ShownStore().At(static_cast<std::size_t>(index));
}

void ExchangesWindow::BuildControls() {
    auto* top = new QHBoxLayout;
    m_save =
        Named(new QPushButton(QStringLiteral("&Save transcript\u2026"), this), "cmdSaveTranscript");
    m_open =
        Named(new QPushButton(QStringLiteral("&Open transcript\u2026"), this), "cmdOpenTranscript");
    m_live = Named(new QPushButton(QStringLiteral("&Live session"), this), "cmdLiveSession");
    m_live->setEnabled(false);
    m_info = Named(new QLabel(this), "lblExchangeInfo");
    m_info->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(m_save);
    top->addWidget(m_open);
    top->addWidget(m_live);
    // Which recording of a file of several is shown; hidden otherwise.
    m_segments = Named(new QComboBox(this), "cmbTranscriptSegment");
    m_segments->setVisible(false);
    top->addWidget(m_segments);
    top->addWidget(m_info, 1);

    m_model = new ExchangesModel(this);
    m_table = Named(new QTableView(this), "tblExchanges");
    m_table->setModel(m_model);
    m_model->SetCellFont(m_table->font());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setTabKeyNavigation(false);  // Tab leaves the table, arrows move in it
    m_table->verticalHeader()->setVisible(false);
    // Rows of one height, columns of fixed widths: a table of 100,000 rows
    // never measures its contents.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(true);
    const int digit = m_table->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int widths[] = {7, 13, 10, 6, 10, 8};
    for (int c = 0; c < ExchangesModel::kFirstLine; ++c) {
        m_table->setColumnWidth(c, (widths[c] + 2) * digit);
    }
    auto* copyRows = new QAction(QStringLiteral("Copy rows"), m_table);
    copyRows->setShortcut(QKeySequence::Copy);
    copyRows->setShortcutContext(Qt::WidgetShortcut);
    m_table->addAction(copyRows);
    connect(copyRows, &QAction::triggered, this, &ExchangesWindow::CopyTableSelection);

    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    m_roundTrip = Named(new QLabel(lower), "lblRoundTrip");
    m_views = Named(new QTabWidget(lower), "tabExchangeViews");
    m_raw = Named(new QPlainTextEdit(m_views), "txtExchangeRaw");
    m_hex = Named(new HexView(m_views), "viewExchangeHex");
    m_hex->setFont(ViewFont());
    auto* xmlPage = new QWidget(m_views);
    auto* xmlLayout = new QVBoxLayout(xmlPage);
    xmlLayout->setContentsMargins(0, 0, 0, 0);
    m_formatXml = Named(new QPushButton(QStringLiteral("Forma&t XML"), xmlPage), "cmdFormatXml");
    m_formatXml->setVisible(false);
    m_xml = Named(new QPlainTextEdit(xmlPage), "txtExchangeXml");
    xmlLayout->addWidget(m_formatXml, 0, Qt::AlignLeft);
    xmlLayout->addWidget(m_xml);
    for (QPlainTextEdit* view : {m_raw, m_xml}) {
        view->setReadOnly(true);
        view->setFont(ViewFont());
        view->setLineWrapMode(QPlainTextEdit::NoWrap);
        view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    m_rawText = new SlicedText(m_raw);
    m_xmlText = new SlicedText(m_xml);
    m_views->addTab(m_raw, QStringLiteral("&Raw"));
    m_views->addTab(m_hex, QStringLiteral("He&x"));
    m_views->addTab(xmlPage, QStringLiteral("X&ML"));
    lowerLayout->addWidget(m_roundTrip);
    lowerLayout->addWidget(m_views, 1);

    auto* split = Named(new QSplitter(Qt::Vertical, this), "splitExchanges");
    split->addWidget(m_table);
    split->addWidget(lower);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    auto* findRow = new QHBoxLayout;
    auto* findLabel = new QLabel(QStringLiteral("&Find:"), this);
    m_find = Named(new QLineEdit(this), "txtFind");
    m_find->setPlaceholderText(QStringLiteral("text in the current view"));
    findLabel->setBuddy(m_find);
    m_findPrevious = Named(new QPushButton(QStringLiteral("&Previous"), this), "cmdFindPrevious");
    m_findNext = Named(new QPushButton(QStringLiteral("&Next"), this), "cmdFindNext");
    m_findResult = Named(new QLabel(this), "lblFindResult");
    findRow->addWidget(findLabel);
    findRow->addWidget(m_find, 1);
    findRow->addWidget(m_findPrevious);
    findRow->addWidget(m_findNext);
    findRow->addWidget(m_findResult);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(findRow);
    // Tab goes as the eye reads: the file buttons, the list, the views, Find.
    NameExchangesControls(*this);
}

void ExchangesWindow::ConnectEvents() {
    connect(&m_recorder, &SessionRecorder::Appended, this, [this] {
        if (!m_file) {
            m_model->NoteAppended();
        }
    });
    // Following the session: a table scrolled to its end stays at the end;
    // the selection and a table scrolled elsewhere are left alone.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        const QScrollBar* bar = m_table->verticalScrollBar();
        m_table->setProperty("kyrFollow", bar->value() == bar->maximum());
    });
    connect(m_model, &ExchangesModel::Synced, this, [this] {
        if (m_table->property("kyrFollow").toBool()) {
            m_table->scrollToBottom();
        }
        UpdateInfo();
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ExchangesWindow::OnCurrentRowChanged);
    connect(m_views, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == kXmlTab && m_xmlStale) {
            ShowXml();
        }
    });
    connect(m_formatXml, &QPushButton::clicked, this, &ExchangesWindow::FormatXmlInBackground);
    connect(m_save, &QPushButton::clicked, this, &ExchangesWindow::AskSave);
    connect(m_open, &QPushButton::clicked, this, &ExchangesWindow::AskOpen);
    connect(m_live, &QPushButton::clicked, this, &ExchangesWindow::ShowLiveSession);
    connect(m_segments, &QComboBox::activated, this,
            [this](int index) { ShowSegment(static_cast<std::size_t>(index)); });
    connect(m_findNext, &QPushButton::clicked, this, [this] { FindNext(false); });
    connect(m_findPrevious, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(m_find, &QLineEdit::returnPressed, this,
            [this] { FindNext((QApplication::keyboardModifiers() & Qt::ShiftModifier) != 0); });

    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        m_find->setFocus(Qt::ShortcutFocusReason);
        m_find->selectAll();
    });
    auto* nextKey = new QShortcut(QKeySequence::FindNext, this);
    connect(nextKey, &QShortcut::activated, this, [this] { FindNext(false); });
    auto* previousKey = new QShortcut(QKeySequence::FindPrevious, this);
    connect(previousKey, &QShortcut::activated, this, [this] { FindNext(true); });
    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    connect(saveKey, &QShortcut::activated, this, &ExchangesWindow::AskSave);
    auto* openKey = new QShortcut(QKeySequence::Open, this);
    connect(openKey, &QShortcut::activated, this, &ExchangesWindow::AskOpen);
    // Escape in Find goes back to the view where the text was found; elsewhere
    // it closes the window.
    auto* closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(closeKey, &QShortcut::activated, this, [this] {
        if (m_find->hasFocus()) {
            CurrentView()->setFocus(Qt::ShortcutFocusReason);
        } else {
            close();
        }
    });
}

void ExchangesWindow::OnCurrentRowChanged() {
    const QModelIndex current = m_table->selectionModel()->currentIndex();
    ShowRecord(current.isValid() ? m_model->StoreIndex(current.row()) : -1);
}

void ExchangesWindow::SelectRecord(std::size_t index) {
    m_model->Sync();
    const int row = m_model->RowOfStoreIndex(index);
    if (row < 0) {
        return;
    }
    m_table->selectionModel()->setCurrentIndex(
        m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->scrollTo(m_model->index(row, 0));
}

void ExchangesWindow::ShowRecord(qint64 index) {
    QString failed;
    const bool indexed = m_file && m_file->Indexed();
    ++m_readJob;  // what is still read for the record shown before is dropped
    if (indexed) {
        const std::size_t at = m_file->Shown().first + static_cast<std::size_t>(index);
        if (index >= 0 && m_file->file->index.Length(at) > kReadAtOnceLine) {
            LoadFileRecordLater(index);
            m_file->loaded.reset();
            index = -1;
            failed = QStringLiteral("Reading record %1 from the file\u2026").arg(at + 1);
        } else if (!m_file->LoadShown(index, &failed)) {
            index = -1;
        }
    }
    ShowLoaded(index, failed);
}

void ExchangesWindow::ShowLoaded(qint64 index, const QString& failed) {
    const bool indexed = m_file && m_file->Indexed();
    if (index < 0) {
        m_shownSeq = 0;
    } else {
        m_shownSeq =
            indexed ? m_file->loaded->seq : ShownStore().At(static_cast<std::size_t>(index)).seq;
    }
    ++m_xmlJob;  // a formatting still running is for another record
    m_findResult->clear();
    if (index < 0) {
        m_rawText->Load(QString());
        m_hex->SetBytes({});
        m_xmlText->Load(QString());
        m_roundTrip->setText(failed);
        return;
    }
    const Record& r = *ShownRecord();
    const QByteArray bytes = BytesOf(r.data);
    if (r.dir == Direction::Event) {
        m_rawText->Load(ToQString(r.event));
    } else {
        m_rawText->Load(RawTextOf(bytes));
    }
    m_hex->SetBytes(bytes);
    m_xmlStale = true;
    m_formatXml->setVisible(false);
    if (m_views->currentIndex() == kXmlTab) {
        ShowXml();
    } else {
        m_xmlText->Load(QString());
    }
    ShowRoundTrip();
}

void ExchangesWindow::ShowXml() {
    m_xmlStale = false;
    const Record* shown = ShownRecord();
    if (shown == nullptr) {
        m_xmlText->Load(QString());
        return;
    }
    const Record& r = *shown;
    const std::size_t body = r.data.size() - std::min(r.data.size(), BodyOffset(r.data));
    if (body > kXmlAtOnceBytes) {
        m_xmlText->Load(QStringLiteral("The body is %1 MB: Format XML formats it without "
                                       "holding the console.")
                            .arg(Megabytes(body)));
        m_formatXml->setVisible(true);
        return;
    }
    m_xmlText->Load(
        PrettyPrintXml(BytesOf(r.data), static_cast<qsizetype>(BodyOffset(r.data))).text);
}

void ExchangesWindow::FormatXmlInBackground() {
    const Record* shown = ShownRecord();
    if (shown == nullptr) {
        return;
    }
    const Record& r = *shown;
    const QByteArray bytes = BytesOf(r.data);
    const qsizetype offset = static_cast<qsizetype>(BodyOffset(r.data));
    const int job = ++m_xmlJob;
    m_formatXml->setVisible(false);
    m_xmlText->Load(QStringLiteral("Formatting %1 MB of XML\u2026")
                        .arg(Megabytes(static_cast<std::size_t>(bytes.size()))));
    QPointer<ExchangesWindow> self(this);
    QThreadPool::globalInstance()->start([self, bytes, offset, job] {
        PrettyXml pretty = PrettyPrintXml(bytes, offset);
        QMetaObject::invokeMethod(
            qApp,
            [self, job, text = std::move(pretty.text)] {
                if (self && self->m_xmlJob == job) {
                    self->m_xmlText->Load(text);
                }
            },
            Qt::QueuedConnection);
    });
}

void ExchangesWindow::ShowRoundTrip() {
    if (m_file && m_file->Indexed()) {
        const Record& r = *m_file->loaded;
        if (r.dir != Direction::Tx) {
            m_roundTrip->setText(
                QStringLiteral("Record %1, %2 bytes").arg(r.seq).arg(r.data.size()));
            return;
        }
        const std::size_t at = m_file->Shown().first + m_file->loadedIndex;
        const auto text =
            IndexedRoundTripText(m_file->file->index, m_file->file->index.Segments()[m_file->shown],
                                 at, m_file->file->reader, kReadAtOnceLine);
        if (text) {
            m_roundTrip->setText(ToQString(*text));
        } else {
            m_roundTrip->setText(QStringLiteral("Request %1: timing its answer\u2026")
                                     .arg(ToQString(RecordIdOf(r))));
            TimeRoundTripLater(at);
        }
        return;
    }
    const SessionStore& store = ShownStore();
    const auto index = static_cast<std::size_t>(ShownIndex());
    const Record& r = store.At(index);
    if (r.dir != Direction::Tx) {
        m_roundTrip->setText(QStringLiteral("Record %1, %2 bytes").arg(r.seq).arg(r.data.size()));
        return;
    }
    m_roundTrip->setText(ToQString(RoundTripText(store, index)));  // first and last byte
}

void ExchangesWindow::UpdateInfo() {
    const SessionStore& store = ShownStore();
    QString text = QStringLiteral("Live session: ");
    if (m_file) {
        const QString segment = m_file->ShownText();
        QString name = m_file->cutShort
                           ? m_fileName + QStringLiteral(", cut short after its last whole line")
                           : m_fileName;
        if (!m_file->notes.isEmpty()) {
            name += QStringLiteral(", ") + m_file->notes;
        }
        text = segment.isEmpty() ? QStringLiteral("%1 (read only): ").arg(name)
                                 : QStringLiteral("%1 (read only), %2: ").arg(name, segment);
    }
    if (m_file && m_file->Indexed()) {
        text += FileAmountText();
        m_info->setText(text);
        return;
    }
    text += QStringLiteral("%1 records, %2").arg(store.Size()).arg(Amount(store.Bytes()));
    if (store.Dropped() > 0) {
        text += QStringLiteral(
                    "; %1 oldest records dropped (the console keeps %2 records or "
                    "%3 MB)")
                    .arg(store.Dropped())
                    .arg(store.Limits().records)
                    .arg(Megabytes(store.Limits().bytes));
    }
    m_info->setText(text);
}

QWidget* ExchangesWindow::CurrentView() const {
    switch (m_views->currentIndex()) {
        case kHexTab:
            return m_hex;
        case kXmlTab:
            return m_xml;
        default:
            return m_raw;
    }
}

bool ExchangesWindow::FindNext(bool backward) {
    const QString needle = m_find->text();
    if (needle.isEmpty()) {
        return false;
    }
    bool found = false;
    QString where;
    if (m_views->currentIndex() == kHexTab) {
        found = m_hex->Find(needle.toUtf8(), backward);
        where = QStringLiteral("Found at byte %1").arg(m_hex->SelectionStart());
    } else {
        QPlainTextEdit* view = m_views->currentIndex() == kXmlTab ? m_xml : m_raw;
        const auto flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
        found = view->find(needle, flags);
        if (!found) {
            // Round the end to the other side, as finding in an editor does.
            view->moveCursor(backward ? QTextCursor::End : QTextCursor::Start);
            found = view->find(needle, flags);
        }
        where = QStringLiteral("Found on line %1").arg(view->textCursor().blockNumber() + 1);
    }
    // Said in words, so that a screen reader tells the result of each find:
    // the same words again are cleared first, so that they are told again.
    const QString result = found ? where : QStringLiteral("Not found");
    if (m_findResult->text() == result) {
        m_findResult->clear();
    }
    m_findResult->setText(result);
    return found;
}

void ExchangesWindow::CopyTableSelection() const {
    QStringList lines;
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    for (const QModelIndex& row : rows) {
        QStringList cells;
        for (int c = 0; c < ExchangesModel::kColumnCount; ++c) {
            cells << m_model->index(row.row(), c).data().toString();
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    if (!lines.isEmpty()) {
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
}

bool ExchangesWindow::SaveTranscript(const QString& path, QString* error) const {
    if (m_file && m_file->Indexed()) {
        if (m_file->job && m_file->job->Running()) {
            *error = path + QStringLiteral(": not saved, the file shown is still being read");
            return false;
        }
        return SaveIndexedSegment(path, m_file->Shown().header, *m_file->file,
                                  m_file->Shown().first, m_file->ShownCount(), error);
    }
    return SaveTranscriptFile(path, m_file ? m_file->Shown().header : m_recorder.Header(),
                              ShownStore(), error);
}

namespace {

bool NamedAsCapture(const QString& path) {
    return path.endsWith(QStringLiteral(".pcap"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".pcapng"), Qt::CaseInsensitive);
}

}  // namespace

bool ExchangesWindow::OpenTranscript(const QString& path, QString* error) {
    // A capture is known by its first bytes, whatever its name; a file named
    // as one that is none is told in kyr import's words, not the JSON reader's.
    const bool capture = capture::LooksLikeCapture(path.toStdString());
    if (!capture && NamedAsCapture(path)) {
        *error = path + QStringLiteral(": not a packet capture (pcap or pcapng)");
        return false;
    }
    OpenedTranscript opened =
        capture ? OpenCaptureFile(path, m_recorder.Store().Limits()) : OpenTranscriptFile(path);
    if (!opened.ok) {
        *error = opened.error;
        return false;
    }
    m_model->SetStore(&m_recorder.Store());  // before a file shown now goes
    m_file = std::make_unique<OpenedTranscript>(std::move(opened));
    m_fileName = QFileInfo(path).fileName();
    m_live->setEnabled(true);
    m_segments->clear();
    AddSegmentItems(0);
    if (m_file->job) {
        IndexInBackground();  // its parts come by the event loop, after this
    }
    ShowSegment(0);
    return true;
}

void ExchangesWindow::AddSegmentItems(std::size_t from) {
    for (std::size_t k = from; k < m_file->segments.size(); ++k) {
        const OpenedSegment& segment = m_file->segments[k];
        m_segments->addItem(
            QStringLiteral("Segment %1: %2, %3")
                .arg(m_segments->count() + 1)
                .arg(ToQString(segment.header.device), ToQString(segment.header.created)));
    }
    m_segments->setVisible(m_file->segments.size() > 1);
}

void ExchangesWindow::LoadFileRecordLater(qint64 index) {
    const std::size_t at = m_file->Shown().first + static_cast<std::size_t>(index);
    const TranscriptIndex& fileIndex = m_file->file->index;
    const std::uint64_t job = m_readJob;
    OpenedTranscript* file = m_file.get();
    ReadRecordInBackground(
        this, file->file->path, fileIndex.Offset(at), fileIndex.Length(at),
        [this, job, file, index](std::shared_ptr<Record> record, const QString& error) {
            if (job != m_readJob || m_file.get() != file) {
                return;  // another record is shown by now
            }
            if (record) {
                file->loaded = std::move(*record);
                file->loadedIndex = static_cast<std::size_t>(index);
            }
            ShowLoaded(record ? index : -1, error);
        });
}

void ExchangesWindow::TimeRoundTripLater(std::size_t at) {
    const std::uint64_t job = m_readJob;
    TimeRoundTripInBackground(this, *m_file, at, [this, job](const QString& text) {
        if (job == m_readJob) {
            m_roundTrip->setText(text);
        }
    });
}

QString ExchangesWindow::FileAmountText() const {
    const IndexedSegment& segment = m_file->file->index.Segments()[m_file->shown];
    QString text = QStringLiteral("%1 records, %2")
                       .arg(segment.count)
                       .arg(Amount(static_cast<std::size_t>(segment.dataBytes)));
    if (m_file->job && m_file->job->Running()) {
        const std::uint64_t size = std::max<std::uint64_t>(m_file->fileSize, 1);
        text += QStringLiteral(" so far; reading the file, %1 %")
                    .arg(std::min<std::uint64_t>(100, m_file->job->BytesRead() * 100 / size));
    }
    return text;
}

// The rest of the file comes in parts: its rows and segments are added as
// they come; a line found wrong further on refuses the file as at once.
void ExchangesWindow::IndexInBackground() {
    OpenedTranscript* file = m_file.get();
    const auto onPart = [this, file](TranscriptIndex::Part&& part) {
        file->file->index.Append(std::move(part));
        const std::size_t known = file->segments.size();
        if (file->TakeNewSegments() > 0) {
            AddSegmentItems(known);
            UpdateFileTitle();  // "segment 1 of N" once there are more
        }
        m_model->NoteIndexed(file->ShownCount());
        UpdateInfo();
    };
    const auto onEnd = [this, file](bool ok, const QString& error, bool cutShort) {
        if (!ok) {
            ShowLiveSession();  // the file and its job go
            ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("Open transcript"), error);
            return;
        }
        file->cutShort = cutShort;
        m_model->Sync();
        UpdateInfo();
        emit FileIndexed();
    };
    m_file->job->Start(onPart, onEnd);
}

bool ExchangesWindow::FileBeingRead() const {
    return m_file && m_file->job && m_file->job->Running();
}

std::size_t ExchangesWindow::SegmentCount() const {
    return m_file ? m_file->segments.size() : 0;
}

void ExchangesWindow::ShowSegment(std::size_t index) {
    if (!m_file || index >= m_file->segments.size()) {
        return;
    }
    m_file->shown = index;
    m_segments->setCurrentIndex(static_cast<int>(index));
    UpdateFileTitle();
    if (m_file->Indexed()) {
        m_model->SetIndexedFile(m_file->file.get(), m_file->Shown().first);
        m_model->NoteIndexed(m_file->ShownCount());
        m_model->Sync();
    } else {
        m_model->SetStore(&m_file->Shown().store);
    }
    ShowRecord(-1);
    UpdateInfo();
}

void ExchangesWindow::UpdateFileTitle() {
    const TranscriptHeader& header = m_file->Shown().header;
    const QString segment = m_file->ShownText();
    setWindowTitle(QStringLiteral("Exchanges \u2014 %1%2 (%3, %4)")
                       .arg(m_fileName,
                            segment.isEmpty() ? QString() : QStringLiteral(", ") + segment,
                            ToQString(header.tool), ToQString(header.device)));
}

void ExchangesWindow::ShowLiveSession() {
    m_model->SetStore(&m_recorder.Store());  // before the file's store goes
    m_file.reset();
    m_fileName.clear();
    m_segments->setVisible(false);
    m_live->setEnabled(false);
    setWindowTitle(QStringLiteral("Exchanges"));
    ShowRecord(-1);
    UpdateInfo();
}

void ExchangesWindow::AskSave() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save transcript"), QStringLiteral("session.jsonl"),
        QStringLiteral("Transcripts (*.jsonl);;All files (*)"));
    if (!path.isEmpty()) {
        SaveTranscriptAndSay(path);
    }
}

bool ExchangesWindow::SaveTranscriptAndSay(const QString& path) {
    QString error;
    if (SaveTranscript(path, &error)) {
        return true;
    }
    ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("Save transcript"),
                   QStringLiteral("The transcript was not saved.\n%1").arg(error));
    return false;
}

void ExchangesWindow::AskOpen() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open transcript"), QString(),
                                     QStringLiteral("Transcripts and captures (*.jsonl *.pcap "
                                                    "*.pcapng);;Transcripts (*.jsonl);;"
                                                    "Packet captures (*.pcap *.pcapng);;"
                                                    "All files (*)"));
    if (!path.isEmpty()) {
        OpenTranscriptAndSay(path);
    }
}

bool ExchangesWindow::OpenTranscriptAndSay(const QString& path) {
    QString error;
    if (OpenTranscript(path, &error)) {
        return true;
    }
    ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("Open transcript"), error);
    return false;
}

}  // namespace kyr
