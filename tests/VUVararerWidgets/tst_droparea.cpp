/*
 * Tests the drop area widget: how it looks, how it handles drags, and how its open dialogs behave.
 * dragAndDrop sends a synthetic drag enter and then a drop to the widget, and testDrop uses it to
 * check that only local file URLs come through the dropped signal and the urls() getter.
 * testDialogs drives slotOpenClicked through ModalCloser callbacks, which inspect the QFileDialog
 * that opens and then reject or answer it. initTestCase must run first: the string-based
 * QSignalSpy needs QList<QUrl> registered as a metatype.
 */
#include "ModalCloser.h"
#include "TestMain.h"

#include <VUVararer/App.h>
#include <VUVararer/Widgets/DropWidget.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(QList<QUrl>)

namespace {

// Returns a heap object owned by the caller; testDrop puts it in a QScopedPointer so it is freed
// after both events have used it.
QMimeData* uriData(const QList<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// The way a drag ends on the widget: the drag enter, then the drop when the enter was accepted.
// With force, the drop goes straight to the widget's event handler, as if its drag enter had been accepted.
bool dragAndDrop(QWidget* widget, QMimeData* data, bool bForce = false)
{
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted() && !bForce)
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(widget)->event(&drop);
    // Reports the drag enter result even when bForce delivered the drop anyway, so callers can
    // check refusal and the ignored drop in one call.
    return enter.isAccepted();
}

} // namespace

class TestDropArea : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<QList<QUrl>>(); }

    void testLook()
    {
        VUVararer::DropWidget area;
        QCOMPARE(area.objectName(), QString("DropArea"));
        QCOMPARE(area.text(), QString("<H1>Drop the photos here</H1>"));
        // Looked up by object name, so renaming the child button breaks this test.
        auto* button = area.findChild<QPushButton*>("PushButton");
        QCOMPARE(button->text(), QString("Click to open the photos"));
        area.resize(300, 140);
        area.show();
        // Geometry is only final after the window is exposed and laid out, so the size checks
        // below must come after this wait.
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // The button sits at the foot across the width.
        QVERIFY(button->geometry().bottom() > 100 && button->width() > 250);
        area.hideOpenButton();
        QVERIFY(button->isHidden());
    }

    void testDrop_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        // Expected result: the subset of offered URLs that are local files, in their original
        // order.
        QTest::addColumn<QList<QUrl>>("accepted");
        QTest::addColumn<bool>("hideAfterDrop");
        const QList<QUrl> local = {QUrl::fromLocalFile("/tmp/z.mp3"), QUrl::fromLocalFile("/tmp/folder")};
        const QList<QUrl> web = {QUrl("https://x.invalid/a.wav"), QUrl("ftp://y.invalid/b")};
        QTest::newRow("local, hides") << local << local << true;
        QTest::newRow("local, stays") << local << local << false;
        QTest::newRow("web only") << web << QList<QUrl>() << true;
        // One web URL followed by one local file, so only the local file is expected to survive
        // the filter.
        QTest::newRow("mixed") << web + local.mid(0, 1) << local.mid(0, 1) << true;
        // No URLs at all; testDrop then puts a path in the mime text to show that plain text is
        // not taken as a file.
        QTest::newRow("text") << QList<QUrl>() << QList<QUrl>() << true;
    }

    void testDrop()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QList<QUrl>, accepted);
        QFETCH(bool, hideAfterDrop);
        // The area is a child of a parent that is never shown, so isHidden() turns true only if
        // the area hides itself.
        QWidget parent;
        auto* area = new VUVararer::DropWidget(&parent);
        area->setHideAfterDrop(hideAfterDrop);
        QSignalSpy spy(area, SIGNAL(dropped(QList<QUrl>)));
        QScopedPointer<QMimeData> data(uriData(urls));
        if (urls.isEmpty())
            data->setText("/tmp/a.wav");
        // Anything without a local file is refused at the drag enter and ignored if dropped anyway.
        QCOMPARE(dragAndDrop(area, data.data(), true), !accepted.isEmpty());
        QCOMPARE(spy.count(), accepted.isEmpty() ? 0 : 1);
        // A refused drop leaves urls() empty; an accepted one keeps exactly the filtered list.
        QCOMPARE(area->urls(), accepted);
        if (!accepted.isEmpty())
            QCOMPARE(spy.first().first().value<QList<QUrl>>(), accepted);
        QCOMPARE(area->isHidden(), hideAfterDrop && !accepted.isEmpty());
    }

    void testDialogs_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("folder") << int(VUVararer::DropWidget::OpenFolder);
        QTest::newRow("files") << int(VUVararer::DropWidget::OpenFiles);
        // A value outside the named modes; the checks below expect it to act like the files mode.
        QTest::newRow("other value") << 7;
    }

    void testDialogs()
    {
        QFETCH(int, mode);
        // Only OpenFolder counts as folder mode, so the "other value" row expects the files
        // dialog.
        const bool folder = mode == VUVararer::DropWidget::OpenFolder;
        QWidget parent;
        auto* area = new VUVararer::DropWidget(&parent);
        area->setOpenMode(VUVararer::DropWidget::OpenMode(mode));
        QSignalSpy spy(area, SIGNAL(dropped(QList<QUrl>)));
        {
            TestKit::ModalCloser cancel(
                [&](QWidget* window) {
                    auto* dialog = qobject_cast<QFileDialog*>(window);
                    QCOMPARE(window->windowTitle(), QString(folder ? "Open folder" : "Open files"));
                    QCOMPARE(dialog->fileMode() == QFileDialog::ExistingFiles, !folder);
                    QCOMPARE(dialog->testOption(QFileDialog::ShowDirsOnly), folder);
                    dialog->reject();
                },
                "QFileDialog");
            area->slotOpenClicked();
            QVERIFY(cancel.hasFired());
        }
        QCOMPARE(spy.count(), 0);
        // Cancelling emits nothing and leaves the area visible.
        QVERIFY(!area->isHidden());

        // Choosing gives file URLs of what was chosen, each byte of a name that is not UTF-8 kept.
        QTemporaryDir dir;
        // The trailing 0xE9 byte is not valid UTF-8 on its own, so the name survives only if the
        // path stays in raw bytes throughout.
        const QByteArray chosen = QFile::encodeName(dir.path()) + (folder ? "/dossier_\xE9" : "/chosen_\xE9.wav");
        QVERIFY(folder ? QDir().mkdir(QFile::decodeName(chosen))
                       : QFile(QFile::decodeName(chosen)).open(QIODevice::WriteOnly));
        TestKit::ModalCloser choose(
            [&](QWidget* window) {
                auto* dialog = qobject_cast<QFileDialog*>(window);
                // For a folder the dialog opens inside the new folder and is accepted there; for
                // files it opens in the temporary directory and is given the file name.
                dialog->setDirectory(folder ? QFile::decodeName(chosen) : dir.path());
                if (folder)
                    QMetaObject::invokeMethod(dialog, "accept");
                else
                    TestKit::ModalCloser::answerFileDialog(dialog, QFile::decodeName(chosen));
            },
            "QFileDialog");
        area->slotOpenClicked();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().value<QList<QUrl>>(),
                 QList<QUrl>{QUrl::fromEncoded("file://" + chosen.toPercentEncoding("/"))});
        // With default settings a successful choice hides the area, just as an accepted drop does.
        QVERIFY(area->isHidden());
    }
};

TRELVANIC_TEST_MAIN_APP(VUVararer::App, TestDropArea)
#include "tst_droparea.moc"
