/*
 * Runs the program end to end. It converts through the main page inside this process, drives the
 * built executable on virtual X displays with xdotool clicks, keys and signals, and checks its
 * look on a real screen. Shared state is one temporary folder holding a media corpus and long FLAC
 * tones made once in initTestCase, plus the settings each case writes before it builds a page or
 * starts the program. Screenshots come from a child run of this same suite with TRELVANIC_SHOT
 * set. In that child initTestCase returns at once, and testProgramUnderXvfb only grabs the screen
 * to the file. Results are found by polling the single run folder under a destination, then
 * probing each file's streams and tags.
 */
#include "DialogProbe.h"
#include "MediaCorpus.h"
#include "ModalCloser.h"
#include "SelfRun.h"
#include "TestMain.h"
#include "Tools.h"
#include "VirtualDisplay.h"

#include <core/ConversionSettings.h>
#include <gui/BatchDialog.h>
#include <gui/MainPage.h>
#include <gui/PathComboBox.h>
#include <gui/StartUp.h>
#include <gui/AppSettingsDialog.h>

#include <VUVararer/AboutDialog.h>
#include <VUVararer/App.h>
#include <VUVararer/FollowDialog.h>
#include <VUVararer/IntroductionDialog.h>
#include <VUVararer/ShareDialog.h>
#include <VUVararer/Widgets/RoundProgress.h>
#include <ZADovuzIdida/MediaSearchDialog.h>
#include <VUVararer/Label.h>
#include <VUVararer/Widgets/SimpleProgress.h>
#include <ZADovuzIdida/PlayListModel.h>

#include <QComboBox>
#include <QDial>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QTabWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <csignal>

