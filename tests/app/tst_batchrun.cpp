/*
 * End-to-end tests of the batch conversion. Each test stores its settings, then run() builds a
 * BatchThread and gives its worker the input, image, text, other and dropped lists. A Recorder
 * collects the worker's queued signals until the finished signal arrives. Results are checked by
 * walking the run folder, probing streams and tags with ffmpeg, sox and Python's mutagen, and
 * comparing the error log word for word. initTestCase makes the shared sources once, and init
 * clears the settings before each test. Some tests act on the worker mid-run, from its own thread
 * through direct connections or from a timer that fires while run() waits.
 */
#include "FuseDrive.h"
#include "MediaCorpus.h"
#include "TestMain.h"
#include "Tools.h"
#include "WriteWatch.h"

#include <core/BatchThread.h>
#include <core/BatchWorker.h>
#include <core/ConversionSettings.h>

#include <MTools/LocalFileUrl.h>
#include <VUVararer/App.h>
#include <afconvert/EncodeParts.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Non-ASCII letters and both kinds of quote, used as the Vorbis source's name so the output name
// must carry them through unchanged.
const QString WeirdName = QString::fromUtf8("Ünï \"q\" 'x' y");
// Names of 251 bytes: two letters and 83 e's with a combining accent of two bytes, three letters and 62 faces of four
// bytes; and the longest starts of them that leave room for " 2" and an extension of three letters.
const QString Accented = "ab" + QString::fromUtf8("e\xcc\x81").repeated(83);
// Accented is 2 + 83×3 = 251 bytes, so with ".m4a" it reaches exactly 255. AccentedCut drops one
// whole letter-and-accent unit to 248 bytes, leaving 254 with " 2.m4a".
const QString AccentedCut = "ab" + QString::fromUtf8("e\xcc\x81").repeated(82);
// Faces is 3 + 62×4 = 251 bytes, and 251 + " 2.jpg" would be 257. FacesCut drops one four-byte
// face to 247, giving 253.
const QString Faces = "abc" + QString::fromUtf8("\xf0\x9f\x98\x80").repeated(62);
const QString FacesCut = "abc" + QString::fromUtf8("\xf0\x9f\x98\x80").repeated(61);
// 400 bytes, 200 UTF-16 units, and its longest start that leaves room for an extension of three letters.
const QString Wide = QString::fromUtf8("\xc3\xa9").repeated(200);
// Each unit is two bytes, so 125 units make 250 bytes and 254 with ".m4a". A 126th unit would give
// 256.
const QString WideCut = QString::fromUtf8("\xc3\xa9").repeated(125);

// Collects the worker's signals on the test thread, so they arrive queued as in the application.
class Recorder : public QObject
{
    Q_OBJECT

public:
    // Every signal in arrival order, as text tagged "file:", "total:", "current:", "errors" or
    // "finished", which count() and the tests match on.
    QStringList events;
    // The folder the worker reports when it finishes; tests read every result under it, and it
    // ends with '/'.
    QString runFolder;
    // The texts of every errorsLog signal, joined together.
    QString errors;
    // The flag run() polls to know the batch has ended.
    bool bFinished = false;

    // The prefix is a regular expression anchored at the start, so "file:[1-9]" counts every
    // nonzero file progress but not "file:0".
    int count(const QString& prefix) const { return events.filter(QRegularExpression("^" + prefix)).size(); }

public slots:
    void slotFinished(const QString& folder)
    {
        // Recorded last in a normal run, which testDefaultRun relies on when it checks that
        // "finished" ends the list.
        events << "finished";
        runFolder = folder;
        bFinished = true;
    }
    void slotFileProgress(int percent) { events << "file:" + QString::number(percent); }
    void slotTotalProgress(int percent) { events << "total:" + QString::number(percent); }
    void slotCurrentFile(const QString& text) { events << "current:" + text; }
    // Appends rather than replaces, so several error signals add up, while count("errors") tells
    // how many there were.
    void slotErrors(const QString& text)
    {
        events << "errors";
        errors += text;
    }
};

// The five lists run() hands the worker. Names are relative to the input folder unless they start
// with '/', and dropped names become file URLs.
struct Lists
{
    QStringList inputs, images, texts, others, dropped;
};

// Full paths pass through as they are, as testNames needs; "Loose/neg.wav" becomes m_strIn +
// "Loose/neg.wav".
QVector<QString> absolute(const QString& root, const QStringList& names)
{
    QVector<QString> paths;
    for (const QString& name : names)
        paths << (name.startsWith('/') ? name : root + name);
    return paths;
}

// Writes each key into the application's settings; because init clears them first, a test sees
// only its own values over the defaults.
void store(const QVariantMap& values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        VUVararer::App::theApp()->setSettingsValue(it.key(), it.value());
}

// Returns true only on exit code 0; on failure it warns with the program, its arguments and its
// stderr.
bool tool(const QString& program, const QStringList& args)
{
    const TestKit::ToolResult result = TestKit::runTool(program, args);
    if (result.exitCode != 0)
        qWarning() << program << args << result.err;
    return result.exitCode == 0;
}

// sox "stat" of the decoded file after effects: peak, rms and length.
QMap<QString, double> stat(const QString& file, const QStringList& effects = {})
{
    // The folder and the decoded file in it are removed when the function returns.
    QTemporaryDir dir;
    const QString decoded = dir.filePath("dec.wav");
    // Decodes to 32-bit float samples, which can hold values beyond full scale, so sox measures
    // the peaks as decoded.
    TestKit::runTool("ffmpeg", {"-v", "error", "-i", file, "-c:a", "pcm_f32le", "-f", "wav", decoded});
    // "-n" discards sox's output, the effects (trims, remixes) apply before "stat", and stat
    // writes its report to stderr.
    const TestKit::ToolResult result =
        TestKit::runTool("sox", QStringList{decoded, "-n"} + effects + QStringList{"stat"});
    QMap<QString, double> values;
    // Each line "Name:  value" is split at its first colon. Lines without a number give 0, and
    // keys are the simplified names such as "Maximum amplitude".
    for (const QString& line : QString::fromLocal8Bit(result.err).split('\n')) {
        const QString name = line.section(':', 0, 0).simplified();
        values[name] = line.section(':', 1).trimmed().toDouble();
    }
    // Takes the larger magnitude, so a negative swing counts: a maximum of 0.4 and a minimum of
    // -0.7 give a peak of 0.7.
    values["peak"] = std::max(std::fabs(values["Maximum amplitude"]), std::fabs(values["Minimum amplitude"]));
    values["rms"] = values["RMS amplitude"];
    values["length"] = values["Length (seconds)"];
    return values;
}

