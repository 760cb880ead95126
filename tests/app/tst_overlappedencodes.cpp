#include "FuseDrive.h"
#include "TestMain.h"
#include "Tools.h"

#include <core/BatchRun.h>
#include <core/BatchWorker.h>
#include <core/ConversionSettings.h>
#include <core/CoreBudget.h>
#include <core/FreeSpace.h>
#include <core/GeneralOutput.h>

#include <VUVararer/App.h>
#include <ZADovuzIdida/NativeAudioDecoderBase.h>

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct EncodeStats
{
    // Files being decoded at once, now and at most.
    std::atomic<int> nDecoding{0};
    std::atomic<int> nMostDecoding{0};
    std::atomic<int> nStarted{0};
    std::atomic<int> nEnded{0};
    std::atomic<int> nRunning{0};
    std::atomic<int> nMostRunning{0};
    // What the worker's free-space query answers; with a capacity, that less what the run folder holds; on a real
    // drive, the drive's answer. How often it was asked.
    qint64 nAvailable = qint64(1) << 40;
    qint64 nCapacity = 0;
    bool bRealDrive = false;
    std::atomic<int> nAsked{0};
    // The durations the list knows, by source name; others are unknown.
    QHash<QString, qint64> seconds;
    // Called in the encode's thread as the given encode (from 1) starts.
    std::function<void(int)> onStart;
    // When set, the pass (1 or 2) of a source named "slow" opens only once nHeldUntilEnded encodes have ended and the
    // test lets it go, or once the free space has been asked 30 times, or after 20 s.
    int nHeldPass = 0;
    int nHeldUntilEnded = 2;
    std::atomic<bool> bHeldByTest{false};
    std::atomic<bool> bSlowPassesEnded{false};
    // The most encodes running at once before the slow file's passes ended.
    std::atomic<int> nMostBesideSlow{0};
    // Called on the test thread to start the run; when unset, the run starts at once.
    std::function<void(BatchRun*)> start;
    // Steps the worker waited while paused.
    std::atomic<int> nPauseSteps{0};
};

void raiseMost(std::atomic<int>& most, int value)
{
    for (int seen = most; value > seen;)
        most.compare_exchange_weak(seen, value);
}

// Plays a constant for a length told by the name, after a short wait: 15 s for "long", 5 s for "short", nothing for
// "silent", else well below a second.
class NamedDecoder : public ZADovuzIdida::NativeAudioDecoderBase
{
public:
    explicit NamedDecoder(EncodeStats* pStats) : m_pStats(pStats) {}
    void setFile(const QString& path, const int&, const int&, const int&) override
    {
        m_bSlow = path.contains("slow");
        if (m_bSlow && ++m_nPass == m_pStats->nHeldPass)
            for (int n = 0; (m_pStats->nEnded < m_pStats->nHeldUntilEnded || m_pStats->bHeldByTest) &&
                            m_pStats->nAsked < 30 && n < 2000;
                 ++n)
                QThread::msleep(10);
        raiseMost(m_pStats->nMostDecoding, ++m_pStats->nDecoding);
        QThread::msleep(5);
        m_nPosition = 0;
        m_nLength = path.contains("silent")  ? 0
                    : path.contains("long")  ? 15 * 88200
                    : path.contains("short") ? 5 * 88200
                                             : 20000 + 2000 * int(qHash(path) % 16);
    }
    int read(float* buffer, int count) override
    {
        const int n = std::min(count, m_nLength - m_nPosition);
        std::fill(buffer, buffer + std::max(n, 0), 0.5f);
        m_nPosition += std::max(n, 0);
        return std::max(n, 0);
    }
    void finish() override
    {
        --m_pStats->nDecoding;
        if (m_bSlow && m_nPass == 2)
            m_pStats->bSlowPassesEnded = true;
    }

private:
    EncodeStats* m_pStats;
    bool m_bSlow = false;
    int m_nPass = 0;
    int m_nPosition = 0;
    int m_nLength = 0;
};