namespace {

// Shortcut to the application instance whose settings every case writes and the started program
// then reads.
VUVararer::App* app() { return VUVararer::App::theApp(); }

// Checks one result against the format of a run with the default settings.
void checkM4a(const QString& file, double seconds)
{
    // sample_rate and duration arrive as strings in the probe result, so the rate is compared as
    // text and the duration is parsed.
    const QJsonObject info = TestKit::probeMedia(file);
    QCOMPARE(info["streams"].toInt(), 1);
    QCOMPARE(info["codec_name"].toString(), QString("aac"));
    QCOMPARE(info["sample_rate"].toString(), QString("44100"));
    QCOMPARE(info["channels"].toInt(), 2);
    QCOMPARE(info["tags"].toObject()["major_brand"].toString(), QString("M4A "));
    // The result may differ from the expected length by less than 0.06 s. For a one-second tone,
    // 1.04 passes and 1.07 fails.
    QVERIFY2(std::fabs(info["duration"].toString().toDouble() - seconds) < 0.06,
             qPrintable(info["duration"].toString()));
}

// Weighted sum of red, green and blue on the 0..255 scale. The weights add up to 1, so white gives
// 255 and black gives 0.
double luminance(QRgb rgb) { return 0.2126 * qRed(rgb) + 0.7152 * qGreen(rgb) + 0.0722 * qBlue(rgb); }

// The mean luminance difference between text and background: the background is the median luminance, text every
// pixel more than 24 away from it; 0 when there is (almost) no text at all.
QVector<double> luminances(const QImage& image)
{
    // One value per pixel, row by row. An empty image gives an empty vector, which the callers
    // below return 0 for.
    QVector<double> values;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            values << luminance(image.pixel(x, y));
    return values;
}

// The median luminance: the background's where it covers most of the image.
double medianLuminance(QVector<double> values)
{
    // values is taken by copy because nth_element reorders it. For an even count the upper of the
    // two middle values is picked: with four values, index 2.
    if (values.isEmpty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// A pixel more than 24 away from the median counts as ink, and the result is the mean distance of
// the ink pixels only.
double textContrast(const QImage& image)
{
    const QVector<double> values = luminances(image);
    if (values.isEmpty())
        return 0;
    const double background = medianLuminance(values);
    double sum = 0;
    int count = 0;
    for (double value : qAsConst(values))
        if (std::fabs(value - background) > 24) {
            sum += std::fabs(value - background);
            ++count;
        }
    // Fewer than one ink pixel in 200 counts as no text, and this also keeps count from being 0 in
    // the division. With 10000 pixels, 60 ink pixels give 12000 ≥ 10000 and their mean is
    // returned; 40 give 8000 < 10000 and the result is 0.
    return count * 200 < values.size() ? 0 : sum / count;
}

// Rows of image that hold anything but the background colour of its top-left pixel, grouped into text lines.
QVector<QPair<int, int>> textLines(const QImage& image)
{
    QVector<QPair<int, int>> lines;
    // The top-left pixel stands for the background. A row with any pixel more than 8 away from it
    // holds ink, and the scan of that row stops at the first such pixel.
    const double background = luminance(image.pixel(0, 0));
    for (int y = 0; y < image.height(); ++y) {
        bool bInk = false;
        for (int x = 0; x < image.width() && !bInk; ++x)
            bInk = std::fabs(luminance(image.pixel(x, y)) - background) > 8;
        // Consecutive ink rows extend the last line, and a gap starts a new one. Ink on rows 3, 4,
        // 5 and 9 gives the lines (3,5) and (9,9).
        if (bInk && !lines.isEmpty() && lines.last().second == y - 1)
            lines.last().second = y;
        else if (bInk)
            lines.append({y, y});
    }
    return lines;
}

// The narrowest gap between a button's text (light ink in its middle rows) and its left or right edge; -1
// without text.
int textMargin(const QImage& button)
{
    // Scans columns left to right over the middle half of the rows. Any pixel brighter than 170
    // sets the last ink column, and the first such column is kept once found.
    int nFirst = -1, nLast = -1;
    for (int x = 0; x < button.width(); ++x)
        for (int y = button.height() / 4; y < button.height() * 3 / 4; ++y)
            if (luminance(button.pixel(x, y)) > 170) {
                nLast = x;
                nFirst = nFirst < 0 ? x : nFirst;
            }
    // For width 100 with ink in columns 12 to 90, the result is min(12, 99 - 90) = 9.
    return nFirst < 0 ? -1 : std::min(nFirst, button.width() - 1 - nLast);
}

// The largest luminance step between the outline of area in image and the pixels two outside it: a frame drawn
// around the area shows as a step, a flat area has none beyond the background's own shading.
double outlineStep(const QImage& image, const QRect& area)
{
    // Only the top edge is compared with the row two above it, and only the left edge with the
    // column two to its left. The area must start at least two pixels in from the image's top and
    // left edges.
    double step = 0;
    for (int x = area.left(); x <= area.right(); ++x)
        step = std::max(step,
                        std::fabs(luminance(image.pixel(x, area.top())) - luminance(image.pixel(x, area.top() - 2))));
    for (int y = area.top(); y <= area.bottom(); ++y)
        step = std::max(step,
                        std::fabs(luminance(image.pixel(area.left(), y)) - luminance(image.pixel(area.left() - 2, y))));
    return step;
}

// Stops or continues the process groups of the given encoders.
void setEncodersHeld(const QList<int>& encoders, bool bHeld)
{
    // A negative pid makes kill address the whole process group with that id, so the processes an
    // encoder started stop or continue with it. SIGSTOP freezes them until SIGCONT.
    for (int encoder : encoders)
        ::kill(-pid_t(encoder), bHeld ? SIGSTOP : SIGCONT);
}

int distinctColours(const QImage& image)
{
    // Samples every third pixel in both directions, so a 480x640 shot gives 160 by 214 samples.
    // The cases take more than 50 colours as a window with real content drawn.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

// sh -c Script sh SECONDS FILE [SECONDS FILE ...]: FLAC tones of 440 Hz at 44.1 kHz in stereo, side by side.
const char* const kTonesScript = R"(pids=""
while [ $# -ge 2 ]; do
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$1" -ac 2 \
    -c:a flac "$2" & pids="$pids $!"
  shift 2
done
for pid in $pids; do wait "$pid" || exit 1; done
)";

} // namespace

// The cases share the temporary folder, the corpus inside it and the last screenshot result.
// initTestCase must run first to fill them, and each case then writes the settings it needs.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole suite, so the inputs made in initTestCase and the outputs of earlier
    // cases stay until it ends.
    QTemporaryDir m_dir;
    // Corpus root ending in a slash, so paths are appended directly, as in m_strIn + "Album".
    QString m_strIn;
    // Exit code and output of the last screenshot child. Callers check it right after screenshot()
    // and report its output on failure.
    TestKit::ToolResult m_shot;

    // Saves a screenshot of the display through a child of this suite running on it; the rectangle's part.
    QImage screenshot(const QString& display, const QRect& window, const QString& artefact)
    {
        // Runs this binary again with only testProgramUnderXvfb on display, and that child saves a
        // full-screen grab to shot. The grab is cut to window in screen coordinates and also saved
        // under artefacts beside the binary for inspection.
        const QString shot = m_dir.filePath(artefact);
        m_shot = TestKit::runSelf({"testProgramUnderXvfb"},
                                  {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display, "TRELVANIC_SHOT=" + shot});
        const QImage image = QImage(shot).copy(window);
        const QString artefacts = QCoreApplication::applicationDirPath() + "/artefacts";
        QDir().mkpath(artefacts);
        image.save(artefacts + "/" + artefact);
        return image;
    }

    // Where Convert lies in a page of the given size under the program's style sheet.
    static QPoint convertCentre(const QSize& size, const QString& file)
    {
        // The style sheet changes the layout, so the page is measured under the program's sheet
        // with one playlist entry, and the suite's own sheet is restored afterwards.
        const QString sheet = qApp->styleSheet();
        qApp->setStyleSheet(StartUp::styleSheet());
        MainPage page;
        page.findChild<ZADovuzIdida::PlayListModel*>()->setPlayList({file});
        page.show();
        const bool bExposed = QTest::qWaitForWindowExposed(&page);
        auto* convert = page.findChild<QPushButton*>("RunBatchButton");
        const QPoint centre = bExposed ? convert->mapTo(&page, convert->rect().center()) : QPoint();
        qApp->setStyleSheet(sheet);
        // The point is in page coordinates. It is null when the page was not exposed or its size
        // differs from size, which callers have just stored as Width and Height, and callers treat
        // null as failure.
        return page.size() == size ? centre : QPoint();
    }

    // Starts the program on display with files as open requests; the main window's rectangle once it shows.
    // The program leads its own process group there, as a shell's job does.
    static QRect startProgram(QProcess& trelvanic, const TestKit::VirtualDisplay& display, const QStringList& files)
    {
        // The program reads DISPLAY and the xcb platform from its environment, so it opens its
        // windows on the virtual display rather than this suite's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display.display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        trelvanic.setProcessEnvironment(env);
        trelvanic.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString program = QString::fromLocal8Bit(qgetenv("TRELVANIC_BIN_DIR")) + "/trelvanic";
        // setsid starts the program with the files as its arguments, and the program's output is
        // forwarded to this suite's channels.
        trelvanic.start("setsid", QStringList{program} + files);
        QRect window;
        QElapsedTimer waited;
        waited.start();
        // Polls every 250 ms for up to 90 s for the program's window titled Trelvanic. If the
        // window never appears, or the process ends first, an empty rectangle is returned.
        while (window.isEmpty() && waited.elapsed() < 90000 && trelvanic.state() != QProcess::NotRunning) {
            QTest::qWait(250);
            window = display.windows("trelvanic").value("Trelvanic");
        }
        return window;
    }

    // Runs xdotool against display with a 10 s limit, and succeeds only on exit code 0.
    static bool xdotool(const QString& display, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        return TestKit::runTool("xdotool", args, 10000, env).exitCode == 0;
    }

private slots:
    void initTestCase()
    {
        // In a screenshot child nothing is prepared, since that child only grabs the display.
        if (!qEnvironmentVariableIsEmpty("TRELVANIC_SHOT"))
            return;
        QVERIFY(m_dir.isValid());
        // Puts the program's build folder first on PATH, so executables in it are found before any
        // others of the same name.
        qputenv("PATH", qgetenv("TRELVANIC_BIN_DIR") + ":" + qgetenv("PATH"));
        m_strIn = m_dir.path() + "/in/";
        // The long tones of testEndDuringEncode, made beside the corpus; none where this runs on a screen for
        // testLookOnScreen.
        QProcess tones;
        QStringList args{"-c", kTonesScript, "sh"};
        // Each long tone gets its own folder, so its run makes a folder holding long.* alone. On a
        // screen the list is empty and the script exits at once.
        for (const int seconds : TestKit::onScreen() ? QList<int>() : QList<int>{300, 1800}) {
            const QString source = m_dir.filePath(QString("long%1/long.flac").arg(seconds));
            QVERIFY(QDir().mkpath(QFileInfo(source).path()));
            args << QString::number(seconds) << source;
        }
        // The tone script runs in the background while makeMediaCorpus builds the corpus, and both
        // must succeed before the cases start.
        tones.start("sh", args);
        QString error;
        QVERIFY2(TestKit::makeMediaCorpus(m_strIn, &error), qPrintable(error));
        // The script exits 1 if any ffmpeg fails, and its error output becomes the failure
        // message.
        QVERIFY(tones.waitForFinished(120000));
        QVERIFY2(tones.exitStatus() == QProcess::NormalExit && tones.exitCode() == 0,
                 tones.readAllStandardError().constData());
        // These settings are off for every case. testLookOnScreen turns AutoReminder back on for
        // its own run.
        app()->setSettingsValue(ConversionSettings::KeyPlaySoundAfter, false);
        app()->setSettingsValue(ConversionSettings::KeyOpenFolderAfter, false);
        app()->setSettingsValue("AutoReminder", false);
        app()->setSettingsValue("checkupdates", false);
    }

    void testPageRun()
    {
        // Runs the page inside this process on the corpus's Album folder, which must list exactly
        // two files.
        const QString out = m_dir.path() + "/out/";
        app()->setSettingsValue("DestinationPath", out);
        QVERIFY(QDir().mkpath(out));
        MainPage page;
        page.show();
        page.slotFilesDropped({QUrl::fromLocalFile(m_strIn + "Album")});
        QCOMPARE(page.findChild<ZADovuzIdida::PlayListModel*>()->rowCount(), 2);

        // Close the batch dialog once it shows the end of the run.
        QString summary, fileText;
        double opacity = 0;
        QSize dialogSize;
        QTimer closer;
        // Polled every 20 ms while the run goes on. Each tick records the dialog's opacity, size
        // and progress text, and the Close button is found by its text, with the pause button used
        // otherwise. Once the text reads DONE and the button is visible, it saves the summary and
        // clicks the button.
        connect(&closer, &QTimer::timeout, [&]() {
            auto* dialog = page.findChild<BatchDialog*>();
            if (!dialog || !dialog->isVisible())
                return;
            opacity = dialog->windowOpacity();
            dialogSize = dialog->size();
            fileText = dialog->findChild<VUVararer::SimpleProgress*>()->text();
            auto* close = dialog->findChild<QPushButton*>("BatchPauseButton", Qt::FindDirectChildrenOnly);
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == "Close")
                    close = button;
            if (fileText == "DONE" && close->isVisible()) {
                summary = dialog->findChild<VUVararer::Label*>("PreviewLabel")->text();
                closer.stop();
                close->click();
            }
        });
        closer.start(20);
        // The check right after relies on slotDoIt not returning before the dialog closes. A timer
        // still active means DONE was never seen.
        QVERIFY(QMetaObject::invokeMethod(&page, "slotDoIt"));
        QVERIFY2(!closer.isActive(), "the batch dialog did not reach DONE");
        QCOMPARE(fileText, QString("DONE"));
        QVERIFY2(summary.contains("128 kbps"), qPrintable(summary));
        // The dialog must show at opacity 0.93, within 0.005, and cover the page exactly.
        QVERIFY2(std::fabs(opacity - 0.93) < 0.005, qPrintable(QString::number(opacity)));
        QCOMPARE(dialogSize, page.size());
        QTRY_VERIFY(!page.isRunAlive());

        // The run folder's name is a date and time of the form
        // digits-digits-digits_digits-digits-digits, with a trailing slash.
        const QString run = TestKit::onlyRunFolder(out);
        QVERIFY2(!run.isEmpty(), qPrintable(QDir(out).entryList().join(',')));
        QVERIFY(QRegularExpression("/\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d/$").match(run).hasMatch());
        const QStringList files = TestKit::filesUnder(run);
        // Only audio results are compared. The input's folder structure is kept, and each file
        // keeps its base name with an m4a extension.
        QCOMPARE(files.filter(QRegularExpression("\\.(m4a|wav)$")),
                 QStringList({"Album/CD1/01 tone.m4a", "Album/CD2/02.m4a"}));
        checkM4a(run + "Album/CD1/01 tone.m4a", 1.0);
        checkM4a(run + "Album/CD2/02.m4a", 1.0);
        const QJsonObject tags = TestKit::probeMedia(run + "Album/CD2/02.m4a")["tags"].toObject();
        QCOMPARE(tags["title"].toString(), QString::fromUtf8("Tönë"));
        QCOMPARE(tags["artist"].toString(), QString("Tester"));
        // The default 128 kbps is expected to give an overall bit rate between 96000 and 160000.
        const double bitRate = TestKit::probeMedia(run + "Album/CD1/01 tone.m4a")["bit_rate"].toString().toDouble();
        QVERIFY2(bitRate > 96000 && bitRate < 160000, qPrintable(QString::number(bitRate)));
    }

    void testProgramUnderXvfb()
    {
        // As a screenshot child, grabs the whole primary screen (window 0 is the root), saves it
        // to the given path and stops.
        if (!qEnvironmentVariableIsEmpty("TRELVANIC_SHOT")) {
            const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
            QVERIFY(screen.save(QString::fromLocal8Bit(qgetenv("TRELVANIC_SHOT"))));
            return;
        }
        const QString program = QString::fromLocal8Bit(qgetenv("TRELVANIC_BIN_DIR")) + "/trelvanic";
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        const QString out = m_dir.path() + "/out-program/";
        QVERIFY(QDir().mkpath(out));
        // 480x640 is stored as Width and Height, so the program's window and the page measured
        // here share one layout. Both sizes are checked below.
        const QSize size(480, 640);
        app()->setSettingsValue("DestinationPath", out);
        app()->setSettingsValue("Width", size.width());
        app()->setSettingsValue("Height", size.height());
        // Writes the settings out before the separate program starts and reads them.
        app()->settings()->sync();

        // Where Convert lies in a page of that size under the program's style sheet.
        QPoint convertCentre;
        {
            const QString sheet = qApp->styleSheet();
            qApp->setStyleSheet(StartUp::styleSheet());
            MainPage page;
            page.findChild<ZADovuzIdida::PlayListModel*>()->setPlayList({m_strIn + "Loose/clip.mp4"});
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QCOMPARE(page.size(), size);
            auto* convert = page.findChild<QPushButton*>("RunBatchButton");
            convertCentre = convert->mapTo(&page, convert->rect().center());
            qApp->setStyleSheet(sheet);
        }

        TestKit::VirtualDisplay display(1024, 768);
        QVERIFY2(display.isRunning(), qPrintable(display.error()));
        QProcess trelvanic;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display.display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        trelvanic.setProcessEnvironment(env);
        trelvanic.setProcessChannelMode(QProcess::ForwardedChannels);
        // Files given as arguments arrive as open requests.
        trelvanic.start(program,
                        {m_strIn + "Album/CD1/01 tone.wav", m_strIn + "Album/CD2/02.mp3", m_strIn + "Loose/clip.mp4"});
        QVERIFY(trelvanic.waitForStarted(10000));

        QRect window;
        QElapsedTimer waited;
        waited.start();
        // Same wait as startProgram: up to 90 s, polled every 250 ms, while the process runs.
        while (window.isEmpty() && waited.elapsed() < 90000 && trelvanic.state() == QProcess::Running) {
            QTest::qWait(250);
            window = display.windows("trelvanic").value("Trelvanic");
        }
        QVERIFY2(!window.isEmpty(), "the main window did not appear");
        QCOMPARE(window.size(), size);
        // The intake of the open requests; its search dialog comes and goes.
        QTest::qWait(3000);
        const QImage list = screenshot(display.display(), window, "endtoend-list.png");
        QVERIFY2(m_shot.exitCode == 0, (m_shot.out + m_shot.err).constData());
        QCOMPARE(list.size(), size);
        // More than 50 sampled colours tells a drawn window from a blank one.
        QVERIFY2(distinctColours(list) > 50, "the window looks blank");

        // The Convert centre is relative to the page, so the window's screen position is added to
        // get the click point.
        const QPoint click = window.topLeft() + convertCentre;
        QProcess xdotool;
        xdotool.setProcessEnvironment(env);
        xdotool.start("xdotool", {"mousemove", QString::number(click.x()), QString::number(click.y()), "click", "1"});
        QVERIFY(xdotool.waitForFinished(10000));
        QCOMPARE(xdotool.exitCode(), 0);

        QString run;
        QStringList files;
        waited.restart();
        // Polls for up to two minutes until the run holds exactly three files and none is an
        // intermediate: a WAV, a _temp.m4a or an .encode-N file.
        while (waited.elapsed() < 120000) {
            QTest::qWait(250);
            run = TestKit::onlyRunFolder(out);
            files = run.isEmpty() ? QStringList() : TestKit::filesUnder(run);
            if (files.size() == 3 && files.filter(QRegularExpression("\\.wav$|_temp\\.m4a$|\\.encode-\\d+$")).isEmpty())
                break;
        }
        QCOMPARE(files, QStringList({"01 tone.m4a", "02.m4a", "clip.m4a"}));
        QTest::qWait(1500);
        // The batch window is still shown after the run, so the second shot must differ from the
        // first.
        QVERIFY(display.windows("trelvanic").contains("Trelvanic Batch Process"));
        const QImage batch = screenshot(display.display(), window, "endtoend-batch.png");
        QVERIFY2(m_shot.exitCode == 0, (m_shot.out + m_shot.err).constData());
        QVERIFY(batch != list);
        // terminate sends SIGTERM. The program is killed only if it has not ended within 10 s.
        trelvanic.terminate();
        if (!trelvanic.waitForFinished(10000)) {
            trelvanic.kill();
            trelvanic.waitForFinished();
        }

        checkM4a(run + "01 tone.m4a", 1.0);
        checkM4a(run + "02.m4a", 1.0);
        checkM4a(run + "clip.m4a", 1.0);
    }

    // A Latin-1 archive (names that are not UTF-8) given on the command line, into a destination so named: listed
    // (an undecodable byte shows as a replacement), converted, copied and mirrored under the source's own bytes.
    void testNamesNotUtf8()
    {
        // Paths are built as bytes containing 0xE9, which is not valid UTF-8, and turned into
        // QString through decodeName only where an API needs one. The result listing below stays
        // in bytes.
        const QByteArray in = QFile::encodeName(m_dir.path()) + "/latin1/";
        const QByteArray out = QFile::encodeName(m_dir.path()) + "/out_\xE9/";
        QVERIFY(QDir().mkpath(QFile::decodeName(in + "dossier_\xE9t\xE9")) && QDir().mkpath(QFile::decodeName(out)));
        QString error;
        QVERIFY2(TestKit::makeTone(QFile::decodeName(in + "caf\xE9.wav"), 1.0, 44100, 2, {}, &error),
                 qPrintable(error));
        QVERIFY(QFile::copy(m_strIn + "Album/CD2/02.mp3", QFile::decodeName(in + "dossier_\xE9t\xE9/piste_\xE9.mp3")));
        QVERIFY(TestKit::writeFile(QFile::decodeName(in + "dossier_\xE9t\xE9/pochette_\xE9.jpg"), "\xFF\xD8\xFF"));
        QVERIFY(TestKit::writeFile(QFile::decodeName(in + "dossier_\xE9t\xE9/notes_\xE9.txt"), "notes\n"));
        const QSize size(480, 640);
        app()->setSettingsValue("DestinationPath", QFile::decodeName(out));
        app()->setSettingsValue("Width", size.width());
        app()->setSettingsValue("Height", size.height());
        // Folder structure, image copying and text copying are turned on, so every kind of file is
        // mirrored. The guard removes the three keys when the case ends, whether it passes or
        // fails.
        const QStringList copyKeys{ConversionSettings::KeyFolderStructureActive,
                                   ConversionSettings::KeyCopyImagesActive, ConversionSettings::KeyCopyTextssActive};
        for (const QString& key : copyKeys)
            app()->setSettingsValue(key, true);
        const auto restore = qScopeGuard([&copyKeys] {
            for (const QString& key : copyKeys)
                app()->settings()->remove(QCoreApplication::applicationName() + "/" + key);
        });
        app()->settings()->sync();
        // Convert is measured with the Latin-1 WAV as the list's only entry.
        const QPoint centre = convertCentre(size, QFile::decodeName(in + "caf\xE9.wav"));
        QVERIFY(!centre.isNull());

        TestKit::VirtualDisplay display(1024, 768);
        QVERIFY2(display.isRunning(), qPrintable(display.error()));
        QProcess trelvanic;
        const QRect window = startProgram(
            trelvanic, display, {QFile::decodeName(in + "caf\xE9.wav"), QFile::decodeName(in + "dossier_\xE9t\xE9")});
        QVERIFY2(!window.isEmpty(), "the main window did not appear");
        QTest::qWait(3000);
        const QImage list = screenshot(display.display(), window, "endtoend-names-not-utf8.png");
        QVERIFY2(m_shot.exitCode == 0, (m_shot.out + m_shot.err).constData());
        QVERIFY2(distinctColours(list) > 50, "the window looks blank");
        const QPoint click = window.topLeft() + centre;
        QVERIFY(xdotool(display.display(),
                        {"mousemove", QString::number(click.x()), QString::number(click.y()), "click", "1"}));

        // What find(1) lists of the run folder, as bytes.
        const QList<QByteArray> expected{"caf\xE9.m4a", "dossier_\xE9t\xE9/notes_\xE9.txt",
                                         "dossier_\xE9t\xE9/piste_\xE9.m4a", "dossier_\xE9t\xE9/pochette_\xE9.jpg"};
        QByteArray run;
        QList<QByteArray> files;
        QElapsedTimer waited;
        waited.start();
        // find prints each path relative to the run folder on its own line. The empty last entry
        // is dropped and the list sorted, so it compares with expected, which is already in byte
        // order.
        while (files != expected && waited.elapsed() < 120000) {
            QTest::qWait(250);
            run = QFile::encodeName(TestKit::onlyRunFolder(QFile::decodeName(out)));
            files =
                TestKit::runTool("find", {QFile::decodeName(run), "-type", "f", "-printf", "%P\\n"}).out.split('\n');
            files.removeAll(QByteArray());
            std::sort(files.begin(), files.end());
        }
        // SIGTERM, then up to 30 s for the program to end.
        trelvanic.terminate();
        QVERIFY(trelvanic.waitForFinished(30000));
        QCOMPARE(files, expected);
        checkM4a(QFile::decodeName(run + "caf\xE9.m4a"), 1.0);
        checkM4a(QFile::decodeName(run + "dossier_\xE9t\xE9/piste_\xE9.m4a"), 1.0);
        const QJsonObject tags =
            TestKit::probeMedia(QFile::decodeName(run + "dossier_\xE9t\xE9/piste_\xE9.m4a"))["tags"].toObject();
        // Tags read from the MP3 are carried over as UTF-8 even though the path holding them is
        // not UTF-8.
        QCOMPARE(tags["title"].toString(), QString::fromUtf8("Tönë"));
    }

    // Drop-downs, dialogs and widgets of the window under the program's style sheet on a real X display: text
    // contrasts with its background, nothing is blank or clipped. Screenshots go to the artefacts.
    void testLookOnScreen()
    {
        // Off screen, the case reruns itself on a 1024x768 display through runOnScreen and reports
        // that child's failure text. The checks below run only in that child.
        if (!TestKit::onScreen()) {
            const QString artefacts = QCoreApplication::applicationDirPath() + "/artefacts";
            QDir().mkpath(artefacts);
            const QString failure = TestKit::runOnScreen("testLookOnScreen", QSize(1024, 768), artefacts);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            return;
        }
        StartUp::configure(app());
        const QString shots = TestKit::shotFolder() + "/look-";
        // Least mean text contrast, in luminance units on the 0..255 scale, accepted for any text
        // checked below.
        const double minimum = 60;
        auto save = [&](const QImage& image, const QString& name) { QVERIFY(image.save(shots + name + ".png")); };

        // Drop-downs: the destination box and every box of the settings dialog.
        app()->setSettingsValue("DestinationPath", m_dir.path() + "/a folder with a rather long name/and more/end/");
        MainPage page;
        page.resize(480, 640);
        // Nine copies of one file make the list scroll, which the last-row check below needs.
        page.findChild<ZADovuzIdida::PlayListModel*>()->setPlayList(
            QVector<QString>(9, m_strIn + "Album/CD1/01 tone.wav").toList());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QList<QComboBox*> boxes{page.findChild<QComboBox*>()};
        AppSettingsDialog settings;
        boxes += settings.findChildren<QComboBox*>();
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        // Each box's window is activated before its popup opens. Only the part of each row inside
        // the grab is checked, and rows wholly outside it are skipped.
        for (int i = 0; i < boxes.size(); ++i) {
            boxes[i]->window()->activateWindow();
            boxes[i]->showPopup();
            QTest::qWait(300);
            QAbstractItemView* view = boxes[i]->view();
            QVERIFY(view->isVisible());
            const QImage popup = view->viewport()->grab().toImage();
            save(popup, QString("dropdown-%1").arg(i));
            // Each item, the selected one too, on its own background.
            for (int row = 0; row < view->model()->rowCount(); ++row) {
                const QRect item = view->visualRect(view->model()->index(row, 0)).intersected(popup.rect());
                if (item.isEmpty())
                    continue;
                const double contrast = textContrast(popup.copy(item));
                QVERIFY2(contrast > minimum,
                         qPrintable(QString("drop-down %1 item %2: %3").arg(i).arg(row).arg(contrast)));
            }
            boxes[i]->hidePopup();
        }

        // The destination path keeps both ends and shows where it was shortened.
        auto* destination = page.findChild<PathComboBox*>();
        // U+2026 is the ellipsis character, so the middle of the path is shortened while its end
        // stays.
        QVERIFY(destination->shownText().contains(QChar(0x2026)));
        QVERIFY(destination->shownText().endsWith("/end/"));

        // The last row of the list shows above the file count, its row button inside the list.
        auto* list = page.findChild<QListView*>();
        list->scrollToBottom();
        QTest::qWait(100);
        const QRect last = list->visualRect(list->model()->index(list->model()->rowCount() - 1, 0));
        const QWidget* count = page.findChild<QLabel*>("InfoLabel");
        // The bottom of the last row, in page coordinates, must lie above InfoLabel's top.
        QVERIFY2(list->viewport()->mapTo(&page, last.bottomLeft()).y() < count->mapTo(&page, QPoint()).y(),
                 "the last row lies under the file count");
        // The row must end inside the viewport's width, so its row button is not cut off.
        QVERIFY(last.right() < list->viewport()->width());
        save(page.grab().toImage(), "page");

        // The level dial's "min max" line.
        settings.findChild<QTabWidget*>()->setCurrentIndex(1);
        QTest::qWait(100);
        auto* dial = settings.findChild<QDial*>("DecoratedDial");
        const QImage dialImage = dial->grab().toImage();
        save(settings.grab().toImage(), "settings-operations");
        // The bottom strip of the dial's grab, one font height tall, holds its min and max text.
        const QImage minMax = dialImage.copy(0, dialImage.height() - dial->fontMetrics().height(), dialImage.width(),
                                             dial->fontMetrics().height());
        QVERIFY2(textContrast(minMax) > minimum, qPrintable(QString::number(textContrast(minMax))));

        // Share and follow dialogs: each button has its picture and its text, readable.
        VUVararer::TellDialog share;
        VUVararer::JoinDialog follow;
        // Both dialogs get the same check: at least three visible buttons whose names end in
        // ShareButton or JoinButton, each with text and an icon.
        for (QDialog* dialog : {static_cast<QDialog*>(&share), static_cast<QDialog*>(&follow)}) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            save(dialog->grab().toImage(), dialog == &share ? "share" : "follow");
            int nButtons = 0;
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (!button->isVisible() || !button->objectName().contains(QRegularExpression("(Share|Join)Button$")))
                    continue;
                ++nButtons;
                QVERIFY2(!button->text().isEmpty() && !button->icon().isNull(), qPrintable(button->objectName()));
                // A 4-pixel inset leaves the button's border out of the contrast check.
                const QImage face = button->grab().toImage().copy(button->rect().adjusted(4, 4, -4, -4));
                QVERIFY2(textContrast(face) > minimum, qPrintable(button->objectName()));
            }
            QVERIFY(nButtons >= 3);
        }