// Sorted paths relative to the folder, so the comparisons do not depend on directory order. The
// folder must end in '/' because mid() strips exactly its length, and empty folders do not appear.
QStringList tree(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size());
    files.sort();
    return files;
}

// A file that can not be opened reads as the bytes "missing" rather than as empty content.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

// sh -c Script sh OGG TITLE: the inputs, side by side in the current folder; OGG is the Vorbis file's name, TITLE the
// MP3's title tag. Long/long.flac (5 min) and Cores/long.wav (8 min) are the long files of later tests.
const char* const kInputsScript = R"(ogg=$1; title=$2; pids=""
job() { "$@" & pids="$pids $!"; }
job sox -n -r 48000 -c 2 -b 24 "Album/CD1/01 tone.wav" synth 2 sine 440 vol 0.25
job sox -R -n -r 44100 -c 2 -b 16 Loose/padded.wav synth 1 sine 440 vol 0.5 pad 0.5 0.5
job sox -R -n -r 44100 -c 1 -b 16 Loose/neg.wav synth 1 sine 440 vol 0.2 dcshift -0.3
job sh -c 'sox -n -r 44100 -c 1 l.wav synth 2 sine 300 vol 0.1 pad 1 0 &&
  sox -n -r 44100 -c 1 r.wav synth 2 sine 1000 vol 0.5 pad 1 0 && sox -M l.wav r.wav Loose/lr.wav'
job sox -n -r 44100 -c 2 Loose/fade.wav synth 3 sine 440 vol 0.5
job sh -c 'sox -n -r 44100 -c 2 Dup1/a.wav synth 1 sine 500 vol 0.3 && sox Dup1/a.wav Dup2/a.flac trim 0'
job ffmpeg -v error -f lavfi -i anullsrc=r=44100:cl=stereo -t 1 -c:a pcm_s16le -metadata track=3/12 Loose/silence.wav
job ffmpeg -v error -f lavfi -i testsrc=d=2:s=160x120:r=10 -f lavfi -i sine=f=660:d=2 -shortest -c:v mpeg4 -c:a aac \
  Loose/clip.mp4
job ffmpeg -v error -f lavfi -i sine=f=550:d=1 -ac 2 -c:a libvorbis "$ogg"
job sh -c 'ffmpeg -v error -f lavfi -i color=c=red:s=64x64 -frames:v 1 Album/cover.jpg &&
  ffmpeg -v error -f lavfi -i sine=f=440:d=2 -i Album/cover.jpg -map 0 -map 1 -ac 2 -c:v copy -id3v2_version 3 \
    -disposition:v attached_pic -metadata artist=Tester -metadata album=Album -metadata track=2/9 \
    -metadata date=2020 -metadata genre=Rock -metadata "$1" -metadata "comment=Liner notes" Album/CD2/02.mp3' sh "$title"
job ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=300 -ac 2 \
  -c:a flac Long/long.flac
job sox -R -n -r 44100 -c 2 -b 16 Cores/long.wav synth 480 pinknoise vol 0.3
for pid in $pids; do wait "$pid" || exit 1; done
)";

} // namespace

// The test cases run in declaration order and share one temporary folder: the sources made in
// initTestCase serve every later test, and each run writes a new dated folder under "out".
class BatchRunTest : public QObject
{
    Q_OBJECT

private:
    // Holds the inputs, the default destination and mount points, and is removed with the test
    // object.
    QTemporaryDir m_dir;
    // The input root with a trailing slash. It is also the current folder from initTestCase on, so
    // the script's and the file list's relative paths land in it.
    QString m_strIn;
    // Set to the new recorder before prepare runs, so a prepare callback can reach the recorder of
    // its own run.
    Recorder* m_pRecorder = nullptr;

    // Runs one batch on its own thread; prepare may connect to the worker before the start.
    Recorder* run(const Lists& lists, const std::function<void(BatchWorker*)>& prepare = {})
    {
        // Parented to the test object so the returned pointer stays valid after the run, even
        // across later runs in the same test.
        auto* recorder = new Recorder;
        recorder->setParent(this);
        m_pRecorder = recorder;
        // Local to this call; quit() and wait() below end it before it is destroyed.
        BatchThread thread;
        BatchWorker* worker = thread.worker();
        // Settings are taken here from what store() wrote, so store() has to come before run().
        worker->setSettings(ConversionSettings::targetFormat());
        worker->setInputFiles(absolute(m_strIn, lists.inputs));
        worker->setImageFiles(absolute(m_strIn, lists.images));
        worker->setTextFiles(absolute(m_strIn, lists.texts));
        worker->setUnsuportedFiles(absolute(m_strIn, lists.others));
        QList<QUrl> urls;
        for (const QString& item : lists.dropped)
            urls << MTools::LocalFileUrl::fromPath(m_strIn + item);
        worker->setDroppedUrls(urls);
        // Work starts only when the thread starts, so every setter and every connection made in
        // prepare is in place first.
        connect(&thread, SIGNAL(started()), worker, SLOT(slotDoWork()));
        // The recorder lives on the test thread, so these connections are queued and the slots run
        // only while qWaitFor below spins the event loop.
        connect(worker, SIGNAL(finished(QString)), recorder, SLOT(slotFinished(QString)));
        connect(worker, SIGNAL(fileProgress(int)), recorder, SLOT(slotFileProgress(int)));
        connect(worker, SIGNAL(totalProgress(int)), recorder, SLOT(slotTotalProgress(int)));
        connect(worker, SIGNAL(currentFile(QString)), recorder, SLOT(slotCurrentFile(QString)));
        connect(worker, SIGNAL(errorsLog(QString)), recorder, SLOT(slotErrors(QString)));
        // Connections that prepare adds with Qt::DirectConnection run on the worker's thread at
        // the moment of emission, before the queued copies reach the recorder.
        if (prepare)
            prepare(worker);
        thread.start();
        // Waits up to two minutes while processing events. A timeout only warns, and the caller's
        // bFinished check then fails.
        if (!QTest::qWaitFor([recorder] { return recorder->bFinished; }, 120000))
            qWarning("the run did not finish");
        thread.quit();
        thread.wait();
        return recorder;
    }

