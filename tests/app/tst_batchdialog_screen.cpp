/*
 * Checks that the batch run dialog and the settings dialog draw properly. testScreenshots works in
 * two roles. Under the xcb platform it is the child run and saves five grabs into the folder named
 * by TRELVANIC_SHOT_DIR. Otherwise it starts an 800x800 virtual display, reruns itself there
 * pointing at a temporary folder, and checks the saved images. testButtonsShowWholeText steps a
 * BatchDialog through four states at two sizes, saving a shot for each and collecting every layout
 * fault that unfitParts finds.
 */
#include "DialogProbe.h"
#include "Gallery.h"
#include "ModalCloser.h"
#include "SelfRun.h"
#include "TestMain.h"
#include "VirtualDisplay.h"

#include <gui/AppSettingsDialog.h>
#include <gui/BatchDialog.h>
#include <gui/MainPage.h>
#include <gui/StartUp.h>

#include <VUVararer/App.h>

#include <QMessageBox>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The order matters: shoot saves under these names by index, and the parent reads images[0] as the
// running dial and images[2] as the finished one.
const QStringList Shots{"batch_running", "batch_paused", "batch_done", "settings_general", "settings_operations"};

int greenPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts only if it is strongly green and low in red and blue: (40,200,30)
            // counts, (100,200,30) does not.
            n += c.green() > 150 && c.red() < 60 && c.blue() < 60 ? 1 : 0;
        }
    return n;
}

// The run window's states, each reached from the one before, at the main window's default and smallest size.
const QStringList States{"running", "paused", "nospace", "done"};
const QStringList Sizes{"default", "smallest"};

// Builds size-major names, eight in all, from batch_fit_default_running to
// batch_fit_smallest_done. The loops in testButtonsShowWholeText step one iterator in this same
// order.
QStringList fitShots()
{
    QStringList names;
    for (const QString& size : Sizes)
        for (const QString& state : States)
            names << QString("batch_fit_%1_%2.png").arg(size, state);
    return names;
}

// What of the window does not show whole: a button whose text is wider or higher than what the style leaves
// inside its border and padding, a part reaching out of the window or over another part.
QStringList unfitParts(QDialog& dialog)
{
    QStringList faults;
    QList<QWidget*> parts;
    // Only visible direct children are compared, so widgets nested inside a child container are
    // not checked against each other.
    for (QWidget* part : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (part->isVisible())
            parts << part;
    for (int i = 0; i < parts.size(); ++i) {
        QWidget* part = parts[i];
        const QString name = part->metaObject()->className() + QString(" ") + part->objectName();
        // A direct child's geometry is in the dialog's own coordinates, so it is tested against
        // dialog.rect().
        if (!dialog.rect().contains(part->geometry()))
            faults << name + " leaves the window";
        // Each pair is tested once, against earlier parts only, so an overlap is reported under
        // the later part's name.
        for (int j = 0; j < i; ++j)
            if (parts[j]->geometry().intersects(part->geometry()))
                faults << name + " overlaps " + parts[j]->metaObject()->className();
        auto* button = qobject_cast<QPushButton*>(part);
        if (!button)
            continue;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // The content rect is what the style leaves inside the button's border and padding. Text
        // measuring 180x17 in a 160x20 rect is reported as too wide.
        const QRect content = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QFontMetrics metrics(button->font());
        const QSize text(metrics.horizontalAdvance(button->text()), metrics.height());
        if (text.width() > content.width() || text.height() > content.height())
            faults << QString("\"%1\": text %2x%3 in %4x%5")
                          .arg(button->text())
                          .arg(text.width())
                          .arg(text.height())
                          .arg(content.width())
                          .arg(content.height());
    }
    return faults;
}

} // namespace

