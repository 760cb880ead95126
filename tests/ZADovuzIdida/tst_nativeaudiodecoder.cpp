#include "EndOfDataWriters.h"
#include "InjectedFaults.h"
#include "MediaTestKit.h"
#include "SelfRun.h"
#include "TestMain.h"

#include <ZADovuzIdida/CoreLender.h>
#include <ZADovuzIdida/MediaCommon.h>
#include <ZADovuzIdida/MediaSearchDialog.h>
#include <ZADovuzIdida/Native/DigestingReader.h>
#include <ZADovuzIdida/Native/FfmpegDecoder.h>
#include <ZADovuzIdida/Native/MediaStatus.h>
#include <ZADovuzIdida/Native/PassReads.h>
#include <ZADovuzIdida/NativeAudioDecoder.h>

#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace ZADovuzIdida;

namespace {

// Reads the whole file through the batch worker's protocol.
std::vector<float> decodeAll(NativeAudioDecoder& decoder, const QString& path, int rate, int bits, int channels)
{
    std::vector<float> samples;
    std::vector<float> block(32000);
    decoder.setFile(path, rate, bits, channels);
    for (;;) {
        const int got = decoder.read(block.data(), int(block.size()));
        if (got <= 0)
            break;
        samples.insert(samples.end(), block.begin(), block.begin() + got);
    }
    decoder.finish();
    return samples;
}

std::vector<qint16> referenceS16(const QString& path, int rate, bool mono)
{
    QStringList args{"-v", "error", "-i", path, "-map", "0:a:0"};
    if (mono)
        args << "-af" << QString("pan=stereo|c0=c0|c1=c0,aresample=%1").arg(rate);
    else
        args << "-ac"
             << "2"
             << "-ar" << QString::number(rate);
    args << "-f"
         << "s16le"
         << "-";
    const TestKit::ToolResult result = TestKit::runTool("ffmpeg", args);
    std::vector<qint16> samples(size_t(result.out.size()) / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), result.out.constData(), samples.size() * 2);
    return result.exitCode == 0 ? samples : std::vector<qint16>();
}

// ffmpeg's own decode of path to interleaved floats, through the filter arguments given.
std::vector<float> referenceF32(const QString& path, const QStringList& filter = {})
{
    const TestKit::ToolResult result =
        TestKit::runTool("ffmpeg", QStringList{"-v", "error", "-i", path} + filter + QStringList{"-f", "f32le", "-"});
    std::vector<float> samples(size_t(result.out.size()) / sizeof(float));
    if (!samples.empty())
        std::memcpy(samples.data(), result.out.constData(), samples.size() * sizeof(float));
    return result.exitCode == 0 ? samples : std::vector<float>();
}

// The first sound track of a file as ffmpeg's decoder gives it: its rate, and the frames at that rate.
struct Reference
{
    int rate = 0;
    qint64 frames = -1;
};

// The references of files: ffprobe's decode of the first sound track of each, the runs side by side under one shell,
// each file's beside it with ".reference" appended.
QHash<QString, Reference> referencesOf(const QStringList& files)
{
    QByteArray list;
    for (const QString& file : files)
        list += QFile::encodeName(file) + '\0';
    QProcess shell;
    shell.start("sh", {"-c", QString("xargs -0 -P %1 -n 1 sh -c 'ffprobe -v error -select_streams a:0 -show_entries "
                                     "stream=sample_rate:frame=nb_samples -of compact \"$0\" > \"$0.reference\"'")
                                 .arg(std::max(QThread::idealThreadCount(), 1))});
    shell.write(list);
    shell.closeWriteChannel();
    shell.waitForFinished(600000);
    QHash<QString, Reference> references;
    for (const QString& file : files) {
        Reference reference;
        QFile told(file + ".reference");
        if (told.open(QIODevice::ReadOnly)) {
            reference.frames = 0;
            for (const QByteArray& line : told.readAll().split('\n')) {
                for (const QByteArray& field : line.split('|')) {
                    if (field.startsWith("nb_samples="))
                        reference.frames += field.mid(11).toLongLong();
                    else if (field.startsWith("sample_rate="))
                        reference.rate = field.mid(12).toInt();
                }
            }
        }
        told.remove();
        references.insert(file, reference);
    }
    return references;
}

// The bytes of a whole file with one kind of damage, cut or addition; kinds as in testEndOfData_data().
QByteArray endVariant(QByteArray bytes, const QString& kind)
{
    const int size = bytes.size();
    QByteArray noise(65536, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((quint32(i) * 2654435761u) >> 13);
    const QByteArray id3v1 = "TAG" + QByteArray("Title").leftJustified(30, '\0') +
                             QByteArray("Artist").leftJustified(30, '\0') +
                             QByteArray("Album").leftJustified(64, '\0') + '\x0c';
    if (kind.startsWith("cut"))
        return bytes.left(int(qint64(size) * kind.mid(3).toInt() / 100));
    if (kind == "short")
        return bytes.left(size - 7);
    if (kind == "zeros" || kind == "noise")
        return bytes.replace(size * 3 / 10, 65536, kind == "zeros" ? QByteArray(65536, '\0') : noise);
    if (kind == "zeros-end" || kind == "noise-end")
        return bytes.replace(size - 1024 - 65536, 65536, kind == "zeros-end" ? QByteArray(65536, '\0') : noise);
    if (kind == "id3v1")
        return bytes + id3v1;
    if (kind == "id3v2") {
        const QByteArray frame =
            QByteArray("TIT2") + QByteArray::fromHex("00000006") + QByteArray(2, '\0') + QByteArray("\0Title", 6);
        return bytes + "ID3" + QByteArray::fromHex("0400") + '\0' + QByteArray::fromHex("00000074") + frame +
               QByteArray(100, '\0');
    }
    if (kind == "ape") {
        QByteArray item = QByteArray::fromHex("0500000000000000") + QByteArray("Title\0Hello", 11);
        QByteArray fields(16, '\0');
        qToLittleEndian<quint32>(2000, fields.data());
        qToLittleEndian<quint32>(quint32(item.size() + 32), fields.data() + 4);
        qToLittleEndian<quint32>(1, fields.data() + 8);
        QByteArray header = "APETAGEX" + fields + QByteArray(8, '\0');
        qToLittleEndian<quint32>(0xA0000000u, header.data() + 20);
        return bytes + header + item + "APETAGEX" + fields + QByteArray(8, '\0');
    }
    if (kind == "lyrics")
        return bytes + "LYRICSBEGININD0000210LYR00012[00:01]hello000041LYRICS200" + id3v1;
    if (kind == "junk")
        return bytes + noise.left(3000);
    return bytes;
}
double soxRmsLevel(const QString& path)
{
    const QRegularExpressionMatch match =
        QRegularExpression("RMS lev dB\\s+(\\S+)").match(TestKit::runTool("sox", {path, "-n", "stats"}).err);
    return match.hasMatch() ? match.captured(1).toDouble() : std::nan("");
}

// Lends up to a number of cores, after refusing a number of requests, and counts those held.
struct CountingLender : CoreLender
{
    explicit CountingLender(int nCores, int nRefusals = 0) : nFree(nCores), nRefused(nRefusals) {}
    bool lend() override
    {
        if (nRefused > 0 && nRefused-- > 0)
            return false;
        for (int n = nFree; n > 0;) {
            if (nFree.compare_exchange_weak(n, n - 1)) {
                ++nLent;
                return ++nHeld > 0;
            }
        }
        return false;
    }
    void giveBack(int nCores) override
    {
        nHeld -= nCores;
        nFree += nCores;
    }
    std::atomic<int> nFree;
    std::atomic<int> nRefused;
    std::atomic<int> nHeld{0};
    std::atomic<int> nLent{0};
};

} // namespace

class TestNativeAudioDecoder : public QObject
{
    Q_OBJECT

private:
    static constexpr int LongSeconds = 31;
    QTemporaryDir m_dir;
    struct EndRow
    {
        QString name;
        QString file;
        QString outcome;
        // Its frames as ffprobe decodes them, or where it can not: "ffmpeg", which calls a demuxer again that asks
        // it to, as ffprobe does not; "sox", which reads an AIFF that declares no sound and AU and W64 files ffprobe
        // refuses; "bare", ffmpeg's decode of the 16-bit samples after an AIFF's sound chunk header; "source", the
        // frames of the source.
        QString oracle = "ffprobe";
    };
    std::vector<EndRow> m_vecEndRows;
    QHash<QString, size_t> m_hashReferenceValues;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Thirty-one seconds of music and noise as WAV, three sections and a little, and encoded to name with args, once.
    QString longSource(const QString& name = "long.wav", const QStringList& args = {})
    {
        longSources({{name, args}});
        return name;
    }

    // The long source encoded to each name with its arguments, those not made yet side by side.
    void longSources(const QList<QPair<QString, QStringList>>& encodes)
    {
        if (!QFile::exists(path("long.wav")))
            ffmpeg(
                {"-f", "lavfi", "-i",
                 QString("aevalsrc=0.4*sin(2*PI*440*t)*sin(PI*t)+0.2*sin(2*PI*3111*t*t):s=44100:d=%1").arg(LongSeconds),
                 "-f", "lavfi", "-i", QString("anoisesrc=c=pink:a=0.2:d=%1:seed=1").arg(LongSeconds), "-filter_complex",
                 "amix=inputs=2,pan=stereo|c0=c0|c1=0.5*c0+0.1*c1", path("long.wav")});
        QList<QStringList> runs;
        for (const auto& encode : encodes) {
            if (!QFile::exists(path(encode.first)))
                runs << QStringList{"-i", path("long.wav")} + encode.second + QStringList{path(encode.first)};
        }
        ffmpegSideBySide(runs);
    }

    // How many values ffmpeg decodes of file as 32-bit floats, once for each file.
    size_t referenceValues(const QString& file)
    {
        if (!m_hashReferenceValues.contains(file))
            m_hashReferenceValues.insert(file, referenceF32(path(file)).size());
        return m_hashReferenceValues.value(file);
    }

    // Writes name: the bytes of file with replacement over them from at on, or cut there where replacement is empty
    // (at counts from the end where it is negative).
    void alter(const QString& file, const QString& name, qint64 at, const QByteArray& replacement = {})
    {
        QByteArray bytes = MediaKit::readAll(path(file));
        QVERIFY(!bytes.isEmpty());
        at = at < 0 ? bytes.size() + at : at;
        bytes = replacement.isEmpty() ? bytes.left(int(at)) : bytes.replace(int(at), replacement.size(), replacement);
        QVERIFY(MediaKit::writeFile(path(name), bytes));
    }