    // One AAC stream (plus a cover picture when covers is 1) in an M4A file.
    void checkAac(const QString& file, int rate, double seconds, double tolerance = 0.05, int covers = 0)
    {
        const QJsonObject info = TestKit::probeMedia(file);
        QCOMPARE(info["streams"].toInt(), 1 + covers);
        QCOMPARE(info["codec_name"].toString(), QString("aac"));
        QCOMPARE(info["sample_rate"].toString().toInt(), rate);
        QCOMPARE(info["channels"].toInt(), 2);
        // The M4A brand ends in a space.
        QCOMPARE(info["tags"].toObject()["major_brand"].toString(), QString("M4A "));
        QVERIFY2(std::fabs(info["duration"].toString().toDouble() - seconds) <= tolerance,
                 qPrintable(file + " " + info["duration"].toString()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The tool folder goes first, so its binaries are found before the system's.
        qputenv("PATH", qgetenv("TRELVANIC_BIN_DIR") + ":" + qgetenv("PATH"));
        m_strIn = m_dir.path() + "/in/";
        for (const char* folder : {"Album/CD1", "Album/CD2", "Loose", "Dup1", "Dup2"})
            QVERIFY(QDir().mkpath(m_strIn + folder));
        // Set before the script runs, so the script's relative output paths land under m_strIn.
        QDir::setCurrent(m_strIn);
        for (const char* folder : {"Long", "Cores"})
            QVERIFY(QDir().mkpath(m_strIn + folder));
        // The Ogg name and the MP3 title are passed as arguments, not written into the script, so
        // the quotes in WeirdName need no shell escaping. The title reaches ffmpeg as -metadata
        // "$1".
        const TestKit::ToolResult made = TestKit::runTool(
            "sh", {"-c", kInputsScript, "sh", "Loose/" + WeirdName + ".ogg", QString::fromUtf8("title=Tönë")});
        QVERIFY2(made.exitCode == 0, made.err.constData());
        // Non-media inputs: a text, a README without an extension, a binary, a second README for
        // the name clash in testTrimRun, and an MP3 of garbage that must fail to convert.
        const QList<QPair<QString, QByteArray>> files{{"Album/notes.txt", "notes\n"},
                                                      {"Album/README", "x"},
                                                      {"Album/data.bin", QByteArray(300, '\x01')},
                                                      {"Dup2/README", "z"},
                                                      {"Loose/broken.mp3", "garbage"}};
        for (const auto& file : files) {
            QFile out(file.first);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file.second) == file.second.size());
        }
        // A second identical cover in Dup1, so two images of the same name collide when the folder
        // structure is off.
        QVERIFY(QFile::copy("Album/cover.jpg", "Dup1/cover.jpg"));
    }

    void init()
    {
        // Drops the application's whole settings group, so values stored by an earlier test do not
        // leak into the next.
        VUVararer::App::theApp()->settings()->remove(QCoreApplication::applicationName());
        // Every test starts with the destination under the temporary folder and with sound and
        // folder opening after the run turned off.
        store(
            {{"DestinationPath", m_dir.path() + "/out/"}, {"KeyPlaySoundAfter", false}, {"KeyOpenFolderAfter", false}});
    }

    void testDefaultRun()
    {
        store({{"KeyCopyImagesActive", true}, {"KeyCopyTextssActive", true}, {"KeyCopyEntireContentActive", true}});
        // Watches the source folders for the whole run; writes() lists any write seen in them.
        TestKit::WriteWatch watch({m_strIn + "Album", m_strIn + "Album/CD1", m_strIn + "Album/CD2", m_strIn + "Loose"});
        // "Album" is dropped as a folder, while "Loose/padded.wav" is dropped but not listed as an
        // input.
        const Recorder* r = run({{"Album/CD1/01 tone.wav", "Album/CD2/02.mp3", "Loose/clip.mp4", "Loose/silence.wav",
                                  "Loose/broken.mp3", "Loose/" + WeirdName + ".ogg"},
                                 {"Album/cover.jpg"},
                                 {"Album/notes.txt"},
                                 {"Album/README", "Album/data.bin"},
                                 {"Album", "Loose/padded.wav"}});
        QVERIFY(r->bFinished);
        // Sources, their tags and covers, and the files copied are only read, as those who watch folders see.
        QCOMPARE(watch.writes().join("; "), QString());
        // The run folder is named by date and time under "out/".
        QVERIFY(QRegularExpression("/out/\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d/$").match(r->runFolder).hasMatch());
        const QString run = r->runFolder;
        // Files from the dropped Album keep their path below it, while Loose inputs land at the
        // top. broken.mp3 leaves nothing, and padded.wav, only dropped and not listed, gives no
        // file.
        QCOMPARE(tree(run),
                 QStringList({"Album/CD1/01 tone.m4a", "Album/CD2/02.m4a", "Album/README", "Album/cover.jpg",
                              "Album/data.bin", "Album/notes.txt", "clip.m4a", "silence.m4a", WeirdName + ".m4a"}));
        // The 48 kHz, 24-bit source comes out at 44100.
        checkAac(run + "Album/CD1/01 tone.m4a", 44100, 2.0);
        const double tonePeak = stat(run + "Album/CD1/01 tone.m4a")["peak"];
        // The source peaks at 0.25; the default normalization must lift it to within 1 dB of full
        // scale, that is between 10^(-1/20) ≈ 0.891 and 1.0.
        QVERIFY2(tonePeak <= 1.0 && tonePeak >= std::pow(10.0, -1.0 / 20.0), qPrintable(QString::number(tonePeak)));
        // The MP3 carries its cover as a second stream, and its length is allowed 0.06 s of slack.
        checkAac(run + "Album/CD2/02.m4a", 44100, 2.0, 0.06, 1);
        checkAac(run + "clip.m4a", 44100, 2.0, 0.1);
        checkAac(run + "silence.m4a", 44100, 1.0);
        // A silent source stays silent and is not lifted by normalization.
        QVERIFY(stat(run + "silence.m4a")["peak"] < 0.001);
        checkAac(run + WeirdName + ".m4a", 44100, 1.0);

        const QJsonObject tags = TestKit::probeMedia(run + "Album/CD2/02.m4a")["tags"].toObject();
        QCOMPARE(tags["title"].toString(), QString::fromUtf8("Tönë"));
        QCOMPARE(tags["artist"].toString(), QString("Tester"));
        QCOMPARE(tags["album"].toString(), QString("Album"));
        QCOMPARE(tags["track"].toString(), QString("2/9"));
        QCOMPARE(tags["genre"].toString(), QString("Rock"));
        QCOMPARE(tags["comment"].toString(), QString("Liner notes"));
        QCOMPARE(TestKit::probeMedia(run + "silence.m4a")["tags"].toObject()["track"].toString(), QString("3/12"));
        // Reads the MP4 tags directly with mutagen, independently of ffprobe, printing the title
        // atom and the number of cover pictures.
        const TestKit::ToolResult mutagen =
            TestKit::runTool("/usr/bin/python3", {"-c",
                                                  "import sys; from mutagen.mp4 import MP4; t = MP4(sys.argv[1]).tags; "
                                                  "print(t['\\xa9nam'][0], len(t['covr']))",
                                                  run + "Album/CD2/02.m4a"});
        // The title survives with its accents, and exactly one cover is embedded.
        QCOMPARE(QString::fromUtf8(mutagen.out).trimmed(), QString::fromUtf8("Tönë 1"));

        // Every copy is byte for byte the same as its source.
        for (const char* copy : {"Album/README", "Album/cover.jpg", "Album/data.bin", "Album/notes.txt"})
            QCOMPARE(contents(run + copy), contents(m_strIn + copy));
        // Only the broken MP3 fails, with the cause in words after the full source path.
        QCOMPARE(r->errors,
                 "Can not convert: " + m_strIn + "Loose/broken.mp3 (the file is damaged or in no known format)\n");
        QCOMPARE(r->count("errors"), 1);
        // The error comes before the last "total:100", which is directly followed by "finished",
        // and "finished" is the last event.
        QVERIFY(r->events.indexOf("errors") < r->events.lastIndexOf("total:100"));
        QCOMPARE(r->events.lastIndexOf("total:100") + 1, r->events.indexOf("finished"));
        QCOMPARE(r->events.last(), QString("finished"));
        // Four files are copied here (one image, one text, two others), yet only three
        // current-file events begin with COPYING.
        QCOMPARE(r->count("current:COPYING"), 3);
    }