        // About: a drawn logo, and every line of the information, the link too, readable.
        VUVararer::AboutDialog about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        save(about.grab().toImage(), "about");
        QVERIFY(distinctColours(about.findChild<QLabel*>("LogoLabel")->grab().toImage()) > 50);
        const QImage info = about.findChild<QLabel*>("AboutInfoLabel")->grab().toImage();
        // Splits the info label into lines of ink, so each line, the link among them, must be
        // readable on its own.
        const QVector<QPair<int, int>> lines = textLines(info);
        QVERIFY2(lines.size() >= 3, qPrintable(QString::number(lines.size())));
        for (const auto& line : lines) {
            // Each slice spans the full width and the line's rows inclusive, so a line from row 10
            // to 24 is 15 rows tall.
            const QImage text = info.copy(0, line.first, info.width(), line.second - line.first + 1);
            QVERIFY2(textContrast(text) > minimum, qPrintable(QString("line at %1").arg(line.first)));
        }

        // The media search dialog as the page opens it shows its heading and all five counters.
        ZADovuzIdida::MediaSearchDialog search;
        // The fixed width of 350 keeps the dialog narrow, and show, slotStart, then show again
        // follows the page's order.
        search.setFixedWidth(350);
        search.setUrls({QUrl::fromLocalFile(m_strIn)});
        search.show();
        search.slotStart();
        search.show();
        QVERIFY(QTest::qWaitForWindowExposed(&search));
        QTest::qWait(200);
        save(search.grab().toImage(), "mediasearch");
        // Every label must get at least its hinted height and lie wholly inside the dialog, so no
        // text is clipped.
        for (QLabel* label : search.findChildren<QLabel*>()) {
            QVERIFY2(label->height() >= label->sizeHint().height(), qPrintable(label->text()));
            QVERIFY(search.rect().contains(label->geometry()));
        }
        QString counters;
        for (QLabel* label : search.findChildren<QLabel*>())
            counters += label->text();
        // The labels' texts are joined, so the Other Files counter may sit in any label.
        QVERIFY2(counters.contains("Other Files"), qPrintable(counters));

