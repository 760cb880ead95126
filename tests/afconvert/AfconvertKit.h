#pragma once
// Helpers of the encoder tool's suites: shell words and jobs side by side, decodes and their error energies, and the
// check of encodes in parts against the whole encode.

#include "Tools.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <numeric>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AfconvertKit {

// sh -c Script sh RATE CHANNELS BITS PARTS UNIT OUT: tones in pink noise, PARTS parts of 4.2 UNIT milliseconds, and
// before each join a quiet stretch and then a long dense one, after which an encoder's slowest state has to settle;
// undithered, as the program writes its wave files.
inline const char* const kSplitScript = R"(set -e
rate=$1; channels=$2; bits=$3; parts=$4; unit=$5; out=$6; t=$(mktemp -d); trap 'rm -rf "$t"' EXIT
seconds() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }
part=$((unit * 21 / 5))
s="sox -R -D -n -r $rate -c $channels -b $bits"
$s $t/m.wav synth $(seconds $part) sine 440 sine 660 synth $(seconds $part) pinknoise mix gain -10
$s $t/q.wav synth $(seconds $((unit * 2 / 5))) pinknoise gain -55
$s $t/d.wav synth $(seconds $((unit / 2))) whitenoise synth $(seconds $((unit / 2))) sawtooth mix 110 gain -6
sox $t/m.wav $t/h.wav trim 0 $(seconds $((part - unit * 9 / 10)))
files=""
for k in $(seq 2 $parts); do files="$files $t/h.wav $t/q.wav $t/d.wav"; done
sox $files $t/m.wav "$out"
)";

// A word of a command line for sh.
inline QString quoted(const QString& word) { return "'" + QString(word).replace("'", "'\\''") + "'"; }

inline QString commandLine(const QStringList& words)
{
    QStringList line;
    for (const QString& word : words)
        line << quoted(word);
    return line.join(' ');
}

// sh -c Script sh JOB...: runs the shell command lines side by side, twice as many at once as there are cores.
inline const char* const kJobsScript =
    "for job; do printf '%s\\0' \"$job\"; done | xargs -0 -n 1 -P $((2 * $(nproc))) sh -c";

inline TestKit::ToolResult runJobs(const QStringList& jobs)
{
    return TestKit::runTool("sh", QStringList{"-c", kJobsScript, "sh"} + jobs, 1800000);
}

