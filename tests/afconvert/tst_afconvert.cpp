#include "AfconvertKit.h"
#include "FuseDrive.h"
#include "InjectedFaults.h"
#include "TestMain.h"
#include "Tools.h"

#include <QDataStream>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <afconvert/DecodedPeak.h>
#include <afconvert/WorkingFile.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// sh -c Script sh RATE CHANNELS SECONDS OUT: tones in pink noise, quiet from 30 to 20 s before the middle and loud and
// dense from 19 to 14 s before it, and three frames of digital silence at the middle, where the tool joins two parts.
const char* const kJoinScript = R"(set -e
rate=$1; channels=$2; seconds=$3; out=$4; t=$(mktemp -d); trap 'rm -rf "$t"' EXIT
middle=$((seconds * rate / 1024 / 2 * 1024))
s="sox -R -D -n -r $rate -c $channels -b 16"
$s $t/a.wav synth $seconds sine 440 sine 660 synth $seconds pinknoise mix gain -10
$s $t/q.wav synth 10 pinknoise gain -60
$s $t/l.wav synth 5 whitenoise synth 5 sawtooth mix 110 gain -3
$s $t/z.wav trim 0 3072s
sox $t/a.wav $t/a1.wav trim 0 $((middle - 30 * rate))s
sox $t/a.wav $t/a2.wav trim $((middle - 20 * rate))s $((rate))s
sox $t/a.wav $t/a3.wav trim $((middle - 14 * rate))s $((14 * rate - 1024))s
sox $t/a.wav $t/a4.wav trim $((middle + 2048))s
sox $t/a1.wav $t/q.wav $t/a2.wav $t/l.wav $t/a3.wav $t/z.wav $t/a4.wav "$out"
)";

// python3 -c Script TOOL ARGS...: prints the tool's exit code and its peak resident memory in KiB.
const char* const kPeakScript = "import resource, subprocess, sys\n"
                                "code = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL).returncode\n"
                                "print(code, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n";

struct LeadRow
{
    const char* name;
    int rate, channels, bitRate, seconds;
    bool whole, followsWhole;
};

// The input as kJoinScript makes it where followsWhole, and the split follows the whole encode after its join.
const LeadRow kLeadRows[] = {
    {"96 kHz stereo 320k, 20 s: whole", 96000, 2, 320000, 20, true, false},
    {"88.2 kHz mono 192k, 20 s: whole", 88200, 1, 192000, 20, true, false},
    {"96 kHz mono 128k, 20 s: whole", 96000, 1, 128000, 20, true, false},
    {"96 kHz stereo 192k, 20 s: in parts", 96000, 2, 192000, 20, false, false},
    {"22.05 kHz stereo 64k, 1 min: whole", 22050, 2, 64000, 60, true, false},
    {"32 kHz stereo 64k, 1 min: in parts", 32000, 2, 64000, 60, false, false},
    {"22.05 kHz stereo 64k, 6 min: in parts that follow the whole encode", 22050, 2, 64000, 360, false, true},
};

// The sounds of testStopAbove as sox's arguments before the output's.
QStringList toneAt(int seconds)
{
    return QStringList{"-m", "|sox -R -n -r 44100 -c 2 -b 16 -p synth 60 pinknoise vol 0.25",
                       QString("|sox -R -n -r 44100 -c 2 -b 16 -p synth 1 sine 1000 vol 0.95 pad %1").arg(seconds)};
}

// Noise driven into clipping, whose loudest decoded values are noise the decoder substitutes.
const QStringList kClippedNoise{"|sox -R -n -r 44100 -c 2 -b 16 -p synth 20 pinknoise gain 12 gain -4 sinc 50-15000"};

// A square wave, whose decoded values overshoot its samples by more than a third.
const QStringList kSquare{"|sox -R -n -r 44100 -c 2 -b 16 -p synth 5 square 1000 vol 0.5"};

// The lengths in minutes of testMemoryBounded's inputs.
const int kMemoryMinutes[] = {30, 150};

using AfconvertKit::commandLine;
using AfconvertKit::contents;
using AfconvertKit::decodeCall;
using AfconvertKit::frameErrors;
using AfconvertKit::quoted;

} // namespace

