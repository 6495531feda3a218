#include "kyr/transcript_output.h"

#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kyr::cli {
namespace {

// A file that ends inside a line (a recording cut short) cannot take a new
// header after it: the two would join into one line no reader accepts.
bool EndsInWholeLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) {
        return true;  // an empty file, or one the writer will report on
    }
    char last = 0;
    return file.seek(file.size() - 1) && file.getChar(&last) && last == '\n';
}

}  // namespace

bool OpenTranscriptOutput(BackgroundTranscriptWriter& writer, const QString& path,
                          const TranscriptHeader& header, ExistingTranscript existing,
                          QString& error) {
    const bool exists = QFileInfo::exists(path);
    std::string why;
    if (!exists || existing == ExistingTranscript::Append) {
        if (exists && !EndsInWholeLine(path)) {
            error = QStringLiteral(
                        "%1 ends in a line cut short; a new recording cannot follow it "
                        "(--force replaces the file)")
                        .arg(path);
            return false;
        }
        if (!writer.Open(path.toStdString(), header, why, TranscriptWriter::Mode::Append)) {
            error = QString::fromStdString(why);
            return false;
        }
        return true;
    }
    if (existing == ExistingTranscript::Refuse) {
        error = QStringLiteral(
                    "%1 exists; --append adds this recording after it, --force "
                    "replaces it")
                    .arg(path);
        return false;
    }
    const QString fresh = path + QStringLiteral(".new-") + QString::number(::getpid());
    if (!writer.Open(fresh.toStdString(), header, why)) {
        error = QString::fromStdString(why);
        return false;
    }
    // The writer goes on writing the same file under its new name.
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) !=
        0) {
        error = QStringLiteral("%1: cannot replace it: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        writer.Close();
        QFile::remove(fresh);
        return false;
    }
    return true;
}

}  // namespace kyr::cli
