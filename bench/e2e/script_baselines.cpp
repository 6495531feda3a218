#include "e2e/script_baselines.h"

#include <QFileInfo>
#include <QProcess>
#include <fstream>

#include "e2e/clock.h"
#include "e2e/http_message.h"
#include "e2e/report.h"
#include "e2e/tool_paths.h"

namespace kyr::bench {
namespace {

constexpr int kPythonSweepsPerRun = 5;

}  // namespace

ScriptRun RunTimed(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const std::int64_t start = NowNs();
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    const std::int64_t end = NowNs();
    if (!finished) {
        process.kill();
        process.waitForFinished(3000);
    }
    return {static_cast<double>(end - start), QString::fromUtf8(process.readAllStandardOutput()),
            finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0};
}

QString PythonProgram() {
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo::exists(system) ? system : QStringLiteral("python3");
}

QString PeerScript(const char* name) {
    return QString::fromUtf8(kPeersDir) + QLatin1Char('/') + QLatin1String(name);
}

void WriteRequestBodies(const std::filesystem::path& folder,
                        const std::vector<std::string>& groomRequests) {
    for (std::size_t i = 0; i < groomRequests.size(); ++i) {
        std::ofstream file(folder / ("req" + std::to_string(i + 1) + ".xml"), std::ios::binary);
        file << BodyOf(groomRequests[i]);
    }
}

bool RunScriptSweeps(std::uint16_t port, const std::filesystem::path& folder, bool withWholeScript,
                     ScriptSweeps& sweeps) {
    const QString portText = QString::number(port);
    const QString dir = QString::fromStdString(folder.string());
    const ScriptRun curl =
        RunTimed(QStringLiteral("bash"), {PeerScript("curl_sweep.sh"), portText, dir});
    const ScriptRun timed = RunTimed(
        PythonProgram(),
        {PeerScript("keepalive_sweep.py"), portText, dir, QStringLiteral("--warm-sweeps"),
         QStringLiteral("1"), QStringLiteral("--sweeps"), QString::number(kPythonSweepsPerRun)});
    const ScriptRun whole =
        withWholeScript
            ? RunTimed(PythonProgram(), {PeerScript("keepalive_sweep.py"), portText, dir})
            : ScriptRun{0, {}, true};
    if (!curl.ok || !timed.ok || !whole.ok) {
        Progress(!curl.ok ? "the curl sweep failed" : "the Python client failed");
        return false;
    }
    sweeps.curlNs = curl.wallNs;
    sweeps.pythonNs.clear();
    for (const QString& line : timed.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        sweeps.pythonNs.push_back(line.trimmed().toDouble() * 1e3);  // printed in microseconds
    }
    sweeps.pythonScriptNs = whole.wallNs;
    return true;
}

}  // namespace kyr::bench
