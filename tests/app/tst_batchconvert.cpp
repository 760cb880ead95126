#include "FileSizeLimit.h"
#include "FuseDrive.h"
#include "InjectedFaults.h"
#include "ModesEnforced.h"
#include "SelfRun.h"
#include "TestMain.h"
#include "Tools.h"

#include <core/BatchWorker.h>
#include <core/ConversionSettings.h>
#include <core/CoreBudget.h>
#include <core/EncoderLift.h>
#include <core/FileCopy.h>
#include <core/FreeSpace.h>
#include <core/GeneralOutput.h>
#include <core/LoudEverywhere.h>
#include <core/ParallelTruePeak.h>
#include <core/PeakDensity.h>
#include <core/PeakSearch.h>
#include <core/ProductVariant.h>
#include <core/TruePeak.h>

#include <VUVararer/App.h>
#include <ZADovuzIdida/NativeAudioDecoder.h>
#include <ZADovuzIdida/NativeAudioTools.h>

#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Plays a fixed signal; later passes can yield extra values.
class FakeDecoder : public ZADovuzIdida::NativeAudioDecoderBase
{
public:
    QVector<float> signal;
    int nExtraOnReopen = 0;

    void setFile(const QString&, const int&, const int&, const int&) override
    {
        m_nPosition = 0;
        ++m_nOpened;
    }
    int read(float* buffer, int count) override
    {
        const int total = signal.size() + (m_nOpened > 1 ? nExtraOnReopen : 0);
        const int n = std::min(count, total - m_nPosition);
        for (int i = 0; i < n; ++i, ++m_nPosition)
            buffer[i] = m_nPosition < signal.size() ? signal[m_nPosition] : 0.5f;
        return n;
    }
    void finish() override {}

private:
    int m_nPosition = 0;
    int m_nOpened = 0;
};

// Counts the values written to each target, from whichever thread writes it.
class CountingOutput : public GeneralOutput
{
public:
    CountingOutput(const QString& target, std::map<QString, qint64>* pCounts, std::mutex* pMutex)
        : GeneralOutput(target, {}), m_strTarget(target), m_pCounts(pCounts), m_pMutex(pMutex)
    {
    }
    void write(float*, qint64 count) override { m_nCount += count; }
    bool close() override
    {
        completeIntermediate();
        return true;
    }
    // Its data is complete: counted, and nothing to encode.
    bool completeIntermediate() override
    {
        std::lock_guard<std::mutex> lock(*m_pMutex);
        (*m_pCounts)[m_strTarget] = m_nCount;
        return false;
    }

private:
    const QString m_strTarget;
    std::map<QString, qint64>* m_pCounts;
    std::mutex* m_pMutex;
    qint64 m_nCount = 0;
};

class CapturingOutput : public GeneralOutput
{
public:
    CapturingOutput(const QString& target, QVector<float>* pSink) : GeneralOutput(target, {}), m_pSink(pSink) {}
    void write(float* data, qint64 count) override
    {
        for (qint64 i = 0; i < count; ++i)
            m_pSink->append(data[i]);
    }
    bool close() override { return true; }
    bool completeIntermediate() override { return false; }

private:
    QVector<float>* m_pSink;
};

// The real decoder; the source is changed as a pass opens it, during a pass (after its first block), or after the
// second pass.
class ChangingDecoder : public ZADovuzIdida::NativeAudioDecoder
{
public:
    using Change = std::function<void(const QString&)>;
    Change beforeFirstPass;
    Change duringFirstPass;
    Change beforeSecondPass;
    Change duringSecondPass;
    Change afterSecondPass;

    void setFile(const QString& path, const int& rate, const int& bits, const int& channels) override
    {
        Change& before = ++m_nOpened == 1 ? beforeFirstPass : beforeSecondPass;
        if (before)
            before(path);
        NativeAudioDecoder::setFile(path, rate, bits, channels);
    }
    int read(float* buffer, int count) override
    {
        m_bSecondPassRead = m_bSecondPassRead || m_nOpened == 2;
        const int n = NativeAudioDecoder::read(buffer, count);
        Change& during = m_nOpened == 1 ? duringFirstPass : duringSecondPass;
        if (during)
            std::exchange(during, nullptr)(path());
        return n;
    }
    void finish() override
    {
        NativeAudioDecoder::finish();
        if (m_bSecondPassRead && afterSecondPass)
            std::exchange(afterSecondPass, nullptr)(path());
    }

private:
    int m_nOpened = 0;
    bool m_bSecondPassRead = false;
};

// Writes bytes over path's own at offset; with bKeepTimes, puts its access and modification times back after. False
// where that fails.
bool overwrite(const QString& path, qint64 offset, const QByteArray& bytes, bool bKeepTimes = false)
{
    struct stat info = {};
    QFile file(path);
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !file.open(QIODevice::ReadWrite) ||
        !file.seek(offset) || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    file.close();
    const timespec times[2] = {info.st_atim, info.st_mtim};
    return !bKeepTimes || ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// The decoded peak in dBFS of a fake encoder's result as a function of the gain over the intermediate in dB.
using PeakCurve = std::function<double(double)>;

// An encoder whose result is its input scaled to the peak its curve gives for the gain, as a float WAV file; counts
// its encodes; where the curve gives no peak, the encode fails. With a marker, the second encode creates it and never
// ends.
class CurveOutput : public GeneralOutput
{
public:
    CurveOutput(const QString& target, const ZADovuzIdida::MAudioFormat& format, const PeakCurve& curve, int* pEncodes,
                const QString& marker)
        : GeneralOutput(target, format), m_curve(curve), m_pEncodes(pEncodes), m_strMarker(marker)
    {
    }

protected:
    bool encode(const QString& input, const QString& output, float gain, QString*) override
    {
        if (++*m_pEncodes == 2 && !m_strMarker.isEmpty()) {
            QFile(m_strMarker).open(QIODevice::WriteOnly);
            QThread::sleep(600);
        }
        const double decibels =
            m_curve(20.0 * std::log10(gain)) - 20.0 * std::log10(ZADovuzIdida::NativeAudioTools::peak(input));
        if (std::isnan(decibels))
            return false;
        return TestKit::runTool("ffmpeg", {"-v", "error", "-y", "-i", input, "-af",
                                           QString("volume=%1dB").arg(decibels, 0, 'f', 4), "-c:a", "pcm_f32le", "-f",
                                           "wav", output})
                   .exitCode == 0;
    }

private:
    PeakCurve m_curve;
    int* m_pEncodes;
    QString m_strMarker;
};

// The real encoder; notes for each encode whether it left a result, in results or in *pResults when given.
class NotingOutput : public GeneralOutput
{
public:
    explicit NotingOutput(const QString& target, const ZADovuzIdida::MAudioFormat& format = {},
                          QVector<bool>* pResults = nullptr)
        : GeneralOutput(target, format), m_pResults(pResults ? pResults : &results)
    {
    }
    QVector<bool> results;

protected:
    bool encode(const QString& input, const QString& output, float gain, QString* pReason) override
    {
        *m_pResults << (GeneralOutput::encode(input, output, gain, pReason) && QFileInfo(output).size() > 0);
        return m_pResults->last();
    }

private:
    QVector<bool>* m_pResults;
};

// The real encoder, its first result well below the peak limit; the run is cancelled as it encodes again.
class ReencodeCancelledOutput : public GeneralOutput
{
public:
    ReencodeCancelledOutput(const QString& target, BatchWorker* pWorker) : GeneralOutput(target, {}), m_pWorker(pWorker)
    {
    }

protected:
    bool encode(const QString& input, const QString& output, float gain, QString* pReason) override
    {
        if (++m_nEncodes == 2)
            m_pWorker->cancel();
        return GeneralOutput::encode(input, output, m_nEncodes == 1 ? gain / 4 : gain, pReason);
    }

private:
    BatchWorker* m_pWorker;
    int m_nEncodes = 0;
};

// The real encoder, its result made undecodable once it is written: only the encoder's own measure gives its peak.
class UndecodableOutput : public GeneralOutput
{
public:
    explicit UndecodableOutput(const QString& target) : GeneralOutput(target, {}) {}

protected:
    bool encode(const QString& input, const QString& output, float gain, QString* pReason) override
    {
        if (!GeneralOutput::encode(input, output, gain, pReason))
            return false;
        QFile file(output);
        return file.open(QIODevice::ReadWrite) && file.write(QByteArray(int(file.size()), '\0')) == file.size();
    }
};

class TestWorker : public BatchWorker
{
public:
    QVector<float> output;
    int nOutputs = 0;
    bool bRealOutput = false;
    bool bCancelReencode = false;
    bool bUndecodableResult = false;
    // When set, the output encodes through CurveOutput in this format.
    int* pEncodes = nullptr;
    // When set, the output is a NotingOutput in this format, noting here.
    QVector<bool>* pNoted = nullptr;
    PeakCurve curve;
    QString strMarker;
    ZADovuzIdida::MAudioFormat format;
    // Cores of a run; the machine's when 0.
    int nCores = 0;
    // When set, each output counts its values here.
    std::map<QString, qint64>* pCounts = nullptr;
    std::mutex countsMutex;
    // Free-space answers, the last one repeating.
    mutable QList<qint64> spaceAnswers{qint64(1) << 40};

protected:
    qint64 availableBytes(const QString&) const override
    {
        return spaceAnswers.size() > 1 ? spaceAnswers.takeFirst() : spaceAnswers.first();
    }
    GeneralOutput* createOutput(const QString& target) override
    {
        ++nOutputs;
        if (pEncodes)
            return new CurveOutput(target, format, curve, pEncodes, strMarker);
        if (pNoted)
            return new NotingOutput(target, format, pNoted);
        if (bCancelReencode)
            return new ReencodeCancelledOutput(target, this);
        if (bUndecodableResult)
            return new UndecodableOutput(target);
        if (pCounts)
            return new CountingOutput(target, pCounts, &countsMutex);
        return bRealOutput ? BatchWorker::createOutput(target) : new CapturingOutput(target, &output);
    }
    int encodeSlots() const override { return nCores > 0 ? nCores : BatchWorker::encodeSlots(); }
};

// The real encoder; before its first encode, the user acts.
class InterruptedOutput : public GeneralOutput
{
public:
    InterruptedOutput(const QString& target, std::function<void()> during)
        : GeneralOutput(target, {}), m_during(std::move(during))
    {
    }

protected:
    bool encode(const QString& input, const QString& output, float gain, QString* pReason) override
    {
        if (m_during)
            std::exchange(m_during, nullptr)();
        return GeneralOutput::encode(input, output, gain, pReason);
    }

private:
    std::function<void()> m_during;
};

// An encoder that fails.
class FailingOutput : public GeneralOutput
{
public:
    using GeneralOutput::GeneralOutput;

protected:
    bool encode(const QString&, const QString&, float, QString* pReason) override
    {
        *pReason = "disk full";
        return false;
    }
};

// An encoder that makes a result no tag writer can read: a copy of the intermediate.
class CopyingOutput : public GeneralOutput
{
public:
    using GeneralOutput::GeneralOutput;

protected:
    bool encode(const QString& input, const QString& output, float, QString*) override
    {
        return QFile::copy(input, output);
    }
};

// The real encoder, with the result's move or its folder's flush refused.
class RefusingOutput : public GeneralOutput
{
public:
    RefusingOutput(const QString& target, bool bMove) : GeneralOutput(target, {}), m_bMove(bMove) {}

protected:
    int moveNoReplace(const QString& from, const QString& to) override
    {
        return m_bMove && !to.contains(".encode-") ? EIO : GeneralOutput::moveNoReplace(from, to);
    }
    bool flushFolder(const QString& path) override { return m_bMove && GeneralOutput::flushFolder(path); }

private:
    bool m_bMove;
};

// The real encoder; the encode given, the first or the second after a first well below the peak limit, has its
// flush fail in the encoder ("fsync-file", "fsync-file-once") or its move to its name refused ("move").
class KeptEncodeOutput : public GeneralOutput
{
public:
    KeptEncodeOutput(const QString& target, const QString& fault, int nFaulty)
        : GeneralOutput(target, {}), m_strFault(fault), m_nFaulty(nFaulty)
    {
    }

protected:
    bool encode(const QString& input, const QString& output, float gain, QString* pReason) override
    {
        std::optional<TestKit::InjectedFault> injected;
        if (++m_nEncodes == m_nFaulty && m_strFault != "move")
            injected.emplace(TestKit::Faults{{m_strFault, EIO}});
        return GeneralOutput::encode(input, output, m_nEncodes < m_nFaulty ? gain / 4 : gain, pReason);
    }
    int moveNoReplace(const QString& from, const QString& to) override
    {
        return m_strFault == "move" && m_nEncodes == m_nFaulty ? EIO : GeneralOutput::moveNoReplace(from, to);
    }

private:
    QString m_strFault;
    int m_nFaulty;
    int m_nEncodes = 0;
};

void store(const QVariantMap& values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        VUVararer::App::theApp()->setSettingsValue(it.key(), it.value());
}

QVector<float> constant(int n, float value) { return QVector<float>(n, value); }

// The headroom of a steady sine in channels at the suite's bit rate, dense near its peak as a loud master: its loudest
// tenth lies 3 dB below its peak, and every frame peaks at it.
float steadyHeadroom(int channels)
{
    return GeneralOutput::headroom(
        EncoderLift::expected(-3.0, 1.0, double(ZADovuzIdida::MAudioFormat().bitRate) / channels));
}

// count values of a sine of amplitude 0.5 at frequency (in cycles per frame) on every channel, at 45 degrees on its
// first value, rising over the first ramp frames and falling over the last.
QVector<float> sine(int count, int channels, double frequency, int ramp = 0)
{
    QVector<float> values(count);
    const int frames = count / channels;
    for (int i = 0; i < count; ++i) {
        const int frame = i / channels;
        const double edge = ramp > 0 ? std::min({1.0, double(frame) / ramp, double(frames - 1 - frame) / ramp}) : 1.0;
        values[i] = float(0.5 * edge * std::sin(2 * M_PI * frequency * frame + M_PI / 4));
    }
    return values;
}

// ffmpeg's decode of path to interleaved floats; empty when it fails.
QVector<float> decodedFloats(const QString& path)
{
    const TestKit::ToolResult result = TestKit::runTool("ffmpeg", {"-v", "error", "-i", path, "-f", "f32le", "-"});
    QVector<float> values(result.exitCode == 0 ? int(size_t(result.out.size()) / sizeof(float)) : 0);
    std::memcpy(values.data(), result.out.constData(), size_t(values.size()) * sizeof(float));
    return values;
}

} // namespace

