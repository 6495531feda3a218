#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kyr::test {

// What one `kyr` run printed and returned.
struct KyrRun {
    int exitCode = -1;  // -1: did not end in time, or crashed
    QString out;
    QString err;
    // stdout, line by line, after the heading: the first line ("PLAN: 14
    // steps on 1 device, settings FILE") and the "transcript of ..." lines.
    QStringList lines() const;
    QStringList heading() const;
};

// Runs the kyr program to its end while this process's event loop keeps
// running (a loopback peer in the test may have to answer meanwhile).
// KYR_PASSWORD is set to `password` when given, else removed.
KyrRun RunKyr(const QStringList& arguments, const QString* password = nullptr);

// The same program run from a shell that first limits the size of the files
// it may write to `kib` KiB and ignores SIGXFSZ, so a write past it fails
// with EFBIG ("File too large"): a disk that fills, without root or a mount.
KyrRun RunKyrWithFileLimit(int kib, const QStringList& arguments);

// The path of the kyr program under test.
QString KyrProgram();

// A folder of plan and data files for one test.
class PlanFolder {
  public:
    // Writes `text` to `name` in the folder; its full path.
    QString write(const QString& name, const QByteArray& text);
    QString path(const QString& name) const { return m_dir.filePath(name); }

  private:
    QTemporaryDir m_dir;
};

// A settings file of eight services with ids of their own, as the console
// end-to-end tests use, so each splice row can be told apart.
QByteArray EightServicesIni();

}  // namespace kyr::test