// Runs itself again on a private Xvfb display and shoots the batch and settings dialogs.
class DialogScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void testScreenshots()
    {
        // runSelf sets QT_QPA_PLATFORM=xcb, so only the child takes this branch. A failed QVERIFY
        // inside shoot returns from shoot and fails this test in the child.
        if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
            shoot(QString::fromLocal8Bit(qgetenv("TRELVANIC_SHOT_DIR")) + "/");
            return;
        }
        TestKit::VirtualDisplay display(800, 800);
        QVERIFY2(display.isRunning(), qPrintable(display.error()));
        QTemporaryDir shots;
        const TestKit::ToolResult child =
            TestKit::runSelf({"testScreenshots"}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.display(),
                                                   "TRELVANIC_SHOT_DIR=" + shots.path()});
        QVERIFY2(child.exitCode == 0, (child.out + child.err).constData());
        // The exit code alone does not prove the child ran this function, so its PASS line is
        // required too.
        QVERIFY(child.out.contains("PASS   : DialogScreenTest::testScreenshots()"));
        QList<QImage> images;
        for (const QString& name : Shots) {
            images << QImage(shots.path() + "/" + name + ".png");
            // A null image means the file was never written. More than 20 colours rules out an
            // empty or blank grab.
            QVERIFY2(!images.last().isNull() && TestKit::distinctColours(images.last()) > 20, qPrintable(name));
        }
        // Each shot must differ from the one before, showing that every state change was drawn.
        for (int i = 1; i < images.size(); ++i)
            QVERIFY(images[i] != images[i - 1]);
        // The dial is green where done; the full dial shows more of it than 30 %.
        QVERIFY(greenPixels(images[0]) > 100);
        // The first shot is at 30 % and the done shot at 100 %, so the done shot must show more
        // green.
        QVERIFY(greenPixels(images[2]) > greenPixels(images[0]));
    }

    // The run window takes the main window's size. At the default and the smallest size, under the program's style
    // sheet, every part of each state shows whole, each button's whole text inside its padding.
    void testButtonsShowWholeText()
    {
        const QStringList shots = fitShots();
        // When galleryOnScreen returns false, the test returns without checking anything.
        if (!TestKit::galleryOnScreen("testButtonsShowWholeText", shots))
            return;
        qApp->setStyleSheet(StartUp::styleSheet());
        MainPage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QSize defaultSize = page.size();
        // A resize to 0x0 is clamped to the minimum, so page.size() in the loop below gives the
        // smallest size.
        page.resize(0, 0); // held at the window's minimum
        QStringList::const_iterator shot = shots.begin();
        QStringList faults;
        for (const QSize& size : {defaultSize, page.size()}) {
            // A fresh dialog for each size makes every state sequence start from running.
            BatchDialog dialog(&page);
            dialog.setFixedSize(size);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.slotShowCurrentFile("Converting: Some Artist - A rather long song title.flac");
            dialog.slotProgressChanged(30);
            auto* pause = dialog.findChild<QPushButton*>("BatchPauseButton");
            for (const QString& state : States) {
                if (state == "paused") {
                    pause->click();
                } else if (state == "nospace") {
                    // The second click resumes the run from paused before the not-enough-space
                    // slot is raised.
                    pause->click();
                    // The closer is set up before the slot call so that it can answer the modal
                    // box with OK; hasFired then proves the box appeared.
                    TestKit::ModalCloser closer([](QWidget* box) { TestKit::ModalCloser::clickButton(box, "OK"); },
                                                "QMessageBox");
                    dialog.slotNotEnoughtFreeSpace();
                    QVERIFY(closer.hasFired());
                } else if (state == "done") {
                    dialog.slotSetErrors("Can not read broken.mp3\n");
                    dialog.slotProgressChanged(100);
                }
                QTest::qWait(100);
                // The iterator moves once per state, eight times over both sizes, matching
                // fitShots.
                QVERIFY(TestKit::saveShot(&dialog, *shot++));
                for (const QString& fault : unfitParts(dialog))
                    faults << QString("%1x%2 %3: %4").arg(size.width()).arg(size.height()).arg(state, fault);
            }
        }
        // Faults from all sizes and states are gathered first, so one failure lists them all.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

private:
    void shoot(const QString& folder)
    {
        BatchDialog dialog;
        // Fixed sizes keep the child's grabs the same from run to run.
        dialog.resize(520, 560);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.slotShowCurrentFile("Converting: Some Artist - A rather long song title.flac");
        dialog.slotProgressChanged(30);
        dialog.slotFileProgressChanged(45);
        // The waits let the dialog repaint after each change before it is grabbed.
        QTest::qWait(200);
        QVERIFY(dialog.grab().save(folder + Shots[0] + ".png"));
        dialog.findChild<QPushButton*>("BatchPauseButton")->click();
        QTest::qWait(100);
        QVERIFY(dialog.grab().save(folder + Shots[1] + ".png"));
        dialog.slotSetErrors("Can not read broken.mp3\n");
        dialog.slotProgressChanged(100);
        QTest::qWait(100);
        QVERIFY(dialog.grab().save(folder + Shots[2] + ".png"));

        AppSettingsDialog settings;
        settings.resize(560, 640);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        QTest::qWait(200);
        QVERIFY(settings.grab().save(folder + Shots[3] + ".png"));
        // Index 1 selects the second tab for the settings_operations shot; findChild takes the
        // first QTabWidget it finds.
        settings.findChild<QTabWidget*>()->setCurrentIndex(1);
        QTest::qWait(200);
        QVERIFY(settings.grab().save(folder + Shots[4] + ".png"));
    }
};

TRELVANIC_TEST_MAIN_APP(VUVararer::App, DialogScreenTest)
#include "tst_batchdialog_screen.moc"
