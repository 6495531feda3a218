#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kyr::sim {

// The --log file: one JSON object per line for every request taken in ("rx")
// and every answer sent ("tx"), with the time, the peer, the byte count and
// the text, password values masked. Each line is flushed at once, so the file
// can be followed while the simulator runs.
class ExchangeLog {
  public:
    // Appends to `path`; false, with the reason in `error`, when it cannot be opened.
    bool open(const QString& path, QString* error);
    bool isOpen() const { return m_file.isOpen(); }

    void record(const QString& direction, const QString& peer, const QByteArray& bytes);

  private:
    QFile m_file;
};

// The text of a logged message: each password value (by the one rule of the
// transcripts, PasswordMasker's) shown as "***", whatever its length.
QString maskedLogText(const QByteArray& bytes);

// Texts above this many characters are cut in the log (their byte count stays
// whole), so a padded answer does not turn into a line of many megabytes.
inline constexpr qsizetype kLoggedTextLimit = 1024 * 1024;

}  // namespace kyr::sim