// An encoder that takes a random time, refuses sources named "fail..." and else keeps the first eleventh of the
// intermediate, about what an AAC result at 128 kbit/s takes.
class SlowOutput : public GeneralOutput
{
public:
    SlowOutput(const QString& target, const ZADovuzIdida::MAudioFormat& format, EncodeStats* pStats)
        : GeneralOutput(target, format), m_pStats(pStats)
    {
    }

protected:
    bool encode(const QString& input, const QString& output, float, QString* pReason) override
    {
        const int nth = ++m_pStats->nStarted;
        raiseMost(m_pStats->nMostRunning, ++m_pStats->nRunning);
        if (!m_pStats->bSlowPassesEnded)
            raiseMost(m_pStats->nMostBesideSlow, m_pStats->nRunning);
        if (m_pStats->onStart)
            m_pStats->onStart(nth);
        QThread::msleep(20 + QRandomGenerator(quint32(nth)).bounded(60));
        const bool bOk = !QFileInfo(input).completeBaseName().startsWith("fail") &&
                         TestKit::writeFile(output, TestKit::readFile(input).left(int(QFileInfo(input).size() / 11)));
        if (!bOk)
            *pReason = "refused";
        --m_pStats->nRunning;
        ++m_pStats->nEnded;
        return bOk;
    }

private:
    EncodeStats* m_pStats;
};

class SlowWorker : public BatchWorker
{
public:
    SlowWorker(int nSlots, EncodeStats* pStats) : m_nSlots(nSlots), m_pStats(pStats) {}

protected:
    ZADovuzIdida::NativeAudioDecoderBase* createDecoder() const override { return new NamedDecoder(m_pStats); }
    GeneralOutput* createOutput(const QString& target) override
    {
        return new SlowOutput(target, ConversionSettings::targetFormat(), m_pStats);
    }
    int encodeSlots() const override { return m_nSlots; }
    void pauseStep() const override
    {
        ++m_pStats->nPauseSteps;
        BatchWorker::pauseStep();
    }
    qint64 availableBytes(const QString& folder) const override
    {
        ++m_pStats->nAsked;
        if (m_pStats->bRealDrive)
            return BatchWorker::availableBytes(folder);
        if (m_pStats->nCapacity == 0)
            return m_pStats->nAvailable;
        qint64 used = 0;
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            used += file.size();
        return m_pStats->nCapacity - used;
    }

private:
    int m_nSlots;
    EncodeStats* m_pStats;
};

struct Outcome
{
    // With the run folder as "OUT/".
    QString errors;
    QStringList totals;
    // The names shown as the file at hand.
    QStringList shown;
    // Every file of the run folder with its size.
    QStringList files;
    bool bFinished = false;
    bool bSpaceLacking = false;
};

const QStringList Sources{"d1/a.wav", "d2/a.flac", "fail1.wav", "b.wav",   "silent.wav", "d3/a.mp3",
                          "c.wav",    "fail2.wav", "d.wav",     "e 2.wav", "e.wav",      "e.ogg"};

} // namespace

class OverlappedEncodesTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // The totals of nDone of nSteps files counted one by one.
    static QStringList progress(int nDone, int nSteps)
    {
        QStringList totals;
        for (int n = 1; n <= nDone; ++n)
            totals << QString::number(int(float(n) * 100.0f / float(nSteps)));
        return totals;
    }

    QStringList filesIn(const QString& folder) const
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files << path.mid(folder.size()) + " " + QString::number(QFileInfo(path).size());
        }
        files.sort();
        return files;
    }

    // One run of names on nSlots cores; during runs, act(run, worker) is called from the test thread until it
    // returns true.
    Outcome run(int nSlots, EncodeStats* pStats, const std::function<bool(BatchRun*&, BatchWorker*)>& act = {},
                const QStringList& names = Sources)
    {
        Outcome outcome;
        auto* pWorker = new SlowWorker(nSlots, pStats);
        pWorker->setSettings(ConversionSettings::targetFormat());
        QVector<QString> sources;
        QVector<qint64> durations;
        for (const QString& name : names) {
            sources << m_dir.path() + "/in/" + name;
            durations << pStats->seconds.value(name, -1);
        }
        pWorker->setInputFiles(sources);
        pWorker->setInputDurations(durations);
        auto* pRun = new BatchRun(pWorker);
        QString folder;
        connect(pRun, &BatchRun::totalProgress, this, [&](int percent) { outcome.totals << QString::number(percent); });
        connect(pRun, &BatchRun::currentFile, this, [&](const QString& text) {
            if (text != "ANALYZING")
                outcome.shown << text;
        });
        connect(pRun, &BatchRun::notEnoughtFreeSpace, this, [&] { outcome.bSpaceLacking = true; });
        connect(pRun, &BatchRun::errorsLog, this, [&](const QString& text) { outcome.errors += text; });
        connect(pRun, &BatchRun::finished, this, [&](const QString& runFolder) {
            folder = runFolder;
            outcome.bFinished = true;
        });
        const QString out = m_dir.path() + "/out/";
        const QStringList before = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (pStats->start)
            pStats->start(pRun);
        else
            pRun->start(0);
        bool bActed = !act;
        if (!QTest::qWaitFor(
                [&] {
                    if (!bActed)
                        bActed = act(pRun, pWorker);
                    return !pRun || outcome.bFinished;
                },
                60000))
            qWarning("the run did not end");
        delete pRun;
        if (folder.isEmpty()) {
            const QStringList after = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString& name : after)
                if (!before.contains(name))
                    folder = out + name + "/";
        }
        outcome.files = filesIn(folder);
        outcome.errors.replace(folder, "OUT/");
        return outcome;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        VUVararer::App::theApp()->settings()->remove(QCoreApplication::applicationName());
        const QVariantMap values{{"DestinationPath", m_dir.path() + "/out/"},
                                 {ConversionSettings::KeyNormalizationActive, false},
                                 {ConversionSettings::KeyCopyMetaTagsActive, false},
                                 {ConversionSettings::KeyFolderStructureActive, false}};
        for (auto it = values.begin(); it != values.end(); ++it)
            VUVararer::App::theApp()->setSettingsValue(it.key(), it.value());
    }

    // A core freed twice shows; the budget still never counts fewer than none held.
    void testCoreFreedTwice()
    {
        CoreBudget cores(2);
        QVERIFY(cores.tryTake());
        QVERIFY(cores.lend());
        cores.release();
        QTest::ignoreMessage(QtCriticalMsg, "CoreBudget: 1 cores released, 0 held");
        cores.release();
        QTest::ignoreMessage(QtCriticalMsg, "CoreBudget: 2 cores given back, 1 held");
        cores.giveBack(2);
        QVERIFY(cores.tryTake() && cores.tryTake());
        QVERIFY(!cores.tryTake());
    }

    void testEncodeParts_data()
    {
        QTest::addColumn<int>("nCores");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bitRate");
        QTest::addColumn<int>("parts");
        QTest::newRow("one core") << 1 << 3600 << 44100 << 128000 << 1;
        QTest::newRow("10 s") << 8 << 10 << 44100 << 128000 << 1;
        QTest::newRow("60 s") << 8 << 60 << 44100 << 128000 << 2;
        QTest::newRow("3 min") << 8 << 180 << 44100 << 128000 << 7;
        QTest::newRow("5 min: a part a core") << 8 << 300 << 44100 << 128000 << 8;
        QTest::newRow("10 min: long parts") << 8 << 600 << 44100 << 128000 << 12;
        QTest::newRow("60 min: two parts a core") << 8 << 3600 << 44100 << 128000 << 16;
        QTest::newRow("3 min, 4 cores") << 4 << 180 << 44100 << 128000 << 4;
        QTest::newRow("20 min at 96 kHz 320k") << 8 << 1200 << 96000 << 320000 << 1;
        QTest::newRow("60 min at 96 kHz 320k") << 8 << 3600 << 96000 << 320000 << 2;
        QTest::newRow("3 min at 22.05 kHz 64k") << 8 << 180 << 22050 << 64000 << 1;
        QTest::newRow("60 min at 22.05 kHz 64k") << 8 << 3600 << 22050 << 64000 << 8;
    }

    // Parts from the file and the cores alone: a part a core, each of 16 lead-ins at least, long files in long parts,
    // no more than the tool cuts; the same with every core idle, taken by files, lent, and files waiting.
    void testEncodeParts()
    {
        QFETCH(int, nCores);
        QFETCH(int, seconds);
        QFETCH(int, rate);
        QFETCH(int, bitRate);
        QFETCH(int, parts);
        CoreBudget cores(nCores);
        const qint64 frames = qint64(rate) * seconds;
        QCOMPARE(cores.encodeParts(frames, rate, bitRate, 2), parts);
        QVERIFY(cores.tryTake());
        QCOMPARE(cores.encodeParts(frames, rate, bitRate, 2), parts);
        while (cores.lend()) {
        }
        QCOMPARE(cores.encodeParts(frames, rate, bitRate, 2), parts);
        cores.giveBack(nCores - 1);
        while (cores.tryTake()) {
        }
        cores.setWaiting(5);
        QCOMPARE(cores.encodeParts(frames, rate, bitRate, 2), parts);
    }

    void testAsOneAtATime()
    {
        EncodeStats single;
        const Outcome reference = run(1, &single);
        EncodeStats overlapped;
        const Outcome outcome = run(4, &overlapped);

        QCOMPARE(single.nMostRunning.load(), 1);
        QVERIFY(overlapped.nMostRunning > 1);
        QCOMPARE(single.nMostDecoding.load(), 1);
        QVERIFY(overlapped.nMostDecoding > 1);
        QCOMPARE(outcome.shown, reference.shown);
        QVERIFY(reference.bFinished && outcome.bFinished);
        QCOMPARE(outcome.errors, reference.errors);
        QCOMPARE(outcome.totals, reference.totals);
        QCOMPARE(outcome.files, reference.files);

        const QString in = m_dir.path() + "/in/";
        QCOMPARE(reference.errors,
                 "Settings error, can not create: OUT/fail1.m4a (refused)\nCan not convert: " + in +
                     "silent.wav (the file holds no sound)\nSettings error, can not create: OUT/fail2.m4a (refused)\n");
        QCOMPARE(reference.totals.join(' '), QString("8 16 25 33 41 50 58 66 75 83 91 100 100"));
        QStringList names;
        for (const QString& file : reference.files)
            names << file.section(' ', 0, -2);
        QCOMPARE(names, QStringList(
                            {"a 2.m4a", "a 3.m4a", "a.m4a", "b.m4a", "c.m4a", "d.m4a", "e 2.m4a", "e 3.m4a", "e.m4a"}));
    }

    // The longest files known to the list go first, numbered names too; the results' names, the lines and the
    // progress still follow the list.
    void testLongestFirst()
    {
        const QStringList names = Sources + QStringList{"Track 1.wav", "Track 2.wav", "Track 3.wav", "Track 4.wav"};
        EncodeStats listed;
        const Outcome reference = run(4, &listed, {}, names);
        EncodeStats stats;
        stats.seconds = {{"c.wav", 300},      {"d3/a.mp3", 200},    {"fail2.wav", 100},  {"e.ogg", 50},
                         {"Track 1.wav", 10}, {"Track 2.wav", 400}, {"Track 3.wav", 20}, {"Track 4.wav", 300}};
        const Outcome outcome = run(4, &stats, {}, names);
        QCOMPARE(outcome.shown.mid(0, 8),
                 QStringList({"Track 2", "c", "Track 4", "a", "fail2", "e", "Track 3", "Track 1"}));
        QCOMPARE(outcome.files, reference.files);
        QCOMPARE(outcome.errors, reference.errors);
        QCOMPARE(outcome.totals, reference.totals);
    }

    void testEncodesBesidePasses_data()
    {
        QTest::addColumn<int>("heldPass");
        QTest::addColumn<bool>("busy");
        QTest::newRow("first pass late") << 1 << false;
        QTest::newRow("second pass late") << 2 << false;
        QTest::newRow("first pass late, every core busy") << 1 << true;
        QTest::newRow("second pass late, every core busy") << 2 << true;
    }

    // Files whose passes end while the first file's have not are encoded at once, each on its own core; the names
    // shown, the lines and the progress still follow the list.
    void testEncodesBesidePasses()
    {
        QFETCH(int, heldPass);
        QFETCH(bool, busy);
        const QStringList names{"fail slow.wav", "fail1.wav", "b.wav", "fail2.wav", "c.wav",
                                "d.wav",         "e.wav",     "f.wav", "g.wav"};
        EncodeStats single;
        const Outcome reference = run(1, &single, {}, names);
        std::vector<std::unique_ptr<QProcess>> vecBusy;
        for (int i = 0; busy && i < QThread::idealThreadCount(); ++i) {
            vecBusy.push_back(std::make_unique<QProcess>());
            vecBusy.back()->start("sh", {"-c", "while :; do :; done"});
        }
        EncodeStats stats;
        stats.nHeldPass = heldPass;
        const Outcome outcome = run(4, &stats, {}, names);
        vecBusy.clear();
        QVERIFY(stats.nMostBesideSlow > 0);
        QVERIFY(stats.nMostBesideSlow <= 3);
        QVERIFY(outcome.bFinished);
        QCOMPARE(outcome.shown, reference.shown);
        QCOMPARE(outcome.errors, reference.errors);
        QCOMPARE(outcome.totals, reference.totals);
        QCOMPARE(outcome.files, reference.files);
        QVERIFY(reference.errors.startsWith("Settings error, can not create: OUT/fail slow.m4a (refused)\n"));
    }

    // Stopped while files after the one shown have been encoded beside it: the shown file is finished, and the
    // results made beside it stay, complete, and are reported.
    void testStopKeepsResults()
    {
        const QStringList names{"slow.wav", "fail1.wav", "b.wav", "c.wav", "fail2.wav", "d.wav", "e.wav"};
        EncodeStats single;
        const Outcome reference = run(1, &single, {}, names);
        QVERIFY(QDir(m_dir.path() + "/out/").removeRecursively());
        EncodeStats stats;
        stats.nHeldPass = 2;
        stats.bHeldByTest = true;
        QStringList finished;
        int nEndedBeforeStop = 0;
        const Outcome outcome = run(
            4, &stats,
            [&](BatchRun*&, BatchWorker* pWorker) {
                finished = filesIn(m_dir.path() + "/out/").filter(".m4a ");
                if (stats.nEnded < 2 || finished.isEmpty())
                    return false;
                nEndedBeforeStop = stats.nEnded;
                pWorker->stop();
                stats.bHeldByTest = false;
                return true;
            },
            names);
        QVERIFY(outcome.bFinished);
        QCOMPARE(stats.nEnded.load(), stats.nStarted.load());
        for (const QString& file : finished)
            QVERIFY2(filesIn(m_dir.path() + "/out/").contains(file), qPrintable(file));
        QVERIFY(outcome.files.contains(reference.files.filter(QRegularExpression("^slow.m4a ")).value(0)));
        for (const QString& file : outcome.files)
            QVERIFY2(reference.files.contains(file), qPrintable(file));
        for (const QString& line : outcome.errors.split('\n', Qt::SkipEmptyParts))
            QVERIFY2(reference.errors.contains(line), qPrintable(line));
        // Only the files that ended before the stop count.
        QVERIFY(outcome.totals.size() - 1 <= nEndedBeforeStop);
        QCOMPARE(outcome.totals, progress(outcome.totals.size() - 1, names.size()) << "100");
        QCOMPARE(outcome.shown, QStringList{"slow"});
    }

    // The longest file goes first and takes longest: the others count as they end, the dial never goes back, and the
    // lines still follow the list.
    void testProgressAsFilesEnd()
    {
        const QStringList names{"slow.wav", "b.wav", "fail1.wav", "c.wav", "d.wav", "e.wav"};
        EncodeStats single;
        const Outcome reference = run(1, &single, {}, names);
        EncodeStats stats;
        stats.seconds = {{"slow.wav", 600}};
        stats.nHeldPass = 2;
        stats.nHeldUntilEnded = 0;
        stats.bHeldByTest = true;
        QMetaObject::Connection counting;
        int nTotals = 0;
        bool bSlowEndedFirst = false;
        const Outcome outcome = run(
            4, &stats,
            [&](BatchRun*& pRun, BatchWorker*) {
                if (!counting)
                    counting = connect(pRun, &BatchRun::totalProgress, this, [&] { ++nTotals; });
                // The slow file is held until the others have counted, or until its hold gives up.
                if (nTotals < names.size() - 1 && !stats.bSlowPassesEnded)
                    return false;
                bSlowEndedFirst = stats.bSlowPassesEnded;
                stats.bHeldByTest = false;
                return true;
            },
            names);
        QVERIFY(outcome.bFinished);
        QVERIFY2(!bSlowEndedFirst, qPrintable(outcome.totals.join(' ')));
        QCOMPARE(outcome.totals, progress(names.size(), names.size()) << "100");
        QCOMPARE(outcome.errors, reference.errors);
        QCOMPARE(outcome.files, reference.files);
    }

    // Room for one file at a time: the encodes do not overlap, and the worker does not report a full disk.
    void testFreeSpace()
    {
        EncodeStats single;
        const Outcome reference = run(1, &single);
        EncodeStats stats;
        stats.nAvailable = 2 << 20;
        const Outcome outcome = run(4, &stats);
        QCOMPARE(stats.nMostRunning.load(), 1);
        QVERIFY(!outcome.bSpaceLacking);
        QCOMPARE(outcome.files, reference.files);
        QCOMPARE(outcome.errors, reference.errors);
    }

    void testSpaceInRunOrder_data()
    {
        QTest::addColumn<bool>("realDrive");
        QTest::addColumn<bool>("durations");
        QTest::newRow("durations known") << false << true;
        QTest::newRow("durations unknown") << false << false;
        QTest::newRow("exfat-fuse") << true << true;
    }

    // Room for the long first file alone, whose first pass ends after six short files': they wait for it, and
    // every file is converted with no lack of space. Where one is told, the user stops the run.
    void testSpaceInRunOrder()
    {
        QFETCH(bool, realDrive);
        QFETCH(bool, durations);
        const QStringList names{"long slow.wav", "short 1.wav", "short 2.wav", "short 3.wav",
                                "short 4.wav",   "short 5.wav", "short 6.wav"};
        EncodeStats stats;
        stats.nHeldPass = 1;
        stats.nHeldUntilEnded = 6;
        stats.nCapacity = 4200000;
        for (const QString& name : names)
            stats.seconds[name] = durations ? (name.startsWith("long") ? 15 : 5) : -1;
        const auto restore = qScopeGuard(
            [this] { VUVararer::App::theApp()->setSettingsValue("DestinationPath", m_dir.path() + "/out/"); });
        std::unique_ptr<TestKit::FuseDrive> drive;
        if (realDrive) {
            drive = std::make_unique<TestKit::FuseDrive>(TestKit::FuseDrive::Exfat, m_dir.filePath("exfat"));
            QString why;
            if (!drive->mount(&why))
                QSKIP(qPrintable("the drive can not be mounted: " + why));
            const qint64 filler = FreeSpace::available(drive->path()) - stats.nCapacity;
            QVERIFY(TestKit::writeFile(drive->path() + "filler", QByteArray(int(filler), '\0')));
            VUVararer::App::theApp()->setSettingsValue("DestinationPath", drive->path());
            stats.bRealDrive = true;
        }
        const Outcome outcome = run(
            4, &stats,
            [](BatchRun*&, BatchWorker* pWorker) {
                connect(
                    pWorker, &BatchWorker::notEnoughtFreeSpace, pWorker, [pWorker] { pWorker->stop(); },
                    Qt::DirectConnection);
                return true;
            },
            names);
        QVERIFY(outcome.bFinished);
        QVERIFY(!outcome.bSpaceLacking);
        QCOMPARE(outcome.errors, QString());
        QCOMPARE(outcome.files.size(), names.size());
    }

    void testPausedBeforeStart_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("held");
        QTest::newRow("paused, then started") << QStringList{"pause", "start"} << true;
        QTest::newRow("paused while the start waits") << QStringList{"start", "pause"} << true;
        QTest::newRow("not paused") << QStringList{"start"} << false;
        QTest::newRow("paused and resumed, then started") << QStringList{"pause", "resume", "start"} << false;
        QTest::newRow("paused and resumed while the start waits") << QStringList{"start", "pause", "resume"} << false;
    }

    // Paused before its thread starts, as in the window's wait before a run, a run begins paused: it opens no file
    // and starts no encode until it is resumed, and then converts every file.
    void testPausedBeforeStart()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, held);
        EncodeStats plain;
        const Outcome reference = run(4, &plain);
        EncodeStats stats;
        stats.start = [&steps](BatchRun* pRun) {
            for (const QString& step : steps) {
                if (step == "start")
                    pRun->start(200);
                else
                    pRun->pause(step == "pause");
            }
        };
        bool bHeldSeen = false;
        std::function<bool(BatchRun*&, BatchWorker*)> resume;
        if (held)
            resume = [&](BatchRun*& pRun, BatchWorker*) {
                if (stats.nPauseSteps == 0)
                    return false;
                bHeldSeen = stats.nMostDecoding == 0 && stats.nStarted == 0;
                pRun->pause(false);
                return true;
            };
        const Outcome outcome = run(4, &stats, resume);
        QVERIFY(outcome.bFinished);
        QCOMPARE(bHeldSeen, held);
        if (!held)
            QCOMPARE(stats.nPauseSteps.load(), 0);
        QCOMPARE(outcome.files, reference.files);
        QCOMPARE(outcome.errors, reference.errors);
        QCOMPARE(outcome.totals, reference.totals);
    }

    void testInterrupted_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stop") << "stop";
        QTest::newRow("pause") << "pause";
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("destroy") << "destroy";
    }

    // Interrupted while encodes overlap: the running encodes end, and only complete files are left.
    void testInterrupted()
    {
        QFETCH(QString, how);
        EncodeStats single;
        const Outcome reference = run(1, &single);

        EncodeStats stats;
        std::atomic<bool> bThird{false};
        BatchWorker* pHeld = nullptr;
        stats.onStart = [&](int nth) {
            if (nth == 3)
                bThird = true;
            if (nth == 3 && how == "stop")
                pHeld->stop();
            if (nth == 3 && how == "pause")
                pHeld->pause(true);
            if (nth == 3 && how == "cancel")
                pHeld->cancel();
        };
        bool bPausedSeen = false;
        const Outcome outcome = run(4, &stats, [&](BatchRun*& pRun, BatchWorker* pWorker) {
            pHeld = pWorker;
            if (!bThird)
                return false;
            if (how == "destroy") {
                delete pRun;
                pRun = nullptr;
                return true;
            }
            if (how == "pause") {
                // The running encodes, not processes here, end while the worker is held, and no other starts.
                if (stats.nEnded < stats.nStarted)
                    return false;
                const int nStarted = stats.nStarted;
                QTest::qWait(300);
                bPausedSeen = stats.nStarted == nStarted && stats.nRunning == 0;
                pWorker->pause(false);
            }
            return true;
        });
        QCOMPARE(stats.nEnded.load(), stats.nStarted.load());
        for (const QString& file : outcome.files)
            QVERIFY2(reference.files.contains(file), qPrintable(file));
        if (how == "pause") {
            QVERIFY(bPausedSeen);
            QCOMPARE(outcome.files, reference.files);
            QCOMPARE(outcome.errors, reference.errors);
        } else {
            QVERIFY(outcome.files.size() < reference.files.size());
        }
        // Nothing dropped by a cancel is reported.
        for (const QString& line : outcome.errors.split('\n', Qt::SkipEmptyParts))
            QVERIFY2(reference.errors.contains(line), qPrintable(line));
        QCOMPARE(outcome.bFinished, how != "destroy");
    }
};

TRELVANIC_TEST_MAIN_APP(VUVararer::App, OverlappedEncodesTest)
#include "tst_overlappedencodes.moc"
