/*
 * Checks the WAV files WaveOutput writes: chunk order and sizes, conversion of floats to 8-, 16-,
 * 24- and 32-bit integers or to floats, comment and bext metadata, the levl peak envelope, refused
 * settings, failures and timecode strings. Every file is read back independently, by embedded
 * python scripts that print samples or the RIFF chunk list as JSON, and by sox, sndfile-info,
 * sndfile-metadata-get, ffprobe and ffmpeg. writeWave follows the output stage's order of
 * construct, choose envelope format, write, close, and SmallLimitOutput lowers riffSizeLimit so
 * the 4 GiB refusal is reached with a few kilobytes.
 */
#include "Helpers.h"
#include "TestMain.h"

#include <ZADovuzIdida/_VozIdavi/Output/WaveOutput.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

using namespace ZADovuzIdida;
using namespace VozIdaviTest;

namespace {

// Reads a file with python's wave module: parameters and every sample as an integer.
const char* const kWaveDump = R"(
import wave, sys, json, struct
w = wave.open(sys.argv[1], 'rb')
p = w.getparams()
d = w.readframes(p.nframes)
sw = p.sampwidth
if sw == 1:
    v = list(d)
elif sw == 2:
    v = list(struct.unpack('<%dh' % (len(d) // 2), d))
elif sw == 3:
    v = [int.from_bytes(d[i:i + 3], 'little', signed=True) for i in range(0, len(d), 3)]
else:
    v = list(struct.unpack('<%di' % (len(d) // 4), d))
print(json.dumps({'channels': p.nchannels, 'width': sw, 'rate': p.framerate, 'frames': p.nframes, 'samples': v}))
)";

// Walks the RIFF chunks with python's struct module and decodes the levl chunk.
const char* const kChunkDump = R"(
import sys, struct, json
d = open(sys.argv[1], 'rb').read()
out = {'length': len(d), 'riff': struct.unpack('<I', d[4:8])[0], 'wave': d[8:12].decode('latin-1'), 'chunks': []}
pos = 12
while pos + 8 <= len(d):
    cid = d[pos:pos + 4].decode('latin-1')
    size = struct.unpack('<I', d[pos + 4:pos + 8])[0]
    out['chunks'].append([cid, pos, size])
    if cid == 'levl':
        h = struct.unpack('<8I', d[pos + 8:pos + 40])
        out['levl'] = {'version': h[0], 'format': h[1], 'points': h[2], 'block': h[3], 'channels': h[4],
                       'frames': h[5], 'peakpos': h[6], 'offset': h[7],
                       'stamp': d[pos + 40:pos + 68].decode('latin-1'),
                       'reserved': list(d[pos + 68:pos + 128])}
        body = d[pos + 128:pos + 8 + size]
        out['levl']['values'] = list(body) if h[1] == 1 else list(struct.unpack('<%dH' % (len(body) // 2), body))
    pos += 8 + size + (size & 1)
out['end'] = pos
print(json.dumps(out))
)";

// Runs one script on a file through the python helper; if its output is not JSON the result is an
// empty object, so later comparisons fail instead of crashing.
QJsonObject runJson(const char* script, const QString& path)
{
    const TestKit::ToolResult result = python(QString::fromLatin1(script), {path});
    if (result.exitCode != 0)
        qWarning() << "python failed:" << result.err;
    return QJsonDocument::fromJson(result.out).object();
}

std::vector<qint64> samplesOf(const QJsonObject& dump)
{
    // JSON numbers arrive as doubles, which hold every 32-bit sample exactly, so the conversion
    // back to qint64 loses nothing.
    std::vector<qint64> samples;
    for (const QJsonValue& v : dump.value("samples").toArray())
        samples.push_back(qint64(v.toDouble()));
    return samples;
}

// Returns the first chunk entry with this id as [id, offset, size], or an empty array when the
// file has none.
QJsonArray chunk(const QJsonObject& dump, const QString& id)
{
    for (const QJsonValue& v : dump.value("chunks").toArray())
        if (v.toArray().at(0).toString() == id)
            return v.toArray();
    return QJsonArray();
}

// The stored value of one float as the writer defines it: scale, clip, round to the nearest step; NaN is silence.
qint64 expectedSample(float x, int bits)
{
    // 8-bit is unsigned around 128: -1 maps to 0, 0 to 128, and 1 to 256, which is clipped to 255.
    if (bits == 8) {
        const float p = (x + 1.0f) * 128.0f;
        return std::isnan(p) ? 128 : std::llround(std::min(255.0f, std::max(0.0f, p)));
    }
    // For wider formats full scale is 2^(bits-1) and the clip is symmetric: at 16 bits, 1.0 stores
    // 32767 and -1.0 stores -32767.
    const float full = std::ldexp(1.0f, bits - 1);
    const float p = x * full;
    if (std::isnan(p))
        return 0;
    // At 32 bits full - 1 is not representable as a float and would round back to 2^31, so the
    // limits are compared directly and mapped to INT_MAX and INT_MIN.
    if (bits == 32)
        return p >= full ? INT_MAX : (p <= -full ? INT_MIN : std::llround(p));
    return std::llround(std::min(full - 1.0f, std::max(1.0f - full, p)));
}

std::vector<float> sweep(int n)
{
    // Gives n evenly spaced values from -1.2 to 1.2, so both ends exceed full scale and exercise
    // clipping; n = 777 steps by about 0.0031.
    std::vector<float> values(n);
    for (int i = 0; i < n; ++i)
        values[i] = -1.2f + 2.4f * float(i) / float(n - 1);
    return values;
}

// A deterministic signal per channel, with one loud sample above full scale at frame 700.
std::vector<float> signal(int frames, int channels)
{
    // Channel c runs a sine at 0.01·(c+1) radians per frame, whose level steps every 300 frames
    // through 0.3, 0.65 and 1.0 of 0.8, as (f / 300) % 3 is 0, 1 or 2.
    std::vector<float> values(size_t(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            values[size_t(f) * channels + c] =
                float(0.8 * std::sin(0.01 * f * (c + 1)) * (0.3 + 0.7 * ((f / 300) % 3) / 2.0));
    if (frames > 700)
        values[size_t(700) * channels] = 1.4f;
    return values;
}

QString sndfileInfo(const QString& path)
{
    return QString::fromLocal8Bit(TestKit::runTool("sndfile-info", {path}).out);
}

// True when sndfile-info finds no wrong chunk size; an odd data length is the only remark allowed.
bool sizesClean(const QString& info)
{
    // Any "should be" remark other than the odd data length fails, and the report must also reach
    // its closing "End" line.
    for (const QString& line : info.split('\n'))
        if (line.contains("should be") && line != "*** 'data' chunk should be an even number of bytes in length.")
            return false;
    return info.contains("\nEnd");
}

QString toolOut(const QString& program, const QStringList& args)
{
    return QString::fromLocal8Bit(TestKit::runTool(program, args).out).trimmed();
}

QByteArray local(const QString& path) { return QFile::encodeName(path); }

// Writes one whole file the way the output stage does; true when every step succeeded.
bool writeWave(const QString& path, const Settings& settings, std::vector<float> samples,
               const QString& comment = QString(), MTools::Handle<EBUInfo> info = MTools::Handle<EBUInfo>(),
               int envelopeFormat = 2)
{
    // The output opens the file in its constructor; close is evaluated before bWritten, so it runs
    // even after a failed write.
    WaveOutput output(local(path).constData(), settings, comment, info, true);
    output.setEnvelopeFormat(EBUEnvelope::Format(envelopeFormat));
    const bool bWritten = output.write(samples.data(), int(samples.size()));
    return output.close() && bWritten;
}

// An output that refuses files beyond a small size, to reach the 4 GiB rule cheaply.
class SmallLimitOutput : public WaveOutput
{
public:
    SmallLimitOutput(const char* path, const Settings& settings, quint64 limit)
        : WaveOutput(path, settings, QString(), MTools::Handle<EBUInfo>(), true), m_nLimit(limit)
    {
    }

protected:
    // A write past this limit fails with the 4 GiB message, as testSizeLimit checks, so a small
    // value reaches that path cheaply.
    quint64 riffSizeLimit() const override { return m_nLimit; }

private:
    quint64 m_nLimit;
};

} // namespace

// Each test writes into m_dir and judges the file only by what external readers report.
class TestWaveOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void testDefaultLayout();
    void testFormats_data();
    void testFormats();
    void testQuietSourceRounded();
    void testComment_data();
    void testComment();
    void testBextReadBack();
    void testOddSizes();
    void testPeaksAgainstData_data();
    void testPeaksAgainstData();
    void testCreateAgainStartsFresh();
    void testUnsupportedSettings();
    void testLayoutChangeRefused();
    void testSizeLimit();
    void testShortWrite();
    void testCreateFailure();
    void testFloatFormat();
    void testTimecodes();
    void testDestructorClosesAndPaths();

private:
    QTemporaryDir m_dir;
};

void TestWaveOutput::initTestCase()
{
    // The name and version reappear in the bext record, as the originator reference "Trelvanic:"
    // and "sSWVER=1.0.2.".
    QCoreApplication::setApplicationName("Trelvanic");
    QCoreApplication::setApplicationVersion("1.0.2");
    QVERIFY(m_dir.isValid());
}

void TestWaveOutput::testDefaultLayout()
{
    const QString path = m_dir.filePath("default.wav");
    std::vector<float> samples = signal(1000, 2);
    {
        // The third Settings value is the format code; the 1 given here is replaced by the code
        // that suits the bit depth, as testFormats reads back through settings().fmt().
        WaveOutput output(local(path).constData(), Settings(48000, 2, 1, 16), QString(), MTools::Handle<EBUInfo>(),
                          true);
        QVERIFY(output.ok());
        QCOMPARE(output.name(), QString("WaveOutput"));
        // write counts interleaved samples, not frames: two writes of 1000 give 1000 stereo frames
        // and 4000 data bytes.
        QVERIFY(output.write(samples.data(), 1000));
        QVERIFY(output.write(samples.data() + 1000, 1000));
        QCOMPARE(output.numSamples(), 2000ull);
        QVERIFY(output.close());
        // A second close and a write after close both fail.
        QVERIFY(!output.close());
        QVERIFY(!output.write(samples.data(), 2));
    }
    const QJsonObject dump = runJson(kChunkDump, path);
    QCOMPARE(dump.value("riff").toInt(), dump.value("length").toInt() - 8);
    QCOMPARE(dump.value("end").toInt(), dump.value("length").toInt());
    // bext spans 12 to 654, fmt 654 to 678 and data 678 to 4686; levl's 152 bytes are 120 of
    // header plus 1000/256+1 = 4 pairs × 2 channels × 2 values × 2 bytes.
    QCOMPARE(dump.value("chunks").toArray(),
             (QJsonArray{QJsonArray{"bext", 12, 634}, QJsonArray{"fmt ", 654, 16}, QJsonArray{"data", 678, 4000},
                         QJsonArray{"levl", 4686, 152}}));
    const QString info = sndfileInfo(path);
    QVERIFY2(sizesClean(info), qPrintable(info));
    for (const char* line : {"bext : 634", "fmt  : 16", "0x1 => WAVE_FORMAT_PCM", "data : 4000", "levl : 152"})
        QVERIFY2(info.contains(line), line);
    QCOMPARE(toolOut("ffprobe", {"-v", "error", "-show_entries",
                                 "stream=codec_name,sample_rate,channels,bits_per_sample,duration_ts", "-of",
                                 "compact=p=0", path}),
             QString("codec_name=pcm_s16le|sample_rate=48000|channels=2|bits_per_sample=16|duration_ts=1000"));
    QCOMPARE(toolOut("soxi", {"-s", path}), QString("1000"));

    // sox's peak is the largest stored sample as python's wave module reads it.
    qint64 largest = 0;
    for (qint64 v : samplesOf(runJson(kWaveDump, path)))
        largest = std::max(largest, qint64(std::llabs(v)));
    // sox prints its statistics on standard error.
    const QString stat = QString::fromLocal8Bit(TestKit::runTool("sox", {path, "-n", "stat"}).err);
    QVERIFY2(QRegularExpression("Samples read:\\s+2000\\n").match(stat).hasMatch(), qPrintable(stat));
    const QRegularExpressionMatch amplitude = QRegularExpression("Maximum amplitude:\\s+([0-9.]+)").match(stat);
    // The maximum amplitude is the largest stored sample scaled by 1/32768.
    QVERIFY(amplitude.hasMatch() && std::fabs(amplitude.captured(1).toDouble() - largest / 32768.0) < 1e-4);

    // Closed right away: no data, one empty peak pair per channel.
    const QString empty = m_dir.filePath("empty.wav");
    QVERIFY(writeWave(empty, Settings(48000, 2, 1, 16), {}));
    // 822 bytes are 12 of RIFF, 642 of bext, 24 of fmt, 8 of empty data and 136 of levl, which
    // holds one pair per channel (0/256 + 1).
    QCOMPARE(QFileInfo(empty).size(), 822);
    const QJsonObject levl = runJson(kChunkDump, empty).value("levl").toObject();
    QCOMPARE(levl.value("frames").toInt(), 1);
    QCOMPARE(levl.value("values").toArray(), (QJsonArray{0, 0, 0, 0}));
    QVERIFY(sizesClean(sndfileInfo(empty)));
}

void TestWaveOutput::testFormats_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    // Rates are tied to the channel count: 8000 for mono, 44100 for stereo and 96000 for six
    // channels.
    for (int bits : {8, 16, 24, 32})
        for (int channels : {1, 2, 6})
            QTest::newRow(qPrintable(QString("%1 bits %2 ch").arg(bits).arg(channels)))
                << bits << channels << (channels == 6 ? 96000 : (channels == 1 ? 8000 : 44100));
}

// Stored samples equal the writer's rule exactly and lie within 1 LSB of sox's rounding conversion.
void TestWaveOutput::testFormats()
{
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(int, rate);
    const QString path = m_dir.filePath(QString("f%1_%2.wav").arg(bits).arg(channels));
    const int frames = 777;
    std::vector<float> samples = sweep(frames * channels);
    // NaN must store silence, and 1.0 must reach full scale, which at 32 bits is INT_MAX.
    samples[0] = std::numeric_limits<float>::quiet_NaN();
    samples[2] = 1.0f;
    // The writer gets a copy, so the test can show afterwards that write left its input unchanged.
    std::vector<float> written = samples;
    {
        WaveOutput output(local(path).constData(), Settings(rate, short(channels), 1, short(bits)), QString(),
                          MTools::Handle<EBUInfo>(), true);
        // 24 bits take code 2048, 8 bits code 8, and both 16 and 32 bits code 16.
        QCOMPARE(output.settings().fmt(), short(bits == 24 ? 2048 : (bits == 8 ? 8 : 16)));
        QVERIFY(output.write(written.data(), int(written.size())));
        QVERIFY(output.close());
    }
    // Element 0 is skipped because NaN never compares equal to itself.
    QVERIFY2(std::equal(samples.begin() + 1, samples.end(), written.begin() + 1), "the input must stay unchanged");

    const QString info = sndfileInfo(path);
    QVERIFY2(sizesClean(info), qPrintable(info));
    // Block align is bytes per sample times channels, such as 18 for 24 bits on six channels.
    QVERIFY(info.contains(QString("Block Align   : %1").arg(bits / 8 * channels)));
    QVERIFY(info.contains(QString("Bit Width     : %1").arg(bits)));
    const QString codec = bits == 8 ? "pcm_u8" : QString("pcm_s%1le").arg(bits);
    QCOMPARE(toolOut("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,channels,sample_rate", "-of",
                                 "compact=p=0", path}),
             QString("codec_name=%1|sample_rate=%2|channels=%3").arg(codec).arg(rate).arg(channels));
    QCOMPARE(toolOut("soxi", {"-s", path}), QString::number(frames));

    const QJsonObject wave = runJson(kWaveDump, path);
    QCOMPARE(wave.value("channels").toInt(), channels);
    QCOMPARE(wave.value("width").toInt(), bits / 8);
    QCOMPARE(wave.value("rate").toInt(), rate);
    const std::vector<qint64> stored = samplesOf(wave);
    QCOMPARE(stored.size(), samples.size());
    for (size_t i = 0; i < stored.size(); ++i)
        QCOMPARE(stored[i], expectedSample(samples[i], bits));
    QCOMPARE(stored[0], qint64(bits == 8 ? 128 : 0));
    if (bits == 32)
        QCOMPARE(stored[2], qint64(INT_MAX));

    const QString floats = m_dir.filePath("sweep.f32");
    const QString ref = m_dir.filePath("ref.raw");
    QVERIFY(
        writeAll(floats, QByteArray(reinterpret_cast<const char*>(samples.data() + 1), int(samples.size() - 1) * 4)));
    const QString soxType = bits == 8 ? "u8" : QString("s%1").arg(bits);
    QCOMPARE(
        TestKit::runTool("sox", {"-D", "-t", "f32", "-r", "48000", "-c", "1", floats, "-t", soxType, ref}).exitCode, 0);
    const QByteArray reference = readAll(ref);
    const int width = bits / 8;
    QCOMPARE(reference.size(), int(samples.size() - 1) * width);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(reference.constData());
    for (size_t i = 1; i < stored.size(); ++i) {
        qint64 value = 0;
        // Rebuilds each little-endian sample; above 8 bits a set top bit is sign-extended, so a
        // 24-bit 0xFFFFFF becomes -1.
        for (int b = width - 1; b >= 0; --b)
            value = (value << 8) | p[(i - 1) * width + b];
        if (bits > 8 && (value >> (bits - 1)) & 1)
            value -= qint64(1) << bits;
        // Exact agreement with the writer's rule is checked above; sox may round differently by
        // one step.
        QVERIFY2(std::llabs(stored[i] - value) <= 1,
                 qPrintable(QString("sample %1: ours %2, sox %3").arg(i).arg(stored[i]).arg(value)));
    }
}

// A 24-bit source at -70 dBFS stored at 16 bits differs from itself by rounding alone: by half a step at most, with
// an error power of a twelfth of a step squared (truncation toward zero leaves a third, 6 dB more).
void TestWaveOutput::testQuietSourceRounded()
{
    const QString source = m_dir.filePath("quiet24.raw");
    const QString stored = m_dir.filePath("quiet16.wav");
    // sox makes headerless signed 24-bit stereo: two tones at -70 dBFS, with -R for a repeatable
    // run and -D for no dither.
    const QStringList raw24{"-R", "-D", "-n", "-r", "44100", "-c", "2", "-b", "24", "-e", "signed", "-t", "raw"};
    const QStringList synth{"synth", "2", "sine", "997", "sine", "1499", "gain", "-70"};
    QCOMPARE(TestKit::runTool("sox", raw24 + QStringList{source} + synth).exitCode, 0);
    const QByteArray bytes = readAll(source);
    // Two seconds at 44100 Hz is 88200 frames of 2 channels × 3 bytes.
    QCOMPARE(bytes.size(), 3 * 2 * 88200);
    std::vector<qint64> deep;
    std::vector<float> samples;
    for (int i = 0; i < bytes.size(); i += 3) {
        // Appending a zero byte lets le32 read the three bytes; shifting left by 8 and
        // arithmetically right by 8 sign-extends the 24-bit value.
        deep.push_back(qint32(le32(bytes.mid(i, 3) + char(0), 0) << 8) >> 8);
        // 2^23 = 8388608 maps the 24-bit range onto -1 to 1.
        samples.push_back(float(deep.back()) / 8388608.0f);
    }
    QVERIFY(writeWave(stored, Settings(44100, 2, 1, 16), samples));
    const std::vector<qint64> shallow = samplesOf(runJson(kWaveDump, stored));
    QCOMPARE(shallow.size(), deep.size());
    double power = 0.0;
    double largest = 0.0;
    for (size_t i = 0; i < deep.size(); ++i) {
        // Dividing by 256 expresses the 24-bit value in 16-bit steps, so the error is measured in
        // output steps.
        const double error = double(shallow[i]) - double(deep[i]) / 256.0;
        power += error * error;
        largest = std::max(largest, std::fabs(error));
    }
    const double level = 10.0 * std::log10(power / double(deep.size()));
    // Rounding leaves an error power of 1/12 of a step squared, about -10.8 dB; truncation would
    // give about -4.8 dB and miss the 0.5 dB window.
    QVERIFY2(largest <= 0.5 && std::fabs(level - 10.0 * std::log10(1.0 / 12.0)) < 0.5,
             qPrintable(QString("error up to %1 of a step, %2 dB of a step").arg(largest).arg(level)));
}

void TestWaveOutput::testComment_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("listSize");
    // The LIST size is 12 bytes for INFO, ICMT and a 4-byte length, plus the text and its zero:
    // "abc" gives 12 + 4 = 16, and "abcd" gives 12 + 5 plus one pad byte = 18.
    QTest::newRow("3 bytes") << "abc" << 16;
    QTest::newRow("4 bytes, padded") << "abcd" << 18;
}

void TestWaveOutput::testComment()
{
    QFETCH(QString, comment);
    QFETCH(int, listSize);
    const QString path = m_dir.filePath("comment.wav");
    QVERIFY(writeWave(path, Settings(48000, 2, 1, 16), signal(300, 2), comment));
    const QJsonObject dump = runJson(kChunkDump, path);
    // LIST follows bext, which ends at 654, and fmt follows LIST.
    QCOMPARE(chunk(dump, "LIST"), (QJsonArray{"LIST", 654, listSize}));
    QCOMPARE(chunk(dump, "fmt ").at(1).toInt(), 654 + 8 + listSize);
    // Past the LIST header come INFO, ICMT, the text length with its zero as a little-endian
    // 32-bit value, then the text and its zero.
    QCOMPARE(readAll(path).mid(662, 12 + comment.size() + 1), "INFOICMT" + QByteArray(1, char(comment.size() + 1)) +
                                                                  QByteArray(3, '\0') + comment.toLatin1() +
                                                                  QByteArray(1, '\0'));
    const QString info = sndfileInfo(path);
    QVERIFY2(sizesClean(info) && info.contains(QString("LIST : %1").arg(listSize)), qPrintable(info));
    const QString meta = toolOut("sndfile-metadata-get", {"--str-comment", path});
    // The comment goes into the pattern as it is, which works for these plain letters.
    QVERIFY2(QRegularExpression("^Comment\\s*: " + comment + "$").match(meta).hasMatch(), qPrintable(meta));
    QCOMPARE(
        toolOut("ffprobe", {"-v", "error", "-show_entries", "format_tags=comment", "-of", "default=nw=1:nk=1", path}),
        comment);
    QCOMPARE(runJson(kWaveDump, path).value("frames").toInt(), 300);
}

void TestWaveOutput::testBextReadBack()
{
    const QString path = m_dir.filePath("bext.wav");
    // A time reference of 2^32 + 5 samples checks that all 64 bits are stored; ffprobe reads back
    // 4294967301.
    QVERIFY(writeWave(path, Settings(48000, 2, 1, 16), signal(512, 2), QString(),
                      MTools::Handle<EBUInfo>(new EBUInfo((1ll << 32) + 5, 25.0f))));
    const QString meta =
        toolOut("sndfile-metadata-get", {"--bext-description", "--bext-originator", "--bext-orig-ref",
                                         "--bext-orig-date", "--bext-orig-time", "--bext-coding-hist", path});
    const auto line = [&meta](const QString& label, const QString& value) {
        return QRegularExpression("(^|\\n)" + label + "\\s*: " + value + "\\s*(\\n|$)").match(meta).hasMatch();
    };
    QVERIFY2(line("Originator", "ZEMBREL"), qPrintable(meta));
    QVERIFY(line("Origination ref", "Trelvanic:"));
    QVERIFY(line("Origination date", QDate::currentDate().toString("yyyy-MM-dd")));
    QVERIFY(line("Origination time", "\\d\\d:\\d\\d:\\d\\d"));
    QVERIFY(line("Coding history", "A=PCM,F=48000,W=16,M=stereo,T="));
    QVERIFY(meta.contains("sSPEED=25.000-ND"));
    // Month and day without leading zeros, and no doubled slash from a padded build date.
    QVERIFY2(QRegularExpression("sSWVER=1\\.0\\.2\\.[1-9]\\d?/[1-9]\\d?/\\d{4}\\r?\\n").match(meta).hasMatch(),
             qPrintable(meta));

    const auto probe =
        TestKit::runTool("ffprobe", {"-v", "error", "-show_entries", "format_tags", "-of", "json", path});
    const QJsonObject tags =
        QJsonDocument::fromJson(probe.out).object().value("format").toObject().value("tags").toObject();
    QCOMPARE(tags.value("encoded_by").toString(), QString("ZEMBREL"));
    QCOMPARE(tags.value("originator_reference").toString(), QString("Trelvanic:"));
    QCOMPARE(tags.value("time_reference").toString(), QString("4294967301"));
    QCOMPARE(tags.value("date").toString(), QDate::currentDate().toString("yyyy-MM-dd"));
    QVERIFY(tags.value("coding_history").toString().startsWith("A=PCM,F=48000,W=16,M=stereo,T="));
    QVERIFY(tags.value("comment").toString().contains("sSPEED=25.000-ND"));
}

// An odd data chunk and an odd bext chunk both get their pad byte.
void TestWaveOutput::testOddSizes()
{
    const QString odd = m_dir.filePath("odd8.wav");
    // Three 8-bit samples make a 3-byte data chunk, so levl must start after its pad byte, at data
    // offset + 8 + 3 + 1.
    QVERIFY(writeWave(odd, Settings(8000, 1, 1, 8), {-1.0f, 0.0f, 1.0f}));
    QJsonObject dump = runJson(kChunkDump, odd);
    QCOMPARE(dump.value("riff").toInt(), dump.value("length").toInt() - 8);
    QCOMPARE(chunk(dump, "bext").at(2).toInt(), 630);
    QCOMPARE(chunk(dump, "levl").at(1).toInt(), chunk(dump, "data").at(1).toInt() + 8 + 3 + 1);
    QString info = sndfileInfo(odd);
    QVERIFY2(sizesClean(info) && info.contains("data : 3\n"), qPrintable(info));
    // -1, 0 and 1 store as 0, 128 and 255, the last one after clipping from 256.
    QCOMPARE(samplesOf(runJson(kWaveDump, odd)), (std::vector<qint64>{0, 128, 255}));

    const QString wide = m_dir.filePath("odd_bext.wav");
    // At 192000 Hz stereo the bext chunk is 635 bytes, an odd size, where 48000 Hz stereo gives
    // 634 and 8000 Hz mono gives 630.
    QVERIFY(writeWave(wide, Settings(192000, 2, 1, 16), signal(600, 2)));
    info = sndfileInfo(wide);
    QVERIFY2(sizesClean(info), qPrintable(info));
    QVERIFY(info.contains("bext : 635") && info.contains("fmt  : 16") && info.contains("data : 2400"));
    // fmt starts after the RIFF header, bext's 8-byte header, its 635 bytes and one pad byte: 12 +
    // 8 + 636 = 656.
    QCOMPARE(chunk(runJson(kChunkDump, wide), "fmt ").at(1).toInt(), 12 + 8 + 636);
    QCOMPARE(toolOut("soxi", {"-s", wide}), QString("600"));
}

void TestWaveOutput::testPeaksAgainstData_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("format");
    QTest::newRow("1000 stereo 16") << 1000 << 2 << 2;
    // 512 frames fill exactly two blocks, which leaves a trailing empty pair that is checked
    // below.
    QTest::newRow("512 stereo 16") << 512 << 2 << 2;
    QTest::newRow("3000 6ch 16") << 3000 << 6 << 2;
    // Format 1 stores one byte per value and format 2 two bytes.
    QTest::newRow("1000 mono 8") << 1000 << 1 << 1;
}

// The levl values, parsed by python, against the min and max of each 256-frame block that python's wave reads.
void TestWaveOutput::testPeaksAgainstData()
{
    QFETCH(int, frames);
    QFETCH(int, channels);
    QFETCH(int, format);
    const QString path = m_dir.filePath("peaks.wav");
    std::vector<float> samples = signal(frames, channels);
    {
        WaveOutput output(local(path).constData(), Settings(48000, short(channels), 1, 16), QString(),
                          MTools::Handle<EBUInfo>(), true);
        output.setEnvelopeFormat(EBUEnvelope::Format(format));
        // Uneven block sizes, so that peak blocks span several writes.
        for (int done = 0, step = 37; done < frames; done += step, step = step * 3 % 1001 + 1)
            QVERIFY(output.write(samples.data() + size_t(done) * channels, std::min(step, frames - done) * channels));
        QVERIFY(output.close());
    }
    const QJsonObject dump = runJson(kChunkDump, path);
    const QJsonObject levl = dump.value("levl").toObject();
    // One pair per 256-frame block plus one: 1000 frames give 4 pairs, and 512 give 3 with the
    // last one empty.
    const int pairs = frames / 256 + 1;
    QCOMPARE(levl.value("version").toInt(), 0);
    QCOMPARE(levl.value("format").toInt(), format);
    QCOMPARE(levl.value("points").toInt(), 2);
    QCOMPARE(levl.value("block").toInt(), 256);
    QCOMPARE(levl.value("channels").toInt(), channels);
    QCOMPARE(levl.value("frames").toInt(), pairs);
    QCOMPARE(levl.value("offset").toInt(), 128);
    if (frames > 700)
        QCOMPARE(levl.value("peakpos").toInt(), 700);
    QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d_\\d\\d:\\d\\d:\\d\\d:\\d{3}\\x00{5}$")
                 .match(levl.value("stamp").toString())
                 .hasMatch(),
             qPrintable(levl.value("stamp").toString()));
    const QJsonArray values = levl.value("values").toArray();
    QCOMPARE(values.size(), pairs * channels * 2);
    // The chunk is 120 header bytes plus one or two bytes per value, as the format says.
    QCOMPARE(chunk(dump, "levl").at(2).toInt(), 120 + values.size() * format);

    const std::vector<qint64> stored = samplesOf(runJson(kWaveDump, path));
    // Each value is a magnitude scaled to the format's range; the block minimum is stored as its
    // absolute value.
    const double scale = format == 2 ? 65535.0 : 255.0;
    const double tolerance = format == 2 ? 3.0 : 1.0;
    for (int x = 0; x < pairs; ++x) {
        for (int c = 0; c < channels; ++c) {
            double lowest = 0.0;
            double highest = 0.0;
            for (int f = x * 256; f < std::min(frames, x * 256 + 256); ++f) {
                const double v = double(stored[size_t(f) * channels + c]) / 32768.0;
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
            const int index = (x * channels + c) * 2;
            const QString where = QString("pair %1 channel %2").arg(x).arg(c);
            QVERIFY2(std::fabs(values[index].toDouble() - std::fabs(lowest) * scale) <= tolerance, qPrintable(where));
            // One more step is allowed where the block reaches full scale.
            QVERIFY2(std::fabs(values[index + 1].toDouble() - highest * scale) <=
                         tolerance + (highest >= 32767.0 / 32768.0 ? 1 : 0),
                     qPrintable(where));
        }
    }
    // The sample above full scale is clipped, not wrapped.
    if (frames > 700)
        QCOMPARE(values[(700 / 256 * channels) * 2 + 1].toInt(), format == 2 ? 65535 : 255);
    // With frames a multiple of 256 the extra pair covers no frames and must be all zeros.
    if (frames % 256 == 0)
        for (int c = 0; c < channels * 2; ++c)
            QCOMPARE(values[(pairs - 1) * channels * 2 + c].toInt(), 0);

    // The first strictly greater magnitude wins, channel by channel: (0.1, -0.9), (0.9, 0.2) gives position 1.
    QVERIFY(writeWave(path, Settings(48000, 2, 1, 16), {0.1f, -0.9f, 0.9f, 0.2f}));
    QCOMPARE(runJson(kChunkDump, path).value("levl").toObject().value("peakpos").toInt(), 1);
}

void TestWaveOutput::testCreateAgainStartsFresh()
{
    const QString first = m_dir.filePath("first.wav");
    const QString second = m_dir.filePath("second.wav");
    // 1024 samples are 512 stereo frames for the first file; the 600 quiet samples are 300 frames
    // for the second.
    std::vector<float> loud(1024, 0.9f);
    std::vector<float> quiet(600, 0.1f);
    // Sample 301 is frame 150 on channel 1, which must become the peak position.
    quiet[301] = 0.2f;
    WaveOutput output(local(first).constData(), Settings(48000, 2, 1, 16), QString(), MTools::Handle<EBUInfo>(), true);
    QVERIFY(output.write(loud.data(), 1024));
    QVERIFY(output.close());
    QVERIFY(output.create(local(second).constData()));
    // A create while a file is open fails and leaves that file in use.
    QVERIFY(!output.create(local(first).constData()));
    QVERIFY(output.write(quiet.data(), 600));
    QCOMPARE(output.fileInfo().dataSize(), 1200ull);
    QVERIFY(output.close());

    const QJsonObject levl = runJson(kChunkDump, second).value("levl").toObject();
    QCOMPARE(levl.value("frames").toInt(), 2);
    QCOMPARE(levl.value("peakpos").toInt(), 150);
    for (const QJsonValue& v : levl.value("values").toArray())
        QVERIFY(v.toInt() <= int(0.2f * 65535.0f));
    QCOMPARE(runJson(kWaveDump, second).value("frames").toInt(), 300);
    QVERIFY(sizesClean(sndfileInfo(second)));
    QCOMPARE(runJson(kWaveDump, first).value("frames").toInt(), 512);
}

void TestWaveOutput::testUnsupportedSettings()
{
    float x[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // Bit depths the writer does not support leave no file, and both write and close are refused.
    for (int bits : {12, 20, 4, 0}) {
        const QString path = m_dir.filePath(QString("bits%1.wav").arg(bits));
        WaveOutput output(local(path).constData(), Settings(48000, 2, 1, short(bits)), QString(),
                          MTools::Handle<EBUInfo>(), true);
        QVERIFY(!output.ok() && !output.errorString().isEmpty());
        QVERIFY(!QFile::exists(path));
        QVERIFY(!output.write(x, 2));
        QVERIFY(!output.close());
    }
    // Running the constructor in a child process lets its error text on standard error be
    // captured.
    const ChildResult child = runInChild([this] {
        WaveOutput output(local(m_dir.filePath("bits12.wav")).constData(), Settings(48000, 2, 1, 12), QString(),
                          MTools::Handle<EBUInfo>(), true);
    });
    QVERIFY(!child.aborted);
    QVERIFY2(child.err.contains("WaveOutput::write() Error: the following settings are not supported;\n"),
             child.err.constData());
    QVERIFY(child.err.contains("Can not create the ouput file:"));

    // A 24-bit file switched to a 16-bit code after its header was written takes no data.
    const QString path = m_dir.filePath("fmt16_24.wav");
    WaveOutput output(local(path).constData(), Settings(48000, 1, 1, 24), QString(), MTools::Handle<EBUInfo>(), true);
    Settings changed = output.settings();
    changed.setFmt(16);
    output.setSettings(changed);
    QVERIFY(!output.write(x, 4));
    QCOMPARE(output.fileInfo().dataSize(), 0ull);
    QVERIFY(!output.close());
    // Even the refused file ends with consistent chunk sizes and zero frames.
    QVERIFY(sizesClean(sndfileInfo(path)));
    QCOMPARE(runJson(kWaveDump, path).value("frames").toInt(), 0);
}

// While a file is open its layout stays; without one the change is taken, and the next file follows it.
void TestWaveOutput::testLayoutChangeRefused()
{
    const QString path = m_dir.filePath("layout.wav");
    WaveOutput output(local(path).constData(), Settings(48000, 2, 1, 16), QString(), MTools::Handle<EBUInfo>(), true);
    // While the file is open only the format code is taken; rate, channels and bits stay as they
    // were.
    output.setSettings(Settings(44100, 6, 16, 16));
    QVERIFY(output.settings() == Settings(48000, 2, 16, 16));
    std::vector<float> samples = signal(400, 2);
    QVERIFY(output.write(samples.data(), 800));
    QVERIFY(output.close());
    QVERIFY(sizesClean(sndfileInfo(path)));

    // With no open file the whole layout is accepted, and the next create uses six channels at 24
    // bits.
    output.setSettings(Settings(44100, 6, 2048, 24));
    QVERIFY(output.create(local(path).constData()));
    std::vector<float> six = signal(300, 6);
    QVERIFY(output.write(six.data(), 1800));
    QVERIFY(output.close());
    const QJsonObject wave = runJson(kWaveDump, path);
    QCOMPARE(wave.value("channels").toInt(), 6);
    QCOMPARE(wave.value("width").toInt(), 3);
    QCOMPARE(runJson(kChunkDump, path).value("levl").toObject().value("channels").toInt(), 6);
}

void TestWaveOutput::testSizeLimit()
{
    const QString path = m_dir.filePath("limit.wav");
    // Each write of 2000 samples adds 4000 data bytes, so a 20000-byte limit is hit after a few
    // writes, header and envelope included.
    const quint64 limit = 20000;
    std::vector<float> block = signal(1000, 2);
    SmallLimitOutput output(local(path).constData(), Settings(48000, 2, 1, 16), limit);
    int accepted = 0;
    while (accepted < 10 && output.write(block.data(), 2000))
        ++accepted;
    QVERIFY(accepted >= 3 && accepted < 10);
    QVERIFY(!output.ok());
    QVERIFY(output.errorString().contains("4 GiB"));
    QVERIFY(!output.write(block.data(), 2));
    // The refused write adds nothing: the data holds exactly the accepted blocks.
    QCOMPARE(output.fileInfo().dataSize(), quint64(accepted) * 4000);
    QVERIFY(!output.close());

    const QJsonObject dump = runJson(kChunkDump, path);
    // Even after the refusal the file is finished with consistent sizes that stay within the
    // limit.
    QVERIFY(quint64(dump.value("riff").toInt()) <= limit);
    QCOMPARE(dump.value("riff").toInt(), dump.value("length").toInt() - 8);
    QCOMPARE(dump.value("end").toInt(), dump.value("length").toInt());
    const QString info = sndfileInfo(path);
    QVERIFY2(sizesClean(info), qPrintable(info));
    QCOMPARE(runJson(kWaveDump, path).value("frames").toInt(), accepted * 1000);
}

void TestWaveOutput::testShortWrite()
{
    std::vector<float> block = signal(48000, 2);
    // /dev/full opens, but every write to it fails for lack of space, so the write comes up short.
    WaveOutput output("/dev/full", Settings(48000, 2, 1, 16), QString(), MTools::Handle<EBUInfo>(), true);
    bool bAllWritten = true;
    // Each write is 48000 stereo frames, 192000 data bytes, so fewer than four full writes can
    // have reached the file.
    for (int i = 0; i < 4 && bAllWritten; ++i)
        bAllWritten = output.write(block.data(), int(block.size()));
    QVERIFY(!bAllWritten);
    QVERIFY(!output.ok());
    QVERIFY(output.fileInfo().dataSize() < 4ull * 192000);
    QVERIFY(!output.close());
}

void TestWaveOutput::testCreateFailure()
{
    const QString path = m_dir.filePath("no/such/folder/out.wav");
    // The constructor's messages for a folder that does not exist are captured from a child
    // process.
    const ChildResult child = runInChild([path] {
        WaveOutput output(local(path).constData(), Settings(48000, 2, 1, 16), QString(), MTools::Handle<EBUInfo>(),
                          true);
    });
    QVERIFY(child.err.contains(("WaveOutput: create error of the " + path + "\n").toLocal8Bit()));
    QVERIFY(child.err.contains(("Can not create the ouput file:  \"" + path + "\"").toLocal8Bit()));

    WaveOutput output(local(path).constData(), Settings(48000, 2, 1, 16), QString(), MTools::Handle<EBUInfo>(), true);
    float x[2] = {0.5f, 0.5f};
    QVERIFY(!output.ok());
    QVERIFY(!output.write(x, 2));
    // Both write overloads, floats and raw bytes, are refused while no file is open.
    QVERIFY(!output.write(reinterpret_cast<char*>(x), 8));
    QVERIFY(!output.close());
    // A later create on a valid path recovers the same object.
    QVERIFY(output.create(local(m_dir.filePath("recovered.wav")).constData()));
    QVERIFY(output.write(x, 2));
    QVERIFY(output.close());
}

// Code 32 (floats) is written under the IEEE float tag, and ffmpeg reads back the very floats.
void TestWaveOutput::testFloatFormat()
{
    const QString path = m_dir.filePath("float.wav");
    std::vector<float> samples = sweep(1000);
    // The float code is set only after this first file is closed, and the next create takes it.
    WaveOutput output(local(m_dir.filePath("scratch.wav")).constData(), Settings(48000, 1, 1, 32), QString(),
                      MTools::Handle<EBUInfo>(), true);
    QVERIFY(output.close());
    output.setSettings(Settings(48000, 1, 32, 32));
    QVERIFY(output.create(local(path).constData()));
    QVERIFY(output.write(samples.data(), 1000));
    QVERIFY(output.close());
    QVERIFY(sndfileInfo(path).contains("WAVE_FORMAT_IEEE_FLOAT"));
    const auto decoded =
        TestKit::runTool("ffmpeg", {"-v", "error", "-i", path, "-f", "f32le", "-c:a", "pcm_f32le", "-"});
    // The comparison is bit for bit, including the sweep's values beyond ±1, so floats are neither
    // clipped nor rescaled.
    QCOMPARE(decoded.out, QByteArray(reinterpret_cast<const char*>(samples.data()), 4000));
}

// Timecodes use the record's rate, else the production's; an unset rate (-1) never counts backwards.
void TestWaveOutput::testTimecodes()
{
    const QString path = m_dir.filePath("tc.wav");
    // 96000 samples are one second of stereo at 48 kHz.
    std::vector<float> second(48000 * 2, 0.0f);
    {
        WaveOutput output(local(path).constData(), Settings(48000, 2, 1, 16), QString(), MTools::Handle<EBUInfo>(),
                          true);
        QCOMPARE(output.fps(), -1.0f);
        QVERIFY(output.write(second.data(), int(second.size())));
        QVERIFY(output.write(second.data(), 48000));
        // With the rate unset, 1.5 s reads as 1 s and 15 frames, which is 30 frames per second.
        QCOMPARE(output.duration(), QString("00:00:01:15"));
        QCOMPARE(output.timecode(24000), QString("00:00:00:15"));
        QCOMPARE(output.start(), QString("00:00:00:00"));
        QVERIFY(output.close());
    }
    MTools::Handle<EBUInfo> info(new EBUInfo(48000ll * 3600, 25.0f));
    WaveOutput output(local(path).constData(), Settings(48000, 2, 1, 16), QString(), info, false);
    // The record's 3600 × 48000 samples make the start exactly one hour.
    QCOMPARE(output.start(), QString("01:00:00:00"));
    // At 25 fps half a second is 12.5 frames and shows as 12.
    QCOMPARE(output.timecode(24000), QString("00:00:00:12"));
    QVERIFY(output.write(second.data(), int(second.size())));
    QCOMPARE(output.duration(), QString("00:00:01:00"));
    QVERIFY(output.close());
    // Without makeEbuInfo the given record is written as it is.
    const QString meta = toolOut("sndfile-metadata-get", {"--bext-description", "--bext-coding-hist", path});
    QVERIFY2(meta.contains("sSPEED=25") && !meta.contains("A=PCM"), qPrintable(meta));

    // No record at all: no bext chunk.
    const QString plain = m_dir.filePath("plain.wav");
    WaveOutput bare(local(plain).constData(), Settings(48000, 2, 1, 16), QString(), MTools::Handle<EBUInfo>(), false);
    QVERIFY(bare.write(second.data(), 9600));
    // 9600 samples are 4800 frames, 0.1 s, which shows as 3 frames at 30 per second.
    QCOMPARE(bare.duration(), QString("00:00:00:03"));
    QVERIFY(bare.close());
    // The first chunk after the RIFF header is fmt, so no bext was written.
    QCOMPARE(runJson(kChunkDump, plain).value("chunks").toArray().at(0).toArray().at(0).toString(), QString("fmt "));
    QVERIFY(sizesClean(sndfileInfo(plain)));
}

// Paths with '#', '%' and '?' stay whole; the destructor closes an open file.
void TestWaveOutput::testDestructorClosesAndPaths()
{
    const QString path = m_dir.filePath("we#ird %41 name?.wav");
    std::vector<float> samples = signal(300, 2);
    {
        WaveOutput output(local(path).constData(), Settings(48000, 2, 1, 16), QString(), MTools::Handle<EBUInfo>(),
                          true);
        // The local path survives the round trip through a URL with '#', '%' and '?' intact.
        QCOMPARE(output.fileInfo().url().toLocalFile(), path);
        QVERIFY(output.write(samples.data(), 600));
        const QString side = m_dir.filePath("side.levl");
        // The envelope can be saved to a side file while the main file is still open.
        QVERIFY(output.saveEnvelope(local(side).constData()));
        QCOMPARE(int(le32(readAll(side), 28)), 1);
    }
    // The destructor closed the file: its sizes agree, and all 300 frames and both envelope pairs
    // are present.
    const QJsonObject dump = runJson(kChunkDump, path);
    QCOMPARE(dump.value("riff").toInt(), dump.value("length").toInt() - 8);
    QCOMPARE(chunk(dump, "data").at(2).toInt(), 1200);
    QCOMPARE(dump.value("levl").toObject().value("frames").toInt(), 2);
}

TRELVANIC_TEST_MAIN(TestWaveOutput)
#include "tst_waveoutput.moc"