    // With the folder structure off every result lands flat in the run folder, so equal names
    // collide, and with tags off the MP3's title is dropped.
    void testTrimRun()
    {
        store({{"KeyTrimSilenceActive", true},
               {"KeyNormalizationActive", false},
               {"KeyFolderStructureActive", false},
               {"KeyCopyMetaTagsActive", false},
               {"KeyCopyImagesActive", true},
               {"KeyCopyEntireContentActive", true},
               {"KeySampleRate", 22050},
               {"KeyBitRate", 64000}});
        const Recorder* r = run({{"Loose/padded.wav", "Loose/neg.wav", "Loose/lr.wav", "Loose/silence.wav",
                                  "Dup1/a.wav", "Dup2/a.flac", "Album/CD2/02.mp3"},
                                 {"Album/cover.jpg", "Dup1/cover.jpg"},
                                 {},
                                 {"Album/README", "Dup2/README", "Album/missing.bin"},
                                 {"Loose", "Dup1", "Dup2"}});
        QVERIFY(r->bFinished);
        // The missing "other" file gets the system's text for ENOENT, and the run goes on.
        QCOMPARE(r->errors, "Can not copy: " + m_strIn + "Album/missing.bin (" + qt_error_string(ENOENT) + ")\n");
        const QString run = r->runFolder;
        // a.wav and a.flac both become a.m4a, so one takes " 2". The two covers and the two
        // READMEs collide the same way.
        QCOMPARE(tree(run), QStringList({"02.m4a", "README", "README 2", "a 2.m4a", "a.m4a", "cover 2.jpg", "cover.jpg",
                                         "lr.m4a", "neg.m4a", "padded.m4a", "silence.m4a"}));
        // Half a second of silence at each end of the 2 s padded.wav is trimmed, leaving 1 s at
        // 22050 Hz.
        checkAac(run + "padded.m4a", 22050, 1.0);
        // The first 50 ms already holds the tone (rms over 0.1), so no lead silence is left.
        QVERIFY(stat(run + "padded.m4a", {"trim", "0", "0.05"})["rms"] > 0.1);
        // A tone on a -0.3 DC offset keeps its full second, and the all-silent file below also
        // keeps its length.
        checkAac(run + "neg.m4a", 22050, 1.0);
        checkAac(run + "silence.m4a", 22050, 1.0);
        checkAac(run + "lr.m4a", 22050, 2.0);
        // lr.wav starts with 1 s of silence on both channels and is trimmed to 2 s.
        const double left = stat(run + "lr.m4a", {"remix", "1"})["rms"];
        const double right = stat(run + "lr.m4a", {"remix", "2"})["rms"];
        // The channels keep their own levels: a sine of 0.1 has an rms of 0.1/√2 ≈ 0.0707 and one
        // of 0.5 has 0.3536, each accepted within 20 %.
        QVERIFY2(std::fabs(left - 0.0707) < 0.0141 && std::fabs(right - 0.3536) < 0.0707,
                 qPrintable(QString("%1 %2").arg(left).arg(right)));
        // With KeyCopyMetaTagsActive off, no title reaches the result.
        QVERIFY(!TestKit::probeMedia(run + "02.m4a")["tags"].toObject().contains("title"));
        // The first README listed keeps the plain name, so "README 2" is Dup2's, which holds "z".
        QCOMPARE(contents(run + "README 2"), QByteArray("z"));
    }

    // fade.wav is a 3 s sine at 0.5. With normalization at 50 its peak must stay near 0.5, between
    // 0.5·10^(-1/20) ≈ 0.446 and 0.5.
    void testFadeRun()
    {
        store({{"KeyFadeInOutActive", true},
               {"KeyFadeIn", 1},
               {"KeyFadeOut", 1},
               {"KeyTrimSilenceActive", true},
               {"KeyNormalization", 50},
               {"KeyFolderStructureActive", false}});
        const Recorder* r = run({{"Loose/fade.wav", "Loose/padded.wav"}, {}, {}, {}, {}});
        QVERIFY(r->bFinished && r->errors.isEmpty());
        const QString fade = r->runFolder + "fade.m4a";
        const double peak = stat(fade)["peak"];
        QVERIFY2(peak <= 0.5 && peak >= 0.5 * std::pow(10.0, -1.0 / 20.0), qPrintable(QString::number(peak)));
        // The rms of the middle second, untouched by either fade, is the reference.
        const double middle = stat(fade, {"trim", "1.0", "1.0"})["rms"];
        // The first and last 0.2 s each stay under a quarter of that rms, so the 1 s fades were
        // applied at both ends.
        QVERIFY(stat(fade, {"trim", "0", "0.2"})["rms"] < 0.25 * middle);
        QVERIFY(stat(fade, {"trim", "2.8", "0.2"})["rms"] < 0.25 * middle);
        // padded.wav peaks at 0.5 and is held to 0.53 at most after trimming and normalization to
        // 50.
        QVERIFY(stat(r->runFolder + "padded.m4a")["peak"] <= 0.53);
    }