        // The introduction's video button is flat, its text readable.
        VUVararer::HelpDialog intro;
        intro.setVideoLink(StartUp::introVideoLink("en"));
        intro.show();
        QVERIFY(QTest::qWaitForWindowExposed(&intro));
        QTest::qWait(100);
        const QImage introImage = intro.grab().toImage();
        save(introImage, "intro");
        auto* video = intro.findChild<QPushButton*>("VideoButton");
        const QRect videoArea(video->mapTo(&intro, QPoint()), video->size());
        // An outline step under 12 means no frame is drawn around the video button.
        QVERIFY2(outlineStep(introImage, videoArea) < 12,
                 qPrintable(QString::number(outlineStep(introImage, videoArea))));
        QVERIFY(textContrast(introImage.copy(videoArea)) > minimum);

        // "100%" inside the ring: nothing of the text crosses the hub's edge. The errors button keeps its text off
        // its border.
        BatchDialog batch;
        batch.setFixedSize(480, 640);
        batch.show();
        QVERIFY(QTest::qWaitForWindowExposed(&batch));
        // An error text and 100% progress bring up both the errors button and the ring's full
        // text.
        batch.slotSetErrors("Can not read broken.mp3\n");
        batch.slotProgressChanged(100);
        QTest::qWait(100);
        save(batch.grab().toImage(), "batch-errors");
        const QImage errors = TestKit::buttonWithText(&batch, "One or more errors have occured!")->grab().toImage();
        QVERIFY2(textMargin(errors) >= 8, qPrintable(QString::number(textMargin(errors))));
        auto* ring = batch.findChild<VUVararer::RoundProgress*>();
        const QImage ringImage = ring->grab().toImage();
        save(ringImage, "ring-100");
        const int side = std::min(ring->width(), ring->height());
        // Radius of a circle just inside the ring. For a 200 pixel side, (200 - 20) / 2 - 3 = 87.
        const double hubRadius = (side - side / 10) / 2.0 - 3;
        const QPointF centre(ring->width() / 2.0, ring->height() / 2.0);
        int nCrossing = 0;
        for (int degree = 0; degree < 360; ++degree) {
            const QPointF point =
                centre + hubRadius * QPointF(std::cos(degree * M_PI / 180), std::sin(degree * M_PI / 180));
            // One point per degree on that circle is sampled, and a green channel above 100 counts
            // as text crossing the hub's edge.
            nCrossing += qGreen(ringImage.pixel(point.toPoint())) > 100 ? 1 : 0;
        }
        QCOMPARE(nCrossing, 0);
        // Every other top-level window is closed, so only the page remains for the run below.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != &page)
                window->close();

