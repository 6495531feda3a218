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
    QStringList lines() const;  // stdout, line by line
};

// Runs the kyr program to its end while this process's event loop keeps
// running (a loopback peer in the test may have to answer meanwhile).
// KYR_PASSWORD is set to `password` when given, else removed.
KyrRun RunKyr(const QStringList& arguments, const QString* password = nullptr);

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