    // low and high bound the decoded peak in dB. At level 100 it must lie within 1 dB below full
    // scale; a square at 50 must lie about 20·log10(0.5) ≈ -6.02 dB down; and with normalization
    // off, the 0.5 sine is allowed -7.5 to -4.5.
    void testEncodedPeak_data()
    {
        // The tool and its arguments that write the source at OUT.
        QTest::addColumn<QStringList>("maker");
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        // A 3 s, 44.1 kHz, 16-bit stereo WAV from the given filter graph, written at the
        // placeholder "OUT".
        const auto lavfi = [](const QString& graph) {
            return QStringList{"ffmpeg", "-v", "error", "-y",        "-f", "lavfi", "-i", graph + ":d=3:s=44100",
                               "-ac",    "2",  "-c:a",  "pcm_s16le", "OUT"};
        };
        // A ±1 square of 441 Hz: 1 while the fractional part of t·441 is under 0.5, otherwise -1.
        // Its commas are escaped for the filter graph.
        const QString square = "aevalsrc=if(lt(mod(t*441\\,1)\\,0.5)\\,1\\,-1)";
        QTest::newRow("full-scale sine") << lavfi("aevalsrc=sin(2*PI*997*t)") << 100 << -1.0 << 0.0;
        QTest::newRow("square") << lavfi(square) << 100 << -1.0 << 0.0;
        QTest::newRow("pink noise") << lavfi("anoisesrc=c=pink:a=1:seed=1") << 100 << -1.0 << 0.0;
        // Two sines of 0.9 summed and clipped to ±1, so the source is flat at full scale.
        QTest::newRow("clipped mix") << lavfi("aevalsrc=clip(0.9*sin(2*PI*220*t)+0.9*sin(2*PI*331*t)\\,-1\\,1)") << 100
                                     << -1.0 << 0.0;
        // Its first encode decodes above full scale; the encoder's lift at an abrupt onset scatters by more than a dB
        // between nearby levels.
        QTest::newRow("abrupt 1 kHz tone at -20 dBFS")
            << QStringList{"sox", "-R",  "-n",    "-r", "44100", "-b",   "16",   "-c",
                           "2",   "OUT", "synth", "6",  "sine",  "1000", "gain", "-20"}
            << 100 << -2.0 << 0.0;
        QTest::newRow("square at 50 %") << lavfi(square) << 50 << -7.02 << -6.02;
        QTest::newRow("normalization off")
            << lavfi("aevalsrc=0.5*sin(2*PI*997*t)|0.5*sin(2*PI*997*t)") << 0 << -7.5 << -4.5;
    }

    // The decoded peak of the result as ffmpeg's astats measures it.
    void testEncodedPeak()
    {
        QFETCH(QStringList, maker);
        QFETCH(int, level);
        QFETCH(double, low);
        QFETCH(double, high);
        // The data tag names the source, for example "peak/square at 50 %.wav".
        const QString name = QString("peak/%1.wav").arg(QTest::currentDataTag());
        QVERIFY(QDir().mkpath(m_strIn + "peak"));
        // Only the element that is exactly "OUT" is replaced by the source path.
        maker.replaceInStrings(QRegularExpression("^OUT$"), m_strIn + name);
        QVERIFY(tool(maker.first(), maker.mid(1)));
        // Level 0 turns normalization off, and the other rows set it to their level.
        store(
            {{"KeyNormalizationActive", level > 0}, {"KeyNormalization", level}, {"KeyFolderStructureActive", false}});
        const Recorder* r = run({{name}, {}, {}, {}, {}});
        QVERIFY(r->bFinished && r->errors.isEmpty());
        // With the folder structure off, the result sits at the top as the source's name before
        // its last dot plus ".m4a".
        const QString result = r->runFolder + QFileInfo(name).completeBaseName() + ".m4a";
        // The peak in dB as measured by ffmpeg's astats.
        const double peak = TestKit::decodedLevel(result, "Peak");
        QVERIFY2(peak >= low && peak <= high, qPrintable(QString::number(peak)));
    }

    // The first run stops from the worker's own thread at its first nonzero file progress. The
    // second pauses at 10 % and is resumed from a timer on the test thread.
    void testStopAndPause()
    {
        store({{"KeyFolderStructureActive", false}, {"KeyCopyImagesActive", true}});
        const Recorder* stopped =
            run({{"Loose/fade.wav", "Loose/fade.wav", "Loose/fade.wav"}, {"Album/cover.jpg"}, {}, {}, {}},
                [](BatchWorker* worker) {
                    // A direct connection, so stop() is called on the worker's thread while the
                    // progress signal is emitted, before the queued copy reaches the recorder.
                    connect(
                        worker, &BatchWorker::fileProgress, worker,
                        [worker](int percent) {
                            if (percent > 0)
                                worker->stop();
                        },
                        Qt::DirectConnection);
                });
        QVERIFY(stopped->bFinished);
        // The file shown is finished, and so are those whose passes had ended beside it.
        const QStringList results = tree(stopped->runFolder);
        // Three inputs of the same name give fade.m4a, fade 2.m4a and fade 3.m4a; at least the
        // first must exist, and any that exist must be whole.
        QVERIFY(results.contains("fade.m4a"));
        for (const QString& result : results) {
            QVERIFY2(QStringList({"fade.m4a", "fade 2.m4a", "fade 3.m4a"}).contains(result), qPrintable(result));
            checkAac(stopped->runFolder + result, 44100, 3.0);
        }
        // The cover is never copied once the run has stopped.
        QCOMPARE(stopped->count("current:COPYING"), 0);
        // The file the run stopped in counts for no progress.
        QCOMPARE(stopped->events.filter(QRegularExpression("^total:")), QStringList{"total:100"});

        BatchWorker* pWorker = nullptr;
        Recorder* paused = nullptr;
        bool bPaused = false;
        // Fires once run() enters its wait loop, then waits inside it. After nonzero progress and
        // 300 ms for queued signals to land, no new file progress may arrive for 1.2 s and the run
        // must not finish; then the worker is resumed. pWorker and paused are set by prepare
        // before the thread starts.
        QTimer::singleShot(0, this, [&] {
            QVERIFY(QTest::qWaitFor([&] { return paused && paused->count("file:[1-9]") > 0; }, 60000));
            QTest::qWait(300);
            const int n = paused->count("file:");
            QTest::qWait(1200);
            QCOMPARE(paused->count("file:"), n);
            QVERIFY(!paused->bFinished);
            pWorker->pause(false);
        });
        run({{"Loose/fade.wav"}, {}, {}, {}, {}}, [&](BatchWorker* worker) {
            pWorker = worker;
            // Already the recorder of this run, since run() sets m_pRecorder before calling
            // prepare.
            paused = m_pRecorder;
            connect(
                worker, &BatchWorker::fileProgress, worker,
                [worker, &bPaused](int percent) {
                    // bPaused makes the pause happen once, whatever progress comes later. It is
                    // read and written only on the worker's thread and lives until run() returns.
                    if (percent >= 10 && !bPaused) {
                        bPaused = true;
                        worker->pause(true);
                    }
                },
                Qt::DirectConnection);
        });
        QVERIFY(paused->bFinished);
        checkAac(paused->runFolder + "fade.m4a", 44100, 3.0);
    }