inline QByteArray contents(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The sound of file as ffmpeg decodes it, interleaved floats, as a call for runTools.
inline TestKit::ToolCall decodeCall(const QString& file)
{
    return {"ffmpeg", {"-v", "error", "-i", file, "-f", "f32le", "-"}};
}

// The error energy of decoded against source, both as decodeCall() gives them, in each whole frame of 1024 samples;
// an empty decoded gives the source's energy.
inline QVector<double> frameErrors(const QByteArray& source, const QByteArray& decoded, int channels)
{
    const float* pSource = reinterpret_cast<const float*>(source.constData());
    const float* pDecoded = reinterpret_cast<const float*>(decoded.constData());
    const int size = source.size() / int(sizeof(float));
    const int decodedSize = decoded.size() / int(sizeof(float));
    QVector<double> errors(size / (1024 * channels));
    for (int i = 0; i < errors.size() * 1024 * channels; ++i)
        errors[i / (1024 * channels)] += std::pow((i < decodedSize ? double(pDecoded[i]) : 0.0) - pSource[i], 2);
    return errors;
}

struct SplitRow
{
    const char* name;
    int rate, channels, bits, parts, unitMs;
    const char* quality;
    bool atStart, busy;
};

// An encode in parts checked against the whole encode, with cores lent at once or late, in the rows that addRows()
// gives a data function; the inputs and whole encodes of every row are made at the first row, side by side.
class SplitCheck
{
public:
    // The tool from the binary folder; empty where all is well.
    QString init()
    {
        m_strTool = QString::fromLocal8Bit(qgetenv("TRELVANIC_BIN_DIR")) + "/afconvert";
        if (!m_dir.isValid())
            return "no temporary folder";
        return QFileInfo(m_strTool).isExecutable() ? QString() : m_strTool;
    }

    // Columns and rows of a data function; the rows stay the check's.
    void addRows(const SplitRow* rows, int count)
    {
        m_pRows = rows;
        m_nRows = count;
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("unitMs");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<bool>("busy");
        // The input and whole encode that prepare() made.
        QTest::addColumn<QString>("name");
        for (int i = 0; i < count; ++i) {
            const SplitRow& row = rows[i];
            QTest::newRow(row.name) << row.rate << row.channels << row.bits << row.parts << row.unitMs
                                    << QString(row.quality) << row.atStart << row.busy << QString("split-%1").arg(i);
        }
    }

    // Encoded in parts, a file keeps its length and quality, and every part has settled before its own sound; the
    // bytes are the same with cores lent, at once or late, however busy the machine.
    void run()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, parts);
        QFETCH(QString, quality);
        QFETCH(bool, atStart);
        QFETCH(bool, busy);
        QFETCH(QString, name);
        prepare();
        const QString input = path(name + ".wav");
        const QString wholeFile = path(name + "-whole.m4a");
        QVERIFY(QFileInfo::exists(input));
        QCOMPARE(wholeExit(name), QString("0"));
        const QStringList args{"-q", quality, "--parts", QString::number(parts)};
        // The split beside the lent encode.
        QProcess split;
        split.start(m_strTool, QStringList{input, "-o", path("split.m4a")} + args);
        std::vector<std::unique_ptr<QProcess>> vecBusy;
        for (int i = 0; busy && i < QThread::idealThreadCount(); ++i) {
            vecBusy.push_back(std::make_unique<QProcess>());
            vecBusy.back()->start("sh", {"-c", "while :; do :; done"});
        }
        runLent(QStringList{input, "-o", path("lent.m4a")} + args, atStart, QFileInfo(wholeFile).size());
        for (const std::unique_ptr<QProcess>& process : vecBusy) {
            process->kill();
            process->waitForFinished();
        }
        QVERIFY(split.state() == QProcess::NotRunning || split.waitForFinished(600000));
        QVERIFY2(split.error() == QProcess::UnknownError && split.exitStatus() == QProcess::NormalExit &&
                     split.exitCode() == 0,
                 split.readAllStandardError().constData());
        QVERIFY(contents(path("lent.m4a")) == contents(path("split.m4a")));
        QVERIFY2(contents(path("split.m4a")) != contents(wholeFile), "encoded whole, not in parts");
        compareToWhole(input, wholeFile, path("split.m4a"), channels, rate, parts);
        QFile::remove(input);
    }