class TestAfconvert : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_strTool;
    int m_nSpoolFolders = 0;
    // The shell that makes the long inputs, from the start on; its jobs end with the suite.
    TestKit::GroupProcess m_prepare;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    bool writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    TestKit::ToolResult afconvert(const QStringList& args) { return TestKit::runTool(m_strTool, args); }

    void noise(const QString& file, int rate, int channels, int bits, double seconds)
    {
        const TestKit::ToolResult result = TestKit::runTool(
            "sox", {"-R", "-n", "-r", QString::number(rate), "-c", QString::number(channels), "-b",
                    QString::number(bits), file, "synth", QString::number(seconds), "pinknoise", "vol", "0.5"});
        QVERIFY2(result.exitCode == 0, result.err.constData());
    }

    QJsonObject ffprobe(const QString& file)
    {
        const TestKit::ToolResult result = TestKit::runTool(
            "ffprobe", {"-v", "error", "-show_entries",
                        "stream=codec_name,profile,sample_rate,channels,bit_rate:format=format_name,duration:"
                        "format_tags=major_brand",
                        "-of", "json", file});
        return QJsonDocument::fromJson(result.out).object();
    }

    // The sound of file as ffmpeg decodes it: interleaved floats.
    QByteArray decode(const QString& file)
    {
        return TestKit::runTool("ffmpeg", {"-v", "error", "-i", file, "-f", "f32le", "-"}, 600000).out;
    }

    double soxDuration(const QString& file) { return TestKit::runTool("soxi", {"-D", file}).out.trimmed().toDouble(); }

    // The RIFF file the batch writes: bext, LIST/INFO, fmt, data and a trailing levl chunk.
    void writeBroadcastWave(const QString& file, int rate, int frames)
    {
        QByteArray body;
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        auto chunk = [&](const char* id, const QByteArray& data) {
            out.writeRawData(id, 4);
            out << quint32(data.size());
            out.writeRawData(data.constData(), data.size());
            if (data.size() % 2)
                out << quint8(0);
        };
        out.writeRawData("WAVE", 4);
        chunk("bext", QByteArray(602, '\0'));
        chunk("LIST", QByteArray("INFOISFT") + QByteArray::fromHex("05000000") + QByteArray("test\0", 5));
        QByteArray format;
        QDataStream fmt(&format, QIODevice::WriteOnly);
        fmt.setByteOrder(QDataStream::LittleEndian);
        fmt << quint16(1) << quint16(2) << quint32(rate) << quint32(rate * 4) << quint16(4) << quint16(16);
        chunk("fmt ", format);
        QByteArray samples(frames * 4, '\0');
        for (int i = 0; i < frames * 2; ++i) {
            const qint16 value = qint16(8000 * std::sin(i / 2 * 2 * M_PI * 440.0 / rate));
            samples[2 * i] = char(value & 0xff);
            samples[2 * i + 1] = char((value >> 8) & 0xff);
        }
        chunk("data", samples);
        chunk("levl", QByteArray(128, '\x01'));
        QFile riff(file);
        QVERIFY(riff.open(QIODevice::WriteOnly));
        QDataStream header(&riff);
        header.setByteOrder(QDataStream::LittleEndian);
        riff.write("RIFF");
        header << quint32(body.size());
        riff.write(body);
    }

    // Starts making the long inputs of the lead-ins, early ends, memory and termination tests and their whole encodes,
    // side by side in one shell, while the short tests run: NAME.wav, and NAME-whole.m4a with its exit code in
    // NAME-whole.rc; NAME.done once all of a job's files are made.
    void startPreparing()
    {
        QStringList jobs;
        const auto done = [this](const QString& name) { return "; touch " + quoted(path(name + ".done")); };
        const auto whole = [this](const QString& input, const QString& name, const QStringList& args) {
            return commandLine(QStringList{m_strTool, path(input + ".wav"), "-o", path(name + "-whole.m4a")} + args) +
                   "; echo $? > " + quoted(path(name + "-whole.rc"));
        };
        // The longest first: the encodes of testMemoryBounded, each measured on its own: its exit code and peak memory
        // in long-MINUTES.peak. Freed memory held back by the address sanitizer would grow with the length.
        for (const int minutes : kMemoryMinutes) {
            const QString input = path(QString("long-%1.wav").arg(minutes));
            jobs << commandLine({"sox", "-R", "-n", "-r", "8000", "-c", "1", "-b", "8", input, "synth",
                                 QString::number(minutes * 60), "pinknoise", "gain", "-10"}) +
                        " && ASAN_OPTIONS=\"$ASAN_OPTIONS:quarantine_size_mb=1\" " +
                        commandLine({"python3", "-c", kPeakScript, m_strTool, input, "-o",
                                     path(QString("long-%1.m4a").arg(minutes)), "-q", "0", "--parts", "2"}) +
                        " > " + quoted(path(QString("long-%1.peak").arg(minutes))) + "; rm -f " + quoted(input) +
                        done(QString("long-%1").arg(minutes));
        }
        for (int i = 0; i < int(std::size(kLeadRows)); ++i) {
            const LeadRow& row = kLeadRows[i];
            const QString name = QString("lead-%1").arg(i);
            const QString make =
                row.followsWhole
                    ? commandLine({"sh", "-c", kJoinScript, "sh", QString::number(row.rate),
                                   QString::number(row.channels), QString::number(row.seconds), path(name + ".wav")})
                    : commandLine({"sox", "-R", "-n", "-r", QString::number(row.rate), "-c",
                                   QString::number(row.channels), "-b", "16", path(name + ".wav"), "synth",
                                   QString::number(row.seconds), "pinknoise", "gain", "-10"});
            // The whole encode beside the split of 16 parts that testLongLeadIns compares, its exit code in
            // NAME-split.rc.
            const QStringList args{"-q", "127", "-b", QString::number(row.bitRate)};
            jobs << make + " && { " + whole(name, name, args) + " & " +
                        commandLine(QStringList{m_strTool, path(name + ".wav"), "-o", path(name + "-split.m4a"),
                                                "--parts", "16"} +
                                    args) +
                        "; echo $? > " + quoted(path(name + "-split.rc")) + "; wait; }" + done(name);
        }
        const QList<QPair<QString, QStringList>> materials{{"stop-early", toneAt(2)},
                                                           {"stop-late", toneAt(40)},
                                                           {"stop-noise", kClippedNoise},
                                                           {"stop-square", kSquare}};
        for (const auto& material : materials) {
            const QString input = path(material.first + ".wav");
            const QString make =
                commandLine(QStringList{"sox", "-R"} + material.second + QStringList{"-b", "16", input});
            // The whole encodes of every row, whole and in parts, as each row's material asks.
            jobs << make + " && { " + whole(material.first, material.first, {}) + " & " +
                        whole(material.first, material.first + "-parts", {"--parts", "8"}) + "; wait; }" +
                        done(material.first);
        }
        jobs << commandLine({"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", path("long-term.wav"), "synth",
                             "600", "pinknoise", "vol", "0.5"}) +
                    done("long-term");
        m_prepare.startGroup("sh", QStringList{"-c", AfconvertKit::kJobsScript, "sh"} + jobs);
    }

    // Waits until the job that makes NAME has ended.
    void prepare(const QString& name)
    {
        const QString done = path(name + ".done");
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(done) && m_prepare.state() != QProcess::NotRunning && waited.elapsed() < 1800000)
            m_prepare.waitForFinished(100);
        QVERIFY2(QFileInfo::exists(done), m_prepare.readAllStandardError().constData());
    }

    // The exit code of a whole encode that prepare() made.
    QString wholeExit(const QString& name) const
    {
        return QString::fromLatin1(contents(path(name + "-whole.rc")).trimmed());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_strTool = QString::fromLocal8Bit(qgetenv("TRELVANIC_BIN_DIR")) + "/afconvert";
        QVERIFY2(QFileInfo(m_strTool).isExecutable(), qPrintable(m_strTool));
        startPreparing();
    }

    void testEncode_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("bitRate");
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("checkBitRate");
        QTest::newRow("44100 stereo 128k") << 44100 << 2 << 16 << 128000 << 127 << true;
        QTest::newRow("48000 mono 24-bit 96k") << 48000 << 1 << 24 << 96000 << 64 << true;
        QTest::newRow("22050 stereo 32-bit fast") << 22050 << 2 << 32 << 64000 << 0 << true;
        QTest::newRow("96000 stereo 256k") << 96000 << 2 << 16 << 256000 << 127 << true;
        QTest::newRow("11025 mono clamped") << 11025 << 1 << 16 << 128000 << 127 << false;
    }

    // Codec, profile, brand, rate, channels, duration and bit rate as ffprobe sees them.
    void testEncode()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, bits);
        QFETCH(int, bitRate);
        QFETCH(int, quality);
        QFETCH(bool, checkBitRate);
        const QString input = path(QString("noise-%1-%2-%3.wav").arg(rate).arg(channels).arg(bits));
        const QString output = path(QString("noise %1.m4a").arg(rate));
        noise(input, rate, channels, bits, 4);
        const TestKit::ToolResult result = afconvert({input, "-o", output, "-q", QString::number(quality), "-b",
                                                      QString::number(bitRate), "-f", "m4af", "-d", "aac"});
        QVERIFY2(result.exitCode == 0, result.err.constData());
        QVERIFY(!QFile::exists(output + ".partial"));
        const QJsonObject probe = ffprobe(output);
        const QJsonObject stream = probe["streams"].toArray().at(0).toObject();
        const QJsonObject format = probe["format"].toObject();
        QCOMPARE(stream["codec_name"].toString(), QString("aac"));
        QCOMPARE(stream["profile"].toString(), QString("LC"));
        QCOMPARE(stream["sample_rate"].toString().toInt(), rate);
        QCOMPARE(stream["channels"].toInt(), channels);
        QCOMPARE(format["tags"].toObject()["major_brand"].toString(), QString("M4A "));
        const double duration = format["duration"].toString().toDouble();
        QVERIFY2(std::fabs(duration - soxDuration(input)) <= 0.05, qPrintable(QString::number(duration)));
        if (checkBitRate) {
            const double actual = stream["bit_rate"].toString().toDouble();
            QVERIFY2(std::fabs(actual - bitRate) <= 0.25 * bitRate, qPrintable(QString::number(actual)));
        }
    }

    void testNothingLeftBehind_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("ended") << false;
        QTest::newRow("killed as its inputs are made") << true;
    }

    // The suite run for one function leaves no process behind, whether it ends or is killed outright, as a time limit
    // kills it: nothing that making its long inputs started goes on.
    void testNothingLeftBehind()
    {
        QFETCH(bool, killed);
        // The child's temporary files, and the mark of every process it starts.
        const QString temporary = path(QString("child-%1").arg(killed));
        QVERIFY(QDir().mkpath(temporary));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", temporary);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {"testGain"});
        if (killed) {
            QVERIFY(QTest::qWaitFor(
                [&] { return QDirIterator(temporary, {"*.wav"}, QDir::Files, QDirIterator::Subdirectories).hasNext(); },
                120000));
            child.kill();
        }
        QVERIFY(child.waitForFinished(600000));
        const QString mark = "TMPDIR=" + temporary;
        QVERIFY2(QTest::qWaitFor([&] { return TestKit::processesWithEnvironment(mark).isEmpty(); }, 5000),
                 qPrintable(QString::number(TestKit::processesWithEnvironment(mark).size())));
    }

    // The gain moves the decoded level by as much.
    void testGain()
    {
        noise(path("gain.wav"), 44100, 2, 16, 2);
        QCOMPARE(afconvert({path("gain.wav"), "-o", path("plain.m4a")}).exitCode, 0);
        for (const double decibels : {-7.5, 5.0}) {
            const QString output = path(QString("gain %1.m4a").arg(decibels));
            QCOMPARE(afconvert({path("gain.wav"), "-o", output, "--gain", QString::number(decibels)}).exitCode, 0);
            const double moved = TestKit::decodedLevel(output, "RMS") - TestKit::decodedLevel(path("plain.m4a"), "RMS");
            QVERIFY2(std::fabs(moved - decibels) < 0.1, qPrintable(QString::number(moved)));
        }
    }

    void testLongLeadIns_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bitRate");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("followsWhole");
        // The input and whole encode that prepare() made.
        QTest::addColumn<QString>("name");
        for (int i = 0; i < int(std::size(kLeadRows)); ++i) {
            const LeadRow& row = kLeadRows[i];
            QTest::newRow(row.name) << row.rate << row.channels << row.bitRate << row.seconds << row.whole
                                    << row.followsWhole << QString("lead-%1").arg(i);
        }
    }

    // Where parts take long lead-ins (the rate control settles over minutes, or the rate is low), an input too short
    // for two parts of them gives the whole encode's bytes when asked for in parts; a part after a join led in by
    // the loud stretch before it, where the whole encode's state stands, follows the whole encode.
    void testLongLeadIns()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(bool, whole);
        QFETCH(bool, followsWhole);
        QFETCH(QString, name);
        prepare(name);
        const QString input = path(name + ".wav");
        const QString wholeFile = path(name + "-whole.m4a");
        const QString splitFile = path(name + "-split.m4a");
        QVERIFY(QFileInfo::exists(input));
        QCOMPARE(wholeExit(name), QString("0"));
        QCOMPARE(QString::fromLatin1(contents(path(name + "-split.rc")).trimmed()), QString("0"));
        QCOMPARE(contents(splitFile) == contents(wholeFile), whole);
        if (!followsWhole)
            return;
        // In the minute from where the split first departs from the whole encode, the two differ by far less than
        // the whole encode differs from the input.
        const QVector<TestKit::ToolResult> decoded =
            TestKit::runTools({decodeCall(wholeFile), decodeCall(input), decodeCall(splitFile)}, 600000);
        const QByteArray wholeDecoded = decoded[0].out;
        const QVector<double> noise = frameErrors(decoded[1].out, wholeDecoded, channels);
        const QVector<double> apart = frameErrors(wholeDecoded, decoded[2].out, channels);
        const int join =
            int(std::find_if(apart.begin(), apart.end(), [](double error) { return error > 0; }) - apart.begin());
        const int end = std::min(int(apart.size()), join + 60 * rate / 1024);
        QVERIFY(end - join > 50 * rate / 1024);
        const double decibels = 10 * std::log10(std::accumulate(apart.begin() + join, apart.begin() + end, 0.0) /
                                                std::accumulate(noise.begin() + join, noise.begin() + end, 0.0));
        QVERIFY2(decibels <= -8, qPrintable(QString("split %1 dB from whole after the join at %2 s")
                                                .arg(decibels, 0, 'f', 2)
                                                .arg(join * 1024.0 / rate, 0, 'f', 1)));
    }

    void testDecodedPeak_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QStringList>("synth");
        QTest::addColumn<QStringList>("extra");
        const QStringList noise{"synth", "4", "pinknoise", "vol", "0.7"};
        QTest::newRow("44.1 kHz stereo, whole") << 44100 << 2 << noise << QStringList();
        QTest::newRow("44.1 kHz stereo, 8 parts")
            << 44100 << 2 << QStringList{"synth", "60", "pinknoise", "vol", "0.7"} << QStringList{"--parts", "8"};
        QTest::newRow("48 kHz stereo") << 48000 << 2 << noise << QStringList();
        QTest::newRow("44.1 kHz mono") << 44100 << 1 << noise << QStringList();
        // Above the coded band: the decoded samples after the end are the loudest.
        QTest::newRow("a tone that stops abruptly")
            << 44100 << 2 << QStringList{"synth", "0.5", "sine", "18000", "vol", "0.9", "fade", "t", "0.3", "0.5", "0"}
            << QStringList();
        // The encoder's priming decodes louder than any sample after it, and is not counted.
        QTest::newRow("noise above the coded band that starts abruptly")
            << 44100 << 2
            << QStringList{"synth", "0.1", "whitenoise", "vol", "0.9", "sinc", "17500", "fade", "t", "0", "0.1", "0.1"}
            << QStringList();
        QTest::newRow("shorter than one frame")
            << 44100 << 2 << QStringList{"synth", "0.01", "sine", "440", "vol", "0.9"} << QStringList();
        QTest::newRow("above full scale") << 44100 << 2 << noise << QStringList{"--gain", "6"};
    }

    // With --peak, the tool tells its result's peak as a whole decode by ffmpeg gives it, bit for bit, and the
    // result is the same; without, it tells none.
    void testDecodedPeak()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(QStringList, synth);
        QFETCH(QStringList, extra);
        const TestKit::ToolResult sox =
            TestKit::runTool("sox", QStringList{"-R", "-D", "-n", "-r", QString::number(rate), "-c",
                                                QString::number(channels), "-b", "16", path("peak.wav")} +
                                        synth);
        QVERIFY2(sox.exitCode == 0, sox.err.constData());
        // With and without --peak, side by side.
        const QVector<TestKit::ToolResult> runs =
            TestKit::runTools({{m_strTool, QStringList{path("peak.wav"), "-o", path("plain.m4a")} + extra},
                               {m_strTool, QStringList{path("peak.wav"), "-o", path("peak.m4a"), "--peak"} + extra}});
        const TestKit::ToolResult& plain = runs[0];
        QVERIFY2(plain.exitCode == 0, plain.err.constData());
        QCOMPARE(plain.out, QByteArray("p") + WorkingFile::kFlushedAsOutput);
        const TestKit::ToolResult& told = runs[1];
        QVERIFY2(told.exitCode == 0, told.err.constData());
        QVERIFY(contents(path("peak.m4a")) == contents(path("plain.m4a")));
        const QByteArray prefix = QByteArray("p") + WorkingFile::kFlushedAsOutput + DecodedPeak::kPeak;
        QVERIFY2(told.out.startsWith(prefix) && told.out.endsWith('\n'), told.out.constData());
        float reported = -1.0f;
        const std::from_chars_result parsed =
            std::from_chars(told.out.constData() + prefix.size(), told.out.constData() + told.out.size() - 1, reported);
        QVERIFY2(parsed.ec == std::errc() && *parsed.ptr == '\n', told.out.constData());

        const QByteArray decoded = decode(path("peak.m4a"));
        QVERIFY(!decoded.isEmpty());
        const float* pValues = reinterpret_cast<const float*>(decoded.constData());
        float peak = 0.0f;
        for (int i = 0; i < decoded.size() / int(sizeof(float)); ++i)
            peak = std::max(peak, std::fabs(pValues[i]));
        QVERIFY2(reported == peak,
                 qPrintable(QString("%1 told, %2 decoded").arg(reported, 0, 'g', 9).arg(peak, 0, 'g', 9)));
        if (extra.contains("--gain"))
            QVERIFY2(peak > 1.0f, qPrintable(QString::number(peak)));
    }

    void testStopAbove_data()
    {
        // The sound as prepare() made it from toneAt(2) ("stop-early"), toneAt(40) ("stop-late"), kClippedNoise
        // ("stop-noise") or kSquare ("stop-square"), with its whole encodes, whole and in eight parts.
        QTest::addColumn<QString>("material");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<double>("levelDb");
        const QStringList parts{"--parts", "8"};
        QTest::newRow("passed in the first part, one part at a time")
            << "stop-early" << parts + QStringList{"--lend"} << -6.0;
        QTest::newRow("passed in a later part, every part at once") << "stop-late" << parts << -6.0;
        QTest::newRow("never passed") << "stop-late" << parts << 0.5;
        QTest::newRow("whole, passed") << "stop-late" << QStringList() << -6.0;
        QTest::newRow("whole, never passed") << "stop-late" << QStringList() << 0.5;
        QTest::newRow("substituted noise, whole, never passed") << "stop-noise" << QStringList() << 0.05;
        QTest::newRow("substituted noise, never passed") << "stop-noise" << parts << 0.05;
        // Samples up to 0.63, 0.8 of the level, decoded up to 0.87: frames from half the level on are decoded.
        QTest::newRow("square, passed where only its decode passes") << "stop-square" << QStringList() << -2.0;
        QTest::newRow("square, never passed") << "stop-square" << QStringList() << 0.05;
    }

    // With --stop-above, an encode ends as soon as one of its parts decodes above the level: nothing is left, not a
    // part more is read, and the value told lies between the level and the whole decode's peak. An encode that stays
    // below gives the same bytes, also where the decoder's substituted noise decodes differently in every batch.
    void testStopAbove()
    {
        QFETCH(QString, material);
        QFETCH(QStringList, extra);
        QFETCH(double, levelDb);
        prepare(material);
        QTemporaryDir dir;
        const QString input = dir.filePath("in.wav");
        QVERIFY(QFile::copy(path(material + ".wav"), input));
        QStringList plain = extra;
        plain.removeAll("--lend");
        // The whole encode of the sound with the row's parts.
        const QString name = plain.isEmpty() ? material : material + "-parts";
        QVERIFY(plain.isEmpty() || plain == QStringList({"--parts", "8"}));
        QCOMPARE(wholeExit(name), QString("0"));
        const QString wholeFile = path(name + "-whole.m4a");
        const QByteArray decoded = decode(wholeFile);
        const float* pValues = reinterpret_cast<const float*>(decoded.constData());
        float peak = 0.0f;
        for (int i = 0; i < decoded.size() / int(sizeof(float)); ++i)
            peak = std::max(peak, std::fabs(pValues[i]));
        const double level = std::pow(10.0, levelDb / 20.0) * (levelDb > 0.0 ? peak : 1.0);

        const QString output = dir.filePath("out.m4a");
        const TestKit::ToolResult traced = TestKit::runTool(
            "strace", QStringList{"-f", "-e", "trace=openat", "-o", path("stop-trace"), m_strTool, input, "-o", output,
                                  "--stop-above", QString::number(20 * std::log10(level), 'f', 4)} +
                          extra);
        if (level > peak) {
            QVERIFY2(traced.exitCode == 0, traced.err.constData());
            QVERIFY(contents(output) == contents(wholeFile));
            return;
        }
        QCOMPARE(traced.exitCode, DecodedPeak::kPassedExit);
        // The peak follows the working file's mark and any asks for cores.
        const int at = traced.out.indexOf(DecodedPeak::kPassed);
        QVERIFY2(traced.out.startsWith('p') && at > 0 && traced.out.endsWith('\n'), traced.out.constData());
        const float told = traced.out.mid(at + 1).trimmed().toFloat();
        QVERIFY2(told > level && told <= peak * 1.001f, qPrintable(QString("%1 told, %2 whole").arg(told).arg(peak)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"in.wav"});
        if (extra.contains("--lend")) {
            // One read of the input plans the parts, one more encodes the first part.
            const int opened = int(contents(path("stop-trace")).count(QFile::encodeName(input) + '"'));
            QCOMPARE(opened, 2);
        }
    }

    // An encode in parts that ends early tells what the parts up to the first that passed decoded, the same whether
    // every part runs at once, or one at a time: a louder tone in every later part stops them, and counts for nothing.
    void testStopTellsFirstPassed()
    {
        const QString input = path("stop-order.wav");
        QStringList tones;
        // Eight parts of 5 s: part 1 passes near its end, every later one at its start, louder.
        // Each at its own level: sox mixes them unscaled.
        tones << "-v"
              << "1"
              << "|sox -R -n -r 44100 -c 2 -b 16 -p synth 40 pinknoise vol 0.1";
        tones << "-v"
              << "1"
              << "|sox -R -n -r 44100 -c 2 -b 16 -p synth 1 sine 1000 vol 0.5 pad 8.5";
        for (int part = 2; part < 8; ++part)
            tones << "-v"
                  << "1"
                  << QString("|sox -R -n -r 44100 -c 2 -b 16 -p synth 1 sine 700 vol 0.95 pad %1").arg(part * 5 + 0.5);
        const TestKit::ToolResult made = TestKit::runTool("sox", QStringList{"-m"} + tones + QStringList{input});
        QVERIFY2(made.exitCode == 0, made.err.constData());
        const auto told = [&](const QStringList& extra) {
            const TestKit::ToolResult result = TestKit::runTool(
                m_strTool,
                QStringList{input, "-o", path("stop-order.m4a"), "--stop-above", "-9", "--parts", "8"} + extra);
            const int at = result.out.indexOf(DecodedPeak::kPassed);
            return result.exitCode == DecodedPeak::kPassedExit && at >= 0 ? result.out.mid(at + 1).trimmed()
                                                                          : result.err;
        };
        const QByteArray allAtOnce = told({});
        QVERIFY2(allAtOnce.toFloat() > 0.35f && allAtOnce.toFloat() < 0.7f, allAtOnce.constData());
        QCOMPARE(told({"--lend"}), allAtOnce);
    }

    // Memory of an encode in parts does not grow with the input's length beyond the output's index.
    void testMemoryBounded()
    {
        // The encodes ran side by side among the long inputs.
        for (const int minutes : kMemoryMinutes)
            prepare(QString("long-%1").arg(minutes));
        auto peakKiB = [this](int minutes) {
            const QList<QByteArray> fields = contents(path(QString("long-%1.peak").arg(minutes))).trimmed().split(' ');
            return fields.value(0) == "0" ? fields.value(1).toLong() : -1L;
        };
        const long shortPeak = peakKiB(kMemoryMinutes[0]);
        const long longPeak = peakKiB(kMemoryMinutes[1]);
        QVERIFY(shortPeak > 0 && longPeak > 0);
        QVERIFY2(longPeak - shortPeak < 24 * 1024,
                 qPrintable(QString("%1 KiB against %2").arg(longPeak).arg(shortPeak)));
    }

    // The result reaches the disk before its name, and its name before the tool ends.
    void testFlushedBeforeRename()
    {
        noise(path("flush.wav"), 44100, 2, 16, 1);
        const TestKit::ToolResult traced =
            TestKit::runTool("strace", {"-f", "-e", "trace=fsync,rename", "-o", path("trace"), m_strTool,
                                        path("flush.wav"), "-o", path("flush.m4a")});
        QVERIFY2(traced.exitCode == 0, traced.err.constData());
        QStringList calls;
        for (const QByteArray& line : contents(path("trace")).split('\n')) {
            if (line.contains(" fsync(") || line.contains(" rename("))
                calls << (line.contains(" rename(") ? "rename" : "fsync");
        }
        QCOMPARE(calls, QStringList({"fsync", "rename", "fsync"}));
    }