        // A run of a long file: the quit question while it writes, answered No, then Stop while the file is
        // still being finished.
        const QString source = m_dir.filePath("look/long.wav");
        QVERIFY(QDir().mkpath(m_dir.filePath("look/out")));
        QString error;
        // A 20 s tone keeps the run busy while the question and Stop take place.
        QVERIFY2(TestKit::makeTone(source, 20, 44100, 2, {}, &error), qPrintable(error));
        page.setDestinationPath(m_dir.filePath("look/out"));
        page.findChild<ZADovuzIdida::PlayListModel*>()->setPlayList({source});
        QImage question;
        double buttonShade = 255;
        QTimer stopper;
        // Polled every 20 ms. Once the batch dialog shows and has left ANALYZING, the timer stops
        // and a closer waits for the next QDialog; then the page is closed and Stop clicked.
        connect(&stopper, &QTimer::timeout, [&]() {
            auto* dialog = page.findChild<BatchDialog*>();
            if (!dialog || !dialog->isVisible() ||
                dialog->findChild<VUVararer::SimpleProgress*>()->text() == "ANALYZING")
                return;
            stopper.stop();
            // The closer grabs the question, records the lightest median luminance among its
            // buttons, and presses Return.
            TestKit::ModalCloser answer(
                [&](QWidget* box) {
                    QTest::qWait(150);
                    question = box->grab().toImage();
                    buttonShade = 0;
                    for (QPushButton* button : box->findChildren<QPushButton*>())
                        buttonShade = std::max(buttonShade, medianLuminance(luminances(button->grab().toImage())));
                    TestKit::ModalCloser::pressKey(box, Qt::Key_Return);
                },
                "QDialog");
            page.close();
            TestKit::ModalCloser::clickButton(dialog, "Stop");
        });
        // The review request due after the stopped run: by then the run is released.
        app()->setSettingsValue("AutoReminder", true);
        auto* convert = page.findChild<QPushButton*>("RunBatchButton");
        QString convertUnderRating;
        QImage rating;
        // Fires on the rating dialog. It grabs the screen and the dialog, records Convert's text
        // and enabled state at that moment, and rejects the dialog.
        TestKit::ModalCloser review(
            [&](QWidget* window) {
                QTest::qWait(150);
                save(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "rating");
                rating = window->grab().toImage();
                convertUnderRating = convert->text() + (convert->isEnabled() ? " enabled" : " disabled");
                static_cast<QDialog*>(window)->reject();
            },
            "VUVararer::RateAppStoreDialog");
        stopper.start(20);
        // The run must still be alive when slotDoIt returns, so the page grab shows it while it
        // stops.
        page.slotDoIt();
        QVERIFY(page.isRunAlive());
        const QImage stopping = page.grab().toImage();
        save(stopping, "stopping");
        save(question, "quit-question");
        // The question is dark, buttons too, and readable.
        QVERIFY2(medianLuminance(luminances(question)) < 90 && buttonShade < 90,
                 qPrintable(QString::number(buttonShade)));
        // The same 60 floor applies to the question as to every other text.
        QVERIFY2(textContrast(question) > minimum, qPrintable(QString::number(textContrast(question))));
        const double convertContrast =
            textContrast(stopping.copy(QRect(convert->mapTo(&page, QPoint()), convert->size()).adjusted(3, 3, -3, -3)));
        QVERIFY2(convertContrast > minimum, qPrintable(QString::number(convertContrast)));
        // Up to two minutes for the run to wind down. The review must then have fired with Convert
        // already enabled again.
        QTRY_VERIFY_WITH_TIMEOUT(!page.isRunAlive(), 120000);
        QTRY_VERIFY(review.hasFired());
        QCOMPARE(convertUnderRating, QString("Convert enabled"));
        QVERIFY2(textContrast(rating) > minimum, qPrintable(QString::number(textContrast(rating))));
    }

    void testEndDuringEncode_data()
    {
        // Each row gives how the program is ended, which long tone it converts, extra files passed
        // after the tone, and the files expected in the run folder afterwards.
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QStringList>("left");
        // Asked to end by a signal, the program ends the encode, removes what is unfinished, the run folder too
        // when nothing is left in it, and quits within seconds, whatever the length of the file.
        QTest::newRow("SIGTERM") << "SIGTERM" << 1800 << QStringList() << QStringList();
        // A terminal's Ctrl+C reaches the whole foreground process group. A result made before it stays, and
        // the run folder with it.
        QTest::newRow("SIGINT to the group, after a result")
            << "SIGINT" << 1800 << QStringList({m_strIn + "Album/CD1/01 tone.wav"}) << QStringList({"01 tone.m4a"});
        // Asked by the user, it finishes the file being encoded first, as its question says.
        QTest::newRow("quit shortcut, then yes") << "ctrl+q" << 300 << QStringList() << QStringList({"long.m4a"});
        // Killed outright, the encoder goes with it and takes its unfinished result away; the intermediate
        // file cannot be cleaned up by a killed program.
        QTest::newRow("SIGKILL") << "SIGKILL" << 300 << QStringList() << QStringList({"long.wav"});
    }

    void testEndDuringEncode()
    {
        QFETCH(QString, how);
        QFETCH(int, seconds);
        QFETCH(QStringList, others);
        QFETCH(QStringList, left);
        const QString source = m_dir.filePath(QString("long%1/long.flac").arg(seconds));
        QVERIFY(QFileInfo::exists(source));
        // Each row gets its own destination, named after its data tag.
        const QString out = m_dir.path() + "/out-" + QTest::currentDataTag() + "/";
        QVERIFY(QDir().mkpath(out));
        const QSize size(480, 640);
        app()->setSettingsValue("DestinationPath", out);
        app()->setSettingsValue("Width", size.width());
        app()->setSettingsValue("Height", size.height());
        app()->settings()->sync();
        const QPoint centre = convertCentre(size, source);
        QVERIFY(!centre.isNull());

        TestKit::VirtualDisplay display(1024, 768);
        QVERIFY2(display.isRunning(), qPrintable(display.error()));
        QProcess trelvanic;
        // The long tone comes first on the command line, then the row's other files.
        const QRect window = startProgram(trelvanic, display, QStringList{source} + others);
        QVERIFY2(!window.isEmpty(), "the main window did not appear");
        QTest::qWait(2000);
        const QPoint click = window.topLeft() + centre;
        QVERIFY(xdotool(display.display(),
                        {"mousemove", QString::number(click.x()), QString::number(click.y()), "click", "1"}));

        // Wait until the encoder writes its result, and the other files are done: their results alone are there.
        QString run;
        QList<int> encoders;
        // Matches names that do not start with long., so done() ignores the long tone's
        // intermediate and result files.
        const QRegularExpression notLong("^(?!long\\.)");
        // True once the run folder exists and its other files equal those of left. For the SIGINT
        // row, 01 tone.m4a must be there; for the other rows, nothing besides long.*.
        const auto done = [&]() {
            return !run.isEmpty() && TestKit::filesUnder(run).filter(notLong) == left.filter(notLong);
        };
        QElapsedTimer waited;
        waited.start();
        while ((encoders.isEmpty() || !done()) && waited.elapsed() < 120000) {
            QTest::qWait(100);
            run = TestKit::onlyRunFolder(out);
            // The .encode-1.partial file shows the encoder has started writing, and its processes
            // are looked up only once.
            if (!run.isEmpty() && encoders.isEmpty() && QFileInfo::exists(run + "long.m4a.encode-1.partial")) {
                encoders = TestKit::encodersWriting(run + "long.m4a");
                // A fast machine would finish the encode before the stopping window is looked at: it is held.
                if (how == "ctrl+q")
                    setEncodersHeld(encoders, true);
            }
        }
        // The guard continues held encoders however the case ends, so none is left stopped.
        const auto release = qScopeGuard([&encoders] { setEncodersHeld(encoders, false); });
        QVERIFY2(!encoders.isEmpty() && done(), qPrintable(TestKit::filesUnder(out).join(',')));
        // Its tags are written once its encoder has ended.
        QTest::qWait(others.isEmpty() ? 0 : 1000);

        QElapsedTimer ending;
        ending.start();
        if (how == "ctrl+q") {
            QVERIFY(xdotool(display.display(), {"key", "ctrl+q"}));
            QTRY_VERIFY_WITH_TIMEOUT(display.windows("trelvanic").contains("Quit"), 10000);
            // From the default No to Yes.
            QVERIFY(xdotool(display.display(), {"key", "Tab", "space"}));
            QTest::qWait(500);
            const QImage stopping = screenshot(display.display(), window, "endtoend-stopping-" + how + ".png");
            QVERIFY2(m_shot.exitCode == 0, (m_shot.out + m_shot.err).constData());
            QVERIFY(distinctColours(stopping) > 50);
            // The encoders continue only after the stopping window is grabbed, so the program is
            // caught while it still finishes the file.
            setEncodersHeld(encoders, false);
        } else {
            const pid_t pid = pid_t(trelvanic.processId());
            // SIGINT goes to the whole process group through the negative pid. SIGTERM and SIGKILL
            // go to the program's pid alone.
            if (how == "SIGINT")
                ::kill(-pid, SIGINT);
            else
                ::kill(pid, how == "SIGTERM" ? SIGTERM : SIGKILL);
        }
        // The limit is long enough for the ctrl+q row to finish encoding its tone. The signal rows
        // must end within 3 s.
        QVERIFY2(trelvanic.waitForFinished(150000), "the program did not end");
        if (how.startsWith("SIG"))
            QVERIFY2(ending.elapsed() < 3000, qPrintable(QString::number(ending.elapsed())));
        // A killed program ends abnormally, so only the other rows must exit normally with code 0.
        if (how != "SIGKILL") {
            QCOMPARE(trelvanic.exitStatus(), QProcess::NormalExit);
            QCOMPARE(trelvanic.exitCode(), 0);
        }
        // Up to 10 s for no encoder to be writing in the run folder any more.
        QTRY_VERIFY_WITH_TIMEOUT(TestKit::encodersWriting(run).isEmpty(), 10000);
        QCOMPARE(TestKit::filesUnder(run), left);
        // The run folder must exist exactly when something is expected to be left in it.
        QCOMPARE(QFileInfo::exists(run), !left.isEmpty());
        // A kept long result must last the whole tone, for example 300 s, within the tolerance of
        // checkM4a.
        if (left.contains("long.m4a"))
            checkM4a(run + "long.m4a", seconds);
    }
};

// Builds main around a VUVararer::App, so app() has an instance to return.
TRELVANIC_TEST_MAIN_APP(VUVararer::App, TestEndToEnd)
#include "tst_endtoend.moc"
