// A file's result follows from the file, its settings and the machine alone: every encode of its level search decodes
// to the same samples whether it is converted alone, among other files or beside busy cores.
#include "TestMain.h"
#include "Tools.h"

#include <core/BatchRun.h>
#include <core/BatchWorker.h>
#include <core/ConversionSettings.h>
#include <core/GeneralOutput.h>

#include <VUVararer/App.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The run's cores, whatever the machine has.
constexpr int RunCores = 4;

// The MD5 of the samples ffmpeg decodes of path, as floats; empty when it decodes none.
QString decodedMd5(const QString& path)
{
    const TestKit::ToolResult md5 =
        TestKit::runTool("ffmpeg", {"-v", "error", "-i", path, "-map", "0:a", "-c:a", "pcm_f32le", "-f", "md5", "-"});
    return md5.exitCode == 0 ? QString::fromLatin1(md5.out.trimmed()) : QString();
}

// The real encoder, its intermediate written louder than the run aims it by a factor, as when the encoder lifts the
// peak more than the first aim allows for; notes each encode as its gain and the MD5 of its decoded samples.
class NotedOutput : public GeneralOutput
{
public:
    NotedOutput(const QString& target, float louder, QStringList* pNotes, std::mutex* pMutex)
        : GeneralOutput(target, ConversionSettings::targetFormat()), m_fLouder(louder), m_pNotes(pNotes),
          m_pMutex(pMutex)
    {
    }

    void write(float* data, qint64 count) override
    {
        for (qint64 i = 0; i < count; ++i)
            data[i] *= m_fLouder;
        GeneralOutput::write(data, count);
    }

protected:
    bool encode(const QString& input, const QString& output, float gain, QString* pReason) override
    {
        const bool bEncoded = GeneralOutput::encode(input, output, gain, pReason);
        const QString note = QString::number(double(gain), 'g', 9) + ' ' + (bEncoded ? decodedMd5(output) : "ended");
        std::lock_guard<std::mutex> lock(*m_pMutex);
        *m_pNotes << note;
        return bEncoded;
    }

private:
    const float m_fLouder;
    QStringList* m_pNotes;
    std::mutex* m_pMutex;
};

// Notes the encodes of the files named noted, whose intermediates it writes louder by a factor.
class NotingWorker : public BatchWorker
{
public:
    NotingWorker(const QString& noted, float louder) : m_strNoted(noted), m_fLouder(louder) {}
    QStringList notes;

protected:
    GeneralOutput* createOutput(const QString& target) override
    {
        if (QFileInfo(target).completeBaseName() != m_strNoted)
            return BatchWorker::createOutput(target);
        return new NotedOutput(target, m_fLouder, &notes, &m_mutex);
    }
    int encodeSlots() const override { return RunCores; }

private:
    const QString m_strNoted;
    const float m_fLouder;
    std::mutex m_mutex;
};

// Busy loops on as many threads, for as long as it lives.
class BusyCores
{
public:
    explicit BusyCores(int nThreads)
    {
        for (int i = 0; i < nThreads; ++i)
            m_vecThreads.emplace_back([this] {
                while (!m_bStop)
                    m_nSpins.fetch_add(1, std::memory_order_relaxed);
            });
    }
    ~BusyCores()
    {
        m_bStop = true;
        for (std::thread& thread : m_vecThreads)
            thread.join();
    }

private:
    std::atomic<bool> m_bStop{false};
    std::atomic<long long> m_nSpins{0};
    std::vector<std::thread> m_vecThreads;
};

} // namespace

class SameResultTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString input(const QString& name) const { return m_dir.filePath("in/" + name); }

    // Runs sources with the stored settings, the first one's intermediate louder by a factor; the notes of the
    // encodes of the first, and its result.
    QStringList runNoted(const QStringList& sources, QString* pResult, float louder)
    {
        const QString noted = QFileInfo(sources.first()).completeBaseName();
        auto* pWorker = new NotingWorker(noted, louder);
        pWorker->setSettings(ConversionSettings::targetFormat());
        pWorker->setInputFiles(QVector<QString>(sources.begin(), sources.end()));
        BatchRun run(pWorker);
        QString folder;
        QString errors;
        connect(&run, &BatchRun::errorsLog, this, [&](const QString& lines) { errors += lines; });
        connect(&run, &BatchRun::finished, this, [&](const QString& runFolder) { folder = runFolder; });
        run.start(0);
        if (!QTest::qWaitFor([&] { return !folder.isEmpty(); }, 600000))
            return {"the run did not end"};
        if (!errors.isEmpty())
            return {errors};
        *pResult = QDir(folder).filePath(noted + ".m4a");
        return pWorker->notes;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("PATH", qgetenv("TRELVANIC_BIN_DIR") + ":" + qgetenv("PATH"));
        QVERIFY(QDir().mkpath(m_dir.filePath("in")));
        VUVararer::App* app = VUVararer::App::theApp();
        app->settings()->remove(QCoreApplication::applicationName());
        app->setSettingsValue("DestinationPath", m_dir.filePath("out/"));
        app->setSettingsValue(ConversionSettings::KeyFolderStructureActive, false);
        app->setSettingsValue(ConversionSettings::KeyCopyMetaTagsActive, false);
        // Side by side in one shell: a minute of music-like sound that sox writes into a pipe, whose header tells
        // no length, and as an MP3, decoded in sections beside the first pass where cores are spare; eleven short
        // files of other kinds and containers.
        const QString script = R"sh(
            cd "$1" || exit 1
            run() { "$@" & pids="$pids $!"; }
            s="sox -R -n -r 44100 -c 2"
            music() { echo "aevalsrc=0.5*sin(2*PI*220*t)*sin(PI*t/3)+0.3*sin(2*PI*$1*t)*(1+sin(PI*t))/2:s=44100:d=$2"; }
            run sh -c "$s -b 16 -t wav - synth 2 pluck 220 pluck 277 synth 2 pluck mix 330 synth 2 pinknoise mix \
                gain -6 repeat 29 2>/dev/null | cat > piped.wav && ffmpeg -v error -nostdin -i piped.wav -b:a 192k \
                sections.mp3"
            run $s tone.flac synth 5 sine 440 gain -6
            run $s -b 16 brown.wav synth 8 brownnoise gain 6 fade t 2 gain -1
            run $s -b 16 white.wav synth 6 whitenoise gain -3
            run $s -c 1 mono.flac synth 7 sine 1000 gain -12
            run $s -b 24 chord.flac synth 6 sine 330 sine 415 gain -9
            run ffmpeg -v error -nostdin -f lavfi -i "$(music 880 9)" -ac 2 -b:a 192k music.mp3
            run ffmpeg -v error -nostdin -f lavfi -i "$(music 660 10)" -ac 2 music.ogg
            run ffmpeg -v error -nostdin -f lavfi -i "$(music 550 8)" -ac 2 -c:a aac music.m4a
            run ffmpeg -v error -nostdin -f lavfi -i "$(music 990 7)" -ac 2 -ar 48000 -b:a 128k music.opus
            run ffmpeg -v error -nostdin -f lavfi -i "anoisesrc=c=pink:a=0.5:d=6:seed=3" -ac 2 pink.wav
            run ffmpeg -v error -nostdin -f lavfi -i "$(music 440 5)" -ac 2 -ar 48000 music48.flac
            # The window's kinds of material: music mastered into clipping, the same music with its right channel
            # the left one inverted, brown noise driven into clipping and faded in, loud pink noise.
            chords() {
                $s -b 16 c.wav synth 2 pluck 220 pluck 277 synth 2 pluck mix 330 synth 2 pinknoise mix gain -8 \
                    repeat 9 reverb 30 && sox c.wav master.wav gain 9 2>/dev/null &&
                    sox c.wav antiphase.wav remix 1 1v-1 gain -n -1
            }
            run chords
            run sh -c "$s -b 16 fadein.wav synth 20 brownnoise gain 18 fade t 2 2>/dev/null"
            run sh -c "$s -b 16 loud.wav synth 20 pinknoise gain 12 2>/dev/null"
            for pid in $pids; do wait "$pid" || exit 1; done
        )sh";
        const TestKit::ToolResult made = TestKit::runTool("sh", {"-c", script, "sh", m_dir.filePath("in")});
        QVERIFY2(made.exitCode == 0, made.err.constData());
    }

    // Every encode of a file's search gives the same gain and decoded samples, and the result is the same, whether
    // the file is converted alone, first of twelve files or beside 16 busy loops.
    void testSameAnywhere_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("WAV written into a pipe") << "piped.wav";
        QTest::newRow("MP3") << "sections.mp3";
    }

    void testSameAnywhere()
    {
        QFETCH(QString, source);
        VUVararer::App::theApp()->setSettingsValue(ConversionSettings::KeyNormalizationActive, true);
        const QString target = input(source);
        // 1.2 dB louder than aimed: the first encode passes the limit and ends early.
        const float louder = 1.148f;
        QString result;
        const QStringList alone = runNoted({target}, &result, louder);
        const QString aloneResult = decodedMd5(result);
        QVERIFY2(alone.size() >= 2 && alone.first().endsWith("ended") && !aloneResult.isEmpty(),
                 qPrintable(alone.join('\n')));
        QStringList among{target};
        for (const char* name : {"tone.flac", "brown.wav", "white.wav", "mono.flac", "chord.flac", "music.mp3",
                                 "music.ogg", "music.m4a", "music.opus", "pink.wav", "music48.flac"})
            among << input(name);
        QCOMPARE(runNoted(among, &result, louder), alone);
        QCOMPARE(decodedMd5(result), aloneResult);
        const BusyCores busy(4 * RunCores);
        QCOMPARE(runNoted({target}, &result, louder), alone);
        QCOMPARE(decodedMd5(result), aloneResult);
    }

    void cleanup()
    {
        VUVararer::App* app = VUVararer::App::theApp();
        app->setSettingsValue(ConversionSettings::KeySampleRate, ConversionSettings::DefaultSampleRate);
        app->setSettingsValue(ConversionSettings::KeyChanels, ConversionSettings::DefaultChannels);
        app->setSettingsValue(ConversionSettings::KeyBitRate, ConversionSettings::DefaultBitRate);
        app->setSettingsValue(ConversionSettings::KeyQuality, ConversionSettings::DefaultQuality);
    }

    void testPeakWindow_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bitRate");
        QTest::addColumn<int>("quality");
        // Each kind at the defaults, and where such material landed outside the window.
        QTest::newRow("faded-in noise") << "fadein.wav" << 44100 << 2 << 128000 << 127;
        QTest::newRow("faded-in noise, 22.05 kHz") << "fadein.wav" << 22050 << 2 << 128000 << 127;
        QTest::newRow("loud noise") << "loud.wav" << 44100 << 2 << 128000 << 127;
        QTest::newRow("loud noise, 48 kHz mono") << "loud.wav" << 48000 << 1 << 128000 << 127;
        QTest::newRow("master") << "master.wav" << 44100 << 2 << 128000 << 127;
        QTest::newRow("master, 48 kHz mono") << "master.wav" << 48000 << 1 << 128000 << 127;
        QTest::newRow("master, 96 kHz, 256k Low") << "master.wav" << 96000 << 2 << 256000 << 0;
        QTest::newRow("master, 11.025 kHz mono") << "master.wav" << 11025 << 1 << 128000 << 127;
        QTest::newRow("anti-phase pair") << "antiphase.wav" << 44100 << 2 << 128000 << 127;
        QTest::newRow("anti-phase pair, 48 kHz, 256k Low") << "antiphase.wav" << 48000 << 2 << 256000 << 0;
    }

    // Normalized to full scale, the result decodes within [-1, 0] dBFS.
    void testPeakWindow()
    {
        QFETCH(QString, source);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, bitRate);
        QFETCH(int, quality);
        VUVararer::App* app = VUVararer::App::theApp();
        app->setSettingsValue(ConversionSettings::KeyNormalizationActive, true);
        app->setSettingsValue(ConversionSettings::KeySampleRate, rate);
        app->setSettingsValue(ConversionSettings::KeyChanels, channels);
        app->setSettingsValue(ConversionSettings::KeyBitRate, bitRate);
        app->setSettingsValue(ConversionSettings::KeyQuality, quality);
        QString result;
        const QStringList notes = runNoted({input(source)}, &result, 1.0f);
        const double peak = TestKit::decodedLevel(result, "Peak");
        QVERIFY2(peak <= 0.0 && peak >= -1.0, qPrintable(QString::number(peak) + "\n" + notes.join('\n')));
    }
};

TRELVANIC_TEST_MAIN_APP(VUVararer::App, SameResultTest)
#include "tst_sameresult.moc"
