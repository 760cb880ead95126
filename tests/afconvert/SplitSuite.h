#pragma once
// The check of the encoder tool's encodes in parts against its whole encodes, as a suite of its rows.

#include "AfconvertKit.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AfconvertKit {

struct SplitRow
{
    const char* name;
    int rate, channels, bits, parts, unitMs;
    const char* quality;
    bool atStart, busy;
};

// A suite of encodes in parts checked against the whole encode, with cores lent at once or late, one row each; the
// inputs and whole encodes of every row are made at the first row, side by side.
class SplitSuite : public QObject
{
    Q_OBJECT

public:
    template <int Count> explicit SplitSuite(const SplitRow (&rows)[Count]) : m_pRows(rows), m_nRows(Count) {}

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_strTool = QString::fromLocal8Bit(qgetenv("TRELVANIC_BIN_DIR")) + "/afconvert";
        QVERIFY2(QFileInfo(m_strTool).isExecutable(), qPrintable(m_strTool));
    }

    void testSplit_data()
    {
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
        for (int i = 0; i < m_nRows; ++i) {
            const SplitRow& row = m_pRows[i];
            QTest::newRow(row.name) << row.rate << row.channels << row.bits << row.parts << row.unitMs
                                    << QString(row.quality) << row.atStart << row.busy << QString("split-%1").arg(i);
        }
    }

    // Encoded in parts, a file keeps its length and quality, and every part has settled before its own sound; the
    // bytes are the same with cores lent, at once or late, however busy the machine.
    void testSplit()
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
        TestKit::GroupProcess split;
        split.startGroup(m_strTool, QStringList{input, "-o", path("split.m4a")} + args);
        std::vector<std::unique_ptr<TestKit::GroupProcess>> vecBusy;
        for (int i = 0; busy && i < QThread::idealThreadCount(); ++i) {
            vecBusy.push_back(std::make_unique<TestKit::GroupProcess>());
            vecBusy.back()->startGroup("sh", {"-c", "while :; do :; done"});
        }
        runLent(QStringList{input, "-o", path("lent.m4a")} + args, atStart, QFileInfo(wholeFile).size());
        vecBusy.clear();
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
    const SplitRow* m_pRows;
    int m_nRows;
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
        TestKit::GroupProcess tool;
        tool.setStandardInputFile(QFile::decodeName(fifo));
        tool.startGroup(m_strTool, args + QStringList{"--lend"});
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