    // Six seconds of music and noise as a 24-bit WAV, once.
    QString endSource()
    {
        if (!QFile::exists(path("end-source.wav")))
            ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.4*sin(2*PI*440*t)*sin(PI*t)+0.2*sin(2*PI*3111*t*t):s=44100:d=6",
                    "-f", "lavfi", "-i", "anoisesrc=c=pink:a=0.2:d=6:seed=7", "-filter_complex",
                    "amix=inputs=2,pan=stereo|c0=c0|c1=0.5*c0+0.1*c1", "-c:a", "pcm_s24le", path("end-source.wav")});
        return "end-source.wav";
    }

    void addEndRow(const QString& name, const QString& file, const QString& outcome, const QString& oracle = "ffprobe")
    {
        m_vecEndRows.push_back({name, file, outcome, oracle});
    }

    // Whole files as real muxers write them, whose timestamps, durations and other streams are no evidence of a cut
    // or damage; and their neighbours in bytes.
    void addRealMuxerRows()
    {
        const QString source = path(endSource());
        const QStringList video{"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=6"};
        const QString gap = "aselect='not(between(t,2,3))'";
        QVERIFY(MediaKit::writeFile(path("six.srt"), "1\n00:00:00,000 --> 00:00:09,000\nLonger than the sound\n\n"));
        const struct
        {
            const char* name;
            const char* file;
            QStringList args;
        } muxed[] = {
            {"FLV, AAC sound only", "aac.flv", {"-i", source, "-c:a", "aac"}},
            {"FLV video with AAC", "video-aac.flv",
             video + QStringList{"-i", source, "-c:v", "flv1", "-c:a", "aac", "-shortest"}},
            {"FLV video with MP3", "video-mp3.flv",
             video + QStringList{"-i", source, "-c:v", "flv1", "-c:a", "libmp3lame", "-shortest"}},
            {"TS recording", "one.ts",
             video + QStringList{"-i", source, "-c:v", "mpeg2video", "-c:a", "mp2", "-shortest"}},
            {"Matroska video, its clock starting at 7 s", "offset.mkv",
             video + QStringList{"-i", source, "-c:v", "mpeg4", "-c:a", "libvorbis", "-shortest", "-output_ts_offset",
                                 "7"}},
            {"WebM video, its clock starting at 5 s", "offset.webm",
             video + QStringList{"-i", source, "-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libvorbis",
                                 "-shortest", "-output_ts_offset", "5"}},
            {"Matroska video, a subtitle outlasting the sound", "subtitled.mkv",
             video + QStringList{"-i", source, "-i", path("six.srt"), "-map", "0:v", "-map", "1:a", "-map", "2:s",
                                 "-c:v", "mpeg4", "-c:a", "libvorbis", "-c:s", "srt"}},
            {"Matroska video with an attachment", "attached.mkv",
             video + QStringList{"-i", source, "-c:v", "mpeg4", "-c:a", "libvorbis", "-shortest", "-attach",
                                 path("six.srt"), "-metadata:s:t", "mimetype=application/x-subrip"}},
            {"Matroska sound with a gap of 1 s", "gap.mka", {"-i", source, "-af", gap, "-c:a", "libvorbis"}},
            {"WebM video with a gap of 1 s in its sound", "gap.webm",
             video + QStringList{"-i", source, "-af", gap, "-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libopus",
                                 "-shortest"}},
            {"MP4 video with a gap of 1 s in its sound", "gap.mp4",
             video + QStringList{"-i", source, "-af", gap, "-c:v", "mpeg4", "-c:a", "aac", "-shortest"}},
            {"M4A, an edit list skipping its first second",
             "edited.m4a",
             {"-ss", "1", "-i", path("end.m4a"), "-c", "copy"}},
            {"MP4 video, its sound starting at 2 s", "late.mp4",
             video + QStringList{"-itsoffset", "2", "-i", source, "-c:v", "mpeg4", "-c:a", "aac"}},
            {"Matroska video, its sound starting at 2 s", "late.mkv",
             video + QStringList{"-itsoffset", "2", "-i", source, "-c:v", "mpeg4", "-c:a", "libvorbis"}},
            {"Ogg Vorbis of 3 s", "short.ogg", {"-i", source, "-t", "3"}},
            {"Ogg Vorbis of 6 s of noise",
             "noise.ogg",
             {"-f", "lavfi", "-i", "anoisesrc=c=pink:r=44100:a=0.2:d=6:seed=3", "-ac", "2"}},
            {"Ogg Opus of 3 s", "short.opus", {"-i", source, "-t", "3"}},
            {"Ogg Opus of 6 s of noise",
             "noise.opus",
             {"-f", "lavfi", "-i", "anoisesrc=c=pink:a=0.2:d=6:seed=3", "-ac", "2"}},
        };
        QList<QStringList> runs;
        for (const auto& file : muxed) {
            runs << file.args + QStringList{path(file.file)};
            addEndRow(file.name, file.file, "none");
        }
        ffmpegSideBySide(runs);
        ffmpeg({"-i", path("one.ts"), "-c", "copy", "-output_ts_offset", "100", path("moved.ts")});
        addEndRow("TS recording, its clock moved", "moved.ts", "none");
        // Two recordings joined, as a capture resumed or a radio stream of two songs is: the clock leaps or starts
        // again, a chained Ogg stream restarts its own.
        const QList<QStringList> joined{
            {"TS, two recordings joined, the clock leaping", "one.ts", "moved.ts", "leaping.ts"},
            {"TS, two recordings joined, the clock starting again", "one.ts", "one.ts", "again.ts"},
            {"chained Ogg Vorbis, the longer song first", "noise.ogg", "short.ogg", "chained.ogg"},
            {"chained Ogg Opus", "short.opus", "noise.opus", "chained.opus"}};
        for (const QStringList& parts : joined) {
            QVERIFY(MediaKit::writeFile(path(parts[3]),
                                        MediaKit::readAll(path(parts[1])) + MediaKit::readAll(path(parts[2]))));
            addEndRow(parts[0], parts[3], "none");
        }
        // Bytes after a whole bare AAC stream: stray ones are no frame; the beginning of a header is one cut short.
        const QByteArray aac = MediaKit::readAll(path("end.aac"));
        for (const int stray : {1, 4, 9}) {
            const QString name = QString("stray%1.aac").arg(stray);
            QVERIFY(MediaKit::writeFile(path(name), endVariant(aac, "junk").left(aac.size() + stray)));
            addEndRow(QString::asprintf("bare AAC, %d stray bytes after it", stray), name, "none");
        }
        QVERIFY(MediaKit::writeFile(path("header-cut.aac"), aac + aac.left(3)));
        addEndRow("bare AAC, ending 3 bytes into a frame's header", "header-cut.aac", "cut");
    }

    static void ffmpeg(const QStringList& args) { QVERIFY2(MediaKit::ffmpeg(args), qPrintable(args.join(' '))); }

    // Runs of ffmpeg that need nothing of each other, side by side.
    static void ffmpegSideBySide(const QList<QStringList>& runs)
    {
        const int side = std::max(QThread::idealThreadCount(), 1);
        std::vector<std::unique_ptr<QProcess>> processes;
        const auto finish = [&processes](const QStringList& args) {
            QProcess& process = *processes.front();
            QVERIFY2(process.waitForFinished(300000) && process.exitCode() == 0,
                     qPrintable(args.join(' ') + process.readAllStandardError()));
            processes.erase(processes.begin());
        };
        for (int i = 0; i < runs.size(); ++i) {
            if (int(processes.size()) == side)
                finish(runs[i - side]);
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->start("ffmpeg",
                                    QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + runs[i]);
        }
        for (int i = runs.size() - int(processes.size()); i < runs.size(); ++i)
            finish(runs[i]);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString tone = "sine=f=440:r=48000:d=2";
        ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.3*sin(2*PI*440*t)|0.2*sin(2*PI*660*t):s=48000:d=2", "-c:a",
                "pcm_s16le", path("stereo.wav")});
        ffmpeg({"-f", "lavfi", "-i", tone, "-c:a", "pcm_s16le", path("mono.wav")});
        for (const char* codec : {"flac", "mp3", "ogg", "opus", "m4a"})
            ffmpeg({"-i", path("stereo.wav"), path("stereo.") + codec});
        ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-f", "lavfi", "-i", tone, "-c:v",
                "mpeg4", "-c:a", "aac", "-shortest", path("video.mp4")});
        ffmpeg({"-f", "lavfi", "-i",
                "aevalsrc=0.6*sin(2*PI*300*t)|0.5*sin(2*PI*400*t)|0.4*sin(2*PI*500*t)|0.2*sin(2*PI*60*t)|"
                "0.5*sin(2*PI*700*t)|0.5*sin(2*PI*800*t):c=5.1:s=44100:d=2",
                "-c:a", "flac", path("surround.flac")});
        // Every channel at nearly full scale, in phase.
        const QString loud = QString("|0.99*sin(2*PI*440*t)").repeated(6).mid(1);
        ffmpeg({"-f", "lavfi", "-i", "aevalsrc=" + loud + ":c=5.1:s=44100:d=2", "-c:a", "flac",
                path("loud-surround.flac")});
        QVERIFY(MediaKit::writeFile(path("notes.txt"), "just some words, no sound\n"));
        // An MP3 in free format, whose frames FFmpeg can not decode; a video without a sound track.
        QCOMPARE(
            TestKit::runTool("lame", {"--silent", "--freeformat", "-b", "320", path("stereo.wav"), path("free.mp3")})
                .exitCode,
            0);
        ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-c:v", "mpeg4", path("mute.mp4")});
        QVERIFY(TestKit::patchWavFormat(path("stereo.wav"), path("hugerate.wav"), 603987776, 2));
        QVERIFY(TestKit::patchWavFormat(path("stereo.wav"), path("lowrate.wav"), 999, 2));
        QVERIFY(TestKit::patchWavFormat(path("stereo.wav"), path("channels.wav"), 48000, 65));
    }

    // The decoded samples match ffmpeg's own 16-bit conversion within 2 LSB, and the length within a few frames;
    // mono sources reach both channels at unity, surround sources the level of ffmpeg's mix, never above full scale.
    void testAgainstFfmpeg()
    {
        const QList<QPair<QString, int>> cases{
            {"stereo.wav", 44100}, {"stereo.wav", 48000},    {"stereo.flac", 44100},       {"stereo.mp3", 44100},
            {"stereo.ogg", 44100}, {"stereo.opus", 44100},   {"stereo.m4a", 44100},        {"video.mp4", 44100},
            {"mono.wav", 44100},   {"surround.flac", 48000}, {"loud-surround.flac", 44100}};
        for (const auto& c : cases) {
            const QString file = c.first;
            const int rate = c.second;
            NativeAudioDecoder decoder;
            QSignalSpy errors(&decoder, SIGNAL(error(QString)));
            const std::vector<float> decoded = decodeAll(decoder, path(file), rate, 16, 2);
            const std::vector<qint16> reference =
                referenceS16(path(file), rate, file == "video.mp4" || file == "mono.wav");
            QCOMPARE(errors.count(), 0);
            QVERIFY(reference.size() > size_t(rate));
            const long frameDifference = long(decoded.size() / 2) - long(reference.size() / 2);
            QVERIFY2(std::abs(frameDifference) <= 4, qPrintable(file + ": " + QString::number(frameDifference)));
            double worst = 0;
            double peak = 0;
            for (size_t i = 0; i < std::min(decoded.size(), reference.size()); ++i) {
                worst = std::max(worst, std::fabs(decoded[i] * 32768.0 - reference[i]));
                peak = std::max(peak, std::fabs(double(decoded[i])));
            }
            QVERIFY2(worst <= 2 && peak > 0.05 && peak <= 1.0,
                     qPrintable(QString("%1: %2 LSB, peak %3").arg(file).arg(worst).arg(peak)));
        }
    }

    // The peak of a 16-bit WAV is sox's maximum amplitude; the frame count is ffprobe's length at the new rate.
    void testPeakAndFrameCount()
    {
        NativeAudioDecoder decoder;
        float peak = 0;
        for (float sample : decodeAll(decoder, path("mono.wav"), 48000, 16, 2))
            peak = std::max(peak, std::fabs(sample));
        const QRegularExpressionMatch match = QRegularExpression("Maximum amplitude:\\s+([0-9.]+)")
                                                  .match(TestKit::runTool("sox", {path("mono.wav"), "-n", "stat"}).err);
        QVERIFY(match.hasMatch());
        QVERIFY2(std::fabs(peak - match.captured(1).toDouble()) < 1.0 / 32768 + 1e-6, qPrintable(match.captured(1)));

        const QStringList stream{"-select_streams", "a:0"};
        const qint64 durationTs = MediaKit::probe("stream=duration_ts", path("stereo.flac"), stream).toLongLong();
        const int sourceRate = MediaKit::probe("stream=sample_rate", path("stereo.flac"), stream).toInt();
        QVERIFY(durationTs > 0 && sourceRate > 0);
        const qint64 frames = qint64(decodeAll(decoder, path("stereo.flac"), 22050, 16, 2).size() / 2);
        QVERIFY2(std::abs(frames - durationTs * 22050 / sourceRate) <= 2, qPrintable(QString::number(frames)));
    }

    void testBitDepths_data()
    {
        QTest::addColumn<QString>("file");
        ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.3*sin(2*PI*440*t)|0.2*sin(2*PI*661*t):s=48000:d=1", "-c:a",
                "pcm_s24le", path("deep.wav")});
        ffmpeg({"-f", "lavfi", "-i", "aevalsrc=2*sin(2*PI*440*t)|1.5*sin(2*PI*661*t):s=48000:d=1", "-c:a", "pcm_f32le",
                path("over.wav")});
        QTest::newRow("24 bits") << "deep.wav";
        QTest::newRow("floats above full scale") << "over.wav";
    }

    // Whatever the bits asked for, the floats are ffmpeg's of the source: finer steps than the bits and values above
    // full scale are kept.
    void testBitDepths()
    {
        QFETCH(QString, file);
        const std::vector<float> reference = referenceF32(path(file));
        QVERIFY(reference.size() == 2 * 48000);
        for (int bits : {8, 16, 24, 32}) {
            NativeAudioDecoder decoder;
            QVERIFY2(decodeAll(decoder, path(file), 48000, bits, 2) == reference, qPrintable(QString::number(bits)));
        }
    }

    // Opus fills a pause after noise with denormal values, which cost a decoder three times the time: they come out
    // as zeros, everything else as ffmpeg decodes it.
    void testPauseWithoutDenormals()
    {
        ffmpeg({"-f", "lavfi", "-i", "anoisesrc=c=pink:r=48000:a=0.5:d=1:seed=1,apad=whole_dur=3", "-ac", "2", "-c:a",
                "libopus", "-b:a", "128k", path("pause.opus")});
        const std::vector<float> reference = referenceF32(path("pause.opus"));
        const auto isDenormal = [](float value) { return std::fpclassify(value) == FP_SUBNORMAL; };
        QVERIFY(std::count_if(reference.begin(), reference.end(), isDenormal) > 1000);

        FfmpegDecoder decoder;
        QCOMPARE(decoder.open(path("pause.opus")), 0);
        QCOMPARE(decoder.setOutputFormat(48000, FfmpegDecoder::SampleFormat::F32), 0);
        std::vector<float> decoded;
        std::vector<float> block(2 * 4096);
        for (int got; (got = decoder.read(block.data(), 4096)) > 0;)
            decoded.insert(decoded.end(), block.begin(), block.begin() + 2 * got);
        QCOMPARE(decoded.size(), reference.size());
        QCOMPARE(std::count_if(decoded.begin(), decoded.end(), isDenormal), 0L);
        for (size_t i = 0; i < decoded.size(); ++i)
            QVERIFY2(std::fabs(decoded[i] - reference[i]) < 1e-30f, qPrintable(QString::number(i)));
    }

    void testMixDown_data()
    {
        QTest::addColumn<QString>("file");
        // The mix's gain over the first channel.
        QTest::addColumn<double>("gain");
        // A 1-kHz sine at -6 dBFS.
        const auto sine = [this](const QString& name, const QStringList& channels) {
            const QStringList args = QStringList{"-n", "-r", "44100", "-b", "24"} + channels +
                                     QStringList{path(name), "synth", "1", "sine", "1000", "gain", "-6"};
            QVERIFY2(TestKit::runTool("sox", args).exitCode == 0, qPrintable(name));
        };
        sine("sine-mono.wav", {"-c", "1"});
        sine("sine-equal.wav", {"-c", "2"});
        QVERIFY(
            TestKit::runTool("sox", {path("sine-equal.wav"), path("sine-opposite.wav"), "remix", "1", "1i"}).exitCode ==
            0);
        // Floats at +6 and +3.5 dBFS.
        ffmpeg({"-f", "lavfi", "-i", "aevalsrc=2*sin(2*PI*1000*t)|1.5*sin(2*PI*1000*t):s=44100:d=1", "-c:a",
                "pcm_f32le", path("sine-over.wav")});
        QTest::newRow("mono source") << "sine-mono.wav" << 1.0;
        QTest::newRow("equal channels") << "sine-equal.wav" << 1.0;
        QTest::newRow("opposite channels") << "sine-opposite.wav" << 0.0;
        QTest::newRow("channels above full scale") << "sine-over.wav" << 0.875;
    }

    // Mixed to one channel, a pair becomes its mean: a mono source or equal channels keep their level (sox's) and
    // shape (ffmpeg's decode), opposite channels cancel, values above full scale stay; one float per frame.
    void testMixDown()
    {
        QFETCH(QString, file);
        QFETCH(double, gain);
        NativeAudioDecoder decoder;
        const std::vector<float> mixed = decodeAll(decoder, path(file), 44100, 16, 1);
        const std::vector<float> first = referenceF32(path(file), {"-af", "pan=mono|c0=c0"});
        QCOMPARE(mixed.size(), size_t(44100));
        QCOMPARE(first.size(), mixed.size());
        double error = 0.0;
        double power = 0.0;
        double mixedPower = 0.0;
        for (size_t i = 0; i < mixed.size(); ++i) {
            error += std::pow(mixed[i] - gain * first[i], 2);
            power += std::pow(first[i], 2);
            mixedPower += std::pow(mixed[i], 2);
        }
        const double distortion = 10.0 * std::log10(error / power);
        QVERIFY2(distortion < -90.0, qPrintable(QString("%1 dB").arg(distortion)));
        const double level = 10.0 * std::log10(mixedPower / double(mixed.size()));
        QVERIFY2(gain != 1.0 || std::fabs(level - soxRmsLevel(path(file))) < 0.02, qPrintable(QString::number(level)));
    }

    void testSourcePeak_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        // Decoded to one plane a channel, the louder second.
        ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.2*sin(2*PI*440*t)|0.5*sin(2*PI*660*t):s=44100:d=2",
                path("right-louder.mp3")});
        QTest::newRow("stereo WAV, mixed to mono") << "stereo.wav" << 48000 << 1;
        QTest::newRow("MP3 louder on the right, mixed to mono") << "right-louder.mp3" << 44100 << 1;
        QTest::newRow("MP3, resampled and mixed to mono") << "stereo.mp3" << 44100 << 1;
        QTest::newRow("surround FLAC") << "surround.flac" << 44100 << 2;
        QTest::newRow("surround FLAC, mixed to mono") << "surround.flac" << 44100 << 1;
    }

    // The source's peak is the largest magnitude of its own channels at its own rate, as ffmpeg's statistics of the
    // source give it, whatever the mix and the rate of the output.
    void testSourcePeak()
    {
        QFETCH(QString, file);
        QFETCH(int, rate);
        QFETCH(int, channels);
        NativeAudioDecoder decoder;
        float mixedPeak = 0.0f;
        for (const float value : decodeAll(decoder, path(file), rate, 16, channels))
            mixedPeak = std::max(mixedPeak, std::fabs(value));
        const QByteArray stats =
            TestKit::runTool("ffmpeg", {"-v", "info", "-i", path(file), "-af", "astats", "-f", "null", "-"}).err;
        const QRegularExpressionMatch match =
            QRegularExpression("Overall\\s.*?Peak level dB: (\\S+)", QRegularExpression::DotMatchesEverythingOption)
                .match(QString::fromUtf8(stats));
        QVERIFY(match.hasMatch());
        const double level = 20.0 * std::log10(decoder.sourcePeak());
        QVERIFY2(std::fabs(level - match.captured(1).toDouble()) < 0.001,
                 qPrintable(QString("%1 dB against %2").arg(level).arg(match.captured(1))));
        QVERIFY2(decoder.sourcePeak() > mixedPeak * 1.05f, qPrintable(QString::number(mixedPeak)));
    }

    void testLoneChannelPeak_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        // Each channel at a level of its own, at the output's rate.
        QTest::newRow("stereo WAV") << "stereo.wav" << 48000 << 2;
        QTest::newRow("stereo WAV, mixed to mono") << "stereo.wav" << 48000 << 1;
        QTest::newRow("mono WAV, mixed to mono") << "mono.wav" << 48000 << 1;
        QTest::newRow("surround FLAC") << "surround.flac" << 44100 << 2;
        QTest::newRow("surround FLAC, mixed to mono") << "surround.flac" << 44100 << 1;
    }

    // The loudest that one channel alone comes out at is the peak of the output of the source with every other
    // channel silenced, the loudest such one.
    void testLoneChannelPeak()
    {
        QFETCH(QString, file);
        QFETCH(int, rate);
        QFETCH(int, channels);
        NativeAudioDecoder decoder;
        decodeAll(decoder, path(file), rate, 32, channels);
        const int sourceChannels = TestKit::runTool("ffprobe", {"-v", "error", "-show_entries", "stream=channels",
                                                                "-of", "csv=p=0", path(file)})
                                       .out.trimmed()
                                       .toInt();
        float expected = 0.0f;
        for (int kept = 0; kept < sourceChannels; ++kept) {
            QStringList values;
            for (int c = 0; c < sourceChannels; ++c)
                values << (c == kept ? QString("val(%1)").arg(c) : QString("0"));
            const QString alone = path(QString("%1-alone-%2.flac").arg(QTest::currentDataTag()).arg(kept));
            ffmpeg({"-y", "-i", path(file), "-af", "aeval=" + values.join('|') + ":c=same", alone});
            NativeAudioDecoder aloneDecoder;
            for (const float value : decodeAll(aloneDecoder, alone, rate, 32, channels))
                expected = std::max(expected, std::fabs(value));
        }
        QVERIFY(expected > 0.0f);
        QVERIFY2(std::fabs(decoder.loneChannelPeak() / expected - 1.0f) < 1e-4f,
                 qPrintable(QString("%1 against %2").arg(decoder.loneChannelPeak()).arg(expected)));
    }

    // Reads ask count/2 frames, keep 0 at the end, and two passes are identical.
    void testProtocol()
    {
        NativeAudioDecoder decoder;
        QSignalSpy errors(&decoder, SIGNAL(error(QString)));
        std::vector<float> block(32001);
        QCOMPARE(decoder.read(block.data(), 100), 0);

        decoder.setFile(path("stereo.wav"), 48000, 16, 2);
        QCOMPARE(decoder.read(block.data(), 1), 0);
        QCOMPARE(decoder.read(block.data(), 7), 6);
        QCOMPARE(decoder.read(block.data(), 32000), 32000);
        decoder.setFile(path("stereo.wav"), 48000, 16, 1);
        QCOMPARE(decoder.read(block.data(), 32000), 16000);
        int total = 16000;
        for (int got; (got = decoder.read(block.data(), 32000)) > 0;)
            total += got;
        QCOMPARE(total, 96000);
        QCOMPARE(decoder.read(block.data(), 32000), 0);
        QCOMPARE(decoder.read(block.data(), 32000), 0);
        decoder.finish();
        QCOMPARE(decoder.read(block.data(), 32000), 0);
        QCOMPARE(decoder.path(), path("stereo.wav"));

        const std::vector<float> first = decodeAll(decoder, path("stereo.mp3"), 44100, 24, 2);
        const std::vector<float> second = decodeAll(decoder, path("stereo.mp3"), 44100, 24, 2);
        QVERIFY(!first.empty());
        QVERIFY(first == second);
        QCOMPARE(errors.count(), 0);
    }

    // Garbage in the middle of a file costs only the damaged frames; decoding goes on to the end.
    void testDamagedPacket()
    {
        for (const QString& file : QStringList{"stereo.flac", "stereo.mp3"}) {
            QByteArray bytes = MediaKit::readAll(path(file));
            for (int i = 0; i < 400; ++i)
                bytes[bytes.size() / 2 + i] = char((i * 37) ^ 0x5a);
            QVERIFY(MediaKit::writeFile(path("damaged-" + file), bytes));
            NativeAudioDecoder decoder;
            QSignalSpy errors(&decoder, SIGNAL(error(QString)));
            const size_t intact = decodeAll(decoder, path(file), 44100, 16, 2).size();
            const size_t survived = decodeAll(decoder, path("damaged-" + file), 44100, 16, 2).size();
            QCOMPARE(errors.count(), 0);
            QVERIFY2(survived >= intact * 8 / 10,
                     qPrintable(QString("%1: %2 of %3").arg(file).arg(survived).arg(intact)));
        }
    }

    void testSections_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("channels");
        // Cores the threads may borrow, one per section decoded; -1: threads of their own.
        QTest::addColumn<int>("lendable");
        // A last frame or packet that begins in one section and ends in the next, as an excerpt of 20.00998 s has; its
        // neighbours end on a section's end, or wholly after one.
        QList<QPair<QString, QStringList>> encodes{{"long.flac", {}},
                                                   {"thirty.wav", {"-t", "30", "-c:a", "pcm_s24le"}},
                                                   {"mono-long.wav", {"-t", "25", "-ac", "1"}}};
        QList<QPair<QString, QString>> crossing;
        for (const int frames : {882440, 1323000, 886000}) {
            for (const char* codec : {"flac", "pcm_s16le", "pcm_s24le"}) {
                const QString name = QString("%1-%2.%3").arg(frames).arg(codec).arg(codec[0] == 'f' ? "flac" : "wav");
                encodes.append({name, {"-af", QString("atrim=end_sample=%1").arg(frames), "-c:a", codec}});
                crossing.append({QString("%1 frames, %2").arg(frames).arg(codec), name});
            }
        }
        longSources(encodes);
        QVERIFY(
            TestKit::runTool("flac", {"-s", "--no-seektable", "-f", "-o", path("untabled.flac"), path("thirty.wav")})
                .exitCode == 0);
        const QByteArray bytes = MediaKit::readAll(path("long.flac"));
        QVERIFY(MediaKit::writeFile(path("cut-long.flac"), bytes.left(bytes.size() * 3 / 4)));
        QTest::newRow("FLAC, 16 bits") << "long.flac" << 16 << 2 << -1;
        QTest::newRow("FLAC to mono, 32 bits") << "long.flac" << 32 << 1 << -1;
        QTest::newRow("24-bit WAV of whole sections, 24 bits") << "thirty.wav" << 24 << 2 << -1;
        QTest::newRow("mono WAV") << "mono-long.wav" << 16 << 2 << -1;
        QTest::newRow("FLAC without seek table") << "untabled.flac" << 24 << 2 << -1;
        QTest::newRow("FLAC cut short") << "cut-long.flac" << 16 << 2 << -1;
        QTest::newRow("FLAC on lent cores") << "long.flac" << 16 << 2 << 2;
        // Every core busy elsewhere: the reader's own decodes while it waits.
        QTest::newRow("FLAC, no core to lend") << "long.flac" << 16 << 2 << 0;
        for (const auto& file : crossing)
            QTest::newRow(qPrintable(file.first)) << file.second << 16 << 1 << 0;
    }

    // Decoded in sections on several threads, a file gives the same samples and errors as read from its start.
    void testSections()
    {
        QFETCH(QString, file);
        QFETCH(int, bits);
        QFETCH(int, channels);
        QFETCH(int, lendable);
        NativeAudioDecoder whole;
        QSignalSpy wholeErrors(&whole, SIGNAL(error(QString)));
        const std::vector<float> reference = decodeAll(whole, path(file), 44100, bits, channels);
        CountingLender lender(std::max(lendable, 0));
        NativeAudioDecoder sectioned;
        sectioned.setSectionThreads(3, lendable >= 0 ? &lender : nullptr);
        QSignalSpy errors(&sectioned, SIGNAL(error(QString)));
        const std::vector<float> samples = decodeAll(sectioned, path(file), 44100, bits, channels);
        QVERIFY(reference.size() > size_t(20 * 44100 * channels));
        QCOMPARE(samples.size(), reference.size());
        QVERIFY(samples == reference);
        QCOMPARE(errors.count(), wholeErrors.count());
        QCOMPARE(sectioned.sourcePeak(), whole.sourcePeak());
        QCOMPARE(sectioned.loneChannelPeak(), whole.loneChannelPeak());
        QCOMPARE(lender.nHeld.load(), 0);
        if (lendable <= 0)
            return;
        // A reader that stops after its first block: the threads decode what they may ahead of it, then hold no
        // core while they wait.
        NativeAudioDecoder stalled;
        stalled.setSectionThreads(1, &lender);
        stalled.setFile(path(file), 44100, bits, channels);
        std::vector<float> block(32000);
        QVERIFY(stalled.read(block.data(), int(block.size())) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(lender.nHeld.load(), 0, 60000);
        stalled.finish();
    }

    void testDamagedInSections_data()
    {
        QTest::addColumn<int>("lendable");
        QTest::addColumn<int>("refusals");
        QTest::addColumn<bool>("busy");
        // Flipped in the section at 10 s and in the middle.
        QByteArray bytes = MediaKit::readAll(path(longSource("long.flac")));
        for (const int at : {bytes.size() / 3, bytes.size() / 2}) {
            for (int i = at; i < at + 4096; ++i)
                bytes[i] = char(~bytes[i]);
        }
        QVERIFY(MediaKit::writeFile(path("damaged-long.flac"), bytes));
        QTest::newRow("cores lent at start") << 3 << 0 << false;
        QTest::newRow("cores lent late, every core busy") << 3 << 40 << true;
        QTest::newRow("no core to lend, every core busy") << 0 << 0 << true;
    }

    // Damage loses the same frames decoded in sections as read from the start and is counted, in every run.
    void testDamagedInSections()
    {
        QFETCH(int, lendable);
        QFETCH(int, refusals);
        QFETCH(bool, busy);
        NativeAudioDecoder whole;
        const std::vector<float> reference = decodeAll(whole, path("damaged-long.flac"), 44100, 16, 2);
        QVERIFY(whole.damagedPackets() > 0);
        std::vector<std::unique_ptr<QProcess>> vecBusy;
        for (int i = 0; busy && i < QThread::idealThreadCount(); ++i) {
            vecBusy.push_back(std::make_unique<QProcess>());
            vecBusy.back()->start("sh", {"-c", "while :; do :; done"});
        }
        for (int run = 0; run < 2; ++run) {
            CountingLender lender(lendable, refusals);
            NativeAudioDecoder sectioned;
            sectioned.setSectionThreads(3, &lender);
            const std::vector<float> samples = decodeAll(sectioned, path("damaged-long.flac"), 44100, 16, 2);
            QCOMPARE(samples.size(), reference.size());
            QVERIFY(samples == reference);
            QVERIFY(sectioned.damagedPackets() > 0);
        }
    }

    void testLossySections_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("rate");
        // Decoded in sections, or whole where a section could not give the same floats.
        QTest::addColumn<bool>("sectioned");
        // Every section decoded from its own entry point, none taken over by a decode from the start.
        QTest::addColumn<bool>("ownEntries");
        QTest::addColumn<bool>("busy");
        // A rate change, and a chained Ogg stream of other headers, each from 15 s on.
        longSources({{"music.mp3", {}},
                     {"music.ogg", {}},
                     {"music.opus", {}},
                     {"music.m4a", {}},
                     {"music.aac", {}},
                     {"vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "2"}},
                     {"small-frames.mp3", {"-ar", "8000", "-b:a", "8k"}},
                     {"short.mp3", {"-t", "8"}},
                     {"first.mp3", {"-t", "15"}},
                     {"second.mp3", {"-ss", "15", "-ar", "48000"}},
                     {"first.ogg", {"-t", "15"}},
                     {"second.ogg", {"-ss", "15", "-ac", "1", "-q:a", "8"}}});
        for (const char* kind : {"mp3", "ogg"}) {
            QVERIFY(MediaKit::writeFile(path("joined.") + kind, MediaKit::readAll(path("first.") + kind) +
                                                                    MediaKit::readAll(path("second.") + kind)));
        }
        // Garbage where the section at 10 s begins and in the middle of the next.
        QByteArray bytes = MediaKit::readAll(path("music.mp3"));
        for (const int at : {bytes.size() * 10 / LongSeconds - 300, bytes.size() / 2}) {
            for (int i = at; i < at + 700; ++i)
                bytes[i] = char((i * 37) ^ 0x5a);
        }
        QVERIFY(MediaKit::writeFile(path("damaged.mp3"), bytes));
        // A page of the Vorbis file at half its bytes damaged, which its demuxer passes over, and only it tells.
        QByteArray vorbis = MediaKit::readAll(path("music.ogg"));
        const int page = vorbis.indexOf("OggS", vorbis.size() / 2);
        QVERIFY(page > 0);
        for (int i = page + 100; i < page + 140; ++i)
            vorbis[i] = char(~vorbis[i]);
        QVERIFY(MediaKit::writeFile(path("page-damaged.ogg"), vorbis));
        QVERIFY(MediaKit::writeFile(path("cut-music.mp3"),
                                    MediaKit::readAll(path("music.mp3")).left(bytes.size() * 3 / 4)));
        QTest::newRow("MP3") << "music.mp3" << 44100 << true << true << false;
        QTest::newRow("MP3, every core busy") << "music.mp3" << 44100 << true << true << true;
        QTest::newRow("MP3 of variable rate, Xing header") << "vbr.mp3" << 44100 << true << true << false;
        QTest::newRow("MP3 of small frames") << "small-frames.mp3" << 8000 << true << true << false;
        QTest::newRow("MP3, damaged frames") << "damaged.mp3" << 44100 << true << true << false;
        QTest::newRow("MP3 cut short") << "cut-music.mp3" << 44100 << true << true << false;
        QTest::newRow("MP3 shorter than a section") << "short.mp3" << 44100 << false << false << false;
        QTest::newRow("MP3 changing its rate") << "joined.mp3" << 44100 << true << false << false;
        QTest::newRow("MP3 resampled") << "music.mp3" << 48000 << false << false << false;
        QTest::newRow("Vorbis") << "music.ogg" << 44100 << true << true << false;
        QTest::newRow("Vorbis, chained") << "joined.ogg" << 44100 << true << false << false;
        QTest::newRow("Vorbis, a page damaged") << "page-damaged.ogg" << 44100 << true << true << false;
        // Noise substitution draws on a generator that runs from the file's start; Opus keeps filter state.
        QTest::newRow("AAC in M4A") << "music.m4a" << 44100 << false << false << false;
        QTest::newRow("AAC in ADTS") << "music.aac" << 44100 << false << false << false;
        QTest::newRow("Opus") << "music.opus" << 48000 << false << false << false;
    }

    // Lossy files decoded in sections give the floats of a decode from the start, byte for byte, and the same
    // damage; where a section cannot, the rest is decoded from the start.
    void testLossySections()
    {
        QFETCH(QString, file);
        QFETCH(int, rate);
        QFETCH(bool, sectioned);
        QFETCH(bool, ownEntries);
        QFETCH(bool, busy);
        NativeAudioDecoder whole;
        QSignalSpy wholeErrors(&whole, SIGNAL(error(QString)));
        const std::vector<float> reference = decodeAll(whole, path(file), rate, 32, 2);
        std::vector<std::unique_ptr<QProcess>> vecBusy;
        for (int i = 0; busy && i < QThread::idealThreadCount(); ++i) {
            vecBusy.push_back(std::make_unique<QProcess>());
            vecBusy.back()->start("sh", {"-c", "while :; do :; done"});
        }
        CountingLender lender(3, busy ? 40 : 0);
        NativeAudioDecoder decoder;
        decoder.setSectionThreads(3, &lender);
        QSignalSpy errors(&decoder, SIGNAL(error(QString)));
        const std::vector<float> samples = decodeAll(decoder, path(file), rate, 32, 2);
        QCOMPARE(errors.count(), wholeErrors.count());
        QVERIFY(reference.size() > size_t(rate));
        QCOMPARE(samples.size(), reference.size());
        QVERIFY(std::memcmp(samples.data(), reference.data(), samples.size() * sizeof(float)) == 0);
        QCOMPARE(decoder.damagedPackets(), whole.damagedPackets());
        if (file.contains("damaged"))
            QVERIFY(whole.damagedPackets() > 0);
        QCOMPARE(decoder.sourcePeak(), whole.sourcePeak());
        QCOMPARE(decoder.loneChannelPeak(), whole.loneChannelPeak());
        // Under load the file may be decoded to its end before the lender gives in.
        if (!busy)
            QCOMPARE(lender.nLent.load() > 0, sectioned);
        QCOMPARE(lender.nHeld.load(), 0);
        if (!ownEntries)
            return;
        // One thread has opened the file for its sections by the time the first block is read: the rest comes from
        // there, with the file gone from its folder, as a decode from the start could not.
        const QString gone = path("gone-" + file);
        QFile::remove(gone);
        QVERIFY(QFile::copy(path(file), gone));
        NativeAudioDecoder ahead;
        ahead.setSectionThreads(1, &lender);
        QSignalSpy aheadErrors(&ahead, SIGNAL(error(QString)));
        ahead.setFile(gone, rate, 32, 2);
        std::vector<float> block(32000);
        std::vector<float> fromSections;
        for (int got = ahead.read(block.data(), int(block.size())); got > 0;
             got = ahead.read(block.data(), int(block.size()))) {
            fromSections.insert(fromSections.end(), block.begin(), block.begin() + got);
            QFile::remove(gone);
        }
        ahead.finish();
        QVERIFY(!QFile::exists(gone));
        QCOMPARE(aheadErrors.count(), wholeErrors.count());
        QCOMPARE(fromSections.size(), reference.size());
        QVERIFY(std::memcmp(fromSections.data(), reference.data(), fromSections.size() * sizeof(float)) == 0);
    }

    void testCutShort_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<int>("threads");
        // WavPack's demuxer fails on the block the data ends inside of; Matroska declares only its own length, which
        // holds the time before a stream that begins late; a WAV of a bare header FFmpeg measures by its size.
        const QList<QPair<QString, QStringList>> wholes{{"long-cbr.mp3", {}},
                                                        {"long-vbr.mp3", {"-q:a", "2"}},
                                                        {"long.flac", {}},
                                                        {"long.wv", {}},
                                                        {"long.mka", {"-c:a", "flac"}},
                                                        {"long-late.mka", {"-c:a", "flac", "-output_ts_offset", "3"}},
                                                        {"long.aiff", {}},
                                                        {"plain.wav", {"-map_metadata", "-1", "-fflags", "+bitexact"}}};
        const auto addRows = [](const QString& file, const QString& whole) {
            for (const int threads : {0, 3})
                QTest::addRow("%s%s", qPrintable(file), threads > 0 ? ", in sections" : "") << file << whole << threads;
        };
        longSources(wholes + QList<QPair<QString, QStringList>>{{"long-fast.m4a", {"-movflags", "+faststart"}}});
        // Cut at three quarters of its bytes as an interrupted download leaves it, the WAV on a block of its data.
        for (const auto& whole : wholes) {
            const qint64 cut = QFileInfo(path(longSource(whole.first, whole.second))).size() * 3 / 4 / 4 * 4;
            alter(whole.first, "cut-" + whole.first, cut);
            addRows("cut-" + whole.first, whole.first);
        }
        // Less than a clean end may lack, but inside its last packet, with the index at the start.
        const QString fast = longSource("long-fast.m4a", {"-movflags", "+faststart"});
        alter(fast, "end-cut.m4a", -QFileInfo(path(fast)).size() / 800 - 101);
        addRows("end-cut.m4a", fast);
    }

    // A file cut short ends where its data ends, as ffmpeg decodes it, told as cut and not as damage or a failure;
    // in sections with the same floats.
    void testCutShort()
    {
        QFETCH(QString, file);
        QFETCH(QString, whole);
        QFETCH(int, threads);
        NativeAudioDecoder decoder;
        decoder.setSectionThreads(threads);
        QSignalSpy errors(&decoder, SIGNAL(error(QString)));
        const std::vector<float> samples = decodeAll(decoder, path(file), 44100, 32, 2);
        QCOMPARE(errors.count(), 0);
        QVERIFY(decoder.cutShort());
        QCOMPARE(decoder.damagedPackets(), 0);
        QVERIFY(referenceValues(file) > size_t(2 * 20 * 44100));
        QCOMPARE(samples.size(), referenceValues(file));
        if (threads > 0) {
            NativeAudioDecoder fromStart;
            QVERIFY(decodeAll(fromStart, path(file), 44100, 32, 2) == samples);
        }
        // Whole, the file is not cut.
        decodeAll(decoder, path(whole), 44100, 32, 2);
        QVERIFY(!decoder.cutShort());
    }

    void testNotCutShort_data()
    {
        QTest::addColumn<QString>("file");
        // "whole", "damaged" (decoded on past the damage) or "fails".
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("threads");
        const QByteArray noise = [] {
            QByteArray bytes(65536, '\0');
            for (int i = 0; i < bytes.size(); ++i)
                bytes[i] = char((i * 2654435761u) >> 13);
            return bytes;
        }();
        const QByteArray id3v1 = "TAG" + QByteArray("Title").leftJustified(30, '\0') +
                                 QByteArray("Artist").leftJustified(30, '\0') +
                                 QByteArray("Album").leftJustified(64, '\0') + '\x0c';
        const QByteArray lyrics = "LYRICSBEGININD0000210LYR00012[00:01]hello000041LYRICS200";
        const auto append = [this](const QString& file, const QString& name, const QByteArray& bytes) {
            QVERIFY(MediaKit::writeFile(path(name), MediaKit::readAll(path(file)) + bytes));
        };
        const QString mp3 = longSource("long-cbr.mp3");
        const QString flac = longSource("long.flac");
        const qint64 flacBytes = QFileInfo(path(flac)).size();
        alter(mp3, "zeros.mp3", QFileInfo(path(mp3)).size() / 2, QByteArray(65536, '\0'));
        alter(flac, "zeros.flac", flacBytes / 2, QByteArray(int(flacBytes / 12), '\0'));
        alter(longSource("long.mka", {"-c:a", "flac"}), "noise.mka", flacBytes / 2, noise);
        alter(longSource("long.m4a"), "noise.m4a", 100000, noise);
        append(mp3, "lyrics.mp3", lyrics + id3v1);
        append(flac, "tagged.flac", id3v1);
        append(longSource("long.wv"), "tagged.wv", id3v1);
        // A 16-bit WAV whose data chunk holds an odd byte after its last frame.
        QByteArray wav =
            MediaKit::readAll(path(longSource("plain.wav", {"-map_metadata", "-1", "-fflags", "+bitexact"})));
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        qToLittleEndian<quint32>(quint32(wav.size() - 44 + 1), wav.data() + 40);
        wav += QByteArray("\x01\x00", 2);
        qToLittleEndian<quint32>(quint32(wav.size() - 8), wav.data() + 4);
        QVERIFY(MediaKit::writeFile(path("odd.wav"), wav));
        // Video and sound in chunks, the index placing one chunk of the sound a third in past the file's end.
        ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=30", "-i", path(longSource()), "-t", "30",
                "-c:v", "mpeg4", "-c:a", "aac", path("chunks.mp4")});
        QByteArray mp4 = MediaKit::readAll(path("chunks.mp4"));
        const int offsets = mp4.indexOf("stco", mp4.indexOf("soun")) + 8;
        QVERIFY(offsets > 8);
        const quint32 chunks = qFromBigEndian<quint32>(mp4.constData() + offsets);
        QVERIFY(chunks > 10);
        qToBigEndian<quint32>(quint32(mp4.size() + 100000), mp4.data() + offsets + 4 + 4 * int(chunks / 3));
        QVERIFY(MediaKit::writeFile(path("past-end.mp4"), mp4));
        const QList<QPair<const char*, const char*>> rows{
            {"zeros.mp3", "damaged"}, {"zeros.flac", "damaged"}, {"noise.mka", "damaged"},
            {"noise.m4a", "damaged"}, {"lyrics.mp3", "whole"},   {"tagged.flac", "whole"},
            {"tagged.wv", "whole"},   {"odd.wav", "whole"},      {"past-end.mp4", "fails"}};
        for (const auto& row : rows) {
            for (const int threads : {0, 3})
                QTest::addRow("%s%s", row.first, threads > 0 ? ", in sections" : "")
                    << row.first << row.second << threads;
        }
    }

    // A file whose length the data reaches, damaged inside or followed by a tag or a stray byte, is not cut short: it
    // decodes past any damage, a whole one as ffmpeg does; one whose index places sound past the end while the rest
    // goes on fails as damaged.
    void testNotCutShort()
    {
        QFETCH(QString, file);
        QFETCH(QString, outcome);
        QFETCH(int, threads);
        NativeAudioDecoder decoder;
        decoder.setSectionThreads(threads);
        QSignalSpy errors(&decoder, SIGNAL(error(QString)));
        const std::vector<float> samples = decodeAll(decoder, path(file), 44100, 32, 2);
        QVERIFY(!decoder.cutShort());
        QCOMPARE(errors.count() > 0, outcome == "fails");
        QCOMPARE(decoder.damagedPackets() > 0, outcome == "damaged");
        if (outcome == "fails")
            return;
        QVERIFY(samples.size() > size_t(2 * 20 * 44100));
        if (outcome == "whole")
            QCOMPARE(samples.size(), referenceValues(file));
    }

    // Every writer of each format in Debian, its files named as the other rows use them; flags: "D" the whole file
    // declares its length, "P" PCM.
    QVector<EndOfData::Writer> endWriters() const
    {
        using EndOfData::Unit;
        QVector<EndOfData::Writer> writers;
        const auto add = [&writers](const char* name, const char* file, const QString& command, Unit unit,
                                    const char* flags, const QString& pipe = {}) {
            writers.push_back({name, file, command, unit, std::strchr(flags, 'D') != nullptr,
                               std::strchr(flags, 'P') != nullptr, pipe});
        };
        const QString ffmpeg = "ffmpeg -nostdin -v error -y ";
        const auto byFfmpeg = [&](const char* name, const char* file, const QString& args, const char* format,
                                  Unit unit, const char* flags, const QString& input = {}) {
            add(name, file, ffmpeg + input + " -i %S " + args + " %O", unit, flags,
                format[0] ? ffmpeg + input + " -i %S " + args + " -f " + format + " -" : QString());
        };
        const QString video = "-f lavfi -i testsrc=size=160x120:rate=25:duration=6";
        byFfmpeg("16-bit WAV by ffmpeg", "end16.wav", "-c:a pcm_s16le", "wav", Unit::Packets, "DP");
        byFfmpeg("24-bit WAV by ffmpeg", "end24.wav", "-c:a pcm_s24le", "wav", Unit::Packets, "DP");
        byFfmpeg("AIFF by ffmpeg", "end.aiff", "", "aiff", Unit::Packets, "DP");
        byFfmpeg("AU by ffmpeg", "end.au", "-c:a pcm_s16be", "au", Unit::Packets, "DP");
        byFfmpeg("W64 by ffmpeg", "end.w64", "-c:a pcm_s16le", "w64", Unit::Packets, "DP");
        byFfmpeg("RF64 WAV by ffmpeg", "end.rf64.wav", "-c:a pcm_s16le -rf64 always", "wav", Unit::Packets, "DP");
        byFfmpeg("FLAC by ffmpeg", "end.flac", "", "flac", Unit::Packets, "D");
        byFfmpeg("MP3 CBR by ffmpeg", "end.mp3", "-b:a 192k", "mp3", Unit::Packets, "D");
        byFfmpeg("MP3 VBR by ffmpeg", "end-vbr.mp3", "-q:a 2", "", Unit::Packets, "D");
        byFfmpeg("MP3 without a length header by ffmpeg", "end-bare.mp3", "-b:a 192k -write_xing 0", "", Unit::Packets,
                 "");
        byFfmpeg("MP2 by ffmpeg", "end.mp2", "", "mp2", Unit::Packets, "");
        byFfmpeg("bare AAC by ffmpeg", "end.aac", "-b:a 256k", "adts", Unit::Packets, "");
        byFfmpeg("AC-3 by ffmpeg", "end.ac3", "-b:a 448k", "ac3", Unit::Packets, "");
        byFfmpeg("E-AC-3 by ffmpeg", "end.eac3", "-c:a eac3 -b:a 448k", "eac3", Unit::Packets, "");
        byFfmpeg("Ogg Vorbis by ffmpeg", "end.ogg", "-q:a 8", "ogg", Unit::OggPages, "");
        byFfmpeg("Ogg Opus by ffmpeg", "end.opus", "-b:a 256k", "opus", Unit::OggPages, "");
        byFfmpeg("WavPack by ffmpeg", "end.wv", "", "", Unit::Packets, "D");
        byFfmpeg("M4A by ffmpeg, index at the front", "end.m4a", "-b:a 256k -movflags +faststart", "", Unit::Packets,
                 "D");
        byFfmpeg("MP4 video by ffmpeg", "end.mp4", "-shortest -b:a 256k -c:a aac", "", Unit::Packets, "D", video);
        byFfmpeg("Matroska video by ffmpeg", "end.mkv", "-shortest -c:a libvorbis -q:a 8", "matroska",
                 Unit::MatroskaClusters, "", video);
        byFfmpeg("MPEG-TS of AAC by ffmpeg", "end.ts", "-c:a aac -b:a 256k", "mpegts", Unit::TransportPackets, "");
        byFfmpeg("M2TS video with AC-3 by ffmpeg", "end.m2ts",
                 "-shortest -c:v mpeg2video -c:a ac3 -b:a 448k -f mpegts -mpegts_m2ts_mode 1", "",
                 Unit::TransportPackets, "", video);
        // DVB's packets of 204 bytes: 16 bytes of check data after each of 188.
        add("MPEG-TS of AC-3 in packets of 204 bytes", "end204.ts",
            ffmpeg + "-i %S -c:a ac3 -b:a 448k -f mpegts - | python3 -c 'import sys; d = sys.stdin.buffer.read(); "
                     "sys.stdout.buffer.write(b\"\".join(d[i:i + 188] + bytes(16) for i in range(0, len(d), 188)))' "
                     "> %O",
            Unit::TransportPackets, "");
        byFfmpeg("FLV of AAC by ffmpeg", "end.flv", "-c:a aac -b:a 256k", "flv", Unit::Packets, "");
        byFfmpeg("FLV video with MP3 by ffmpeg", "video-mp3.flv", "-shortest -c:v flv1 -c:a libmp3lame -b:a 192k", "",
                 Unit::Packets, "", video);
        // sox writes a length into a pipe where it knows its source's: a WAV's, not a stream's.
        add("WAV by sox", "sox.wav", "sox %S %O", Unit::Packets, "DP", "sox %S -t wav -");
        add("AIFF by sox", "sox.aiff", "sox %S %O", Unit::Packets, "DP", "sox %S -t aiff -");
        // Into a pipe it writes its header twice before the sound and once after it.
        add("W64 by sox", "sox.w64", "sox %S %O", Unit::Packets, "DP", "sox %S -t w64 - | cat");
        add("FLAC by sox", "sox.flac", "sox %S %O", Unit::Packets, "D", "sox %S -t flac -");
        // Of a stream that goes on, silence after the sound, ended where the file is as long as the whole ones.
        const QString stream = "(sox %S -b 16 -t raw -; cat /dev/zero) | sox -t raw -r 44100 -e signed -b 16 -c 2 - ";
        for (const char* type : {"wav", "aiff", "aifc", "au"}) {
            add(qPrintable(QString("%1 by sox of a stream, into a pipe").arg(QString(type).toUpper())),
                qPrintable(QString("sox-stream.") + type),
                stream + "-t " + type + " - 2>/dev/null | head -c 1100000 > %O", Unit::Packets, "P");
        }
        // Its placeholder in whole frames of 6 bytes: 0x7FFFEFFC.
        add("24-bit WAV by sox of a stream, into a pipe", "sox-stream24.wav",
            stream + "-b 24 -t wav - 2>/dev/null | head -c 1100000 > %O", Unit::Packets, "P");
        // arecord records from the null device as fast as it can: its sound is whatever it reads there.
        // libsndfile's headers as parec leaves them killed, the sound after them as it was being written; its AU
        // little-endian.
        const char* const parecTypes[][3] = {
            {"aiff", "AIFF-C", "aifc"}, {"wav", "WAV", "wav"}, {"w64", "W64", "w64"}, {"au", "AU", "au"}};
        for (const auto& type : parecTypes) {
            add(qPrintable(QString(type[1]) + " by parec, killed"), qPrintable(QString("parec-killed.") + type[2]),
                QString("parec --file-format=%1 %O & until [ -s %O ]; do sleep 0.05; done; kill -9 $!; ").arg(type[0]) +
                    ffmpeg + "-i %S -f s16le - >> %O",
                Unit::Packets, "P");
        }
        // As parec leaves it stopped, its length true.
        add("little-endian AU by libsndfile", "sndfile-le.au", "sndfile-convert -endian=cpu -pcm16 %S %O",
            Unit::Packets, "DP");
        // Into a pipe it writes an AIFF-C header of no frames and a sound chunk of 9 bytes, and fails.
        add("AIFF-C header by parec into a pipe, the sound after it", "parec-piped.aifc",
            "parec --file-format=aiff | cat > %O; " + ffmpeg + "-i %S -f s16le - >> %O", Unit::Packets, "P");
        add("WAV by arecord", "arecord.wav", "arecord -q -D null -f cd -t wav -s 264600 %O", Unit::Packets, "DP");
        add("WAV by arecord into a pipe", "arecord-piped.wav", "arecord -q -D null -f cd -t wav | head -c 1058444 > %O",
            Unit::Packets, "P");
        // AU of 16 bits only big-endian; into a pipe, or killed, a data size FFmpeg's demuxer refuses.
        const QString arecordAu = "arecord -q -D null -f S16_BE -c 2 -r 44100 -t au ";
        add("AU by arecord", "arecord.au", arecordAu + "-s 264600 %O", Unit::Packets, "DP");
        add("AU by arecord into a pipe", "arecord-piped.au", arecordAu + "| head -c 1058424 > %O", Unit::Packets, "P");
        // Its frames of one byte, all but one of its placeholder's.
        const QString arecordMuLaw = "arecord -q -D null -f MU_LAW -c 1 -r 44100 -t au ";
        add("AU of mu-law by arecord", "arecord-mulaw.au", arecordMuLaw + "-s 264600 %O", Unit::Packets, "DP");
        add("AU of mu-law by arecord into a pipe", "arecord-mulaw-piped.au", arecordMuLaw + "| head -c 264624 > %O",
            Unit::Packets, "P");
        const QString gst = "gst-launch-1.0 -q filesrc location=%S ! wavparse ! audioconvert ! ";
        add("WAV by GStreamer", "gst.wav", gst + "wavenc ! filesink location=%O", Unit::Packets, "DP");
        add("WAV by GStreamer into a pipe", "gst-piped.wav", gst + "wavenc ! fdsink fd=1 2>/dev/null | cat > %O",
            Unit::Packets, "P");
        add("FLAC by GStreamer", "gst.flac", gst + "flacenc ! filesink location=%O", Unit::Packets, "D",
            gst + "flacenc ! fdsink fd=1");
        add("MP3 by GStreamer", "gst.mp3", gst + "lamemp3enc target=bitrate bitrate=192 ! filesink location=%O",
            Unit::Packets, "", gst + "lamemp3enc target=bitrate bitrate=192 ! fdsink fd=1");
        add("Matroska by GStreamer, written live", "gst-live.mka",
            gst + "vorbisenc quality=0.8 ! matroskamux streamable=true ! fdsink fd=1 | cat > %O",
            Unit::MatroskaClusters, "");
        add("WebM by GStreamer, written live", "gst-live.webm",
            gst + "audioresample ! opusenc bitrate=256000 ! webmmux streamable=true ! fdsink fd=1 | cat > %O",
            Unit::MatroskaClusters, "");
        add("FLAC by flac", "flac.flac", "flac -s -f -o %O %S", Unit::Packets, "D", "flac -s -c %S");
        add("MP3 by lame", "lame.mp3", "lame --silent -b 192 %S %O", Unit::Packets, "D", "lame --silent -b 192 %S -");
        add("Ogg Vorbis by oggenc", "oggenc.ogg", "oggenc -Q -q 8 -o %O %S", Unit::OggPages, "",
            "oggenc -Q -q 8 -o - %S");
        add("Ogg Opus by opusenc", "opusenc.opus", "opusenc --quiet --bitrate 256 %S %O", Unit::OggPages, "",
            "opusenc --quiet --bitrate 256 %S -");
        add("WavPack by wavpack", "wavpack.wv", "wavpack -q -y %S -o %O", Unit::Packets, "D", "wavpack -q %S -o -");
        add("WAV by arecord, 24 bits in 4 bytes", "arecord24.wav",
            "arecord -q -D null -f S24_LE -c 2 -r 44100 -t wav -s 264600 %O", Unit::Packets, "DP");
        add("IMA ADPCM WAV by ffmpeg into a pipe", "ima-piped.wav", ffmpeg + "-i %S -c:a adpcm_ima_wav -f wav - > %O",
            Unit::Packets, "P");
        // Ending on a packet of four blocks of 1012 frames as the demuxer reads them: what is appended is one of its
        // own.
        add("MS ADPCM WAV by ffmpeg into a pipe", "ms-piped.wav",
            ffmpeg + "-i %S -af atrim=end_sample=263120 -c:a adpcm_ms -f wav - > %O", Unit::Packets, "P");
        // Of a sound growing louder, each frame longer than those before; the same noise in every run.
        const QString louder = "sox -R -n -r 44100 -c 2 -b 16 %O.wav synth 6 pinknoise fade t 6 && ";
        add("FLAC of a sound growing louder by flac", "louder.flac", louder + "flac -s -f -o %O %O.wav", Unit::Packets,
            "D");
        add("WavPack of a sound growing louder by wavpack", "louder.wv", louder + "wavpack -q -y %O.wav -o %O",
            Unit::Packets, "D");
        return writers;
    }

    void testEndOfData_data()
    {
        QTest::addColumn<QString>("file");
        // "none": no line; "cut" or "damaged": told so and no more; "fails": an error.
        QTest::addColumn<QString>("outcome");
        // The source's rate, and the frames ffmpeg decodes of it at that rate.
        QTest::addColumn<int>("rate");
        QTest::addColumn<qint64>("frames");
        using EndOfData::Form;
        // Where a writer's file is not as its form's rule has it: an Ogg or WavPack file damaged fails; an MP4 with
        // its index at the end can not be read once cut; the last bytes of an MP4 are of its index, a Matroska file's
        // of its cues, those of ffmpeg's WavPack of an APE tag, GStreamer's WAV of a LIST chunk; FFmpeg's W64 demuxer
        // refuses junk after the data chunk; junk after a Matroska or WebM file written live, whose segment states no
        // size, is read as the segment's and reported as bytes passed over; the demuxer of transport packets of 204
        // bytes passes over those lost without a word, as the README says.
        const QHash<QString, QString> exceptions{
            {"end.ogg zeros30", "fails"},      {"end.ogg zeros95", "fails"},
            {"oggenc.ogg zeros30", "fails"},   {"oggenc.ogg zeros95", "fails"},
            {"end.opus zeros30", "fails"},     {"end.opus zeros95", "fails"},
            {"opusenc.opus zeros30", "fails"}, {"opusenc.opus zeros95", "fails"},
            {"end.wv zeros30", "fails"},       {"end.wv zeros95", "fails"},
            {"wavpack.wv zeros30", "fails"},   {"wavpack.wv zeros95", "fails"},
            {"louder.wv zeros30", "fails"},    {"louder.wv zeros95", "fails"},
            {"end.mp4 inside", "fails"},       {"end.mp4 boundary", "fails"},
            {"end.mp4 short", "none"},         {"end.mkv short", "none"},
            {"end.wv short", "none"},          {"gst.wav short", "none"},
            {"end.w64 junk", "fails"},         {"gst-live.mka junk", "damaged"},
            {"gst-live.webm junk", "damaged"}, {"end204.ts zeros95", EndOfData::Untold},
            {"sox.w64 ape", "fails"}};
        const QString source = path(endSource());
        const QVector<EndOfData::Writer> writers = endWriters();
        QStringList commands;
        QStringList wholes;
        for (const EndOfData::Writer& writer : writers) {
            const auto command = [&](QString text, const QString& file) {
                return text.replace("%S", EndOfData::quoted(source)).replace("%O", EndOfData::quoted(path(file)));
            };
            commands << command(writer.command, writer.file);
            if (!writer.pipe.isEmpty())
                commands << command(writer.pipe, "") + " > " + EndOfData::quoted(path("into-pipe-" + writer.file));
            wholes << path(writer.file);
        }
        // Beside them: a sound track shorter than its video.
        commands << QString("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=8 -i %1 "
                            "-c:a libvorbis %2")
                        .arg(EndOfData::quoted(source), EndOfData::quoted(path("short-track.mkv")));
        EndOfData::shellSideBySide(commands);
        const QHash<QString, QVector<qint64>> packets = EndOfData::packetStartsOf(wholes);
        // Who tells a row's frames where ffprobe can not, by its file or its writer's: sox, of an AIFF that declares
        // no sound and of AU and W64 files that ffprobe refuses; "bare", ffmpeg's decode of the 16-bit samples after an
        // AIFF's sound chunk header; "source", the source's frames, of a file that holds them all and after them what
        // is no sound, a chunk or its writer's header written again.
        const QHash<QString, QString> oracles{{"piped-end.aiff", "sox"},          {"piped-end.w64", "source"},
                                              {"piped-sox.w64", "source"},        {"piped-end.rf64.wav", "source"},
                                              {"whole-gst-piped.wav", "source"},  {"zeros30-gst-piped.wav", "source"},
                                              {"zeros95-gst-piped.wav", "source"}};
        const QHash<QString, QString> writerOracles{{"arecord-piped.au", "sox"},   {"arecord-mulaw-piped.au", "sox"},
                                                    {"parec-killed.aifc", "bare"}, {"parec-killed.w64", "sox"},
                                                    {"parec-killed.au", "sox"},    {"sndfile-le.au", "sox"},
                                                    {"parec-piped.aifc", "bare"}};
        // What is appended, each writer's in turn, and how a row names it.
        const QPair<const char*, const char*> appended[] = {{"id3v1", "an ID3v1 tag appended"},
                                                            {"id3v2", "an ID3v2 tag appended"},
                                                            {"ape", "an APE tag appended"},
                                                            {"lyrics", "Lyrics3 and ID3v1 tags appended"},
                                                            {"junk", "3000 bytes of junk appended"}};
        for (int i = 0; i < writers.size(); ++i) {
            const EndOfData::Writer& writer = writers[i];
            const QByteArray whole = MediaKit::readAll(path(writer.file));
            QVERIFY2(!whole.isEmpty(), qPrintable(writer.name));
            const QVector<qint64> starts = EndOfData::unitStarts(writer.unit, whole, packets.value(path(writer.file)));
            const auto& tail = appended[i % std::size(appended)];
            for (const EndOfData::FormName& form : EndOfData::Forms) {
                if (form.form == Form::Piped && writer.pipe.isEmpty())
                    continue;
                const QString name = QString("%1-%2").arg(form.key, writer.file);
                if (form.form == Form::Piped)
                    QVERIFY2(QFile::rename(path("into-pipe-" + writer.file), path(name)), qPrintable(name));
                else
                    QVERIFY2(MediaKit::writeFile(path(name), EndOfData::formed(whole, form.form, starts,
                                                                               endVariant(QByteArray(), tail.first))) &&
                                 QFileInfo(path(name)).size() > 0,
                             qPrintable(name));
                const bool bAppended = form.form == Form::Appended;
                const QString outcome =
                    exceptions.value(QString("%1 %2").arg(writer.file, bAppended ? tail.first : form.key),
                                     EndOfData::ruleOf(writer, form.form));
                addEndRow(QString("%1, %2%3")
                              .arg(writer.name, bAppended ? tail.second : form.name,
                                   outcome == EndOfData::Untold ? " (can not be told)" : ""),
                          name, outcome == EndOfData::Untold ? "none" : outcome,
                          oracles.value(name, writerOracles.value(writer.file, "ffprobe")));
            }
        }
        // A parser joins the few bytes of a frame begun, its first byte alone too, to the whole frame before, or
        // makes a packet of them; a live Matroska block begun, its size cut; an M2TS packet of its time code alone.
        const auto begun = [this](const QString& file, qint64 at, int bytes, const char* unit) {
            const QString name = QString("begun%1-%2").arg(bytes).arg(file);
            QVERIFY(MediaKit::writeFile(path(name), MediaKit::readAll(path(file)).left(int(at) + bytes)));
            addEndRow(
                QString("%1, cut %2 byte%3 into a %4 at 50 %").arg(file).arg(bytes).arg(bytes > 1 ? "s" : "").arg(unit),
                name, "cut");
        };
        for (const char* file : {"end.ac3", "end.eac3", "end.mp2", "end.aac", "end-bare.mp3"}) {
            const QVector<qint64> starts = packets.value(path(file));
            for (const int bytes : {1, 5})
                begun(file, *std::lower_bound(starts.begin(), starts.end(), QFileInfo(path(file)).size() / 2), bytes,
                      "frame");
        }
        // GStreamer's live clusters state their size unknown in 8 bytes, then hold elements of one-byte IDs and sizes
        // before the first block.
        for (const char* file : {"gst-live.mka", "gst-live.webm"}) {
            const QByteArray whole = MediaKit::readAll(path(file));
            const QVector<qint64> clusters = EndOfData::unitStarts(EndOfData::Unit::MatroskaClusters, whole, {});
            qint64 at = *std::lower_bound(clusters.begin(), clusters.end(), whole.size() / 2) + 12;
            while (at + 1 < whole.size() && whole[int(at)] != '\xa0' && whole[int(at)] != '\xa3')
                at += 2 + (uchar(whole[int(at) + 1]) & 0x7F);
            begun(file, at, 2, "block");
        }
        begun("end.m2ts", QFileInfo(path("end.m2ts")).size() / 2 / 192 * 192, 2, "transport packet");
        // Cut between two transport packets where the sound ends a few bytes into a frame's header.
        const qint64 headerCut = EndOfData::adtsHeaderCut(MediaKit::readAll(path("end.ts")));
        QVERIFY(headerCut > 0);
        QVERIFY(MediaKit::writeFile(path("header-cut.ts"), MediaKit::readAll(path("end.ts")).left(int(headerCut))));
        addEndRow("MPEG-TS of AAC, cut between two transport packets inside a frame's header", "header-cut.ts", "none");
        // More zeros than a transport stream's demuxer looks through for its sync, which then asks to be called again.
        QByteArray m2ts = MediaKit::readAll(path("end.m2ts"));
        QVERIFY(MediaKit::writeFile(path("resync.m2ts"),
                                    m2ts.replace(m2ts.size() * 3 / 10, 3 * 65536, QByteArray(3 * 65536, '\0'))));
        addEndRow("M2TS video with AC-3, 192 KiB of zeros from 30 %", "resync.m2ts", "damaged", "ffmpeg");
        // A WAV written before its length was known declares a placeholder: nothing. Any other length is true, up to
        // 4 GiB, and the file is cut short: those a frame beside arecord's and GStreamer's too.
        const QByteArray wav = MediaKit::readAll(path("end16.wav"));
        const int data = wav.indexOf("data");
        QVERIFY(data > 0);
        const quint32 trueSizes[] = {0x7FFFE000u, 0xA0000000u, 0x80000004u, 0x7FFEFFFCu, 0x7FFFFEFCu};
        for (const quint32 size : {0x7FFFF000u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFF00u, 0x7FFF0000u,
                                   0x7FFFE000u, 0xA0000000u, 0x80000004u, 0x7FFEFFFCu, 0x7FFFFEFCu}) {
            QByteArray declaring = wav;
            qToLittleEndian<quint32>(size, declaring.data() + data + 4);
            qToLittleEndian<quint32>(size + quint32(data), declaring.data() + 4);
            const bool bTrue = std::find(std::begin(trueSizes), std::end(trueSizes), size) != std::end(trueSizes);
            for (const bool bCut : {false, true}) {
                const QString name = QString("%1%2.wav").arg(bCut ? "cut-" : "").arg(size, 0, 16);
                QVERIFY(MediaKit::writeFile(path(name), bCut ? declaring.left(wav.size() / 2 / 4 * 4) : declaring));
                addEndRow(QString::asprintf("WAV declaring 0x%x bytes%s", size, bCut ? ", cut at 50 %" : ""), name,
                          (bTrue ? "cut" : "none"));
            }
        }
        // An AU file's data size of 2 GiB or more, which FFmpeg's demuxer refuses: arecord's placeholder, whole or cut,
        // tells nothing; a true one, that the file is cut short.
        const QByteArray au = MediaKit::readAll(path("end.au"));
        for (const quint32 size : {0xFFFFFFFEu, 0xA0000000u}) {
            QByteArray declaring = au;
            qToBigEndian<quint32>(size, declaring.data() + 8);
            for (const bool bCut : {false, true}) {
                const QString name = QString("%1%2.au").arg(bCut ? "cut-" : "").arg(size, 0, 16);
                QVERIFY(MediaKit::writeFile(path(name), bCut ? declaring.left(au.size() / 2 / 4 * 4) : declaring));
                addEndRow(QString::asprintf("AU declaring 0x%x bytes%s", size, bCut ? ", cut at 50 %" : ""), name,
                          size == 0xFFFFFFFEu ? "none" : "cut", "sox");
            }
        }
        // RF64 keeps its length in its ds64 chunk, with a count of frames that may be left 0.
        QByteArray rf64 = MediaKit::readAll(path("end.rf64.wav"));
        const int ds64 = rf64.indexOf("ds64");
        QVERIFY(ds64 > 0);
        for (const bool bCounted : {true, false}) {
            if (!bCounted)
                qToLittleEndian<quint64>(0, rf64.data() + ds64 + 24);
            for (const char* kind : {"whole", "cut50", "short"}) {
                const QString name = QString("%1-%2.rf64.wav").arg(kind).arg(bCounted);
                QVERIFY(MediaKit::writeFile(path(name), endVariant(rf64, kind)));
                addEndRow(QString::asprintf("RF64 WAV%s, %s", bCounted ? "" : " counting no frames", kind), name,
                          (QString(kind) == "whole" ? "none" : "cut"));
            }
        }
        // WavPack's demuxer fails on a tag after the sound, which reached its length, and on a block header damaged
        // before it.
        QByteArray wavPack = MediaKit::readAll(path("end.wv"));
        QVERIFY(MediaKit::writeFile(path("end-tagged.wv"), endVariant(wavPack, "id3v1")));
        addEndRow("WavPack, ID3v1 tag appended", "end-tagged.wv", "none");
        const int block = wavPack.indexOf("wvpk", wavPack.size() * 3 / 10);
        QVERIFY(block > 0);
        QVERIFY(MediaKit::writeFile(path("broken-block.wv"), wavPack.replace(block, 64, QByteArray(64, '\0'))));
        addEndRow("WavPack, a block header of zeros at 30 %", "broken-block.wv", "fails");
        // A tag with a picture in a chunk after the sound of an AIFF written into a pipe, as a tolerant tagger appends
        // it, is no sound where it ends with the file; where sound follows it, it is sound as the rest.
        QByteArray picture(400000, '\0');
        for (int i = 0; i < picture.size(); ++i)
            picture[i] = char((quint32(i) * 2654435761u) >> 13);
        const auto sized = [](const QByteArray& name, const QByteArray& body, bool bSyncSafe) {
            const quint32 size = quint32(body.size());
            QByteArray bytes = name + QByteArray(4, '\0') + body;
            qToBigEndian<quint32>(bSyncSafe ? (size & 0x7F) | (size << 1 & 0x7F00) | (size << 2 & 0x7F0000) |
                                                  (size << 3 & 0x7F000000)
                                            : size,
                                  bytes.data() + name.size());
            return bytes;
        };
        // A picture frame: its header's flags after its size, then its text encoding, type, picture type and name.
        const QByteArray frame =
            sized("APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + picture, true).insert(8, 2, '\0');
        const QByteArray id3 = sized("ID3 ", sized(QByteArray("ID3\x04\0\0", 6), frame, true), false);
        const QByteArray pipedAiff = MediaKit::readAll(path("piped-end.aiff"));
        QVERIFY(MediaKit::writeFile(path("id3-piped.aiff"), pipedAiff + id3));
        addEndRow("AIFF by ffmpeg into a pipe, a tag chunk after it", "id3-piped.aiff", "none", "source");
        QVERIFY(MediaKit::writeFile(path("id3-inside-piped.aiff"),
                                    pipedAiff + id3 + pipedAiff.mid(pipedAiff.indexOf("SSND") + 16)));
        addEndRow("AIFF by ffmpeg into a pipe, a tag chunk after it, its sound again after that",
                  "id3-inside-piped.aiff", "none", "sox");
        // An index that gives one packet no bytes and the next its bytes too: the codec takes the empty one for an
        // invalid argument, which is damage.
        QByteArray m4a = MediaKit::readAll(path("end.m4a"));
        const int sizes = m4a.indexOf("stsz") + 16;
        QVERIFY(sizes > 16);
        const int entry = sizes + 4 * int(qFromBigEndian<quint32>(m4a.constData() + sizes - 4) / 2);
        qToBigEndian<quint32>(qFromBigEndian<quint32>(m4a.constData() + entry) +
                                  qFromBigEndian<quint32>(m4a.constData() + entry + 4),
                              m4a.data() + entry + 4);
        qToBigEndian<quint32>(0, m4a.data() + entry);
        QVERIFY(MediaKit::writeFile(path("empty-packet.m4a"), m4a));
        addEndRow("M4A, one packet's bytes given to the next in its index", "empty-packet.m4a", "damaged");
        // A sound track shorter than its video is whole.
        addEndRow("Matroska video, sound track shorter than the video", "short-track.mkv", "none");
        addRealMuxerRows();
        // ffmpeg's decode of every file, side by side.
        QStringList files{path(endSource())};
        for (const EndRow& row : m_vecEndRows)
            files << path(row.file);
        const QHash<QString, Reference> references = referencesOf(files);
        for (const EndRow& row : m_vecEndRows) {
            const Reference reference = references.value(path(row.file));
            qint64 frames = reference.frames;
            int rate = reference.rate;
            if (row.oracle == "ffmpeg")
                frames = qint64(referenceF32(path(row.file), {"-ac", "2"}).size() / 2);
            if (row.oracle == "source")
                frames = references.value(path(endSource())).frames;
            if (row.oracle == "bare") {
                const QByteArray bytes = MediaKit::readAll(path(row.file));
                // The sound chunk's header, its offset and block size before the samples.
                const QString sound = QString::number(bytes.indexOf("SSND") + 16);
                frames =
                    TestKit::runTool("ffmpeg", {"-v", "error", "-f", "s16le", "-ar", "44100", "-ac", "2",
                                                "-skip_initial_bytes", sound, "-i", path(row.file), "-f", "f32le", "-"})
                        .out.size() /
                    8;
            }
            if (row.oracle == "sox") {
                const auto info = [&](const char* what) {
                    return TestKit::runTool("sox", {"--i", what, path(row.file)}).out.trimmed().toInt();
                };
                rate = info("-r");
                frames = QRegularExpression("Samples read:\\s+(\\d+)")
                             .match(TestKit::runTool("sox", {path(row.file), "-n", "stat"}).err)
                             .captured(1)
                             .toLongLong() /
                         std::max(info("-c"), 1);
            }
            QTest::newRow(qPrintable(row.name)) << row.file << row.outcome << rate << frames;
        }
    }

    // At the end of its data a file is told cut short where the data ends inside a packet, or before the length the
    // file declares where the file ends with it; damaged where packets read whole do not decode or the data stops
    // early while the file goes on; neither where a tag or junk follows the sound. It decodes as ffmpeg decodes it.
    void testEndOfData()
    {
        QFETCH(QString, file);
        QFETCH(QString, outcome);
        QFETCH(int, rate);
        QFETCH(qint64, frames);
        NativeAudioDecoder decoder;
        QSignalSpy errors(&decoder, SIGNAL(error(QString)));
        // At the source's own rate, frame for frame.
        const std::vector<float> samples = decodeAll(decoder, path(file), rate > 0 ? rate : 44100, 32, 2);
        QVERIFY2((errors.count() > 0) == (outcome == "fails"),
                 qPrintable(errors.isEmpty() ? QString() : errors.first().first().toString()));
        if (outcome == "fails")
            return;
        QCOMPARE(decoder.cutShort(), outcome == "cut");
        QCOMPARE(decoder.damagedPackets() > 0, outcome == "damaged");
        QCOMPARE(qint64(samples.size() / 2), frames);
        // Dropped, what it converts is listed, where its name is of a sound or a film.
        if (MediaCommon::isAudio(file) || MediaCommon::isVideo(file)) {
            MediaSearchDialog intake;
            intake.setUrls({QUrl::fromLocalFile(path(file))});
            intake.slotStart();
            QCOMPARE(intake.audioFiles() + intake.videoFiles(), QVector<QString>{path(file)});
        }
    }

    void testPastPlaceholder_data()
    {
        QTest::addColumn<quint32>("size");
        QTest::newRow("arecord's 0x80000000") << 0x80000000u;
        QTest::newRow("GStreamer's 0x7FFF0000") << 0x7FFF0000u;
        QTest::newRow("0x7F000000") << 0x7F000000u;
    }

    // A WAV whose data size is a placeholder but which holds more sound, as a recording into a pipe past 2 GiB does,
    // is read to its end: a header as ffmpeg writes one into a pipe, of eight channels of doubles, few frames to a
    // gigabyte; the placeholder's bytes a hole of zeros that costs no disk, two seconds of sound after them.
    void testPastPlaceholder()
    {
        QFETCH(quint32, size);
        const TestKit::ToolResult written =
            TestKit::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=2", "-ac", "8", "-c:a",
                                        "pcm_f64le", "-f", "wav", "-"});
        const int data = written.out.indexOf("data") + 8;
        QVERIFY(data > 8);
        QByteArray header = written.out.left(data);
        qToLittleEndian<quint32>(size, header.data() + data - 4);
        const QByteArray sound = written.out.mid(data);
        QFile file(path("past-placeholder.wav"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(header) == data &&
                file.seek(data + qint64(size)) && file.write(sound) == sound.size());
        file.close();
        FfmpegDecoder decoder;
        QCOMPARE(decoder.open(file.fileName()), 0);
        QCOMPARE(decoder.setOutputFormat(44100, FfmpegDecoder::SampleFormat::F32), 0);
        const qint64 placeholderFrames = size / 64;
        std::vector<float> block(2 * 65536);
        qint64 frames = 0;
        float peak = 0.0f;
        int status = 0;
        for (int got = 0; (got = decoder.read(block.data(), 65536, &status)) > 0; frames += got) {
            for (qint64 i = std::max<qint64>(placeholderFrames - frames, 0); i < got; ++i)
                peak = std::max(peak, std::fabs(block[size_t(2 * i)]));
        }
        QCOMPARE(status, 0);
        QCOMPARE(frames, placeholderFrames + sound.size() / 64);
        QVERIFY(peak > 0.01f);
    }

    void testReadFailure_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("read from the start") << 0;
        QTest::newRow("in sections") << 3;
    }

    // A read that fails half-way through the file fails it: it is not taken for the end of a file cut short.
    void testReadFailure()
    {
        QFETCH(int, threads);
        const QString child = qEnvironmentVariable("DECODER_READ_CHILD");
        if (!child.isEmpty()) {
            NativeAudioDecoder decoder;
            decoder.setSectionThreads(threads);
            QSignalSpy errors(&decoder, SIGNAL(error(QString)));
            const std::vector<float> samples = decodeAll(decoder, child, 44100, 32, 2);
            QVERIFY(!samples.empty());
            QVERIFY(!decoder.cutShort());
            QVERIFY(errors.count() > 0);
            QVERIFY2(errors.first().first().toString().endsWith("Couldn't read from input file (Input/output error)"),
                     qPrintable(errors.first().first().toString()));
            return;
        }
        const QString file = path(longSource("long.flac"));
        const TestKit::ToolResult result = TestKit::runSelf(
            {QString("testReadFailure:") + QTest::currentDataTag()},
            TestKit::refusedCalls(m_dir.path(), {{"read", EIO}, {"read-from", int(QFileInfo(file).size() / 2)}}) +
                QStringList{"DECODER_READ_CHILD=" + file});
        QVERIFY2(result.exitCode == 0, result.out.constData());
    }

    void testReadersOfOnePass_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("changed");
        QTest::newRow("left alone") << "" << false;
        QTest::newRow("touched") << "touch" << false;
        QTest::newRow("written over with its own bytes") << "same" << false;
        QTest::newRow("other bytes near its start") << "other" << true;
        QTest::newRow("grown") << "grow" << true;
    }

    // Decoders that note their reads together, as the sections of one pass do: bytes that two of them read as other
    // bytes, or a size that moved, changed within the pass; times set again did not.
    void testReadersOfOnePass()
    {
        QFETCH(QString, change);
        QFETCH(bool, changed);
        const QString file = path(QString("one pass %1.wav").arg(QTest::currentDataTag()));
        QVERIFY(QFile::copy(path("stereo.wav"), file));
        const auto reads = std::make_shared<PassReads>();
        FfmpegDecoder first;
        QCOMPARE(first.open(file, reads), 0);
        QByteArray bytes = MediaKit::readAll(file);
        if (change == "touch")
            QCOMPARE(TestKit::runTool("touch", {"-d", "2001-01-01", file}).exitCode, 0);
        if (change == "other")
            bytes.replace(1000, 100, QByteArray(100, '\x55'));
        if (change == "grow")
            bytes += '0';
        if (!change.isEmpty() && change != "touch") {
            QFile over(file);
            QVERIFY(over.open(QIODevice::ReadWrite) && over.write(bytes) == bytes.size());
        }
        FfmpegDecoder second;
        QCOMPARE(second.open(file, reads), 0);
        QCOMPARE(reads->changedWithin(), changed);
    }

    // More or fewer bytes of the same prefix (zeros after it), as where a file ended inside the block, give another
    // digest; the same, the same.
    void testBlockDigest()
    {
        QByteArray prefix(int(PassReads::BlockBytes), '\0');
        for (int i = 0; i < 100; ++i)
            prefix[i] = char(i * 151 + 7);
        for (const int bytes : {1, 99, 100, 101, 128, 4095}) {
            PassReads first, second;
            first.noteBlock(3, reinterpret_cast<const unsigned char*>(prefix.constData()), 100);
            second.noteBlock(3, reinterpret_cast<const unsigned char*>(prefix.constData()), size_t(bytes));
            QVERIFY2(second.changedSince(first) == (bytes != 100), qPrintable(QString::number(bytes)));
        }
    }

    void testReadsOfTwoPasses_data()
    {
        // Reads of each pass: "OFFSET+BYTES" after a seek there, "+BYTES" going on from the read before. Between the
        // passes, one word of a block is changed, each of its words in turn, or the file grows.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("grown");
        QTest::addColumn<bool>("changed");
        const qint64 b = PassReads::BlockBytes;
        const auto at = [b](double blocks, int bytes) { return QString("%1+%2").arg(qint64(blocks * b)).arg(bytes); };
        QTest::newRow("whole blocks") << at(16, 8192) << at(17, 4096) << 17 << 0 << true;
        QTest::newRow("a read starting inside the block") << at(16.1, 7783) << at(16, 8192) << 16 << 0 << true;
        QTest::newRow("a read ending inside the block") << at(16, 4500) << at(16, 8192) << 17 << 0 << true;
        QTest::newRow("a read inside the block") << at(16.5, 100) << at(16, 4096) << 16 << 0 << true;
        QTest::newRow("reads going on inside the block, then past it")
            << at(16, 1000) + " +1000 +3000" << at(17, 4096) << 17 << 0 << true;
        QTest::newRow("both reads inside the block") << at(16.2, 10) << at(16.7, 10) << 16 << 0 << true;
        QTest::newRow("other sizes, orders and seeks")
            << at(16.1, 8000) + " " + at(16, 100) + " +50 +9000" << at(18.5, 1000) + " " + at(15, 12288) + " +3" << -1
            << 0 << false;
        QTest::newRow("a block only the first pass read") << at(16, 4096) << at(17, 4096) << 16 << 0 << false;
        QTest::newRow("a block only the second pass read") << at(16.5, 10) << at(17, 4096) << 17 << 0 << false;
        QTest::newRow("grown after what both read") << at(16, 4096) << at(16, 4096) << -1 << 4096 << true;
    }

    // The reader digests every block a read reaches into, whole, also where the read begins or ends inside it: a
    // word changed in a block both passes read is a change, however the passes read it; bytes read the same in other
    // pieces are none, nor a change only one pass could see. The bytes read are the file's.
    void testReadsOfTwoPasses()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, block);
        QFETCH(int, grown);
        QFETCH(bool, changed);
        const QString file = path("two passes.bin");
        QByteArray bytes(32 * int(PassReads::BlockBytes), '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 2654435761u) >> 13);
        const auto pass = [&](const QByteArray& contents, const QString& reads) {
            const auto noted = std::make_shared<PassReads>();
            std::unique_ptr<DigestingReader> reader;
            AVFormatContext* format = nullptr;
            if (!MediaKit::writeFile(file, contents) ||
                DigestingReader::openInput(file, av_find_input_format("data"), nullptr, noted, &reader, &format) < 0)
                return std::shared_ptr<PassReads>();
            AVIOContext* pb = format->pb;
            qint64 position = 0;
            bool bRight = true;
            for (const QString& read : reads.split(' ')) {
                const bool bSeek = !read.startsWith('+');
                if (bSeek)
                    position = read.section('+', 0, 0).toLongLong();
                QByteArray got(read.section('+', 1).toInt(), '\0');
                bRight =
                    bRight && (!bSeek || pb->seek(pb->opaque, position, SEEK_SET) == position) &&
                    pb->read_packet(pb->opaque, reinterpret_cast<uint8_t*>(got.data()), got.size()) == got.size() &&
                    got == contents.mid(int(position), got.size());
                position += got.size();
            }
            avformat_close_input(&format);
            return bRight && !noted->changedWithin() ? noted : std::shared_ptr<PassReads>();
        };
        const std::shared_ptr<PassReads> before = pass(bytes, first);
        QVERIFY(before);
        for (int word = 0; word < (block < 0 ? 1 : int(PassReads::BlockBytes) / 8); ++word) {
            QByteArray now = bytes + QByteArray(grown, '\1');
            if (block >= 0)
                now.replace(block * int(PassReads::BlockBytes) + word * 8, 8, "\x11\x22\x33\x44\x55\x66\x77\x88", 8);
            const std::shared_ptr<PassReads> after = pass(now, second);
            QVERIFY(after);
            QVERIFY2(after->changedSince(*before) == changed, qPrintable(QString("word %1").arg(word)));
        }
    }

    // A file that cannot be opened, or declares a rate or channel count no real file has or a sound track of a form
    // it can not decode, gives the open, the format and then a read message per read; a file without a sound track
    // says so.
    void testFailures()
    {
        const QList<QPair<QString, QString>> cases{
            {"missing.wav", "ExtAudioFileOpenURL failed (No such file or directory)"},
            {"notes.txt", "ExtAudioFileOpenURL failed"},
            {"free.mp3", "ExtAudioFileOpenURL failed 'fmt?'"},
            {"mute.mp4", "ExtAudioFileOpenURL failed 'typ?'"},
            {"hugerate.wav", "ExtAudioFileOpenURL failed 'fmt?'"},
            {"lowrate.wav", "ExtAudioFileOpenURL failed 'fmt?'"},
            {"channels.wav", "ExtAudioFileOpenURL failed 'fmt?'"}};
        for (const auto& c : cases) {
            NativeAudioDecoder decoder;
            QSignalSpy errors(&decoder, SIGNAL(error(QString)));
            decoder.setFile(path(c.first), 44100, 16, 2);
            std::vector<float> block(100);
            QCOMPARE(decoder.read(block.data(), 100), 0);
            QCOMPARE(decoder.read(block.data(), 100), 0);
            QStringList texts;
            for (const QList<QVariant>& error : errors)
                texts << error.at(0).toString().section(" : ", 1);
            QCOMPARE(texts.size(), 4);
            QVERIFY2(texts.at(0).startsWith(c.second), qPrintable(texts.at(0)));
            QVERIFY(texts.at(1).startsWith("Couldn't set client data format on input ext file "));
            QVERIFY(texts.at(2).startsWith("Couldn't read from input file ") && texts.at(3) == texts.at(2));
            decoder.finish();
        }
    }

    void testStatusMessage()
    {
        QCOMPARE(fourCharStatus('f', 'm', 't', '?'), 0x666d743f);
        QCOMPARE(statusMessage(kStatusUnsupportedDataFormat, "ExtAudioFileOpenURL failed"),
                 QString("1718449215 : ExtAudioFileOpenURL failed 'fmt?'"));
        QCOMPARE(statusMessage(0x61626364, "op"), QString("1633837924 : op 'abcd'"));
        QCOMPARE(statusMessage(-2, "op"), QString("-2 : op (No such file or directory)"));
        QVERIFY(statusMessage(1, "op").startsWith("1 : op ("));
    }
};

TRELVANIC_TEST_MAIN(TestNativeAudioDecoder)
#include "tst_nativeaudiodecoder.moc"