// A decoded peak curve recorded from real music (peak_curves.tsv): levels of the intermediate's true peak and the
// decoded peaks of their encodes, in dB.
struct RecordedCurve
{
    double loudestTenth = 0.0;
    double nearPeakShare = 0.0;
    std::vector<std::pair<double, double>> points;
    // The decoded peak at level: the nearest point's, moved by as much as level lies beyond the curve's ends.
    double at(double level) const
    {
        const auto nearest = std::min_element(points.begin(), points.end(), [level](const auto& a, const auto& b) {
            return std::fabs(a.first - level) < std::fabs(b.first - level);
        });
        const double step = std::fabs(points[0].first - points[1].first);
        return std::fabs(nearest->first - level) <= step / 2 ? nearest->second
                                                             : nearest->second + level - nearest->first;
    }
};

QMap<QString, RecordedCurve> recordedCurves()
{
    QMap<QString, RecordedCurve> curves;
    QFile file(QStringLiteral(PEAK_CURVES));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return curves;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        const QStringList columns = line.split('\t');
        if (line.startsWith('#') || columns.size() != 4)
            continue;
        RecordedCurve& curve = curves[columns[0]];
        curve.loudestTenth = columns[1].toDouble();
        curve.nearPeakShare = columns[2].toDouble();
        for (const QString& pair : columns[3].split(' '))
            curve.points.emplace_back(pair.section(':', 0, 0).toDouble(), pair.section(':', 1, 1).toDouble());
    }
    return curves;
}

Q_DECLARE_METATYPE(PeakCurve)

class BatchConvertTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Mounted on first use, and unmounted before m_dir goes.
    std::unique_ptr<TestKit::FuseDrive> m_pExfat;
    QString m_strNoExfat;
    // The folder of the inputs initTestCase makes.
    QString m_strIn;

    // testPartsWhateverTheCores' whole encode and the encode of its first row.
    QByteArray m_baWholeEncode;
    QByteArray m_baPartsEncode;
    // The values ffmpeg decodes of each input testDamagedSource converts.
    QMap<QString, int> m_mapDecodedValues;

    QString input(const QString& name) const { return m_strIn + name; }

    // A folder on the suite's exFAT drive; empty, with the reason in m_strNoExfat, where none can be mounted.
    QString exfatFolder(const QString& name)
    {
        if (!m_pExfat && m_strNoExfat.isEmpty()) {
            m_pExfat = std::make_unique<TestKit::FuseDrive>(TestKit::FuseDrive::Exfat, m_dir.filePath("exfat"));
            if (!m_pExfat->mount(&m_strNoExfat))
                m_pExfat.reset();
        }
        if (!m_pExfat || !QDir().mkpath(m_pExfat->path() + name))
            return QString();
        return m_pExfat->path() + name + '/';
    }

    // Converts signal through a worker with the given format and the stored settings.
    QVector<float> convert(TestWorker& worker, const QVector<float>& signal, int rate, int channels, int nExtra = 0)
    {
        auto* pDecoder = new FakeDecoder;
        pDecoder->signal = signal;
        pDecoder->nExtraOnReopen = nExtra;
        worker.setDecoder(pDecoder);
        ZADovuzIdida::MAudioFormat format;
        format.sampleRate = rate;
        format.channels = channels;
        worker.setSettings(format);
        worker.convert("fake", m_dir.filePath("x.wav"));
        return worker.output;
    }

    // The environment of this suite's binary run as a child for one test: its temporary files lie within this
    // suite's, since a child killed outright removes none of them; it reads this suite's inputs.
    QProcessEnvironment childEnvironment(const QString& variable, const QString& value)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(variable, value);
        env.insert("TRELVANIC_SUITE_INPUTS", m_strIn);
        const QString temporary = m_dir.filePath("child-tmp");
        QDir().mkpath(temporary);
        env.insert("TMPDIR", temporary);
        return env;
    }

    // A 16-bit stereo WAV at 44.1 kHz in a folder of its own: sox's parts (its effects after -n) one after another;
    // empty when sox fails.
    QString loudNoise(const QString& name, const QStringList& parts)
    {
        const QString folder = m_dir.filePath(name + '/');
        QDir().mkpath(folder);
        QStringList args{"-D"};
        for (const QString& part : parts)
            args << "|sox -R -n -r 44100 -c 2 -p " + part;
        const QString source = folder + "noise.wav";
        const TestKit::ToolResult sox = TestKit::runTool("sox", args + QStringList{"-b", "16", source});
        if (sox.exitCode != 0)
            qWarning() << sox.err;
        return sox.exitCode == 0 ? source : QString();
    }

    // Converts source, normalized to full scale, noting each encode; the decoded peak of its result in dBFS, NaN when
    // the worker reports an error.
    double normalizeNoted(const QString& source, QVector<bool>* pNoted)
    {
        store({{"KeyNormalizationActive", true}, {"KeyNormalization", 100}});
        TestWorker worker;
        worker.nCores = 4;
        worker.pNoted = pNoted;
        worker.setSettings(worker.format);
        const QString folder = QFileInfo(source).path() + '/';
        worker.convert(source, folder + "x.wav");
        if (!worker.errors().isEmpty()) {
            qWarning() << worker.errors();
            return std::nan("");
        }
        return 20.0 * std::log10(ZADovuzIdida::NativeAudioTools::peak(folder + "x.m4a"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("PATH", qgetenv("TRELVANIC_BIN_DIR") + ":" + qgetenv("PATH"));
        // A child run of this suite reads its parent's inputs.
        m_strIn = qEnvironmentVariable("TRELVANIC_SUITE_INPUTS");
        if (!m_strIn.isEmpty())
            return;
        m_strIn = m_dir.filePath("in/");
        QVERIFY(QDir().mkpath(m_strIn));
        // Side by side under one shell: tones; music and noise, 21 s (testWholeLengthsInBatches takes 20.01 s of it),
        // then its encodes: MP3s, a FLAC, 20 s of Ogg Vorbis and a WAV of a bare 44-byte header.
        const QString script = R"sh(
            cd "$1" || exit 1
            run() { ffmpeg -v error -nostdin "$@" & pids="$pids $!"; }
            tone() { echo "sine=frequency=440:sample_rate=44100:duration=$1"; }
            run -f lavfi -i "$(tone 3)" -ac 2 -c:a pcm_s16le tone.wav
            run -f lavfi -i "$(tone 1)" -ac 2 -c:a pcm_s16le short.wav
            run -f lavfi -i "$(tone 12)" -af volume=0.1 -ac 2 -c:a pcm_s16le quiet.wav
            run -f lavfi -i "$(tone 6)" -ac 2 long.flac
            run -f lavfi -i "$(tone 1)" -ac 2 -metadata title=T tagged.mp3
            ffmpeg -v error -nostdin -f lavfi -i "aevalsrc=0.4*sin(2*PI*440*t)*sin(PI*t)+0.2*sin(2*PI*3111*t*t):s=44100:d=21" \
                -f lavfi -i "anoisesrc=c=pink:a=0.2:d=21:seed=1" \
                -filter_complex "amix=inputs=2,pan=stereo|c0=c0|c1=0.5*c0+0.1*c1" music.wav || exit 1
            run -i music.wav whole-cbr.mp3
            run -i music.wav -q:a 2 whole-vbr.mp3
            run -i music.wav -write_xing 0 whole-unheaded.mp3
            run -i music.wav whole-music.flac
            run -t 20 -i music.wav music.ogg
            run -i music.wav -map_metadata -1 -fflags +bitexact plain.wav
            run -i music.wav -b:a 448k music.ac3
            run -i music.wav -c:a aac music.ts
            run -i music.wav -c:a pcm_s16be music.au
            for pid in $pids; do wait "$pid" || exit 1; done
        )sh";
        const TestKit::ToolResult made = TestKit::runTool("sh", {"-c", script, "sh", m_strIn});
        QVERIFY2(made.exitCode == 0, made.err.constData());
        const QString in = m_strIn;
        // 50 bytes flipped inside one FLAC frame: the decoder drops that frame and goes on.
        QFile flac(in + "long.flac");
        QVERIFY(flac.open(QIODevice::ReadOnly));
        QByteArray bytes = flac.readAll();
        for (int i = bytes.size() / 2; i < bytes.size() / 2 + 50; ++i)
            bytes[i] = char(~bytes[i]);
        QFile bad(in + "bad.flac");
        QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write(bytes) == bytes.size());
        bad.close();
        // The music cut at half its bytes as an interrupted download leaves it, and shorter.
        for (const char* encode : {"cbr.mp3", "vbr.mp3", "unheaded.mp3", "music.flac"}) {
            const QByteArray music = TestKit::readFile(in + "whole-" + encode);
            QVERIFY(!music.isEmpty());
            QVERIFY(TestKit::writeFile(in + "cut-" + encode, music.left(music.size() / 2)));
            QVERIFY(TestKit::writeFile(in + "shorter-" + encode, music.left(music.size() * 2 / 5)));
        }
        // Whole in length: 64 KiB of zeros at half an MP3, an ID3v1 tag after a FLAC; a WAV cut on a block of its
        // data.
        QByteArray mp3 = TestKit::readFile(in + "whole-cbr.mp3");
        QVERIFY(TestKit::writeFile(in + "zeros.mp3", mp3.replace(mp3.size() / 2, 65536, QByteArray(65536, '\0'))));
        QVERIFY(TestKit::writeFile(in + "tagged.flac", TestKit::readFile(in + "whole-music.flac") + "TAG" +
                                                           QByteArray(124, '\0') + '\x0c'));
        // 64 KiB of zeros at 30 % of the Ogg Vorbis file, where its decoder fails.
        QByteArray ogg = TestKit::readFile(in + "music.ogg");
        QVERIFY(TestKit::writeFile(in + "zeros.ogg", ogg.replace(ogg.size() * 3 / 10, 65536, QByteArray(65536, '\0'))));
        const QByteArray wav = TestKit::readFile(in + "plain.wav");
        QCOMPARE(wav.indexOf("data"), 36);
        QVERIFY(TestKit::writeFile(in + "cut-music.wav", wav.left(wav.size() / 2 / 4 * 4)));
        // The lengths arecord declares where it writes into a pipe; 64 KiB of zeros at 30 % of an AC-3 stream, whose
        // decoder has codes of its own; an MPEG-TS file cut between two transport packets.
        QByteArray recorded = wav;
        qToLittleEndian<quint32>(0x80000024u, recorded.data() + 4);
        qToLittleEndian<quint32>(0x80000000u, recorded.data() + 40);
        QVERIFY(TestKit::writeFile(in + "recorded.wav", recorded));
        QByteArray recordedAu = TestKit::readFile(in + "music.au");
        QVERIFY(recordedAu.startsWith(".snd"));
        qToBigEndian<quint32>(0xFFFFFFFEu, recordedAu.data() + 8);
        QVERIFY(TestKit::writeFile(in + "recorded.au", recordedAu));
        QByteArray ac3 = TestKit::readFile(in + "music.ac3");
        QVERIFY(TestKit::writeFile(in + "zeros.ac3", ac3.replace(ac3.size() * 3 / 10, 65536, QByteArray(65536, '\0'))));
        const QByteArray ts = TestKit::readFile(in + "music.ts");
        QVERIFY(TestKit::writeFile(in + "cut.ts", ts.left(ts.size() / 2 / 188 * 188)));
        QVERIFY(TestKit::patchWavFormat(in + "short.wav", in + "hugerate.wav", 603987776, 2));
        QVERIFY(TestKit::patchWavFormat(in + "short.wav", in + "lowrate.wav", 999, 2));
        QVERIFY(TestKit::patchWavFormat(in + "short.wav", in + "channels.wav", 44100, 65));
    }

    void init()
    {
        VUVararer::App::theApp()->settings()->remove(QCoreApplication::applicationName());
        store({{"KeyNormalizationActive", false}});
    }

    // A one-second fade-in with trimming starts at 0 on the first kept value, inside the first block.
    void testFadeWithTrim()
    {
        store({{"KeyFadeInOutActive", true}, {"KeyFadeIn", 1}, {"KeyFadeOut", 1}, {"KeyTrimSilenceActive", true}});
        TestWorker worker;
        const QVector<float> out = convert(worker, constant(31999, 0.0f) + constant(100000, 0.5f), 32001, 1);
        QCOMPARE(out.size(), 100000);
        QCOMPARE(out.first(), 0.0f);
        QVERIFY(std::fabs(out[16000] - 0.25f) < 1e-4f);
        QCOMPARE(out[50000], 0.5f);
        QCOMPARE(out.last(), 0.0f);
    }

    void testTrimAndLevel_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<QVector<float>>("signal");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<int>("level");
        QTest::addColumn<QVector<float>>("expected");

        // Sound starts on the right channel at an odd index and ends on it.
        QVector<float> stereo = constant(200000, 0.0f);
        for (int i = 40001; i <= 100001; i += 2)
            stereo[i] = 0.5f;
        for (int i = 60000; i <= 100000; i += 2)
            stereo[i] = 0.01f;
        QTest::newRow("right channel first") << 2 << stereo << true << 0 << stereo.mid(40000, 60002);
        const QVector<float> negative = constant(1000, 0.0f) + constant(5000, -0.3f) + constant(1000, 0.0f);
        QTest::newRow("negative only") << 1 << negative << true << 0 << negative.mid(1000, 5000);
        const QVector<float> lastValue = constant(100, 0.0f) + constant(100, 0.5f);
        QTest::newRow("sound to the end") << 1 << lastValue << true << 0 << lastValue.mid(100);
        QTest::newRow("silence trimmed") << 2 << constant(3000, 0.0f) << true << 100 << constant(3000, 0.0f);
        QTest::newRow("silence normalized") << 2 << constant(3000, 0.0f) << false << 100 << constant(3000, 0.0f);
    }

    void testTrimAndLevel()
    {
        QFETCH(int, channels);
        QFETCH(QVector<float>, signal);
        QFETCH(bool, trim);
        QFETCH(int, level);
        QFETCH(QVector<float>, expected);
        store({{"KeyTrimSilenceActive", trim}, {"KeyNormalizationActive", level > 0}, {"KeyNormalization", level}});
        TestWorker worker;
        QCOMPARE(convert(worker, signal, 44100, channels), expected);
        QVERIFY(worker.errors().isEmpty());
    }

    void testParallelTruePeak_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("threads");
        // The loudest frames end the third block: the next block measures them from its history.
        QTest::addColumn<bool>("burst");
        // Cores the threads take one block at a time; -1: threads of their own.
        QTest::addColumn<int>("lendable");
        QTest::newRow("stereo, whole blocks, at once") << 2 << 32000 << 0 << false << -1;
        QTest::newRow("stereo, whole blocks, three threads") << 2 << 32000 << 3 << false << -1;
        QTest::newRow("stereo, blocks ending inside frames") << 2 << 777 << 3 << false << -1;
        QTest::newRow("mono, small blocks") << 1 << 100 << 2 << false << -1;
        QTest::newRow("stereo, loudest at a block's end") << 2 << 32000 << 3 << true << -1;
        QTest::newRow("stereo, one core lent at a time") << 2 << 777 << 3 << false << 1;
    }

    // Measured block by block, side by side, a stream has the true peak it has measured in one go, to the bit.
    void testParallelTruePeak()
    {
        QFETCH(int, channels);
        QFETCH(int, block);
        QFETCH(int, threads);
        QFETCH(bool, burst);
        // Chirps and clicks: loud stretches late, so that each block finds its own peak.
        QVector<float> signal(channels * 200000);
        for (int i = 0; i < signal.size(); ++i) {
            const double t = double(i / channels) / 44100.0;
            signal[i] =
                float((burst ? 0.3 : 1.0) * std::min(1.0, t / 3.0) * std::sin(2.0 * M_PI * (200.0 + 3000.0 * t) * t) +
                      (i % 9973 == 0 ? 0.3 : 0.0));
        }
        // Eight frames of a quarter-rate tone, its peaks between the samples.
        const QVector<float> loud = sine(8 * channels, channels, 0.25);
        for (int i = 0; burst && i < loud.size(); ++i)
            signal[3 * block - loud.size() + i] = 2.4f * loud[i];
        TruePeak whole(channels, 0.4);
        whole.add(signal.constData(), signal.size());
        whole.finish();
        QFETCH(int, lendable);
        CoreBudget cores(std::max(lendable, 1));
        ParallelTruePeak blocks(channels, 0.4, threads, lendable > 0 ? &cores : nullptr);
        for (int at = 0; at < signal.size(); at += block)
            blocks.add(signal.constData() + at, std::min(block, signal.size() - at));
        blocks.finish();
        QVERIFY(whole.peak() > 1.0f);
        QCOMPARE(qFloatDistance(blocks.peak(), whole.peak()), 0u);
        QVERIFY(cores.tryTake());
    }

    void testTruePeakWherever_data()
    {
        QTest::addColumn<int>("channels");
        QTest::newRow("mono") << 1;
        QTest::newRow("stereo") << 2;
    }

    // A burst amid silence has the same true peak, to the bit, wherever it lies: no stretch of values that reaches
    // into it is passed over.
    void testTruePeakWherever()
    {
        QFETCH(int, channels);
        const QVector<float> loud = sine(8 * channels, channels, 0.25);
        QVector<float> peaks;
        for (const int from : {0, 1000}) {
            for (int frame = from + 30; frame < from + 170; ++frame) {
                QVector<float> signal(channels * 1300);
                std::copy(loud.cbegin(), loud.cend(), signal.begin() + frame * channels);
                TruePeak truePeak(channels, 0.4);
                truePeak.add(signal.constData(), signal.size());
                truePeak.finish();
                peaks << truePeak.peak();
            }
        }
        QVERIFY(peaks.first() > 0.5f);
        QCOMPARE(peaks.count(peaks.first()), peaks.size());
    }

    // A stretch measured after a peak just under its own, as a block measured after another is, gives the peak it
    // gives measured first, to the bit: the bound under which stretches are passed over leaves room for the rounding
    // of the filter's sums. Each stretch sends an interpolated value as far as any can: samples alternating at the
    // rate, their sign flipped once, so that every one adds with its tap's sign.
    void testTruePeakAfterAnother()
    {
        for (int step = 0; step < 16; ++step) {
            const float amplitude = 0.3f + 0.0123f * float(step);
            std::vector<float> signal(200, 0.0f);
            for (int i = 0; i < 48; ++i)
                signal[size_t(80 + i)] = (i % 2 == 0) == (i < 24) ? amplitude : -amplitude;
            TruePeak first(1, 0.5);
            first.add(signal.data(), int(signal.size()));
            first.finish();
            TruePeak after(1, 0.5);
            after.setHistory(nullptr, 0, std::nextafter(first.peak(), 0.0f));
            after.add(signal.data(), int(signal.size()));
            after.finish();
            QCOMPARE(qFloatDistance(after.peak(), first.peak()), 0u);
        }
    }

    void testTruePeakLevel_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("expected");
        // The peaks of a quarter-rate sine at 45 degrees lie between its samples, 3 dB above them.
        QTest::newRow("between samples") << 1 << 0.25 << std::sqrt(0.5);
        QTest::newRow("between samples, frames across blocks") << 3 << 0.25 << std::sqrt(0.5);
        QTest::newRow("on the samples") << 2 << 997.0 / 44100 << 1.0;
        // A tone the encoder drops counts for nothing: the samples alone bound the level.
        QTest::newRow("above what the encoder keeps") << 2 << 19000.0 / 44100 << 1.0 / steadyHeadroom(2);
    }

    // The M4A's intermediate is normalized to put its true peak within what the encoder keeps at the limit less the
    // encoder's headroom, its samples at most at the limit.
    void testTruePeakLevel()
    {
        QFETCH(int, channels);
        QFETCH(double, frequency);
        QFETCH(double, expected);
        store({{"KeyNormalizationActive", true}, {"KeyNormalization", 50}});
        TestWorker worker;
        const QVector<float> out = convert(worker, sine(44100 * channels, channels, frequency), 44100, channels);
        float peak = 0.0f;
        for (const float value : out)
            peak = std::max(peak, std::fabs(value));
        const double level = peak / (0.5 * steadyHeadroom(channels));
        QVERIFY2(std::fabs(level - expected) < 0.015 * expected, qPrintable(QString::number(level)));
    }

    void testQuietSource_data()
    {
        QTest::addColumn<QStringList>("noise");
        // Channels sox synthesises before its remix, and the source's rate.
        QTest::addColumn<int>("generators");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("sourceChannels");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("quietSource");
        QTest::addColumn<bool>("kept");
        // Peaks as sox measures them.
        QTest::newRow("dither at -84 dBFS")
            << QStringList{"whitenoise", "gain", "-89"} << 2 << 44100 << 2 << 2 << true << true;
        QTest::newRow("hiss at -66 dBFS")
            << QStringList{"pinknoise", "gain", "-65"} << 2 << 44100 << 2 << 2 << true << true;
        QTest::newRow("hiss at -54 dBFS")
            << QStringList{"pinknoise", "gain", "-53"} << 2 << 44100 << 2 << 2 << false << false;
        // Mixed to mono, a pair a quarter cycle apart comes out 3 dB lower, one channel alone 6 dB.
        QTest::newRow("pair at -59 dBFS into mono")
            << QStringList{"sine", "997", "sine", "997", "0", "25", "gain", "-59"} << 2 << 44100 << 2 << 1 << false
            << false;
        QTest::newRow("one channel at -57 dBFS into mono")
            << QStringList{"sine", "997", "gain", "-57", "remix", "1", "0"} << 2 << 44100 << 2 << 1 << false << false;
        // Music in one channel, hiss peaking at -67 dBFS in the other: the mix carries the music.
        QTest::newRow("music at -57 dBFS on the left, hiss on the right, into mono")
            << QStringList{"sine", "997", "pinknoise", "remix", "1v0.0014", "2v0.0005"} << 2 << 44100 << 2 << 1 << false
            << false;
        // A side that is the other inverted cancels in the mix, but for the rounding of its 24 bits (-144 dBFS) or the
        // hiss both share (-71 dBFS).
        const QStringList inverted{"sine", "997", "gain", "-1", "remix", "1", "1i"};
        QTest::newRow("inverted pair at -1 dBFS into mono") << inverted << 2 << 44100 << 2 << 1 << false << true;
        QTest::newRow("inverted pair at -1 dBFS") << inverted << 2 << 44100 << 2 << 2 << false << false;
        QTest::newRow("inverted pair at -14 dBFS with hiss into mono")
            << QStringList{"sine", "997", "pinknoise", "remix", "-m", "1v0.2,2v0.0003", "1v-0.2,2v0.0003"} << 2 << 44100
            << 2 << 1 << false << true;
        // Each side with a hiss of its own peaking at -67 dBFS: the mix is the hiss alone, near -70 dBFS.
        const auto hissyPair = [](double decibels) {
            const QString sine = QString::number(std::pow(10.0, decibels / 20.0));
            return QStringList{"sine",
                               "997",
                               "pinknoise",
                               "pinknoise",
                               "remix",
                               "-m",
                               "1v" + sine + ",2v0.0005",
                               "1v-" + sine + ",3v0.0005"};
        };
        for (const int decibels : {-45, -50, -55})
            QTest::newRow(
                qPrintable(QString("inverted pair at %1 dBFS, hiss of its own each side, into mono").arg(decibels)))
                << hissyPair(decibels) << 3 << 44100 << 2 << 1 << false << true;
        for (const int rate : {48000, 22050})
            QTest::newRow(qPrintable(
                QString("inverted pair at -40 dBFS at %1 Hz, hiss of its own each side, into mono").arg(rate)))
                << hissyPair(-40) << 3 << rate << 2 << 1 << false << true;
        // 5.1: the centre against both rear channels inverted; a rear channel alone comes out 17 dB lower in mono.
        const QStringList surround{"sine", "997", "gain", "-1", "remix", "0", "0", "1", "0", "1i", "1i"};
        QTest::newRow("5.1 cancelling into mono") << surround << 6 << 44100 << 6 << 1 << false << true;
        QTest::newRow("5.1 cancelling into stereo") << surround << 6 << 44100 << 6 << 2 << false << true;
        QTest::newRow("5.1, one rear channel at -50 dBFS into mono")
            << QStringList{"sine", "997", "gain", "-50", "remix", "0", "0", "0", "0", "1", "0"} << 6 << 44100 << 6 << 1
            << false << false;
    }

    // A source whose loudest channel peaks below -60 dBFS keeps its level, as silence does, and so does a mix below
    // -60 dBFS that does not carry one of its channels as that channel alone would come out: one that cancels the
    // source, or leaves its hiss; a louder one is normalized, whatever else a mix makes of it.
    void testQuietSource()
    {
        QFETCH(QStringList, noise);
        QFETCH(int, generators);
        QFETCH(int, rate);
        QFETCH(int, sourceChannels);
        QFETCH(int, channels);
        QFETCH(bool, quietSource);
        QFETCH(bool, kept);
        store({{"KeyNormalizationActive", true}, {"KeyNormalization", 100}});
        const QString source = m_dir.filePath(QString("quiet-%1.wav").arg(QTest::currentDataTag()));
        const TestKit::ToolResult sox = TestKit::runTool(
            "sox", QStringList{"-R", "-r", QString::number(rate), "-c", QString::number(generators), "-n", "-c",
                               QString::number(sourceChannels), "-b", "24", source, "synth", "3"} +
                       noise);
        QVERIFY2(sox.exitCode == 0, sox.err.constData());
        const QRegularExpressionMatch match =
            QRegularExpression("Pk lev dB\\s+(\\S+)").match(TestKit::runTool("sox", {source, "-n", "stats"}).err);
        QVERIFY(match.hasMatch());
        const double sourcePeak = match.captured(1).toDouble();
        QVERIFY2((sourcePeak < -60.0) == quietSource, qPrintable(match.captured(1)));
        TestWorker worker;
        worker.format.channels = channels;
        worker.setSettings(worker.format);
        worker.convert(source, m_dir.filePath("quiet.wav"));
        QVERIFY(worker.errors().isEmpty());
        // The decoder's mix as it is.
        ZADovuzIdida::NativeAudioDecoder decoder;
        decoder.setFile(source, worker.format.sampleRate, 24, channels);
        QVector<float> mixed;
        std::vector<float> block(BatchWorker::BlockSize);
        for (int n = decoder.read(block.data(), BatchWorker::BlockSize); n > 0;
             n = decoder.read(block.data(), BatchWorker::BlockSize))
            std::copy(block.begin(), block.begin() + n, std::back_inserter(mixed));
        QCOMPARE(worker.output.size(), mixed.size());
        float peak = 0.0f;
        for (const float value : worker.output)
            peak = std::max(peak, std::fabs(value));
        const double level = 20.0 * std::log10(peak);
        if (kept) {
            QVERIFY2(level < -60.0, qPrintable(QString::number(level)));
            QVERIFY(worker.output == mixed);
            if (quietSource) {
                QVERIFY2(std::fabs(level - sourcePeak) < 0.01, qPrintable(QString::number(level)));
                QVERIFY(worker.output == decodedFloats(source));
            }
        } else {
            QVERIFY2(level > -3.0 && level <= 0.0, qPrintable(QString::number(level)));
        }
    }

    // A float master peaking at +6 dBFS is normalized whole: its result decodes as the source scaled by the gain
    // applied, tops and all, within what the encoder loses.
    void testOversKept()
    {
        store({{"KeyNormalizationActive", true}, {"KeyNormalization", 100}});
        const QString folder = m_dir.filePath("overs/");
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + "over.wav";
        QVERIFY(TestKit::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                            "aevalsrc=2*sin(2*PI*997*t)|1.9*sin(2*PI*997*t+1):s=44100:d=3", "-c:a",
                                            "pcm_f32le", source})
                    .exitCode == 0);
        TestWorker worker;
        worker.bRealOutput = true;
        worker.setSettings(worker.format);
        worker.convert(source, folder + "x.wav");
        QCOMPARE(worker.errors(), QString());
        const QVector<float> in = decodedFloats(source);
        const QVector<float> out = decodedFloats(folder + "x.m4a");
        QVERIFY(std::abs(in.size() - out.size()) < 4096);
        // The gain applied, by least squares, and the error left, without the encoder's onset and end.
        const int edge = 2 * 44100 / 5;
        const int end = std::min(in.size(), out.size()) - edge;
        double inOut = 0.0;
        double inIn = 0.0;
        for (int i = edge; i < end; ++i) {
            inOut += double(in[i]) * out[i];
            inIn += double(in[i]) * in[i];
        }
        const double gain = inOut / inIn;
        double error = 0.0;
        for (int i = edge; i < end; ++i)
            error += std::pow(out[i] - gain * in[i], 2);
        const double snr = 10.0 * std::log10(gain * gain * inIn / error);
        QVERIFY2(snr > 20.0, qPrintable(QString("%1 dB").arg(snr)));
        QVERIFY(ZADovuzIdida::NativeAudioTools::peak(folder + "x.m4a") <= 1.0f);
    }

    void testPeakSearch_data()
    {
        QTest::addColumn<PeakCurve>("curve");
        QTest::addColumn<int>("encodes");
        QTest::addColumn<double>("kept");
        const double none = 100.0;
        // Two seconds of sound: the search may aim six encodes at the window.
        QTest::newRow("steady lift") << PeakCurve([](double x) { return x + 0.74; }) << 2 << -0.5;
        QTest::newRow("lift grows as the level drops, twice above")
            << PeakCurve([](double x) { return 0.5 + 0.3 * x; }) << 3 << -0.055;
        QTest::newRow("three above, then well below")
            << PeakCurve([](double x) { return 0.5 + 0.1 * x; }) << 7 << -0.265;
        // Nothing lies in the window: the one result below it is kept.
        QTest::newRow("overshoots, then undershoots")
            << PeakCurve([](double x) { return x > -1.0 ? x + 1.21 : x - 0.62; }) << 6 << -1.63;
        QTest::newRow("raised above") << PeakCurve([](double x) { return x < 0.5 ? x - 1.5 : x + 1.5; }) << 6 << -1.00;
        QTest::newRow("never at or below the limit") << PeakCurve([](double x) { return 0.5 - 0.2 * x; }) << 7 << none;
        // A failed encode takes no valid earlier one with it.
        QTest::newRow("below, then the encode fails")
            << PeakCurve([](double x) { return x <= 0.0 ? x - 2.0 : std::nan(""); }) << 2 << -2.0;
    }

    // Whatever the encoder adds, the kept result never lies above the limit, after the aimed encodes and one well below
    // the limit; without any such result the file fails and leaves nothing.
    void testPeakSearch()
    {
        QFETCH(PeakCurve, curve);
        QFETCH(double, kept);
        store({{"KeyNormalizationActive", true}, {"KeyNormalization", 100}});
        const QString folder = m_dir.filePath(QString("curve/%1/").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        int nEncodes = 0;
        TestWorker worker;
        worker.pEncodes = &nEncodes;
        worker.curve = curve;
        auto* pDecoder = new FakeDecoder;
        pDecoder->signal = sine(2 * 44100, 2, 0.25, 2000);
        worker.setDecoder(pDecoder);
        worker.setSettings(worker.format);
        worker.convert("fake", folder + "x.wav");
        QTEST(nEncodes, "encodes");
        if (kept > 0.0) {
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
            QCOMPARE(worker.errors(), "Settings error, can not create: " + folder +
                                          "x.m4a (every result decodes above the peak limit)\n");
            return;
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"x.m4a"});
        QVERIFY2(worker.errors().isEmpty(), qPrintable(worker.errors()));
        const double peak = 20.0 * std::log10(ZADovuzIdida::NativeAudioTools::peak(folder + "x.m4a"));
        QVERIFY2(std::fabs(peak - kept) < 0.02, qPrintable(QString::number(peak)));
    }

    void testRecordedCurves_data()
    {
        QTest::addColumn<QString>("music");
        QTest::addColumn<int>("encodes");
        QTest::addColumn<double>("kept");
        QTest::newRow("released, lands at once") << "released, lands at once" << 1 << -0.19;
        QTest::newRow("released, one more") << "released, one more" << 2 << -0.81;
        QTest::newRow("loud master") << "loud master" << 1 << -0.07;
        QTest::newRow("loud master, harder limiter") << "loud master, harder limiter" << 3 << -0.62;
        // Of a minute the search may try six encodes.
        QTest::newRow("clipped master, lift scatters") << "clipped master, lift scatters" << 5 << -0.97;
        QTest::newRow("compressed master, lift scatters") << "compressed master, lift scatters" << 3 << -0.95;
        QTest::newRow("clipped master, lifted most") << "clipped master, lifted most" << 2 << -0.16;
    }

    // The first encode aimed by how dense the music is near its peak, the search after it, over decoded peaks measured
    // from real music: the encodes a minute of it takes and where the result lies.
    void testRecordedCurves()
    {
        QFETCH(QString, music);
        static const QMap<QString, RecordedCurve> curves = recordedCurves();
        QVERIFY(curves.contains(music));
        const RecordedCurve& curve = curves[music];
        // The intermediate's true peak as the engine aims it, at a limit of full scale; raised at most to the curve's
        // end.
        const double first = 20.0 * std::log10(GeneralOutput::headroom(
                                        EncoderLift::expected(curve.loudestTenth, curve.nearPeakShare, 64000.0)));
        PeakSearch search(1.0f, float(std::pow(10.0, (curve.points.front().first - first) / 20.0)), 60.0);
        QVector<double> peaks;
        for (float gain = search.nextGain(); gain > 0.0f; gain = search.nextGain()) {
            peaks << curve.at(first + 20.0 * std::log10(gain));
            search.addPeak(float(std::pow(10.0, peaks.last() / 20.0)));
        }
        QTEST(int(peaks.size()), "encodes");
        QVERIFY(search.best() >= 0);
        QFETCH(double, kept);
        QVERIFY2(std::fabs(peaks[search.best()] - kept) < 0.01, qPrintable(QString::number(peaks[search.best()])));
    }

    void testPassedSearch_data()
    {
        QTest::addColumn<PeakCurve>("curve");
        QTest::addColumn<int>("passed");
        QTest::addColumn<int>("encodes");
        QTest::newRow("passed just above the limit") << PeakCurve([](double x) { return x + 0.2; }) << 1 << 2;
        // As a 60-min recording of chords did: the pass told 0.13 dB, the whole encode reached 0.7 dB.
        QTest::newRow("passed, the whole encode well above") << PeakCurve([](double x) { return x + 0.7; }) << 1 << 2;
        // Every pass gives a peak just above the limit, far below the whole encode's.
        QTest::newRow("loud noise, passed at once") << PeakCurve([](double x) { return x + 2.2; }) << 3 << 4;
        QTest::newRow("lift grows as the level drops") << PeakCurve([](double x) { return 0.5 + 0.3 * x; }) << 3 << 4;
    }

    // Encodes that end early as they pass the limit, each telling a peak just above it, lead to a result in the
    // window without the encode well below the limit.
    void testPassedSearch()
    {
        QFETCH(PeakCurve, curve);
        PeakSearch search(1.0f, 4.0f, 180.0);
        int nPassed = 0;
        QVector<double> peaks;
        for (float gain = search.nextGain(); gain > 0.0f && search.encodes() < 10; gain = search.nextGain()) {
            peaks << curve(20.0 * std::log10(gain));
            if (peaks.last() > 0.0) {
                ++nPassed;
                search.addPassed(std::pow(10.0f, 0.01f / 20.0f));
            } else {
                search.addPeak(float(std::pow(10.0, peaks.last() / 20.0)));
            }
        }
        QTEST(nPassed, "passed");
        QTEST(search.encodes(), "encodes");
        QVERIFY(search.best() >= 0);
        QVERIFY2(peaks[search.best()] <= 0.0 && peaks[search.best()] >= -1.0,
                 qPrintable(QString::number(peaks[search.best()])));
    }

    // Clipped brown noise, whose encodes that end early tell peaks several dB below the whole encode's: its
    // encodes run whole, and the kept result lies in the window within the encodes aimed at it. How many, a step of
    // the intermediate anywhere decides: the encoder's decoded peak of clipped noise moves by tenths of a dB with it.
    void testLoudNoiseSearch()
    {
        const QString source = loudNoise("loud noise", {"synth 20 brownnoise gain 18"});
        QVERIFY(!source.isEmpty());
        QVector<bool> noted;
        const double peak = normalizeNoted(source, &noted);
        QVERIFY2(!noted.isEmpty() && noted.size() <= PeakSearch::aimedEncodes(20.0) && !noted.contains(false),
                 qPrintable(QString::number(noted.size())));
        QVERIFY2(peak <= 0.0 && peak >= -1.0, qPrintable(QString::number(peak)));
    }

    void testPeakDensity_data()
    {
        QTest::addColumn<QVector<float>>("values");
        QTest::addColumn<double>("loudestTenth");
        QTest::addColumn<double>("nearPeakShare");
        const int frame = int(PeakDensity::BlockFrames) * 2;
        // Frames of a steady sine of amplitude 0.5 (RMS -9.03 dBFS), each at one of levels in turn.
        const auto frames = [frame](const std::vector<float>& levels, int count) {
            const QVector<float> loud = sine(frame * count, 2, 0.01);
            QVector<float> values(loud.size());
            for (int i = 0; i < values.size(); ++i)
                values[i] = loud[i] * levels[size_t(i / frame) % levels.size()];
            return values;
        };
        QTest::newRow("steady") << frames({1.0f}, 20) << -9.03 << 1.0;
        QTest::newRow("a frame in ten loud")
            << frames({1.0f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, 40) << -9.03 << 0.1;
        // 1.9 dB below the peak is not near it, 0.9 dB is.
        QTest::newRow("every other frame 1.9 dB down") << frames({1.0f, 0.8f}, 40) << -9.03 << 0.5;
        QTest::newRow("every other frame 0.9 dB down") << frames({1.0f, 0.9f}, 40) << -9.03 << 1.0;
        QTest::newRow("silence") << QVector<float>(frame * 10) << -std::numeric_limits<double>::infinity() << 0.0;
    }

    // The level of the loudest tenth of AAC frames and the share of frames near the peak.
    void testPeakDensity()
    {
        QFETCH(QVector<float>, values);
        PeakDensity density(2);
        // In pieces across the frames, as the passes read.
        for (int i = 0; i < values.size(); i += 3001)
            density.add(values.data() + i, std::min(3001, values.size() - i));
        density.finish();
        QFETCH(double, loudestTenth);
        QVERIFY2(density.loudestTenth() == loudestTenth || std::fabs(density.loudestTenth() - loudestTenth) < 0.06,
                 qPrintable(QString::number(density.loudestTenth())));
        QTEST(density.nearPeakShare(), "nearPeakShare");
    }

    void testLoudMaster_data()
    {
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QString>("mastering");
        QTest::newRow("plucked notes, far below their peak most of the time")
            << "synth 20 pluck A3 pluck E4 remix 1,2 1,2 tremolo 2 90"
            << "anull";
        // As dense by its level as a loud master, but its frames seldom peak near its peak.
        QTest::newRow("a chord in noise, swelling")
            << "synth 20 sine 220 sine 277 sine 330 pinknoise remix 1,2,3,4v0.3 1,2,3,4v0.3 tremolo 0.5 40"
            << "anull";
        QTest::newRow("a bass, a tone and noise, swelling, raised 14 dB into a limiter")
            << "synth 20 square 65 sine 523 pinknoise remix 1,2v0.4,3v0.3 1,2v0.4,3v0.3 tremolo 5 80"
            << "volume=14dB,alimiter=limit=0.9705:level=disabled";
    }

    // Sparse music, a swelling chord and a loud master each land in the window in one encode: the master alone is aimed
    // lower by how much of it lies near its peak.
    void testLoudMaster()
    {
        QFETCH(QString, sound);
        QFETCH(QString, mastering);
        const QString made = loudNoise(QTest::currentDataTag(), {sound + " gain -n -12"});
        QVERIFY(!made.isEmpty());
        const QString source = QFileInfo(made).path() + "/master.wav";
        QCOMPARE(TestKit::runTool("ffmpeg", {"-v", "error", "-i", made, "-af", mastering, "-c:a", "pcm_s24le", source})
                     .exitCode,
                 0);
        QVector<bool> noted;
        const double peak = normalizeNoted(source, &noted);
        QCOMPARE(noted.size(), 1);
        QVERIFY2(peak <= 0.0 && peak >= -1.0, qPrintable(QString::number(peak)));
    }

    void testQuietStart_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("after two seconds 50 dB down")
            << QStringList{"synth 2 brownnoise gain -50", "synth 8 brownnoise gain 18"};
        QTest::newRow("faded in over two seconds") << QStringList{"synth 8 brownnoise gain 18 fade t 2"};
    }

    // The same noise after a quiet start is as loud everywhere an encode could end early: its encodes run whole.
    void testQuietStart()
    {
        QFETCH(QStringList, parts);
        const QString source = loudNoise(QTest::currentDataTag(), parts);
        QVERIFY(!source.isEmpty());
        QVector<bool> noted;
        const double peak = normalizeNoted(source, &noted);
        QVERIFY(!noted.isEmpty());
        QVERIFY(!noted.contains(false));
        QVERIFY2(peak <= 0.0, qPrintable(QString::number(peak)));
    }

    void testLoudEverywhere_data()
    {
        QTest::addColumn<QVector<float>>("values");
        QTest::addColumn<bool>("loud");
        std::mt19937 random(1);
        std::uniform_real_distribution<float> driven(-4.0f, 4.0f);
        QVector<float> clipped(2 * 44100 * 5);
        QVector<float> burst(clipped.size());
        QVector<float> master(clipped.size());
        for (int i = 0; i < clipped.size(); ++i) {
            clipped[i] = std::clamp(driven(random), -1.0f, 1.0f);
            burst[i] = clipped[i] * (i < 2 * 2 * 44100 ? 0.9f : 0.2f);
            master[i] = clipped[i] * (i / 2 / LoudEverywhere::BlockFrames % 5 == 4 ? 0.9f : 1.0f);
        }
        QVector<float> intro(2 * 44100 * 2);
        QVector<float> fadeIn = clipped;
        QVector<float> overs(clipped.size());
        for (int i = 0; i < intro.size(); ++i) {
            intro[i] = clipped[i] * 0.003f;
            fadeIn[i] *= float(i) / float(intro.size());
        }
        // Overs of a lossy decode: each block's peak lies somewhere between 0 and +1 dBFS.
        for (int i = 0; i < overs.size(); ++i)
            overs[i] = clipped[i] * (1.0f + 0.12f * float(i / 2 / LoudEverywhere::BlockFrames % 3) / 2.0f);
        QTest::newRow("clipped noise") << clipped << true;
        QTest::newRow("clipped noise between seconds of silence")
            << QVector<float>(2 * 44100 * 2) + clipped + QVector<float>(2 * 44100 * 2) << true;
        QTest::newRow("clipped noise after two seconds 50 dB down") << intro + clipped << true;
        QTest::newRow("clipped noise faded in over two seconds") << fadeIn << true;
        QTest::newRow("clipped noise with overs") << overs << true;
        QTest::newRow("noise loud for two seconds in five") << burst << false;
        QTest::newRow("a loud master, one block in five below its peak") << master << false;
        QTest::newRow("silence") << QVector<float>(2 * 44100) << false;
    }

    // Nearly every block at the input's peak makes it loud everywhere.
    void testLoudEverywhere()
    {
        QFETCH(QVector<float>, values);
        LoudEverywhere loud(2);
        // In pieces across the blocks, as the passes read.
        for (int i = 0; i < values.size(); i += 7001)
            loud.add(values.data() + i, std::min(7001, values.size() - i));
        loud.finish();
        QTEST(loud.result(), "loud");
    }

    void testLimits()
    {
        TestWorker worker;
        ZADovuzIdida::MAudioFormat format;
        format.bitsPerSample = 32;
        worker.setSettings(format);
        QVERIFY(!worker.fitsIntermediate(1073741824));
        // Below 4 GiB of samples, but not with the header and peak chunks.
        QVERIFY(!worker.fitsIntermediate(1073741823));
        QVERIFY(worker.fitsIntermediate(1060000000));
        format.bitsPerSample = 16;
        worker.setSettings(format);
        QVERIFY(worker.fitsIntermediate(2000000000));
        QVERIFY(!worker.fitsIntermediate(2147000000));

        QSignalSpy progress(&worker, SIGNAL(fileProgress(int)));
        convert(worker, {}, 44100, 2);
        QCOMPARE(worker.errors(), QString("Can not convert: fake (the file holds no sound)\n"));
        QCOMPARE(worker.nOutputs, 0);
        QCOMPARE(progress.size(), 1);

        TestWorker longer;
        convert(longer, constant(64000, 0.5f), 44100, 2, 64000);
        QSignalSpy capped(&longer, SIGNAL(fileProgress(int)));
        convert(longer, constant(64000, 0.5f), 44100, 2, 64000);
        // However long the second pass, it never shows the file done: the encode that follows shows as 0.
        QCOMPARE(capped.last().first().toInt(), 0);
        for (const QList<QVariant>& args : capped)
            QVERIFY(args.first().toInt() < 100);
    }

    void testFreeSpace_data()
    {
        QTest::addColumn<QList<qint64>>("answers");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("signals");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("errors");
        const qint64 plenty = qint64(1) << 40;
        QTest::newRow("enough") << QList<qint64>{plenty} << false << 0 << true << QString();
        QTest::newRow("resume without space") << QList<qint64>{0, 100, plenty} << false << 2 << true << QString();
        QTest::newRow("stop") << QList<qint64>{0} << true << 1 << false << QString();
        QTest::newRow("unknown") << QList<qint64>{-1} << false << 0 << false
                                 << "Can not read the free space of the folder: " + m_dir.path() + "\n";
    }

    void testFreeSpace()
    {
        QFETCH(QList<qint64>, answers);
        QFETCH(bool, stop);
        TestWorker worker;
        worker.spaceAnswers = answers;
        int nSignals = 0;
        connect(&worker, &BatchWorker::notEnoughtFreeSpace, &worker, [&] {
            ++nSignals;
            stop ? worker.stop() : worker.pause(false);
        });
        const QVector<float> out = convert(worker, constant(1000, 0.5f), 44100, 2);
        QTEST(nSignals, "signals");
        QTEST(!out.isEmpty(), "written");
        QTEST(worker.errors(), "errors");
    }

    void testFreeSpaceFallback()
    {
        const TestKit::ToolResult df = TestKit::runTool("df", {"-B1", "--output=avail", m_dir.path()});
        QCOMPARE(df.exitCode, 0);
        const qint64 reference = df.out.split('\n').value(1).trimmed().toLongLong();
        QVERIFY(reference > 0);
        QVERIFY(std::llabs(FreeSpace::fromFileSystem(m_dir.path()) - reference) < (qint64(64) << 20));
        QCOMPARE(FreeSpace::fromFileSystem(m_dir.filePath("missing")), qint64(-1));
    }

    void testDamagedSource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("converted");
        const QString changed = "Can not convert: %1 (the file changed during the conversion)\n";
        const QString damaged = "Can not convert: %1 (the file is damaged)\n";
        const QString refused = "Can not convert: %1 (the format of its sound track is not supported)\n";
        const QString cut = "Converted up to where the file is cut short: %1\n";
        QTest::newRow("CBR MP3 cut at half") << "cut-cbr.mp3"
                                             << "" << cut << true;
        QTest::newRow("VBR MP3 cut at half") << "cut-vbr.mp3"
                                             << "" << cut << true;
        QTest::newRow("FLAC cut at half") << "cut-music.flac"
                                          << "" << cut << true;
        QTest::newRow("WAV cut at half") << "cut-music.wav"
                                         << "" << cut << true;
        QTest::newRow("MP3 with zeros at half") << "zeros.mp3"
                                                << ""
                                                << "Converted with damaged parts skipped: %1\n"
                                                << true;
        QTest::newRow("FLAC with an ID3v1 tag after it") << "tagged.flac"
                                                         << ""
                                                         << "" << true;
        QTest::newRow("cut MP3 cut shorter between passes") << "cut-cbr.mp3"
                                                            << "shorter-cbr.mp3" << changed << false;
        QTest::newRow("vanished between passes") << "tone.wav"
                                                 << "vanish" << changed << false;
        QTest::newRow("replaced by a shorter file") << "tone.wav"
                                                    << "short.wav" << changed << false;
        QTest::newRow("saved over with its own bytes between passes") << "tone.wav"
                                                                      << "saved over"
                                                                      << "" << true;
        // Changed as the second pass reads, its samples as many as the first's.
        QTest::newRow("grown as the second pass reads") << "tone.wav"
                                                        << "append" << changed << false;
        QTest::newRow("MP3 without a length header, its download going on as the second pass reads")
            << "cut-unheaded.mp3"
            << "download" << changed << false;
        QTest::newRow("rewritten as the second pass reads, its times put back")
            << "tone.wav"
            << "rewrite keeping times" << changed << false;
        QTest::newRow("rewritten where the first pass read, as it reads")
            << "tone.wav"
            << "rewrite during the first pass" << changed << false;
        // Its second pass reads the bytes of the first pass's opening, the level came from others.
        QTest::newRow("a second of full scale past the first MiB as the first pass reads, put back for the second")
            << "quiet.wav"
            << "loud for the first pass" << changed << false;
        QTest::newRow("Ogg Vorbis with zeros at 30 %") << "zeros.ogg"
                                                       << "" << damaged << false;
        QTest::newRow("Ogg Vorbis with zeros at 30 %, grown while the first pass reads")
            << "zeros.ogg"
            << "grow during the first pass" << changed << false;
        // Times set again, the bytes kept.
        QTest::newRow("FLAC touched between passes") << "long.flac"
                                                     << "touch between passes"
                                                     << "" << true;
        QTest::newRow("FLAC touched after the second pass") << "long.flac"
                                                            << "touch"
                                                            << "" << true;
        QTest::newRow("MP3 touched between passes") << "tagged.mp3"
                                                    << "touch between passes"
                                                    << "" << true;
        QTest::newRow("MP3 written over with its own bytes after the second pass") << "tagged.mp3"
                                                                                   << "same bytes"
                                                                                   << "" << true;
        QTest::newRow("WAV touched between passes") << "tone.wav"
                                                    << "touch between passes"
                                                    << "" << true;
        QTest::newRow("WAV touched after the second pass") << "tone.wav"
                                                           << "touch"
                                                           << "" << true;
        QTest::newRow("read after the second pass") << "tone.wav"
                                                    << "accessed"
                                                    << "" << true;
        // A look at it could not read it, the passes did.
        QTest::newRow("read permission removed after the second pass") << "tone.wav"
                                                                       << "unreadable"
                                                                       << "" << true;
        // The second pass can not open it: told why, not damaged.
        QTest::newRow("read permission removed between the passes") << "tone.wav"
                                                                    << "unreadable between passes"
                                                                    << "Can not convert: %1 (Permission denied)\n"
                                                                    << false;
        QTest::newRow("left alone through both passes") << "tone.wav"
                                                        << "nothing"
                                                        << "" << true;
        QTest::newRow("rate 603987776 Hz") << "hugerate.wav"
                                           << "" << refused << false;
        QTest::newRow("rate 999 Hz") << "lowrate.wav"
                                     << "" << refused << false;
        QTest::newRow("65 channels") << "channels.wav"
                                     << "" << refused << false;
        QTest::newRow("one damaged frame") << "bad.flac"
                                           << ""
                                           << "Converted with damaged parts skipped: %1\n"
                                           << true;
        QTest::newRow("WAV recorded into a pipe") << "recorded.wav"
                                                  << ""
                                                  << "" << true;
        QTest::newRow("AU recorded into a pipe") << "recorded.au"
                                                 << ""
                                                 << "" << true;
        QTest::newRow("AC-3 with zeros at 30 %") << "zeros.ac3"
                                                 << ""
                                                 << "Converted with damaged parts skipped: %1\n"
                                                 << true;
        QTest::newRow("MPEG-TS cut between two transport packets") << "cut.ts"
                                                                   << ""
                                                                   << "" << true;
    }

    void testDamagedSource()
    {
        QFETCH(QString, source);
        QFETCH(QString, change);
        QFETCH(QString, line);
        QFETCH(bool, converted);
        store({{"KeyNormalizationActive", true}});
        const QString folder = m_dir.filePath(QString("damaged/%1/").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder + "src"));
        const QString path = folder + "src/" + source;
        QVERIFY(QFile::copy(input(source), path));
        TestWorker worker;
        worker.bRealOutput = true;
        worker.setSettings(ConversionSettings::targetFormat());
        const auto append = [](const QString& file, const QByteArray& bytes) {
            QFile appended(file);
            QVERIFY(appended.open(QIODevice::Append) && appended.write(bytes) == bytes.size());
        };
        const auto replaceBy = [this](const QString& name) -> ChangingDecoder::Change {
            return [replacement = name.isEmpty() ? name : input(name)](const QString& file) {
                QFile::remove(file);
                if (!replacement.isEmpty())
                    QFile::copy(replacement, file);
            };
        };
        const auto touch = [](const QStringList& options) -> ChangingDecoder::Change {
            return [options](const QString& file) {
                QCOMPARE(TestKit::runTool("touch", options + QStringList{file}).exitCode, 0);
            };
        };
        // Other bytes in the middle of the sound, or near its start, which a pass reads with its first block.
        const auto rewrite = [](bool bKeepTimes, bool bNearStart = false) -> ChangingDecoder::Change {
            return [=](const QString& file) {
                const qint64 at = bNearStart ? 4096 : QFileInfo(file).size() / 2;
                QVERIFY(overwrite(file, at, QByteArray(4096, '\x55'), bKeepTimes));
            };
        };
        // A second of full scale 4 s before the end, and the bytes it was written over.
        QByteArray loud(4 * 44100, '\0');
        for (int i = 0; i < loud.size(); i += 4)
            qToLittleEndian<qint32>(i / 400 % 2 ? 0x7fff7fff : -0x7fff7fff, loud.data() + i);
        const auto loudAt = [&](const QString& file) { return QFileInfo(file).size() - 4 * loud.size(); };
        QByteArray quiet;
        const auto beforeFirst = &ChangingDecoder::beforeFirstPass;
        const auto during = &ChangingDecoder::duringFirstPass;
        const auto before = &ChangingDecoder::beforeSecondPass;
        const auto duringSecond = &ChangingDecoder::duringSecondPass;
        const auto after = &ChangingDecoder::afterSecondPass;
        using Hooks = std::vector<std::pair<ChangingDecoder::Change ChangingDecoder::*, ChangingDecoder::Change>>;
        const QMap<QString, Hooks> changes{
            {"rewrite during the first pass", {{during, rewrite(false, true)}}},
            {"loud for the first pass",
             {{beforeFirst,
               [&](const QString& file) {
                   quiet = TestKit::readFile(file).mid(int(loudAt(file)), loud.size());
                   QVERIFY(overwrite(file, loudAt(file), loud));
               }},
              {before, [&](const QString& file) { QVERIFY(overwrite(file, loudAt(file), quiet)); }}}},
            {"grow during the first pass", {{during, [&](const QString& file) { append(file, "0"); }}}},
            {"vanish", {{before, replaceBy(QString())}}},
            {"short.wav", {{before, replaceBy("short.wav")}}},
            {"shorter-cbr.mp3", {{before, replaceBy("shorter-cbr.mp3")}}},
            {"touch between passes", {{before, touch({})}}},
            {"saved over",
             {{before,
               [](const QString& file) {
                   QVERIFY(TestKit::writeFile(file + ".new", TestKit::readFile(file)));
                   QVERIFY(::rename(QFile::encodeName(file + ".new").constData(), QFile::encodeName(file)) == 0);
               }}}},
            {"append", {{duringSecond, [&](const QString& file) { append(file, "0"); }}}},
            {"download",
             {{duringSecond,
               [&](const QString& file) {
                   append(file, TestKit::readFile(input("whole-unheaded.mp3")).mid(QFileInfo(file).size()));
               }}}},
            {"rewrite keeping times", {{duringSecond, rewrite(true)}}},
            {"touch", {{after, touch({})}}},
            {"same bytes",
             {{after, [](const QString& file) { QVERIFY(overwrite(file, 0, TestKit::readFile(file))); }}}},
            {"accessed", {{after, touch({"-a"})}}},
            {"unreadable", {{after, [](const QString& file) { QVERIFY(QFile::setPermissions(file, {})); }}}},
            {"unreadable between passes",
             {{before, [](const QString& file) { QVERIFY(QFile::setPermissions(file, {})); }}}},
            {"nothing", {{after, [](const QString&) {}}}}};
        if (!change.isEmpty()) {
            QVERIFY(changes.contains(change));
            auto* pDecoder = new ChangingDecoder;
            for (const auto& hook : changes[change])
                pDecoder->*hook.first = hook.second;
            worker.setDecoder(pDecoder);
        }
        // Root reads whatever the modes say.
        std::optional<TestKit::ModesEnforced> modes;
        if (change.startsWith("unreadable")) {
            modes.emplace();
            QVERIFY(modes->isEnforced());
        }
        worker.convert(path, folder + "x.wav");
        QCOMPARE(worker.errors(), line.isEmpty() ? line : line.arg(path));
        QCOMPARE(QDir(folder).entryList(QDir::Files), converted ? QStringList{"x.m4a"} : QStringList());
        if (!converted)
            return;
        // What ffmpeg decodes of the source as it was, within an MP3 frame; decoded once for the rows of each source.
        // Of an AU whose placeholder size ffmpeg refuses, what it decodes of the same samples sized.
        if (!m_mapDecodedValues.contains(source))
            m_mapDecodedValues.insert(source,
                                      decodedFloats(input(source == "recorded.au" ? "music.au" : source)).size());
        const double duration = TestKit::runTool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                                             "csv=p=0", folder + "x.m4a"})
                                    .out.toDouble();
        QVERIFY2(std::fabs(duration - m_mapDecodedValues[source] / 2 / 44100.0) <= 1152 / 44100.0,
                 qPrintable(QString::number(duration)));
    }

    void testReadRefused_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("WAV") << "plain.wav";
        QTest::newRow("MP3") << "whole-cbr.mp3";
    }

    // A read the system fails half-way through the source, as a failing drive fails one, is told by the reason the
    // system gave.
    void testReadRefused()
    {
        QFETCH(QString, source);
        const QString childFolder = qEnvironmentVariable("TRELVANIC_READ_CHILD");
        if (!childFolder.isEmpty()) {
            TestWorker worker;
            worker.bRealOutput = true;
            worker.setSettings(ConversionSettings::targetFormat());
            worker.convert(childFolder + "src/" + source, childFolder + "x.wav");
            QCOMPARE(worker.errors(), "Can not convert: " + childFolder + "src/" + source + " (Input/output error)\n");
            QCOMPARE(QDir(childFolder).entryList(QDir::Files), QStringList());
            return;
        }
        const QString folder = m_dir.filePath(QString("readrefused/%1/").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder + "src"));
        QVERIFY(QFile::copy(input(source), folder + "src/" + source));
        const TestKit::Faults faults{{"read", EIO}, {"read-from", int(QFileInfo(input(source)).size() / 2)}};
        const TestKit::ToolResult child =
            TestKit::runSelf({QString("testReadRefused:") + QTest::currentDataTag()},
                             TestKit::refusedCalls(folder + "src", faults) +
                                 QStringList{"TRELVANIC_READ_CHILD=" + folder, "TRELVANIC_SUITE_INPUTS=" + m_strIn});
        QVERIFY2(child.exitCode == 0, child.out.constData());
    }

    void testFilledInPlace_data()
    {
        QTest::addColumn<QString>("fill");
        QTest::addColumn<bool>("converted");
        QTest::newRow("left alone") << "" << true;
        QTest::newRow("filled before the second pass") << "before" << false;
        QTest::newRow("filled as the second pass reads") << "during" << false;
    }

    // A WAV at its full length, its sound after the first 30 % still zeros, filled in place during the run as a
    // download client that reserves its space writes it, on exFAT, whose times are whole seconds.
    void testFilledInPlace()
    {
        QFETCH(QString, fill);
        QFETCH(bool, converted);
        store({{"KeyNormalizationActive", true}});
        const QString folder = exfatFolder(QString("filled/") + QTest::currentDataTag());
        if (folder.isEmpty())
            QSKIP(qPrintable("the drive can not be mounted: " + m_strNoExfat));
        QVERIFY(QDir().mkpath(folder + "src"));
        const QString path = folder + "src/tone.wav";
        const QByteArray whole = TestKit::readFile(input("tone.wav"));
        const int nKept = whole.size() * 3 / 10;
        QVERIFY(TestKit::writeFile(path, whole.left(nKept) + QByteArray(whole.size() - nKept, '\0')));
        auto* pDecoder = new ChangingDecoder;
        if (!fill.isEmpty())
            (fill == "before" ? pDecoder->beforeSecondPass : pDecoder->duringSecondPass) = [&](const QString& file) {
                QVERIFY(overwrite(file, nKept, whole.mid(nKept)));
            };
        TestWorker worker;
        worker.bRealOutput = true;
        worker.setSettings(ConversionSettings::targetFormat());
        worker.setDecoder(pDecoder);
        worker.convert(path, folder + "x.wav");
        QCOMPARE(worker.errors(),
                 converted ? QString() : "Can not convert: " + path + " (the file changed during the conversion)\n");
        QCOMPARE(QDir(folder).entryList(QDir::Files), converted ? QStringList{"x.m4a"} : QStringList());
    }

    // A source under another program's lease, which an open must wait for until the holder gives it up or the
    // kernel breaks it after its break time: the passes read it then, and nothing else looks at it.
    void testLeasedSource()
    {
        store({{"KeyNormalizationActive", true}});
        const QString folder = m_dir.filePath("leased/");
        QVERIFY(QDir().mkpath(folder + "src"));
        const QString path = folder + "src/tone.wav";
        QVERIFY(QFile::copy(input("tone.wav"), path));
        // The holder gives its lease up a while after the first open asks it to, well before its break time.
        const QString holder = R"py(
import fcntl, os, signal, sys, time
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGIO})
fd = os.open(sys.argv[1], os.O_RDONLY)
fcntl.fcntl(fd, fcntl.F_SETLEASE, fcntl.F_WRLCK)
print("held", flush=True)
signal.sigwait({signal.SIGIO})
time.sleep(0.3)
print("given up", flush=True)
fcntl.fcntl(fd, fcntl.F_SETLEASE, fcntl.F_UNLCK)
sys.stdin.read()
)py";
        QProcess child;
        child.start("python3", {"-c", holder, path});
        // Its line may come in more than one piece.
        while (!child.canReadLine() && child.waitForReadyRead(30000)) {
        }
        QVERIFY2(child.readLine() == "held\n", child.readAllStandardError());
        TestWorker worker;
        worker.bRealOutput = true;
        worker.setSettings(ConversionSettings::targetFormat());
        worker.convert(path, folder + "x.wav");
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.readAll(), QByteArray("given up\n"));
        QCOMPARE(worker.errors(), QString());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"x.m4a"});
    }

    void testMirroring_data()
    {
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder") << QStringList{"x/Album"} << "x/Album/t.mp3"
                                << "Album/";
        QTest::newRow("sub-folder") << QStringList{"x/Album"} << "x/Album/CD1/t.mp3"
                                    << "Album/CD1/";
        QTest::newRow("doubled slashes") << QStringList{"x//Album/"} << "x/Album/CD1/t.mp3"
                                         << "Album/CD1/";
        QTest::newRow("sibling") << QStringList{"x/Album"} << "x/Album2/t.mp3"
                                 << "";
        QTest::newRow("prefix only") << QStringList{"a"} << "a/b/a/c/t.mp3"
                                     << "a/b/a/c/";
        QTest::newRow("file in own folder") << QStringList{"x/Album", "x/Loose/f.wav"} << "x/Loose/g.wav"
                                            << "";
        QTest::newRow("file elsewhere") << QStringList{"x/Album", "x/Loose/f.wav"} << "x/Album/CD1/t.mp3"
                                        << "Album/CD1/";
        QTest::newRow("last applies") << QStringList{"x/Album", "x"} << "x/Album/CD1/t.mp3"
                                      << "x/Album/CD1/";
        QTest::newRow("nothing applies") << QStringList{"x/Album"} << "elsewhere/t.mp3"
                                         << "";
    }

    // With a peak limit, the result's peak is the encoder's measure: the result is not decoded again.
    void testPeakFromEncoder()
    {
        store({{"KeyNormalizationActive", true}, {"KeyNormalization", 100}});
        const QString folder = m_dir.filePath("peak from encoder/");
        QVERIFY(QDir().mkpath(folder));
        TestWorker worker;
        worker.bUndecodableResult = true;
        auto* pDecoder = new FakeDecoder;
        pDecoder->signal = sine(44100, 2, 0.25, 2000);
        worker.setDecoder(pDecoder);
        worker.setSettings(worker.format);
        worker.convert("fake", folder + "x.wav");
        QCOMPARE(worker.errors(), QString());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"x.m4a"});
    }

    // Cancelled while a file is encoded again, the run keeps no earlier encode and logs nothing.
    void testCancelledReencode()
    {
        store({{"KeyNormalizationActive", true}, {"KeyNormalization", 100}});
        const QString folder = m_dir.filePath("cancelled/");
        QVERIFY(QDir().mkpath(folder));
        TestWorker worker;
        worker.bCancelReencode = true;
        auto* pDecoder = new FakeDecoder;
        pDecoder->signal = sine(2 * 44100, 2, 0.25, 2000);
        worker.setDecoder(pDecoder);
        worker.setSettings(worker.format);
        worker.convert("fake", folder + "x.wav");
        QCOMPARE(worker.errors(), QString());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    }

    // Killed outright while a file is encoded again, the run leaves no file under the result's name: only the
    // finished, tagged result takes it.
    void testKilledDuringReencode()
    {
        const QByteArray childFolder = qgetenv("TRELVANIC_KILLED_CHILD");
        if (!childFolder.isEmpty()) {
            store({{"KeyNormalizationActive", true}, {"KeyNormalization", 100}});
            int nEncodes = 0;
            TestWorker worker;
            worker.pEncodes = &nEncodes;
            worker.curve = [](double x) { return x - 2.0; };
            worker.strMarker = childFolder + "second";
            auto* pDecoder = new FakeDecoder;
            pDecoder->signal = sine(2 * 44100, 2, 0.25, 2000);
            worker.setDecoder(pDecoder);
            worker.setSettings(worker.format);
            worker.convert("fake", childFolder + "x.wav");
            return;
        }
        const QString folder = m_dir.filePath("killed/");
        QVERIFY(QDir().mkpath(folder));
        QProcess child;
        QProcessEnvironment env = childEnvironment("TRELVANIC_KILLED_CHILD", folder);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"testKilledDuringReencode"});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder + "second"), 60000);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"second", "x.m4a.encode-1", "x.wav"}));
    }

    // Killed outright while it copies the other files, the run leaves the copies it had made and nothing of the
    // copy under way.
    void testKilledDuringCopy()
    {
        const QByteArray childFolder = qgetenv("TRELVANIC_COPYING_CHILD");
        if (!childFolder.isEmpty()) {
            store({{"DestinationPath", childFolder + "out/"},
                   {"KeyCopyEntireContentActive", true},
                   {"KeyFolderStructureActive", false}});
            BatchWorker worker;
            worker.setUnsuportedFiles({childFolder + "notes.txt", childFolder + "stream"});
            worker.slotDoWork();
            return;
        }
        const QString folder = m_dir.filePath("copying/");
        QVERIFY(QDir().mkpath(folder));
        QFile notes(folder + "notes.txt");
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("notes\n") == 6);
        notes.close();
        // The copy of a pipe lasts while the pipe is open.
        const QByteArray stream = QFile::encodeName(folder + "stream");
        QCOMPARE(::mkfifo(stream.constData(), 0600), 0);
        std::signal(SIGPIPE, SIG_IGN);
        QProcess child;
        QProcessEnvironment env = childEnvironment("TRELVANIC_COPYING_CHILD", folder);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"testKilledDuringCopy"});
        QVERIFY(child.waitForStarted(60000));
        const pid_t pid = pid_t(child.processId());
        int fifo = -1;
        QTRY_VERIFY_WITH_TIMEOUT((fifo = ::open(stream.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0, 60000);
        QCOMPARE(::write(fifo, "abc", 3), ssize_t(3));
        // The copy has taken what was written, or the run has ended without it.
        int nUnread = 3;
        QTRY_VERIFY_WITH_TIMEOUT(
            (::ioctl(fifo, FIONREAD, &nUnread) == 0 && nUnread == 0) || child.state() == QProcess::NotRunning, 60000);
        if (child.state() != QProcess::NotRunning)
            ::kill(pid, SIGKILL);
        QVERIFY(child.waitForFinished(10000) || child.state() == QProcess::NotRunning);
        ::close(fifo);
        QStringList left;
        QDirIterator it(folder + "out", QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            left << it.next().section('/', -1);
        QCOMPARE(left, QStringList{"notes.txt"});
    }

    void testStopDuringCopy_data()
    {
        QTest::addColumn<bool>("fuse");
        QTest::newRow("local disk") << false;
        QTest::newRow("exfat-fuse") << true;
    }

    // Stopped while it copies a large file, the run ends the copy and leaves nothing of it, unnamed or working file.
    void testStopDuringCopy()
    {
        QFETCH(bool, fuse);
        const QString folder = m_dir.filePath(QString("stopped copy/%1/").arg(QTest::currentDataTag()));
        QFile big(folder + "big.bin");
        QVERIFY(QDir().mkpath(folder) && big.open(QIODevice::WriteOnly) && big.resize(qint64(512) << 20));
        big.close();
        TestKit::FuseDrive drive(TestKit::FuseDrive::Exfat, folder + "drive", qint64(1) << 30);
        QString why;
        if (fuse && !drive.mount(&why))
            QSKIP(qPrintable("the drive can not be mounted: " + why));
        const QString out = fuse ? drive.path() : folder + "out/";
        store({{"DestinationPath", out}, {"KeyCopyEntireContentActive", true}, {"KeyFolderStructureActive", false}});
        BatchWorker worker;
        worker.setUnsuportedFiles({big.fileName(), input("tone.wav")});
        std::thread run([&] { worker.slotDoWork(); });
        // The files this process writes under out, named or not, as its descriptors show them.
        const auto written = [&out] {
            qint64 most = 0;
            for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::AllEntries | QDir::System))
                if (QFile::symLinkTarget(fd.filePath()).startsWith(out))
                    most = std::max(most, fd.size());
            return most;
        };
        const bool bUnderWay = QTest::qWaitFor([&] { return written() >= (16 << 20); }, 60000);
        worker.stop();
        run.join();
        QVERIFY(bUnderWay);
        QStringList left;
        QDirIterator it(out, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            left << it.next();
        QCOMPARE(left, QStringList());
        QCOMPARE(worker.errors(), QString());
    }

    void testMirroring()
    {
        QFETCH(QStringList, dropped);
        QFETCH(QString, source);
        QFETCH(QString, expected);
        const QString root = m_dir.path() + "/tree/";
        for (const char* folder : {"x/Album/CD1", "x/Album2", "x/Loose", "a/b/a/c", "elsewhere"})
            QVERIFY(QDir().mkpath(root + folder));
        QFile(root + "x/Loose/f.wav").open(QIODevice::WriteOnly);
        QList<QUrl> urls;
        for (const QString& item : dropped)
            urls << QUrl::fromLocalFile(root + item);
        BatchWorker worker;
        worker.setDroppedUrls(urls);
        const QString run = "/out/2020-01-01_00-00-00/";
        QCOMPARE(worker.newPathForForlderStructure(root + source, run), run + expected);
    }

    // A split encode whose decode passes the limit ends early and leaves nothing; the next, aimed by the peak it
    // reached, is kept in the window.
    void testPassedEncode()
    {
        const QString folder = m_dir.filePath("passed/");
        QVERIFY(QDir().mkpath(folder));
        const QVector<float> tone = sine(2 * 44100 * 30, 2, 0.01, 44100);
        const float limit = 0.3f;
        NotingOutput output(folder + "x.wav");
        output.setPeakLimit(limit, limit / 0.5f);
        CoreBudget cores(4);
        QVERIFY(cores.tryTake());
        output.setCores(&cores);
        output.write(const_cast<float*>(tone.data()), tone.size());
        QVERIFY(output.close());
        QVERIFY2(output.results.size() >= 2 && !output.results.first() && output.results.last(),
                 qPrintable(QString::number(output.results.size())));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"x.m4a"});
        const float peak = ZADovuzIdida::NativeAudioTools::peak(folder + "x.m4a");
        QVERIFY2(peak <= limit && peak >= limit * std::pow(10.0f, -1.0f / 20.0f), qPrintable(QString::number(peak)));
    }

    void testPartsWhateverTheCores_data()
    {
        QTest::addColumn<int>("taken");
        QTest::addColumn<int>("lent");
        QTest::addColumn<int>("waiting");
        QTest::newRow("files wait for the cores") << 4 << 0 << 3;
        QTest::newRow("cores spare") << 1 << 0 << 0;
        QTest::newRow("cores lent, none waits") << 2 << 2 << 0;
    }

    // An encode long enough is cut in parts whatever the cores hold as it begins, the same bytes in every row: run one
    // after another on the file's own core, or on cores lent.
    void testPartsWhateverTheCores()
    {
        QFETCH(int, taken);
        QFETCH(int, lent);
        QFETCH(int, waiting);
        store({{"KeyCopyMetaTagsActive", false}});
        const QString folder = m_dir.filePath(QString("spare/%1/").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        // 50 s: two parts on four cores.
        QVector<float> music = sine(2 * 44100 * 50, 2, 0.01, 44100);
        for (int i = 0; i < music.size(); ++i)
            music[i] *= float(0.5 + 0.5 * std::sin(i * 1e-5));
        const auto encodeWith = [&](const QString& name, CoreBudget* pCores) {
            GeneralOutput output(folder + name + ".wav", ZADovuzIdida::MAudioFormat());
            output.setCores(pCores);
            output.write(music.data(), music.size());
            return output.close() ? TestKit::readFile(output.outputFile()) : QByteArray();
        };
        CoreBudget cores(4);
        for (int i = 0; i < taken; ++i)
            QVERIFY(cores.tryTake());
        for (int i = 0; i < lent; ++i)
            QVERIFY(cores.lend());
        cores.setWaiting(waiting);
        const QByteArray result = encodeWith("cores", &cores);
        QVERIFY(!result.isEmpty());
        // The first row's encode and a whole one, made once.
        if (m_baWholeEncode.isEmpty()) {
            m_baWholeEncode = encodeWith("whole", nullptr);
            m_baPartsEncode = result;
        }
        QVERIFY(!m_baWholeEncode.isEmpty());
        QVERIFY(result != m_baWholeEncode);
        QVERIFY(result == m_baPartsEncode);
    }

    void testOutputFaults_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("complete");
        QTest::newRow("encoder fails") << "failing"
                                       << "Settings error, can not create: %2out.m4a (disk full)\n"
                                       << QStringList() << false;
        QTest::newRow("encoder missing") << "missing"
                                         << "Settings error, can not create: %2out.m4a (afconvert can not be started)\n"
                                         << QStringList() << false;
        QTest::newRow("tags not written") << "copying"
                                          << "Can not write the tags: %2out.m4a (it can not be read or saved as MP4)\n"
                                          << QStringList{"out.m4a"} << true;
        QTest::newRow("intermediate not written")
            << "unwritable"
            << "Can not write: %2missing/out.wav (" + qt_error_string(ENOENT) + ")\n"
            << QStringList() << false;
        // exfat-fuse refuses a name with a quote as one that names no file.
        QTest::newRow("name the drive refuses")
            << "quoted"
            << "Can not write: %2it's \"quoted\".wav (" + qt_error_string(ENOENT) + ")\n"
            << QStringList() << false;
        QTest::newRow("intermediate on a full drive") << "full"
                                                      << "Can not write: %2out.wav (" + qt_error_string(EFBIG) + ")\n"
                                                      << QStringList() << false;
        // A finished encode is never removed: here the tagged copy that took its place.
        QTest::newRow("move refused") << "unmovable"
                                      << "Settings error, can not create: %2out.m4a (the encode can not take the "
                                         "name: %3; it is kept as %2%4)\n"
                                      << QStringList{"out.m4a_temp.??????.m4a"} << false;
        QTest::newRow("WAV result's folder not flushed")
            << "wav unflushed"
            << "Can not write: %2out.wav (its folder can not be flushed to the disk)\n"
            << QStringList{"out.wav"} << false;
        QTest::newRow("folder not flushed") << "unflushed"
                                            << "Settings error, can not create: %2out.m4a (the folder can not be "
                                               "flushed to the disk; the result is kept as %2out.m4a)\n"
                                            << QStringList{"out.m4a"} << false;
    }

    void testOutputFaults()
    {
        QFETCH(QString, kind);
        QFETCH(QString, line);
        QFETCH(QStringList, files);
        QFETCH(bool, complete);
        store({{"KeyCopyMetaTagsActive", true}});
        const QString folder = kind == "quoted" ? exfatFolder("faults")
                                                : m_dir.filePath(QString("faults/%1/").arg(QTest::currentDataTag()));
        if (folder.isEmpty())
            QSKIP(qPrintable("the drive can not be mounted: " + m_strNoExfat));
        QVERIFY(QDir().mkpath(folder));
        const QString wav = folder + (kind == "unwritable" ? "missing/out.wav"
                                      : kind == "quoted"   ? "it's \"quoted\".wav"
                                                           : "out.wav");
        const QByteArray path = qgetenv("PATH");
        if (kind == "missing")
            qputenv("PATH", "/nonexistent");
        std::unique_ptr<GeneralOutput> output;
        if (kind == "failing")
            output = std::make_unique<FailingOutput>(wav, ZADovuzIdida::MAudioFormat());
        else if (kind == "copying")
            output = std::make_unique<CopyingOutput>(wav, ZADovuzIdida::MAudioFormat());
        else if (kind == "unmovable" || kind.endsWith("unflushed"))
            output = std::make_unique<RefusingOutput>(wav, kind == "unmovable");
        else
            output = std::make_unique<GeneralOutput>(wav, ZADovuzIdida::MAudioFormat());
        const QString source = input("tagged.mp3");
        output->setMetaInfoFile(source);
        QSignalSpy errors(output.get(), SIGNAL(errorsLog(QString)));
        QVector<float> tone = constant(44100, 0.25f);
        auto limit = kind == "full" ? std::make_unique<TestKit::FileSizeLimit>(4096) : nullptr;
        if (kind.startsWith("wav"))
            ProductVariant::setKind(ProductVariant::Wav);
        output->write(tone.data(), tone.size());
        const bool bResult = output->close();
        limit.reset();
        ProductVariant::reset();
        qputenv("PATH", path);
        QCOMPARE(bResult, complete);
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::System);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0][0].toString(), line.replace("%1", source)
                                              .replace("%2", folder)
                                              .replace("%3", qt_error_string(EIO))
                                              .replace("%4", left.value(0)));
        QCOMPARE(left.size(), files.size());
        for (int i = 0; i < files.size(); ++i)
            QVERIFY2(
                QRegularExpression(QRegularExpression::wildcardToRegularExpression(files[i])).match(left[i]).hasMatch(),
                qPrintable(left[i]));
    }

    void testKeptEncode_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("faulty");
        QTest::addColumn<QString>("reason");
        const QString notFlushed =
            "afconvert: cannot flush %2: " + qt_error_string(EIO) + "; the finished encode is kept as %2";
        const QString notMoved = "the encode can not take the name: " + qt_error_string(EIO) + "; it is kept as %2";
        QTest::newRow("data not flushed by the tool") << "fsync-file" << 1 << notFlushed;
        // Linux reports a failed write-back once: a later flush says it is done.
        QTest::newRow("first flush failed") << "fsync-file-once" << 1 << notFlushed;
        QTest::newRow("second encode not flushed") << "fsync-file-once" << 2 << notFlushed;
        QTest::newRow("second encode can not take its name") << "move" << 2 << notMoved;
    }

    // A finished encode that can not be flushed to the disk or take its name is no result, also when an earlier
    // encode of a peak search was good: it stays where the encoder left it, the earlier one goes, and the line says
    // why and where it stays.
    void testKeptEncode()
    {
        QFETCH(QString, fault);
        QFETCH(int, faulty);
        QFETCH(QString, reason);
        const QString folder = m_dir.filePath(QString("kept/%1/").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        KeptEncodeOutput output(folder + "out.wav", fault, faulty);
        output.setPeakLimit(0.55f, 2.0f, false);
        QSignalSpy errors(&output, SIGNAL(errorsLog(QString)));
        QVector<float> music = sine(2 * 44100, 2, 0.01, 4410);
        output.write(music.data(), music.size());
        QVERIFY(!output.close());
        const QString kept = QString("out.m4a.encode-%1.partial").arg(faulty);
        QStringList lines;
        for (const QList<QVariant>& arguments : errors)
            lines << arguments[0].toString();
        QCOMPARE(
            lines,
            QStringList{
                QString("Settings error, can not create: %1out.m4a (" + reason + ")\n").arg(folder, folder + kept)});
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::System), QStringList{kept});
        QVERIFY(ZADovuzIdida::NativeAudioTools::peak(folder + kept) > 0.0f);
    }

    // A drive that calls every working name of the encoder tool taken ends the encodes with a line.
    void testWorkingNameAlwaysTaken()
    {
        const QString folder = m_dir.filePath("always taken/");
        QVERIFY(QDir().mkpath(folder));
        GeneralOutput output(folder + "out.wav", ZADovuzIdida::MAudioFormat());
        QSignalSpy errors(&output, SIGNAL(errorsLog(QString)));
        QVector<float> tone = constant(44100, 0.25f);
        output.write(tone.data(), tone.size());
        bool bResult = true;
        {
            const TestKit::InjectedFault injected({{"create-excl", EEXIST}});
            bResult = output.close();
        }
        QVERIFY(!bResult);
        QCOMPARE(errors.size(), 1);
        QVERIFY(
            errors.first().first().toString().startsWith("Settings error, can not create: " + folder + "out.m4a ("));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::System), QStringList());
    }

    void testLongNameInParts_data()
    {
        QTest::addColumn<int>("drive");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("files");
        const int ntfs = TestKit::FuseDrive::Ntfs;
        const int exfat = TestKit::FuseDrive::Exfat;
        QTest::newRow("234 bytes on the local disk") << -1 << 234 << 1;
        QTest::newRow("255 bytes on the local disk") << -1 << 255 << 1;
        QTest::newRow("234 bytes on exFAT") << exfat << 234 << 1;
        QTest::newRow("255 bytes on exFAT") << exfat << 255 << 1;
        // ntfs-3g replaces a file under a name 19 bytes longer, its length kept in one byte.
        QTest::newRow("228 bytes on ntfs-3g") << ntfs << 228 << 1;
        QTest::newRow("229 bytes on ntfs-3g") << ntfs << 229 << 1;
        QTest::newRow("255 bytes on ntfs-3g") << ntfs << 255 << 1;
        QTest::newRow("two of 255 bytes, one prefix, on ntfs-3g") << ntfs << 255 << 2;
    }

    // Sources whose results' names fit their folder convert with their tags in parts, and leave nothing else.
    void testLongNameInParts()
    {
        QFETCH(int, drive);
        QFETCH(int, bytes);
        QFETCH(int, files);
        store({{"KeyCopyMetaTagsActive", true}});
        std::unique_ptr<TestKit::FuseDrive> ntfs;
        QString folder = m_dir.filePath(QString("long name/%1/").arg(QTest::currentDataTag()));
        if (drive == TestKit::FuseDrive::Exfat) {
            folder = exfatFolder(QTest::currentDataTag());
            if (folder.isEmpty())
                QSKIP(qPrintable("the drive can not be mounted: " + m_strNoExfat));
        } else if (drive == TestKit::FuseDrive::Ntfs) {
            ntfs = std::make_unique<TestKit::FuseDrive>(TestKit::FuseDrive::Ntfs, m_dir.filePath("ntfs-3g"));
            QString why;
            if (!ntfs->mount(&why))
                QSKIP(qPrintable("the drive can not be mounted: " + why));
            folder = ntfs->path() + QTest::currentDataTag() + '/';
        }
        QVERIFY(QDir().mkpath(folder));
        CoreBudget cores(4);
        QVERIFY(cores.tryTake());
        // 25 s: in four parts, as many as the cores give.
        QVector<float> music = sine(2 * 44100 * 25, 2, 0.01, 44100);
        QStringList results;
        for (int i = 0; i < files; ++i) {
            // Alike but for their last byte.
            const QString base = QString(bytes - 5, QLatin1Char('n')) + QChar('a' + i);
            GeneralOutput output(folder + base + ".wav", ZADovuzIdida::MAudioFormat());
            output.setCores(&cores);
            output.setMetaInfoFile(input("tagged.mp3"));
            QSignalSpy errors(&output, SIGNAL(errorsLog(QString)));
            output.write(music.data(), music.size());
            const bool bResult = output.close();
            QCOMPARE(errors.size() > 0 ? errors[0][0].toString() : QString(), QString());
            QVERIFY(bResult);
            results << base + ".m4a";
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), results);
    }

    void testUserFiles_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<bool>("during");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("result's name, during the encode") << "out.m4a" << true << QStringList{"out 2.m4a", "out.m4a"};
        QTest::newRow("intermediate's name") << "out.wav" << false << QStringList{"out.m4a", "out.wav"};
        QTest::newRow("encoder's working name, as it starts")
            << "out.m4a.encode-1.partial" << true << QStringList{"out.m4a", "out.m4a.encode-1.partial"};
        QTest::newRow("source emptied during the encode") << QString() << true << QStringList{"out.m4a"};
    }

    // A file the user makes, or a source emptied, while a file is converted stays as it is; the result takes the
    // next free name, tagged from the source as it was, and no line blames anything.
    void testUserFiles()
    {
        QFETCH(QString, made);
        QFETCH(bool, during);
        QFETCH(QStringList, files);
        store({{"KeyCopyMetaTagsActive", true}});
        const QString folder = m_dir.filePath(QString("user/%1/").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + "../" + QTest::currentDataTag() + ".mp3";
        QVERIFY(QFile::copy(input("tagged.mp3"), source));
        const QString userFile = made.isEmpty() ? source : folder + made;
        const QByteArray userBytes = made.isEmpty() ? "" : "user";
        const auto act = [&] {
            QFile file(userFile);
            if (file.open(QIODevice::WriteOnly))
                file.write(userBytes);
        };
        if (!during)
            act();
        InterruptedOutput output(folder + "out.wav", during ? act : std::function<void()>());
        output.setMetaInfoFile(source);
        QSignalSpy errors(&output, SIGNAL(errorsLog(QString)));
        QVector<float> tone = constant(44100, 0.25f);
        output.write(tone.data(), tone.size());
        const bool bResult = output.close();
        QCOMPARE(errors.size() > 0 ? errors[0][0].toString() : QString(), QString());
        QVERIFY(bResult);
        QCOMPARE(QDir(folder).entryList(QDir::Files), files);
        QFile user(userFile);
        QVERIFY(user.open(QIODevice::ReadOnly));
        QCOMPARE(user.readAll(), userBytes);
        QCOMPARE(output.outputFile(), folder + files.first());
        QCOMPARE(TestKit::runTool("ffprobe", {"-v", "error", "-show_entries", "format_tags=title", "-of",
                                              "default=nw=1:nk=1", output.outputFile()})
                     .out.trimmed(),
                 QByteArray("T"));
    }

    // The encode reaches the disk before it is named, the tagged copy before it takes the result's name, and the
    // folder's entry before the result counts as complete. Seen in the system calls of a child converting one file
    // and of its encoder.
    void testDurableResult()
    {
        const QByteArray childFolder = qgetenv("TRELVANIC_DURABLE_CHILD");
        if (!childFolder.isEmpty()) {
            store({{"KeyCopyMetaTagsActive", true}});
            GeneralOutput output(childFolder + "out.wav", {});
            output.setMetaInfoFile(input("tagged.mp3"));
            QVector<float> tone = constant(44100, 0.25f);
            output.write(tone.data(), tone.size());
            QVERIFY(output.close());
            return;
        }
        const QString folder = m_dir.filePath("durable");
        QVERIFY(QDir().mkpath(folder));
        QProcess child;
        QProcessEnvironment env = childEnvironment("TRELVANIC_DURABLE_CHILD", folder + "/");
        // The leak checker cannot run under a tracer.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS", "abort_on_error=1") + ":detect_leaks=0");
        child.setProcessEnvironment(env);
        const QString trace = m_dir.filePath("durable.trace");
        child.start("strace", {"-f", "--seccomp-bpf", "-y", "-qq", "-e", "trace=fsync,rename,renameat,renameat2", "-o",
                               trace, QCoreApplication::applicationFilePath(), "testDurableResult"});
        QVERIFY(child.waitForFinished(300000));
        QCOMPARE(child.exitCode(), 0);
        QFile file(trace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // In this order: the encoder's working file flushed and moved to the encode's name; its tagged copy flushed,
        // moved to the result's name; the folder flushed.
        const QString encode = QRegularExpression::escape(folder + "/out.m4a.encode-1");
        const QString partial = QRegularExpression::escape(folder + "/out.m4a.encode-1.partial");
        const QRegularExpression order(
            QStringList{"fsync\\(\\d+<" + partial + ">", "rename[^(]*\\([^)]*" + partial + "\",[^)]*" + encode + "\"",
                        "fsync\\(\\d+<[^>]*_temp\\.", "rename[^(]*\\([^)]*_temp\\.[^)]*/out\\.m4a\"",
                        "fsync\\(\\d+<" + QRegularExpression::escape(folder) + ">\\)"}
                .join("[\\s\\S]*"));
        QVERIFY(order.match(QString::fromUtf8(file.readAll())).hasMatch());
    }

    // A mirrored sub-folder's entry, and a copy's, reach the disk before anything is named inside or after them:
    // each folder is flushed after it is made and after a copy is linked in it.
    void testDurableFolders()
    {
        const QByteArray childFolder = qgetenv("TRELVANIC_FOLDERS_CHILD");
        if (!childFolder.isEmpty()) {
            store({{"DestinationPath", childFolder + "out/"},
                   {"KeyCopyTextssActive", true},
                   {"KeyFolderStructureActive", true}});
            BatchWorker worker;
            worker.setTextFiles({childFolder + "Album/CD1/notes.txt"});
            worker.setDroppedUrls({QUrl::fromLocalFile(childFolder + "Album")});
            worker.slotDoWork();
            QCOMPARE(worker.errors(), QString());
            return;
        }
        const QString folder = m_dir.filePath("folders/");
        QVERIFY(QDir().mkpath(folder + "Album/CD1"));
        QVERIFY(TestKit::writeFile(folder + "Album/CD1/notes.txt", "notes\n"));
        QProcess child;
        QProcessEnvironment env = childEnvironment("TRELVANIC_FOLDERS_CHILD", folder);
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS", "abort_on_error=1") + ":detect_leaks=0");
        child.setProcessEnvironment(env);
        const QString trace = m_dir.filePath("folders.trace");
        child.start("strace", {"-f", "--seccomp-bpf", "-y", "-qq", "-e", "trace=fsync,mkdir,mkdirat,linkat,renameat2",
                               "-o", trace, QCoreApplication::applicationFilePath(), "testDurableFolders"});
        QVERIFY(child.waitForFinished(300000));
        QCOMPARE(child.exitCode(), 0);
        const QString run = QRegularExpression::escape(folder + "out/") + "[^/>\"]+";
        const QRegularExpression order(
            QStringList{"mkdir[a-z]*\\([^\\n]*" + run + "/Album\"", "fsync\\(\\d+<" + run + ">\\)",
                        "mkdir[a-z]*\\([^\\n]*" + run + "/Album/CD1\"", "fsync\\(\\d+<" + run + "/Album>\\)",
                        "linkat\\([^\\n]*" + run + "/Album/CD1/notes\\.txt\"", "fsync\\(\\d+<" + run + "/Album/CD1>\\)"}
                .join("[\\s\\S]*"));
        QVERIFY(order.match(QString::fromUtf8(TestKit::readFile(trace))).hasMatch());
    }

    void testModes_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("result");
        QTest::newRow("umask 002") << 002 << 0664;
        QTest::newRow("umask 022") << 022 << 0644;
    }

    // A result takes the mode the umask gives a new file; a copy keeps its source's mode.
    void testModes()
    {
        QFETCH(int, mask);
        QFETCH(int, result);
        const QString folder = m_dir.filePath(QString("modes/%1/").arg(mask));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(TestKit::writeFile(folder + "source.txt", "text"));
        QCOMPARE(::chmod(QFile::encodeName(folder + "source.txt").constData(), 0604), 0);
        const mode_t previous = ::umask(mode_t(mask));
        GeneralOutput output(folder + "out.wav", {});
        QVector<float> tone = constant(44100, 0.25f);
        output.write(tone.data(), tone.size());
        const bool bResult = output.close();
        QString reason;
        const QString copy = FileCopy::copy(folder + "source.txt", folder, "copy", ".txt", &reason);
        ::umask(previous);
        QVERIFY(bResult);
        QCOMPARE(copy, folder + "copy.txt");
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(folder + "out.m4a").constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), result);
        QCOMPARE(::stat(QFile::encodeName(copy).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0604);
    }

    void testModeRefused_data() { TestKit::addModeRefusedRows(); }

    // Where the drive refuses every change of a file's mode, a copy is still made whole.
    void testModeRefused()
    {
        QFETCH(int, error);
        const QString childFolder = qEnvironmentVariable("TRELVANIC_MODE_CHILD");
        if (!childFolder.isEmpty()) {
            QVERIFY(::chmod(QFile::encodeName(childFolder).constData(), 0755) != 0 && errno == error);
            QString reason;
            const QString copy = FileCopy::copy(childFolder + "../source.txt", childFolder, "copy", ".txt", &reason);
            QCOMPARE(reason, QString());
            QCOMPARE(copy, childFolder + "copy.txt");
            QCOMPARE(TestKit::readFile(copy), QByteArray("text"));
            return;
        }
        const QString folder = m_dir.filePath(QString("moderefused/%1/").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(TestKit::writeFile(folder + "../source.txt", "text"));
        const TestKit::ToolResult child =
            TestKit::runSelf({QString("testModeRefused:") + QTest::currentDataTag()},
                             TestKit::refusedCalls(folder, TestKit::modeRefused(error)) +
                                 QStringList{"TRELVANIC_MODE_CHILD=" + folder, "TRELVANIC_SUITE_INPUTS=" + m_strIn});
        QVERIFY2(child.exitCode == 0, child.out.constData());
    }

    void testNameRefusedAsTaken_data()
    {
        QTest::addColumn<bool>("exfat");
        QTest::addColumn<QVariantMap>("refused");
        QTest::addColumn<int>("error");
        // There a name is claimed by an empty file, and the finished file renamed onto it.
        QTest::newRow("rename onto the claim, exfat-fuse") << true << QVariantMap{{"rename", EEXIST}} << EOPNOTSUPP;
        QTest::newRow("every name, local disk")
            << false << QVariantMap{{"renameat2", EEXIST}, {"linkat", EEXIST}} << EEXIST;
    }

    // A file system that calls every name taken ends the search for a free one: the copy is not made, the finished
    // encode stays where it is and the line names it.
    void testNameRefusedAsTaken()
    {
        QFETCH(bool, exfat);
        QFETCH(QVariantMap, refused);
        QFETCH(int, error);
        const QString childFolder = qEnvironmentVariable("TRELVANIC_TAKEN_CHILD");
        if (!childFolder.isEmpty()) {
            QString reason;
            QCOMPARE(FileCopy::copy(input("tagged.mp3"), childFolder, "copy", ".mp3", &reason), QString());
            QCOMPARE(reason, qt_error_string(error));
            GeneralOutput output(childFolder + "out.wav", {});
            QSignalSpy errors(&output, SIGNAL(errorsLog(QString)));
            QVector<float> tone = constant(44100, 0.25f);
            output.write(tone.data(), tone.size());
            QVERIFY(!output.close());
            QCOMPARE(errors.size(), 1);
            QCOMPARE(errors[0][0].toString(),
                     "Settings error, can not create: " + childFolder + "out.m4a (the encode can not take the name: " +
                         qt_error_string(error) + "; it is kept as " + childFolder + "out.m4a.encode-1.partial)\n");
            QCOMPARE(QDir(childFolder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                     QStringList{"out.m4a.encode-1.partial"});
            return;
        }
        const QString folder =
            exfat ? exfatFolder(QTest::currentDataTag()) : m_dir.filePath(QTest::currentDataTag()) + '/';
        if (folder.isEmpty())
            QSKIP(qPrintable("the drive can not be mounted: " + m_strNoExfat));
        QVERIFY(QDir().mkpath(folder));
        QMap<QString, int> calls;
        for (auto it = refused.begin(); it != refused.end(); ++it)
            calls.insert(it.key(), it.value().toInt());
        // The search for a free name that never ends is cut short by the time limit.
        const TestKit::ToolResult child =
            TestKit::runSelf({QString("testNameRefusedAsTaken:") + QTest::currentDataTag()},
                             TestKit::refusedCalls(folder, calls) +
                                 QStringList{"TRELVANIC_TAKEN_CHILD=" + folder, "TRELVANIC_SUITE_INPUTS=" + m_strIn});
        QVERIFY2(child.exitCode == 0, child.out.constData());
    }

    void testWholeLengthsInBatches_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("channels");
        // An excerpt of 20.00998 s, whose last FLAC frame begins in one section of a decode and ends in the next; and
        // its neighbour of whole hundredths of a second, which no decode cuts in sections.
        QTest::newRow("882440 frames, to mono") << 882440 << 1;
        QTest::newRow("882440 frames, to stereo") << 882440 << 2;
        QTest::newRow("882000 frames, to mono") << 882000 << 1;
    }

    // Twelve copies of one FLAC in one batch, twice: every pass of every copy reads all its frames, whatever runs
    // beside it, whole or in sections.
    void testWholeLengthsInBatches()
    {
        QFETCH(int, frames);
        QFETCH(int, channels);
        const QString folder = m_dir.filePath(QString("batches/%1/").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder + "in"));
        QVector<QString> copies{folder + "in/00.flac"};
        QCOMPARE(TestKit::runTool("ffmpeg", {"-v", "error", "-i", input("music.wav"), "-af",
                                             QString("atrim=end_sample=%1").arg(frames), copies.first()})
                     .exitCode,
                 0);
        while (copies.size() < 12) {
            copies << folder + QString("in/%1.flac").arg(copies.size(), 2, 10, QChar('0'));
            QVERIFY(QFile::copy(copies.first(), copies.last()));
        }
        store({{"DestinationPath", folder + "out/"}, {"KeySampleRate", 44100}, {"KeyChanels", channels}});
        for (int run = 0; run < 2; ++run) {
            std::map<QString, qint64> counts;
            TestWorker worker;
            worker.pCounts = &counts;
            worker.setSettings(ConversionSettings::targetFormat());
            worker.setInputFiles(copies);
            worker.slotDoWork();
            QCOMPARE(worker.errors(), QString());
            QCOMPARE(int(counts.size()), copies.size());
            for (const auto& count : counts)
                QVERIFY2(count.second == qint64(frames) * channels, qPrintable(QString::number(count.second)));
        }
    }

    // A FLAC with 4 KiB flipped in its middle converts with its line also when the run decodes it in sections.
    void testDamagedInSections()
    {
        const int seconds = 90;
        const QString folder = m_dir.filePath("sections/");
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + "damaged.flac";
        // Noise, so that 4 KiB hold a few milliseconds, as in music.
        QCOMPARE(TestKit::runTool("ffmpeg",
                                  {"-v", "error", "-f", "lavfi", "-i",
                                   QString("anoisesrc=a=0.3:r=44100:seed=1:d=%1").arg(seconds), "-ac", "2", source})
                     .exitCode,
                 0);
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(file.size() / 2));
        QByteArray middle = file.peek(4096);
        for (char& byte : middle)
            byte = char(~byte);
        QCOMPARE(file.write(middle), qint64(4096));
        file.close();
        store({{"DestinationPath", folder + "out/"}});
        TestWorker worker;
        worker.nCores = 4;
        worker.setSettings(ConversionSettings::targetFormat());
        worker.setInputFiles({source});
        worker.slotDoWork();
        QCOMPARE(worker.errors(), "Converted with damaged parts skipped: " + source + "\n");
        QVERIFY(worker.output.size() > seconds * 44100);
    }

    // A cover too large to decode is left out of the result with one line; the result is still tagged.
    void testRefusedCover()
    {
        store({{"KeyCopyMetaTagsActive", true}});
        const QString folder = m_dir.filePath("cover/");
        QVERIFY(QDir().mkpath(folder));
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(folder + "cover.jpg"));
        QFile cover(folder + "cover.jpg");
        QVERIFY(cover.open(QIODevice::Append) && cover.write(QByteArray(21 << 20, '\0')) == 21 << 20);
        cover.close();
        const QString source = folder + "covered.mp3";
        QVERIFY(TestKit::runTool("ffmpeg", {"-v", "error", "-i", input("tagged.mp3"), "-i", folder + "cover.jpg",
                                            "-map", "0", "-map", "1", "-c", "copy", "-id3v2_version", "3", source})
                    .exitCode == 0);
        GeneralOutput output(folder + "out.wav", ZADovuzIdida::MAudioFormat());
        output.setMetaInfoFile(source);
        QSignalSpy errors(&output, SIGNAL(errorsLog(QString)));
        QVector<float> tone = constant(44100, 0.25f);
        output.write(tone.data(), tone.size());
        QVERIFY(output.close());
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0][0].toString().startsWith("Cover art not copied: " + source + " ("),
                 qPrintable(errors[0][0].toString()));
        QCOMPARE(TestKit::runTool("ffprobe", {"-v", "error", "-show_entries", "format_tags=title", "-of",
                                              "default=nw=1:nk=1", folder + "out.m4a"})
                     .out.trimmed(),
                 QByteArray("T"));
    }
};

TRELVANIC_TEST_MAIN_APP(VUVararer::App, BatchConvertTest)
#include "tst_batchconvert.moc"
