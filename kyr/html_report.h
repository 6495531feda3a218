#pragma once

#include <QIODevice>
#include <QString>
#include <QTemporaryFile>

#include "kyr/exchange_comparison.h"

namespace kyr::cli {

// What a report is about: the files, which of their segments, the noise recording.
struct ReportSides {
    QString nameA;
    QString whichA;  // "all 2 segments", ...
    QString nameB;
    QString whichB;
    QString nameNoise;  // empty: no noise recording
    QString whichNoise;
};

// A side-by-side report of a comparison as one HTML page (UTF-8): the summary
// first (same, different, only in A, only in B, noise), then per exchange its
// verdict, its differences and both sides' request and answer text with the
// attributes and text that differ marked. Runs of exchanges that are the
// same are folded (<details>), open to read.
//
// Written as the pairs come, so no pair is held: the rows go to a temporary
// file (a run of the same to a second one, as its heading says how long it
// is), and the page is put together once the counts are known.
class HtmlReportWriter {
  public:
    // False when a temporary file cannot be made; `error` says why.
    bool Open(QString& error);
    void Add(const ExchangePair& pair);
    // The whole page to `out`; false when a file could not be written or read.
    bool Finish(const ReportSides& sides, const VerdictCounts& counts, QIODevice& out);

  private:
    void Write(QIODevice& to, const QString& text);
    void Copy(QIODevice& from, QIODevice& to);
    void EndRun();

    QTemporaryFile rows_;
    QTemporaryFile run_;  // rows of the run of the same being gathered
    int runFirst_ = 0;
    int runLast_ = 0;
    int runLength_ = 0;
    bool failed_ = false;
};

}  // namespace kyr::cli
