/*
 * Helpers for tests that run outside programs and look into /proc. runTool and runTools start each
 * program as the leader of its own process group, so a timeout kills the whole group and not only
 * the program. A program that does not start or does not end in time gives a ToolResult left at
 * its defaults. The remaining helpers measure decoded levels with ffmpeg, make tones, rewrite WAV
 * headers, and read the memory peak, processes by command line or environment, and CPU ticks.
 */
#include "Tools.h"

#include "GroupProcess.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>
#include <QStandardPaths>
#include <QTimer>

#include <cmath>
#include <memory>
#include <vector>

namespace TestKit {

namespace {

ToolResult run(GroupProcess& process, const QString& program, const QStringList& args, int timeoutMs)
{
    ToolResult result;
    process.startGroup(program, args);
    if (!process.waitForStarted(10000))
        return result;
    if (!process.waitForFinished(timeoutMs)) {
        process.endGroup();
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // A program ended by a signal reports -1, so a crash is never taken for exit code 0.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

} // namespace

ToolResult runTool(const QString& program, const QStringList& args, int timeoutMs)
{
    GroupProcess process;
    return run(process, program, args, timeoutMs);
}

QVector<ToolResult> runTools(const QVector<ToolCall>& calls, int timeoutMs)
{
    // An event loop reads every pipe while the tools run, so that none waits on a full one.
    QEventLoop loop;
    std::vector<std::unique_ptr<GroupProcess>> processes;
    int nRunning = 0;
    // Ends and failures to start are counted alike; the last one quits the loop.
    const auto ended = [&loop, &nRunning] {
        if (--nRunning == 0)
            loop.quit();
    };
    for (const ToolCall& call : calls) {
        processes.push_back(std::make_unique<GroupProcess>());
        GroupProcess* process = processes.back().get();
        QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, ended);
        QObject::connect(process, &QProcess::errorOccurred, &loop, [ended](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                ended();
        });
        if (!call.environment.isEmpty())
            process->setProcessEnvironment(call.environment);
        // The count is raised before the start because a failure to start can be signalled from
        // inside start itself.
        ++nRunning;
        process->startGroup(call.program, call.args);
    }
    // One timer for the whole batch: the timeout bounds all the tools together, not each one.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // When every call has already ended, the earlier quit would not stop a later exec, so the loop
    // is entered only while something runs.
    if (nRunning > 0)
        loop.exec();
    QVector<ToolResult> results;
    for (const std::unique_ptr<GroupProcess>& process : processes) {
        ToolResult result;
        // A tool still running at the timeout is killed with its group, and it keeps a default
        // result, as does a tool that failed to start.
        if (process->state() != QProcess::NotRunning) {
            process->endGroup();
        } else if (process->error() != QProcess::FailedToStart) {
            result.out = process->readAllStandardOutput();
            result.err = process->readAllStandardError();
            result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        }
        results << result;
    }
    return results;
}

double decodedLevel(const QString& path, const QString& measure)
{
    // astats prints its overall figure on standard error; with measure "Peak" it asks for
    // Peak_level and reads the line "Peak level dB: …". The result is NaN when no such line
    // appears, as when ffmpeg fails.
    const ToolResult result =
        runTool("ffmpeg", {"-i", path, "-af", "astats=measure_perchannel=none:measure_overall=" + measure + "_level",
                           "-f", "null", "-"});
    const QRegularExpressionMatch match =
        QRegularExpression(measure + " level dB: (\\S+)").match(QString::fromLocal8Bit(result.err));
    return match.hasMatch() ? match.captured(1).toDouble() : std::nan("");
}

ToolResult runTool(const QString& program, const QStringList& args, int timeoutMs,
                   const QProcessEnvironment& environment)
{
    GroupProcess process;
    process.setProcessEnvironment(environment);
    return run(process, program, args, timeoutMs);
}

bool haveTool(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

bool makeTone(const QString& path, double seconds, int rate, int channels, const QStringList& extra, QString* error,
              int frequency)
{
    QStringList args{
        "-hide_banner", "-loglevel",
        "error",        "-y",
        "-f",           "lavfi",
        "-i",           QString("sine=frequency=%1:sample_rate=%2:duration=%3").arg(frequency).arg(rate).arg(seconds),
        "-ac",          QString::number(channels)};
    // Extra options go before the output path so ffmpeg applies them to that output.
    args << extra << path;
    const ToolResult result = runTool("ffmpeg", args);
    if (result.exitCode != 0 && error)
        *error = QString("ffmpeg failed (%1): %2").arg(result.exitCode).arg(QString::fromLocal8Bit(result.err));
    return result.exitCode == 0;
}

bool patchWavFormat(const QString& source, const QString& target, quint32 rate, quint16 channels)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = in.readAll();
    // Offsets count from the chunk id: after 4 bytes of id and 4 of size, channels sit at 10, rate
    // at 12, byte rate at 16 and block align at 20, so 24 bytes must exist. Block align takes 2
    // bytes per channel; stereo at 44100 Hz gives 4 and a byte rate of 176400.
    const int fmt = bytes.indexOf("fmt ");
    if (fmt < 0 || bytes.size() < fmt + 24)
        return false;
    const quint16 blockAlign = quint16(channels * 2);
    qToLittleEndian(channels, bytes.data() + fmt + 10);
    qToLittleEndian(rate, bytes.data() + fmt + 12);
    qToLittleEndian(quint32(rate * blockAlign), bytes.data() + fmt + 16);
    qToLittleEndian(blockAlign, bytes.data() + fmt + 20);
    QFile out(target);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 peakMemoryKb()
{
    const QString status = QString::fromLatin1(readFile("/proc/self/status"));
    return QRegularExpression("VmHWM:\\s*(\\d+)").match(status).captured(1).toLongLong();
}

// Writing "5" to clear_refs resets the VmHWM peak that peakMemoryKb reads; peakMemoryKb gives 0
// when the line is not found.
bool resetPeakMemory() { return writeFile("/proc/self/clear_refs", "5"); }

QList<int> encodersWriting(const QString& path)
{
    QList<int> pids;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline("/proc/" + entry + "/cmdline");
        // Only numeric entries of /proc are processes, and one that ended after the listing fails
        // to open and is skipped.
        if (!entry.toInt() || !cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = cmdline.readAll();
        if (line.contains("afconvert") && line.contains(QFile::encodeName(path)))
            pids << entry.toInt();
    }
    return pids;
}

QList<int> processesWithEnvironment(const QString& entry)
{
    QList<int> pids;
    const QByteArray wanted = QFile::encodeName(entry);
    for (const QString& name : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile environ("/proc/" + name + "/environ");
        if (!name.toInt() || !environ.open(QIODevice::ReadOnly))
            continue;
        // environ holds NUL-separated NAME=value entries, so entry must match one whole entry.
        if (environ.readAll().split('\0').contains(wanted))
            pids << name.toInt();
    }
    return pids;
}

qint64 processCpuTicks(int pid, char* pState)
{
    if (pState)
        *pState = '?';
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // After the command name in parentheses: state, then utime and stime as the 12th and 13th fields.
    const QByteArray stat = file.readAll();
    // Cutting after the last ')' keeps a command name with spaces or parentheses from shifting
    // fields. The leading space leaves field 0 empty, so the state is at 1 and the two times, in
    // clock ticks, are at 12 and 13.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 1).split(' ');
    if (fields.size() < 15)
        return -1;
    if (pState)
        *pState = fields.at(1).isEmpty() ? '?' : fields.at(1).at(0);
    return fields.at(12).toLongLong() + fields.at(13).toLongLong();
}

} // namespace TestKit