    // Stopped as it shows its first file, a run of ten thousand files ends within seconds: nothing is probed or
    // prepared for the files it does not begin.
    void testStopAtStartOfManyFiles()
    {
        // Ten thousand symbolic links to one short file, cheap to make, in a folder of their own.
        store({{"KeyFolderStructureActive", false}});
        QVERIFY(QDir().mkpath(m_strIn + "Many"));
        QStringList inputs;
        for (int i = 0; i < 10000; ++i) {
            inputs << QString("Many/%1.wav").arg(i);
            QVERIFY(QFile::link(m_strIn + "Loose/padded.wav", m_strIn + inputs.last()));
        }
        QElapsedTimer timer;
        timer.start();
        // Stops at the first current-file signal, on the worker's thread; the whole run must end
        // within 5 s.
        const Recorder* r = run({inputs, {}, {}, {}, {}}, [](BatchWorker* worker) {
            connect(
                worker, &BatchWorker::currentFile, worker, [worker](const QString&) { worker->stop(); },
                Qt::DirectConnection);
        });
        QVERIFY(r->bFinished);
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        // Stopped before its second pass, the file shown is not converted either.
        QCOMPARE(tree(r->runFolder), QStringList());
    }

    // A single long file is encoded on every core of the run, and on no more.
    void testEncodeTakesEveryCore()
    {
        // The 8-minute pink-noise file is encoded without normalization.
        store({{"KeyNormalizationActive", false}});
        QVERIFY(QFileInfo::exists(m_strIn + "Cores/long.wav"));
        int nMostThreads = 0;
        QTimer sampler;
        // Every 10 ms during the run's wait, counts the threads in /proc/<pid>/task of each
        // encoder writing under "out" and keeps the most seen.
        connect(&sampler, &QTimer::timeout, this, [&] {
            for (const int pid : TestKit::encodersWriting(m_dir.path() + "/out/")) {
                const int nThreads =
                    QDir(QString("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
                // Beside the one that hands out the parts.
                nMostThreads = std::max(nMostThreads, nThreads - 1);
            }
        });
        sampler.start(10);
        const Recorder* r = run({{"Cores/long.wav"}, {}, {}, {}, {}});
        QVERIFY2(r->bFinished && r->errors.isEmpty(), qPrintable(r->errors));
        // Parts are short enough that a file of 8 minutes takes every core, within the tool's bound.
        QCOMPARE(nMostThreads, std::min(QThread::idealThreadCount(), EncodeParts::kMaxParts));
        checkAac(r->runFolder + "long.m4a", 44100, 480);
    }

    // Paused during its encode, the encoder is stopped, every part of it: neither its output nor its CPU time moves;
    // resumed, it makes the sound of a run that was never paused.
    void testPauseHoldsEncoder()
    {
        // The first run, without a pause, gives the bytes the paused run must match.
        store({{"KeyNormalizationActive", false}});
        QVERIFY(QFileInfo::exists(m_strIn + "Long/long.flac"));
        const Recorder* plain = run({{"Long/long.flac"}, {}, {}, {}, {}});

        const QString out = m_dir.path() + "/out/";
        BatchWorker* pWorker = nullptr;
        // Waits until a ".partial" file exists and exactly one encoder writes under "out", then
        // pauses. The encoder's state must turn to 'T' (stopped), and for 2 s neither its CPU
        // ticks nor the partial file's size may change; then the run resumes.
        QTimer::singleShot(0, this, [&] {
            QList<int> encoders;
            QString partial;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    QDirIterator it(out, {"*.partial"}, QDir::Files, QDirIterator::Subdirectories);
                    partial = it.hasNext() ? it.next() : QString();
                    encoders = TestKit::encodersWriting(out);
                    return !partial.isEmpty() && encoders.size() == 1;
                },
                120000));
            pWorker->pause(true);
            char state = '?';
            // A negative tick count means the process could not be read, so the state is only
            // trusted after a read that succeeded.
            QVERIFY(QTest::qWaitFor([&] { return TestKit::processCpuTicks(encoders[0], &state) >= 0 && state == 'T'; },
                                    10000));
            const qint64 ticks = TestKit::processCpuTicks(encoders[0]);
            const qint64 size = QFileInfo(partial).size();
            QTest::qWait(2000);
            QCOMPARE(TestKit::processCpuTicks(encoders[0], &state), ticks);
            QCOMPARE(state, 'T');
            QCOMPARE(QFileInfo(partial).size(), size);
            pWorker->pause(false);
        });
        const Recorder* paused =
            run({{"Long/long.flac"}, {}, {}, {}, {}}, [&](BatchWorker* worker) { pWorker = worker; });
        QVERIFY(paused->bFinished);
        QCOMPARE(tree(paused->runFolder), QStringList{"long.m4a"});
        // The joins of a split encode follow the file alone, never the timing: the same bytes.
        QVERIFY(contents(paused->runFolder + "long.m4a") == contents(plain->runFolder + "long.m4a"));
    }

    // One row for each FUSE drive kind, passed as an int and cast back in the test.
    void testDrives_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("ntfs-3g") << int(TestKit::FuseDrive::Ntfs);
        QTest::newRow("exfat-fuse") << int(TestKit::FuseDrive::Exfat);
    }

    // On drives without unnamed files, rename flags or links, every result and copy is made whole, and a name taken
    // during a copy gives the next free one.
    void testDrives()
    {
        QFETCH(int, kind);
        TestKit::FuseDrive drive(TestKit::FuseDrive::Kind(kind), m_dir.filePath(QTest::currentDataTag()));
        QString why;
        if (!drive.mount(&why))
            QSKIP(qPrintable("the drive can not be mounted: " + why));
        store({{"DestinationPath", drive.path()},
               {"KeyCopyImagesActive", true},
               {"KeyCopyTextssActive", true},
               {"KeyCopyEntireContentActive", true}});
        // A pipe is copied until it is closed; meanwhile the user takes the copy's name.
        const QByteArray stream = QFile::encodeName(m_strIn + "Album/stream");
        QCOMPARE(::mkfifo(stream.constData(), 0600), 0);
        // Opening a FIFO's write end with O_NONBLOCK fails while no reader has it open, so this
        // retries every 20 ms, up to 6000 times, until the copy starts reading. It then writes
        // "user" at the copy's destination name and only then pipes "piped" and closes, ending the
        // copy.
        std::thread user([&] {
            int fifo = -1;
            for (int n = 0; n < 6000 && (fifo = ::open(stream.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0; ++n)
                QThread::msleep(20);
            if (fifo < 0)
                return;
            const QStringList runs = QDir(drive.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            TestKit::writeFile(drive.path() + runs.value(0) + "/Album/stream", "user");
            if (::write(fifo, "piped", 5) != 5)
                qWarning("the pipe took not all bytes");
            ::close(fifo);
        });
        const Recorder* r = run({{"Album/CD1/01 tone.wav", "Album/CD2/02.mp3"},
                                 {"Album/cover.jpg"},
                                 {"Album/notes.txt"},
                                 {"Album/README", "Album/data.bin", "Album/stream"},
                                 {"Album"}});
        user.join();
        // The FIFO is removed after the run so the shared input folder does not keep it.
        QFile::remove(QFile::decodeName(stream));
        QVERIFY(r->bFinished);
        QCOMPARE(r->errors, QString());
        const QString run = r->runFolder;
        QCOMPARE(tree(run), QStringList({"Album/CD1/01 tone.m4a", "Album/CD2/02.m4a", "Album/README", "Album/cover.jpg",
                                         "Album/data.bin", "Album/notes.txt", "Album/stream", "Album/stream 2"}));
        checkAac(run + "Album/CD1/01 tone.m4a", 44100, 2.0);
        for (const char* copy : {"Album/README", "Album/cover.jpg", "Album/data.bin", "Album/notes.txt"})
            QCOMPARE(contents(run + copy), contents(m_strIn + copy));
        // The user's file keeps the name, and the piped bytes go to the next free one, " 2".
        QCOMPARE(contents(run + "Album/stream"), QByteArray("user"));
        QCOMPARE(contents(run + "Album/stream 2"), QByteArray("piped"));
    }

    // drive is a FUSE kind or -1 for the local disk, and fromDrive puts the inputs on the drive
    // and the output on the local disk. errors holds "%1" where the input folder goes.
    void testNames_data()
    {
        QTest::addColumn<int>("drive");
        QTest::addColumn<bool>("fromDrive");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("copies");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("errors");
        // Two sources of the same 251-byte base in folders 1 and 2 collide once the folder
        // structure is off. One keeps the full name, and the other is cut to AccentedCut to make
        // room for " 2".
        const QStringList pair{"1/" + Accented + ".wav", "2/" + Accented + ".wav"};
        const QStringList pairResults{AccentedCut + " 2.m4a", Accented + ".m4a"};
        // Of 246 c's + ".txt" = 250 bytes, and Faces + ".jpg" = 255 bytes; its twin becomes
        // FacesCut + " 2.jpg".
        const QStringList copies{"1/" + QString(246, 'c') + ".txt", "1/" + Faces + ".jpg", "2/" + Faces + ".jpg"};
        const QStringList copied{QString(246, 'c') + ".txt", Faces + ".jpg", FacesCut + " 2.jpg"};
        const int local = -1;
        QTest::newRow("two 251-byte bases, local disk") << local << false << pair << QStringList() << pairResults << "";
        QTest::newRow("two 251-byte bases, exFAT")
            << int(TestKit::FuseDrive::Exfat) << false << pair << QStringList() << pairResults << "";
        QTest::newRow("copies of 250 and 255 bytes, exFAT")
            << int(TestKit::FuseDrive::Exfat) << false << QStringList() << copies << copied << "";
        QTest::newRow("copies of 250 and 255 bytes, ntfs-3g")
            << int(TestKit::FuseDrive::Ntfs) << false << QStringList() << copies << copied << "";
        QTest::newRow("400-byte names from exFAT to the local disk")
            << int(TestKit::FuseDrive::Exfat) << true << QStringList{Wide + ".wav"} << QStringList{Wide + ".txt"}
            << QStringList{WideCut + ".m4a", WideCut + ".txt"} << "";
        // Each refused source gets one line naming the characters; plain.wav still converts.
        QTest::newRow("characters exFAT refuses")
            << int(TestKit::FuseDrive::Exfat) << false << QStringList{"a\"b*c.wav", "plain.wav"}
            << QStringList{"x?y.txt"} << QStringList{"plain.m4a"}
            << "Can not convert: %1a\"b*c.wav (the drive refuses the characters \" * in names)\n"
               "Can not copy: %1x?y.txt (the drive refuses the characters ? in names)\n";
        // A video made without sound: its line gives the cause, and nothing is written.
        QTest::newRow("video without a sound track")
            << local << false << QStringList{"mute.mp4"} << QStringList() << QStringList()
            << "Can not convert: %1mute.mp4 (the file has no sound track)\n";
    }

    // Names as long as the drive takes convert and copy, cut where a number or the drive's limit asks for it,
    // leaving nothing else; a file that can not be converted or copied gets its line with the cause, of its own name.
    void testNames()
    {
        QFETCH(int, drive);
        QFETCH(bool, fromDrive);
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, copies);
        QFETCH(QStringList, files);
        QFETCH(QString, errors);
        std::unique_ptr<TestKit::FuseDrive> mounted;
        // With no drive, the output goes to a folder of its own for each data row.
        QString drivePath = m_dir.filePath(QString("names/%1/").arg(QTest::currentDataTag()));
        if (drive >= 0) {
            // Every drive row mounts at the same point under the temporary folder.
            mounted = std::make_unique<TestKit::FuseDrive>(TestKit::FuseDrive::Kind(drive), m_dir.filePath("drive"));
            QString why;
            if (!mounted->mount(&why))
                QSKIP(qPrintable("the drive can not be mounted: " + why));
            drivePath = mounted->path();
        }
        // With fromDrive the inputs sit on the drive and the results go to a local folder;
        // otherwise the inputs are local and the results go to drivePath.
        const QString in =
            fromDrive ? drivePath + "in/" : m_dir.filePath(QString("names in/%1/").arg(QTest::currentDataTag()));
        const QString out = fromDrive ? m_dir.filePath(QString("names/%1/").arg(QTest::currentDataTag())) : drivePath;
        for (const QString& file : inputs + copies) {
            QVERIFY(QDir().mkpath(QFileInfo(in + file).absolutePath()));
            // .mp4 sources are made by ffmpeg with no audio, .wav sources are copies of
            // Dup1/a.wav, and every other file holds its own name.
            const bool bMade =
                file.endsWith(".mp4")
                    ? tool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc", "-t", "1", "-an", in + file})
                : file.endsWith(".wav") ? QFile::copy(m_strIn + "Dup1/a.wav", in + file)
                                        : TestKit::writeFile(in + file, file.toUtf8());
            QVERIFY2(bMade, qPrintable(in + file));
        }
        for (QString& file : inputs)
            file.prepend(in);
        for (QString& file : copies)
            file.prepend(in);
        store({{"DestinationPath", out},
               {"KeyFolderStructureActive", false},
               {"KeyCopyTextssActive", true},
               {"KeyCopyImagesActive", true}});
        // Copies are split by substring into images (".jpg") and texts (".txt").
        const Recorder* r = run({inputs, copies.filter(".jpg"), copies.filter(".txt"), {}, {}});
        QVERIFY(r->bFinished);
        // replace() changes the fetched copy, putting the input folder in every line.
        QCOMPARE(r->errors, errors.replace("%1", in));
        files.sort();
        QCOMPARE(tree(r->runFolder), files);
    }

    void testNamesNotUtf8_data()
    {
        QTest::addColumn<int>("drive");
        QTest::newRow("exFAT") << int(TestKit::FuseDrive::Exfat);
        QTest::newRow("ntfs-3g") << int(TestKit::FuseDrive::Ntfs);
    }

    // Latin-1 names onto drives that store names in Unicode: the folder so named, each file bound for it (converted
    // or copied) and a file so named get their lines, with the drive's refusal in words.
    void testNamesNotUtf8()
    {
        QFETCH(int, drive);
        // A drive that stores names in Unicode, mounted under the temporary folder; the row is
        // skipped when mounting fails.
        TestKit::FuseDrive mounted(TestKit::FuseDrive::Kind(drive), m_dir.filePath("drive"));
        QString why;
        if (!mounted.mount(&why))
            QSKIP(qPrintable("the drive can not be mounted: " + why));
        const QString in = QString("latin1 %1/").arg(QTest::currentDataTag());
        // Names built from raw Latin-1 bytes through QFile::decodeName, so they are not valid
        // UTF-8 on the way out.
        const QString folderName = QFile::decodeName("dossier_\xE9t\xE9");
        const QString folder = in + folderName + "/";
        const QString loose = in + QFile::decodeName("caf\xE9.wav");
        QVERIFY(QDir().mkpath(m_strIn + folder));
        QVERIFY(QFile::copy(m_strIn + "Dup1/a.wav", m_strIn + folder + "piste.wav"));
        QVERIFY(QFile::copy(m_strIn + "Dup1/a.wav", m_strIn + loose));
        QVERIFY(TestKit::writeFile(m_strIn + folder + "notes.txt", "notes"));
        // With the folder structure on and the folder dropped, the run first creates that folder
        // on the drive.
        store({{"DestinationPath", mounted.path()}, {"KeyFolderStructureActive", true}, {"KeyCopyTextssActive", true}});
        const Recorder* r = run({{folder + "piste.wav", loose}, {}, {folder + "notes.txt"}, {}, {folder, loose}});
        QVERIFY(r->bFinished);
        const QString refused = " (the drive refuses names that are not valid UTF-8 text)\n";
        // The lines come in this order: the folder, the file converted into it, the loose file
        // refused by its own name, then the text copy bound for the folder.
        QCOMPARE(r->errors, "Can not create the folder: " + r->runFolder + folderName + "/" + refused +
                                "Can not convert: " + m_strIn + folder + "piste.wav" + refused +
                                "Can not convert: " + m_strIn + loose + refused + "Can not copy: " + m_strIn + folder +
                                "notes.txt" + refused);
        QCOMPARE(tree(r->runFolder), QStringList());
    }

    // The encoder killed outright during a run leaves no working file; the file gets its line and the run goes on.
    void testEncoderKilled()
    {
        // A copy of the 5-minute tone that the encoder will be killed in, followed by fade.wav,
        // which must still convert.
        store({{"KeyNormalizationActive", false}, {"KeyFolderStructureActive", false}});
        QVERIFY(QDir().mkpath(m_strIn + "Killed"));
        // The same 5-min tone as Long/long.flac.
        QVERIFY(QFile::copy(m_strIn + "Long/long.flac", m_strIn + "Killed/killed.flac"));
        // Waits for the killed file's working file, then kills the one encoder writing there with
        // SIGKILL. chopped(8) removes ".partial", which is 8 characters long.
        QTimer::singleShot(0, this, [&] {
            QList<int> encoders;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    QDirIterator it(m_dir.path() + "/out/", {"killed.m4a.*.partial"}, QDir::Files,
                                    QDirIterator::Subdirectories);
                    encoders = it.hasNext() ? TestKit::encodersWriting(it.next().chopped(8)) : QList<int>();
                    return encoders.size() == 1;
                },
                120000));
            QCOMPARE(::kill(encoders[0], SIGKILL), 0);
        });
        const Recorder* r = run({{"Killed/killed.flac", "Loose/fade.wav"}, {}, {}, {}, {}});
        QVERIFY(r->bFinished);
        // The run reports the crash against the result's name, and the working file is not left
        // behind.
        QCOMPARE(r->errors, "Settings error, can not create: " + r->runFolder + "killed.m4a (afconvert crashed)\n");
        QCOMPARE(tree(r->runFolder), QStringList{"fade.m4a"});
    }

    void testDestinations()
    {
        // An empty batch still makes its run folder, leaves it empty, and emits only "total:100"
        // and "finished".
        const Recorder* empty = run({});
        QVERIFY(empty->bFinished && empty->errors.isEmpty());
        QVERIFY(QDir(empty->runFolder).exists() && tree(empty->runFolder).isEmpty());
        QCOMPARE(empty->events, QStringList({"total:100", "finished"}));

        // A destination below a regular file: the run folder can not be made, and the system's
        // "Not a directory" is reported against it.
        store({{"DestinationPath", m_strIn + "Album/README/out/"}});
        const Recorder* blocked = run({{"Loose/fade.wav"}, {}, {}, {}, {}});
        QVERIFY(blocked->bFinished);
        QCOMPARE(blocked->errors, "Can not create the folder: " + blocked->runFolder + " (Not a directory)\n");
    }
};

// The moc include after this line is needed because Recorder and BatchRunTest declare Q_OBJECT in
// this source file.
TRELVANIC_TEST_MAIN_APP(VUVararer::App, BatchRunTest)
#include "tst_batchrun.moc"