private:
    QTemporaryDir m_dir;
    QString m_strTool;
    const SplitRow* m_pRows = nullptr;
    int m_nRows = 0;
    bool m_bPrepared = false;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The inputs of every row and their whole encodes, side by side: NAME.wav, and NAME-whole.m4a with its exit
    // code in NAME-whole.rc.
    void prepare()
    {
        if (m_bPrepared)
            return;
        m_bPrepared = true;
        QStringList jobs;
        for (int i = 0; i < m_nRows; ++i) {
            const SplitRow& row = m_pRows[i];
            const QString name = QString("split-%1").arg(i);
            jobs << commandLine({"sh", "-c", kSplitScript, "sh", QString::number(row.rate),
                                 QString::number(row.channels), QString::number(row.bits), QString::number(row.parts),
                                 QString::number(row.unitMs), path(name + ".wav")}) +
                        " && " +
                        commandLine(
                            {m_strTool, path(name + ".wav"), "-o", path(name + "-whole.m4a"), "-q", row.quality}) +
                        "; echo $? > " + quoted(path(name + "-whole.rc"));
        }
        const TestKit::ToolResult result = runJobs(jobs);
        QVERIFY2(result.exitCode == 0, result.err.constData());
    }

    // The exit code of a whole encode that prepare() made.
    QString wholeExit(const QString& name) const
    {
        return QString::fromLatin1(contents(path(name + "-whole.rc")).trimmed());
    }

    // Runs the tool with --lend and args, lending it eight cores at once at its start, or one core once its output
    // has grown to nine tenths of wholeBytes; it must end well and give back every core it took. A core lent late
    // may reach a tool that has stopped reading: it stays unread on the tool's standard input, a pipe of the suite's.
    void runLent(const QStringList& args, bool bAtStart, qint64 wholeBytes)
    {
        const QByteArray fifo = QFile::encodeName(path("lend-fifo"));
        ::unlink(fifo.constData());
        QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
        const int lend = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(lend >= 0);
        QProcess tool;
        tool.setStandardInputFile(QFile::decodeName(fifo));
        tool.start(m_strTool, args + QStringList{"--lend"});
        const QString partial = args.at(2) + ".partial";
        int nLent = bAtStart ? 8 : 0;
        int nReturned = 0;
        if (bAtStart)
            QCOMPARE(::write(lend, QByteArray(nLent, 'c').constData(), size_t(nLent)), ssize_t(nLent));
        while (tool.state() != QProcess::NotRunning || tool.bytesAvailable() > 0) {
            tool.waitForReadyRead(20);
            nReturned += int(tool.readAllStandardOutput().count('r'));
            if (nLent == 0 && QFileInfo(partial).size() >= wholeBytes * 9 / 10) {
                QCOMPARE(::write(lend, "c", 1), ssize_t(1));
                ++nLent;
            }
        }
        int nUnread = -1;
        QCOMPARE(::ioctl(lend, FIONREAD, &nUnread), 0);
        ::close(lend);
        ::unlink(fifo.constData());
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(nReturned + nUnread, nLent);
    }

    // Encoded in parts, a file keeps its samples and its SNR, and in the 30 s after each join no loud frame is
    // coded far worse than in the whole encode.
    void compareToWhole(const QString& input, const QString& wholeFile, const QString& splitFile, int channels,
                        int rate, int parts)
    {
        auto length = [](const QString& file) {
            return TestKit::runTool("ffprobe", {"-v", "error", "-show_entries",
                                                "stream=duration_ts,nb_frames:format=duration", "-of", "csv=p=0", file})
                .out;
        };
        QCOMPARE(length(splitFile), length(wholeFile));
        QCOMPARE(length(splitFile).split(',').first(), TestKit::runTool("soxi", {"-s", input}).out.trimmed());

        const QVector<TestKit::ToolResult> decoded =
            TestKit::runTools({decodeCall(input), decodeCall(wholeFile), decodeCall(splitFile)}, 600000);
        const QByteArray& source = decoded[0].out;
        const QVector<double> signal = frameErrors(source, QByteArray(), channels);
        const QVector<double> whole = frameErrors(source, decoded[1].out, channels);
        const QVector<double> split = frameErrors(source, decoded[2].out, channels);
        const double loss = 10 * std::log10(std::accumulate(split.begin(), split.end(), 0.0) /
                                            std::accumulate(whole.begin(), whole.end(), 0.0));
        QVERIFY2(loss <= 0.3, qPrintable(QString("%1 dB less SNR").arg(loss)));
        const int frames = signal.size();
        for (int join = 1; join < parts; ++join) {
            const int even = frames * join / parts;
            for (int frame = even - 16; frame <= std::min(even + 16 + 30 * rate / 1024, frames - 1); ++frame) {
                const bool bLoud = signal[frame] > 1e-4 * 1024 * channels;
                QVERIFY2(!bLoud || split[frame] <= 4 * whole[frame],
                         qPrintable(QString("frame %1: %2 against %3").arg(frame).arg(split[frame]).arg(whole[frame])));
            }
        }
    }
};

} // namespace AfconvertKit