private:
    // The drive of testSpoolFiles: the suite's own folder.
    static constexpr int kOwnFolder = -1;

    // 32 s of noise that the tool cuts in four parts, and its encode in them in the suite's folder, checked whole;
    // empty where either fails.
    QString spoolInput()
    {
        const QString input = path("spool.wav");
        if (QFileInfo::exists(path("spool-reference.m4a")))
            return input;
        const int seconds = 32;
        const TestKit::ToolResult sox =
            TestKit::runTool("sox", {"-R", "-n", "-r", "44100", "-c", "1", "-b", "16", input, "synth",
                                     QString::number(seconds), "pinknoise", "gain", "-10"});
        const TestKit::ToolResult encoded = afconvert({input, "-o", path("spool-reference.m4a"), "--parts", "4"});
        const QByteArray samples = TestKit::runTool("ffprobe", {"-v", "error", "-show_entries", "stream=duration_ts",
                                                                "-of", "csv=p=0", path("spool-reference.m4a")})
                                       .out.trimmed();
        if (sox.exitCode == 0 && encoded.exitCode == 0 && samples == QByteArray::number(seconds * 44100))
            return input;
        QFile::remove(path("spool-reference.m4a"));
        return QString();
    }

    // A folder for an output: a new one in the suite's folder, or the folder of the drive of that kind, mounted into
    // *pDrive; empty where it can not be mounted.
    QString outputFolder(int drive, std::unique_ptr<TestKit::FuseDrive>* pDrive)
    {
        const QString folder = path(QString("spool-drive-%1").arg(m_nSpoolFolders++));
        if (drive == kOwnFolder)
            return QDir().mkpath(folder) ? folder + '/' : QString();
        *pDrive = std::make_unique<TestKit::FuseDrive>(TestKit::FuseDrive::Kind(drive), folder);
        QString why;
        if ((*pDrive)->mount(&why))
            return (*pDrive)->path();
        qWarning("%s", qPrintable(why));
        return QString();
    }

private slots:

    void testMediaInfo()
    {
        noise(path("mi.wav"), 44100, 2, 16, 2);
        QCOMPARE(afconvert({path("mi.wav"), "-o", path("mi.m4a"), "-f", "m4af", "-d", "aac "}).exitCode, 0);
        const TestKit::ToolResult info = TestKit::runTool("mediainfo", {"--Output=JSON", path("mi.m4a")});
        QCOMPARE(info.exitCode, 0);
        const QJsonArray tracks = QJsonDocument::fromJson(info.out).object()["media"].toObject()["track"].toArray();
        QCOMPARE(tracks.size(), 2);
        QCOMPARE(tracks[0].toObject()["Format"].toString(), QString("MPEG-4"));
        QCOMPARE(tracks[0].toObject()["CodecID"].toString(), QString("M4A "));
        QCOMPARE(tracks[1].toObject()["Format"].toString(), QString("AAC"));
        QCOMPARE(tracks[1].toObject()["Format_AdditionalFeatures"].toString(), QString("LC"));
    }

    void testErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("missing input") << QStringList{"missing.wav", "-o", "out.m4a"} << "out.m4a" << 2;
        QTest::newRow("text input") << QStringList{"notes.txt", "-o", "out.m4a"} << "out.m4a" << 2;
        QTest::newRow("caff") << QStringList{"in.wav", "-o", "out.m4a", "-f", "caff"} << "out.m4a" << 1;
        QTest::newRow("alac") << QStringList{"in.wav", "-o", "out.m4a", "-d", "alac"} << "out.m4a" << 1;
        QTest::newRow("unknown option") << QStringList{"in.wav", "-o", "out.m4a", "-x"} << "out.m4a" << 1;
        QTest::newRow("bad bit rate") << QStringList{"in.wav", "-o", "out.m4a", "-b", "fast"} << "out.m4a" << 1;
        QTest::newRow("bad gain") << QStringList{"in.wav", "-o", "out.m4a", "--gain", "loud"} << "out.m4a" << 1;
        QTest::newRow("gain out of range") << QStringList{"in.wav", "-o", "out.m4a", "--gain", "inf"} << "out.m4a" << 1;
        QTest::newRow("no parts") << QStringList{"in.wav", "-o", "out.m4a", "--parts", "0"} << "out.m4a" << 1;
        QTest::newRow("too many parts") << QStringList{"in.wav", "-o", "out.m4a", "--parts", "33"} << "out.m4a" << 1;
        QTest::newRow("parts in words") << QStringList{"in.wav", "-o", "out.m4a", "--parts", "four"} << "out.m4a" << 1;
        QTest::newRow("no output") << QStringList{"in.wav"} << "out.m4a" << 1;
        QTest::newRow("missing folder") << QStringList{"in.wav", "-o", "nowhere/out.m4a"} << "nowhere/out.m4a" << 3;
        QTest::newRow("folder is a file")
            << QStringList{"in.wav", "-o", "notes.txt/out.m4a"} << "notes.txt/out.m4a" << 3;
    }

    // A failed run exits non-zero with a reason and leaves no file at the output path.
    void testErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        if (!QFile::exists(path("in.wav")))
            noise(path("in.wav"), 44100, 2, 16, 1);
        QVERIFY(writeFile("notes.txt", "plain words\n"));
        for (QString& arg : args) {
            if (arg.contains('.'))
                arg = path(arg);
        }
        const TestKit::ToolResult result = afconvert(args);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.startsWith("afconvert: "), result.err.constData());
        QVERIFY(!QFile::exists(path(output)));
        QVERIFY(!QFile::exists(path(output) + ".partial"));
    }

    // An existing target is replaced; the output may also come as a second file argument.
    void testOverwriteAndPositionalOutput()
    {
        noise(path("pos.wav"), 32000, 1, 16, 1);
        QVERIFY(writeFile("pos.m4a", "stale"));
        const TestKit::ToolResult result = afconvert({path("pos.wav"), path("pos.m4a")});
        QVERIFY2(result.exitCode == 0, result.err.constData());
        const QJsonObject stream = ffprobe(path("pos.m4a"))["streams"].toArray().at(0).toObject();
        QCOMPARE(stream["sample_rate"].toString(), QString("32000"));
        QVERIFY(QFileInfo(path("pos.m4a")).size() > 100);
    }

    // A file under the working name is not the tool's: the encode fails with its own status and leaves it as it was.
    void testWorkingNameTaken()
    {
        noise(path("taken.wav"), 8000, 1, 16, 1);
        QVERIFY(writeFile("taken.m4a.partial", "mine"));
        const TestKit::ToolResult result = afconvert({path("taken.wav"), "-o", path("taken.m4a")});
        QCOMPARE(result.exitCode, 4);
        QVERIFY(!QFile::exists(path("taken.m4a")));
        QCOMPARE(contents(path("taken.m4a.partial")), QByteArray("mine"));
    }

    // -q below 32 picks another coder than 127 does; both keep the bit rate.
    void testQualityChoosesCoder()
    {
        noise(path("q.wav"), 44100, 2, 16, 2);
        QCOMPARE(afconvert({path("q.wav"), "-o", path("q0.m4a"), "-q", "0", "-b", "128000"}).exitCode, 0);
        QCOMPARE(afconvert({path("q.wav"), "-o", path("q64.m4a"), "-q", "64", "-b", "128000"}).exitCode, 0);
        QCOMPARE(afconvert({path("q.wav"), "-o", path("q127.m4a"), "-q", "127", "-b", "128000"}).exitCode, 0);
        QCOMPARE(afconvert({path("q.wav"), "-o", path("q300.m4a"), "-q", "300", "-b", "128000"}).exitCode, 0);
        auto audio = [](const QString& file) {
            const TestKit::ToolResult result =
                TestKit::runTool("ffmpeg", {"-v", "error", "-i", file, "-f", "s16le", "-"});
            return result.out;
        };
        QVERIFY(audio(path("q0.m4a")) != audio(path("q127.m4a")));
        QCOMPARE(audio(path("q64.m4a")), audio(path("q127.m4a")));
        QCOMPARE(audio(path("q300.m4a")), audio(path("q127.m4a")));
    }

    // Zero samples still give a file and success.
    void testEmptyInput()
    {
        const TestKit::ToolResult sox =
            TestKit::runTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", path("empty.wav"), "trim", "0", "0"});
        QCOMPARE(sox.exitCode, 0);
        const TestKit::ToolResult result = afconvert({path("empty.wav"), "-o", path("empty.m4a")});
        QVERIFY2(result.exitCode == 0, result.err.constData());
        QVERIFY(QFile::exists(path("empty.m4a")));
    }

    // The batch's own wave files, with bext and a trailing levl chunk, convert in full.
    void testBroadcastWave()
    {
        writeBroadcastWave(path("bwf.wav"), 44100, 44100 * 2);
        QCOMPARE(TestKit::runTool("ffmpeg", {"-v", "error", "-i", path("bwf.wav"), "-f", "null", "-"}).exitCode, 0);
        const TestKit::ToolResult result =
            afconvert({path("bwf.wav"), "-o", path("bwf.m4a"), "-q", "127", "-b", "128000", "-f", "m4af", "-d", "aac"});
        QVERIFY2(result.exitCode == 0, result.err.constData());
        const QJsonObject probe = ffprobe(path("bwf.m4a"));
        QVERIFY(std::fabs(probe["format"].toObject()["duration"].toString().toDouble() - 2.0) <= 0.05);
        QCOMPARE(probe["streams"].toArray().at(0).toObject()["channels"].toInt(), 2);
    }

    void testFinishedEncodeKept_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<char>("told");
        const QStringList leave{"--keep-working"};
        QTest::newRow("folder not flushed")
            << "fsync-folder" << QStringList() << "kept.m4a" << WorkingFile::kNotFlushedAsOutput;
        // Linux reports a failed write-back once: a later flush says it is done.
        QTest::newRow("data not flushed")
            << "fsync-file-once" << QStringList() << "kept.m4a.partial" << WorkingFile::kNotFlushedAsWorking;
        QTest::newRow("name not taken") << "rename" << QStringList() << "kept.m4a.partial"
                                        << WorkingFile::kFlushedAsWorking;
        QTest::newRow("left to the caller, not flushed")
            << "fsync-file-once" << leave << "kept.m4a.partial" << WorkingFile::kNotFlushedAsWorking;
        QTest::newRow("left to the caller")
            << QString() << leave << "kept.m4a.partial" << WorkingFile::kFlushedAsWorking;
    }

    // A finished encode is never removed: the tool tells where it is and whether it is on the disk, and when it is
    // not, or not under the output's name unless left to the caller, ends with its own status and names where it
    // stays.
    void testFinishedEncodeKept()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, extra);
        QFETCH(QString, kept);
        QFETCH(char, told);
        QTemporaryDir dir;
        noise(dir.filePath("in.wav"), 44100, 2, 16, 2);
        TestKit::ToolResult result;
        {
            std::optional<TestKit::InjectedFault> injected;
            if (!fault.isEmpty())
                injected.emplace(TestKit::Faults{{fault, EIO}});
            result = afconvert(QStringList{dir.filePath("in.wav"), "-o", dir.filePath("kept.m4a")} + extra);
        }
        QCOMPARE(result.out, QByteArray("p") + told);
        if (fault.isEmpty()) {
            QVERIFY2(result.exitCode == 0, result.err.constData());
        } else {
            QCOMPARE(result.exitCode, WorkingFile::kKeptExit);
            QVERIFY2(result.err.trimmed().endsWith("; the finished encode is kept as " +
                                                   QFile::encodeName(dir.filePath(kept))),
                     result.err.constData());
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"in.wav", kept}));
        const double duration = ffprobe(dir.filePath(kept))["format"].toObject()["duration"].toString().toDouble();
        QVERIFY2(std::fabs(duration - 2.0) <= 0.05, qPrintable(QString::number(duration)));
    }

    // A termination signal that comes as the tool makes its working file leaves no file.
    void testTerminatedAsWorkingFileIsMade()
    {
        QTemporaryDir dir;
        noise(dir.filePath("in.wav"), 8000, 1, 16, 1);
        {
            const TestKit::InjectedFault injected({{"raise-on-create", SIGTERM}});
            afconvert({dir.filePath("in.wav"), "-o", dir.filePath("out.m4a")});
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"in.wav"});
    }

    void testTerminationRemovesPartial_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("SIGTERM") << int(SIGTERM) << QStringList();
        QTest::newRow("SIGINT") << int(SIGINT) << QStringList();
        QTest::newRow("SIGHUP") << int(SIGHUP) << QStringList();
        QTest::newRow("SIGTERM in parts") << int(SIGTERM) << QStringList{"--parts", "4"};
    }

    void testTerminationRemovesPartial()
    {
        QFETCH(int, signalNumber);
        QFETCH(QStringList, extra);
        prepare("long-term");
        const QString input = path("long-term.wav");
        QVERIFY(QFileInfo::exists(input));
        const QString output = path(QString("term-%1-%2.m4a").arg(signalNumber).arg(extra.size()));
        QProcess tool;
        tool.start(m_strTool, QStringList{input, "-o", output, "-f", "m4af", "-d", "aac"} + extra);
        QVERIFY(tool.waitForStarted(10000));
        // Far enough for every part to be past its lead-in.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(output + ".partial").size() > 1000000, 60000);
        QVERIFY(::kill(pid_t(tool.processId()), signalNumber) == 0);
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitStatus(), QProcess::CrashExit);
        QVERIFY(!QFileInfo::exists(output + ".partial"));
        QVERIFY(!QFileInfo::exists(output));
        // Nor the spool files of later parts.
        QCOMPARE(QDir(m_dir.path()).entryList({QFileInfo(output).fileName() + "*"}), QStringList());
    }

    void testSpoolFiles_data()
    {
        QTest::addColumn<int>("drive");
        QTest::addColumn<int>("unnamedRefused");
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("encoded");
        QTest::newRow("a folder with unnamed files") << kOwnFolder << 0 << false << true;
        QTest::newRow("a kernel without unnamed files (EISDIR)") << kOwnFolder << EISDIR << true << true;
        QTest::newRow("no room for an unnamed file (ENOSPC)") << kOwnFolder << ENOSPC << false << false;
        QTest::newRow("an exFAT drive") << int(TestKit::FuseDrive::Exfat) << 0 << true << true;
        QTest::newRow("an NTFS drive") << int(TestKit::FuseDrive::Ntfs) << 0 << true << true;
    }

    // An encode in parts keeps the parts that end early in spool files without a name where the output's drive has
    // them, else in files named beside the output and unlinked at once; the result is the same, and it is all that
    // is left. Any other failure to make one fails the encode.
    void testSpoolFiles()
    {
        QFETCH(int, drive);
        QFETCH(int, unnamedRefused);
        QFETCH(bool, named);
        QFETCH(bool, encoded);
        const QString input = spoolInput();
        QVERIFY(!input.isEmpty());
        std::unique_ptr<TestKit::FuseDrive> fuse;
        const QString folder = outputFolder(drive, &fuse);
        if (folder.isEmpty())
            QSKIP("the drive can not be mounted");
        const QString output = folder + "out.m4a";
        const QString trace = path("spool-trace");
        for (const QString& old : QDir(m_dir.path()).entryList({"spool-trace.*"}))
            QFile::remove(path(old));
        TestKit::ToolResult traced;
        {
            std::optional<TestKit::InjectedFault> injected;
            if (unnamedRefused != 0)
                injected.emplace(TestKit::Faults{{"tmpfile", unnamedRefused}});
            traced = TestKit::runTool("strace", {"-ff", "-e", "trace=openat,unlink,unlinkat", "-o", trace, m_strTool,
                                                 input, "-o", output, "--parts", "4"});
        }
        // The spool files by name as each thread made and unlinked them, and how many were made without one.
        const QByteArray spoolName = '"' + QFile::encodeName(output) + ".partial-";
        QSet<QByteArray> made;
        QSet<QByteArray> unlinked;
        int unnamed = 0;
        for (const QString& thread : QDir(m_dir.path()).entryList({"spool-trace.*"})) {
            for (const QByteArray& line : contents(path(thread)).split('\n')) {
                if (line.contains("O_TMPFILE") && !line.contains("= -1"))
                    ++unnamed;
                const int at = line.indexOf(spoolName);
                if (at >= 0)
                    (line.startsWith("unlink") ? unlinked : made) << line.mid(at, line.indexOf('"', at + 1) - at);
            }
        }
        const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (!encoded) {
            QVERIFY(traced.exitCode != 0);
            QCOMPARE(left, QStringList());
            QCOMPARE(made, QSet<QByteArray>());
            return;
        }
        QVERIFY2(traced.exitCode == 0, traced.err.constData());
        QCOMPARE(left, QStringList{"out.m4a"});
        QVERIFY(contents(output) == contents(path("spool-reference.m4a")));
        if (named) {
            QVERIFY2(!made.isEmpty(), "nothing spooled");
            QCOMPARE(unlinked, made);
            QCOMPARE(unnamed, 0);
        } else {
            QCOMPARE(made, QSet<QByteArray>());
            QCOMPARE(unlinked, QSet<QByteArray>());
            QVERIFY2(unnamed > 0, "nothing spooled");
        }
    }

    void testEndedWhileSpoolNamed_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGKILL") << int(SIGKILL) << true;
    }

    // On a drive without unnamed files, a termination signal that comes while a spool file has its name ends the
    // tool once the name is gone, and leaves nothing; a kill leaves the working file and that empty spool file.
    void testEndedWhileSpoolNamed()
    {
        QFETCH(int, signalNumber);
        QFETCH(bool, leaves);
        const QString input = spoolInput();
        QVERIFY(!input.isEmpty());
        std::unique_ptr<TestKit::FuseDrive> fuse;
        const QString folder = outputFolder(TestKit::FuseDrive::Exfat, &fuse);
        if (folder.isEmpty())
            QSKIP("the drive can not be mounted");
        const QString trace = path("named-trace");
        for (const QString& old : QDir(m_dir.path()).entryList({"named-trace.*"}))
            QFile::remove(path(old));
        // Each thread's first unlink, that of the spool file it made, comes 3 s late: its name stays meanwhile.
        QProcess traced;
        traced.start("strace", {"-ff", "-o", trace, "-e", "trace=unlink", "-e", "inject=unlink:delay_enter=3s:when=1",
                                m_strTool, input, "-o", folder + "out.m4a", "--parts", "4"});
        QVERIFY(traced.waitForStarted(10000));
        const auto spools = [&folder] { return QDir(folder).entryList({"out.m4a.partial-*"}); };
        // The thread that made and unlinked the spool file name, or 0.
        const auto unlinkedBy = [this](const QString& name) {
            for (const QString& thread : QDir(m_dir.path()).entryList({"named-trace.*"})) {
                if (contents(path(thread)).contains(QFile::encodeName(name)))
                    return thread.section('.', -1).toInt();
            }
            return 0;
        };
        QString first;
        QTRY_VERIFY_WITH_TIMEOUT(!(first = spools().value(0)).isEmpty(), 60000);
        // The signal goes to the thread that made the first, whose unlinks come at once from then on, while another
        // spool file has its name.
        int firstThread = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (firstThread = unlinkedBy(first)) > 0 && !spools().isEmpty() && !spools().contains(first), 60000);
        const pid_t tool = pid_t(contents(QString("/proc/%1/task/%1/children").arg(traced.processId())).toInt());
        QVERIFY(tool > 0);
        QCOMPARE(::syscall(SYS_tgkill, tool, firstThread, signalNumber), 0L);
        QVERIFY(traced.waitForFinished(60000));
        const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (!leaves) {
            QCOMPARE(left, QStringList());
            return;
        }
        QCOMPARE(left.size(), 2);
        QCOMPARE(left.at(0), QString("out.m4a.partial"));
        QVERIFY2(QRegularExpression("^out\\.m4a\\.partial-[A-Za-z0-9]{6}$").match(left.at(1)).hasMatch(),
                 qPrintable(left.at(1)));
        QCOMPARE(QFileInfo(folder + left.at(1)).size(), qint64(0));
    }
};

TRELVANIC_TEST_MAIN(TestAfconvert)
#include "tst_afconvert.moc"
