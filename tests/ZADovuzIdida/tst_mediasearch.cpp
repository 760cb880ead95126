/*
 * Tests MediaSearchDialog, which is given URLs, walks them, and files each entry into audio,
 * video, artwork, text or unsupported lists, plus folders, empty folders and a text of unreadable
 * items, with a count label. run() sets the URLs and calls slotStart, and expects
 * finished(Accepted) to have been emitted exactly once by the time slotStart returns, so each
 * search completes inside that call. Each test builds its own tree in a temporary folder; only
 * a.mp3, made in initTestCase, is shared and copied into those trees. HookedDialog lets a test run
 * code inside each media probe, and probes may run on several threads at once. AsNobody drops root
 * so that file modes are enforced, and WriteLease holds a lease on a file during a search.
 */
#include "MediaTestKit.h"
#include "TestMain.h"

#include <ZADovuzIdida/MediaSearchDialog.h>

#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using ZADovuzIdida::MediaSearchDialog;

namespace {

// Search dialog whose media test can be watched and steered; the real test still decides.
class HookedDialog : public MediaSearchDialog
{
public:
    // Called with each path before the base class decides. It may run on several threads at once,
    // so what it touches must bear that.
    std::function<void(const QString&)> hook;
    // Counts every isMediaFile call; atomic because probes run concurrently.
    std::atomic<int> calls{0};

    bool isMediaFile(const QString& path) override
    {
        ++calls;
        if (hook)
            hook(path);
        // The hook only watches or delays; the answer still comes from the base class.
        return MediaSearchDialog::isMediaFile(path);
    }
};

// Runs the current user as "nobody" for the lifetime of the object when running as root, so that
// permission bits are honoured.
class AsNobody
{
public:
    // Switches the effective user only when running as root, and remembers whether it did. A
    // normal user is left as is.
    AsNobody() : m_bSwitched(geteuid() == 0 && seteuid(65534) == 0) {}
    ~AsNobody()
    {
        // Failing to get root back would leave the rest of the run under another user, so the
        // process stops.
        if (m_bSwitched && seteuid(0) != 0)
            qFatal("cannot return to root");
    }

private:
    bool m_bSwitched;
};

// A write lease on a file, as a file server takes for an oplock, let go as soon as another open breaks it.
class WriteLease
{
public:
    // Read-only descriptor. If the open fails, the descriptor is -1 and the lease stays unheld.
    explicit WriteLease(const QString& path) : m_nFd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        // Kept for good: the signal of a break may come after the lease is gone.
        struct sigaction action = {};
        // Gives up the lease on the descriptor the signal names. si_fd is filled because of
        // F_SETSIG and SA_SIGINFO, so the other open goes on without waiting for the kernel's
        // break timeout.
        action.sa_sigaction = [](int, siginfo_t* info, void*) { ::fcntl(info->si_fd, F_SETLEASE, F_UNLCK); };
        action.sa_flags = SA_SIGINFO;
        ::sigaction(SIGIO, &action, nullptr);
        // Held only if the open, routing the break signal to SIGIO and taking the write lease all
        // succeed. The kernel grants a write lease only while the file is open nowhere else.
        m_bHeld = m_nFd >= 0 && ::fcntl(m_nFd, F_SETSIG, SIGIO) == 0 && ::fcntl(m_nFd, F_SETLEASE, F_WRLCK) == 0;
    }
    ~WriteLease() { ::close(m_nFd); }
    bool isHeld() const { return m_bHeld; }

private:
    int m_nFd;
    bool m_bHeld = false;
};

// Copies into a QStringList and sorts it, for comparisons where the walk's order is not fixed.
QStringList sorted(const QVector<QString>& paths)
{
    QStringList list(paths.begin(), paths.end());
    list.sort();
    return list;
}

// The count label's text when only audio and other files were counted.
QString countText(int audio, int other)
{
    // For example, countText(40, 20) is the label after 40 audio and 20 other files.
    return QString("<H3>Video Files: 0<BR>Audio Files: %1<BR>Image Files: 0<BR>Text Files: 0<BR>"
                   "Other Files: %2<BR></H3>")
        .arg(audio)
        .arg(other);
}

} // namespace

class TestMediaSearch : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    static QByteArray randomBytes(int size)
    {
        // Seed 7 gives the same bytes on every run. Only size/4 whole 32-bit words are filled, so
        // 4096 gives 1024 words, and a size not divisible by 4 leaves its last bytes zero.
        QByteArray bytes(size, '\0');
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        return bytes;
    }

    // The labels in creation order: file name, counts, heading.
    static QLabel* countLabel(MediaSearchDialog& dialog)
    {
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        // Null unless the dialog has exactly three labels.
        return labels.size() == 3 ? labels.at(1) : nullptr;
    }

    // Lets every user read the tree, so that only the locked folder stays closed to "nobody".
    static void openUp(const QString& root)
    {
        // In Qt's flags: folders get owner and user rwx and read and execute for group and others;
        // files get read and write for owner and user and read for the rest.
        const QFileDevice::Permissions dirs = QFileDevice::Permissions(0x7755);
        const QFileDevice::Permissions files = QFileDevice::Permissions(0x6644);
        QFile::setPermissions(root, dirs);
        // NoSymLinks keeps the loop links from being followed and their targets from being
        // changed.
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            QFile::setPermissions(entry, it.fileInfo().isDir() ? dirs : files);
        }
    }

    // finished must already have fired once, as Accepted, when slotStart returns.
    static void run(MediaSearchDialog& dialog, const QList<QUrl>& urls)
    {
        dialog.setUrls(urls);
        QSignalSpy finished(&dialog, SIGNAL(finished(int)));
        dialog.slotStart();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(TestKit::makeTone(path("a.mp3"), 1.2, 44100, 2, {"-c:a", "libmp3lame"}, &error), qPrintable(error));
    }

    void testWindow()
    {
        MediaSearchDialog dialog;
        QCOMPARE(dialog.objectName(), QString("MediaSearchDialog"));
        QPushButton* button = dialog.findChild<QPushButton*>("SearchStopButton");
        QVERIFY(button);
        QCOMPARE(button->text(), QString("&Cancel"));
        QStringList texts;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        // In creation order: the file name and count labels start empty, then comes the heading.
        QCOMPARE(texts,
                 (QStringList{"", "", "<CENTER><H2>Searching for the media files.<br>Please, wait...</H2></CENTER>"}));
        QCOMPARE(MediaSearchDialog::staticMetaObject.className(), "ZADovuzIdida::MediaSearchDialog");
    }

    // A dropped file is filed but not counted; what is neither file nor folder is only logged.
    void testDroppedFiles()
    {
        MediaSearchDialog dialog;
        // One "Unknown" debug line each for the missing file and the remote URL.
        QTest::ignoreMessage(QtDebugMsg, "Unknown");
        QTest::ignoreMessage(QtDebugMsg, "Unknown");
        run(dialog, {QUrl::fromLocalFile(path("a.mp3")), QUrl::fromLocalFile(path("missing.wav")),
                     QUrl("http://127.0.0.1:9/remote.mp3")});
        // Only the existing file is kept, in the audio list.
        QCOMPARE(dialog.audioFiles(), QVector<QString>{path("a.mp3")});
        QVERIFY(dialog.unsuportedFiles().isEmpty() && dialog.folders().isEmpty() && dialog.emptyFolders().isEmpty());
        // Dropped files are not counted, so no label shows the <H3> count text.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            QVERIFY(!label->text().startsWith("<H3>"));
    }

    // Mixed tree with a link cycle, hidden entries, upper-case suffixes and broken media.
    void testTree()
    {
        QTemporaryDir tree;
        QVERIFY(tree.isValid());
        const QString root = tree.path();
        auto at = [&](const QString& name) { return root + "/" + name; };
        QString error;
        QVERIFY2(TestKit::makeTone(at("b.wav"), 1.0, 44100, 2, {}, &error), qPrintable(error));
        // The real WAV gets an upper-case suffix, so it must be recognised by probing rather than
        // by name.
        QVERIFY(QFile::rename(at("b.wav"), at("b.WAV")));
        QVERIFY(MediaKit::ffmpeg(
            {"-f", "lavfi", "-i", "testsrc=d=1:s=64x48", "-f", "lavfi", "-i", "sine=d=1", "-shortest", at("e.avi")}));
        // A real MP3 under a "._" name; unlike its twin a.mp3, it goes to unsupported below.
        QVERIFY(QFile::copy(path("a.mp3"), at("._c.mp3")));
        QVERIFY(QFile::copy(path("a.mp3"), at("a.mp3")));
        QVERIFY(MediaKit::writeFile(at("d.zip"), "PK\x05\x06" + QByteArray(18, '\0')));
        QVERIFY(MediaKit::writeFile(at("notes.TXT"), "notes\n"));
        QVERIFY(MediaKit::writeFile(at("cover.JPEG"), QByteArray::fromHex("ffd8ffe0")));
        // Random bytes under audio suffixes. Only fake.mp3, with a lowercase .mp3, ends up audio;
        // x.wav and SONG.MP3 fail probing and end up unsupported.
        QVERIFY(MediaKit::writeFile(at("x.wav"), randomBytes(4096)));
        QVERIFY(MediaKit::writeFile(at("SONG.MP3"), randomBytes(4096)));
        QVERIFY(MediaKit::writeFile(at("fake.mp3"), randomBytes(4096)));
        QVERIFY(QDir(root).mkpath("empty"));
        QVERIFY(QDir(root).mkpath("nested/deeper"));
        QVERIFY(TestKit::makeTone(at("nested/deeper/f.flac"), 0.5, 44100, 1, {"-c:a", "flac"}, &error));
        // Two links back up the tree, to the root and to nested. Neither shows in folders, and no
        // file is found twice through them.
        QVERIFY(QFile::link(root, at("nested/loop")));
        QVERIFY(QFile::link(at("nested"), at("nested/deeper/up")));
        QVERIFY(MediaKit::writeFile(at(".hidden/h.htm"), "<p>"));
        QVERIFY(MediaKit::writeFile(at("locked/g.mp3"), "x"));
        QVERIFY(MediaKit::writeFile(at("listonly/k.mp3"), "x"));
        openUp(root);
        // locked gets no permissions at all and listonly only read, after openUp has opened the
        // rest.
        QVERIFY(QFile::setPermissions(at("locked"), QFileDevice::Permissions()));
        QVERIFY(QFile::setPermissions(at("listonly"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

        // Preconditions on the tools: ffprobe rejects x.wav and accepts e.avi.
        QVERIFY(TestKit::runTool("ffprobe", {"-v", "error", at("x.wav")}).exitCode != 0);
        QVERIFY(TestKit::runTool("ffprobe", {"-v", "error", at("e.avi")}).exitCode == 0);

        MediaSearchDialog dialog;
        // Inside the AsNobody scope the locked folder is listed again. If that works, modes are
        // not enforced here, and the expectations below include the files of both closed folders.
        bool lockedReadable = true;
        {
            AsNobody nobody;
            run(dialog, {QUrl::fromLocalFile(root)});
            lockedReadable = !QDir(at("locked")).entryList(QDir::Files).isEmpty();
        }
        // Owner access is given back so QTemporaryDir can remove both folders.
        for (const char* folder : {"locked", "listonly"})
            QFile::setPermissions(at(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (lockedReadable)
            qInfo("permissions are not enforced here: the locked folder is walked like the others");

        // a.mp3 and fake.mp3 by their lowercase .mp3, and b.WAV and f.flac by probing.
        QStringList audio{at("a.mp3"), at("b.WAV"), at("fake.mp3"), at("nested/deeper/f.flac")};
        if (lockedReadable)
            audio << at("listonly/k.mp3") << at("locked/g.mp3");
        QCOMPARE(sorted(dialog.audioFiles()), audio);
        // A folder's files come before its subfolders' files, so the deepest file is last and the
        // root's notes.TXT precedes .hidden/h.htm.
        QCOMPARE(dialog.audioFiles().last(), at("nested/deeper/f.flac"));
        QCOMPARE(dialog.videoFiles(), QVector<QString>{at("e.avi")});
        QCOMPARE(dialog.artworkFiles(), QVector<QString>{at("cover.JPEG")});
        QCOMPARE(sorted(dialog.textFiles()), (QStringList{at(".hidden/h.htm"), at("notes.TXT")}));
        QCOMPARE(dialog.textFiles().first(), at("notes.TXT"));
        QCOMPARE(sorted(dialog.unsuportedFiles()),
                 (QStringList{at("._c.mp3"), at("SONG.MP3"), at("d.zip"), at("x.wav")}));
        // Every folder walked, hidden and closed ones included; the root and the link loops are
        // not listed.
        QCOMPARE(sorted(dialog.folders()), (QStringList{at(".hidden"), at("empty"), at("listonly"), at("locked"),
                                                        at("nested"), at("nested/deeper")}));
        // Empty folders are recorded by canonical path, so the expectations go through the root's
        // canonical path.
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        QStringList empty{canonicalRoot + "/empty"};
        if (!lockedReadable)
            empty << canonicalRoot + "/locked";
        QCOMPARE(sorted(dialog.emptyFolders()), empty);
        // A folder that can not be listed, a file that can not be reached.
        QCOMPARE(dialog.unreadable().split('\n', Qt::SkipEmptyParts).size(), lockedReadable ? 0 : 2);
        if (!lockedReadable) {
            // Without read access the folder cannot be listed; without execute access the file
            // inside cannot be reached.
            QVERIFY(
                dialog.unreadable().contains("Can not read the folder: " + at("locked") + " (Permission denied)\n"));
            QVERIFY(dialog.unreadable().contains("Can not read: " + at("listonly/k.mp3") + " (Permission denied)\n"));
        }
    }

    void testSpecialFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("listed");
        QTest::newRow("regular file") << "file" << true;
        QTest::newRow("link to a regular file") << "link" << true;
        QTest::newRow("file under a write lease") << "lease" << true;
        QTest::newRow("link to a device") << "device" << false;
        QTest::newRow("pipe") << "pipe" << false;
        QTest::newRow("link to a pipe") << "pipe link" << false;
    }

    // Only what leads to a regular file is listed, in a folder or dropped itself; a device or a pipe, whose reading
    // may never end, is named.
    void testSpecialFiles()
    {
        QFETCH(QString, kind);
        QFETCH(bool, listed);
        QTemporaryDir tree, elsewhere;
        QVERIFY(tree.isValid() && elsewhere.isValid());
        const QString item = tree.filePath("x.mp3");
        // For the pipe kind the item is the pipe itself. For pipe link the pipe lives in the other
        // folder and the item is a link to it.
        const QString pipe = kind == "pipe" ? item : elsewhere.filePath("pipe.mp3");
        if (kind == "file" || kind == "lease")
            QVERIFY(QFile::copy(path("a.mp3"), item));
        else if (kind == "link")
            QVERIFY(QFile::link(path("a.mp3"), item));
        else if (kind == "device")
            QVERIFY(QFile::link("/dev/zero", item));
        else
            QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0644) == 0 &&
                    (pipe == item || QFile::link(pipe, item)));

        // Each kind is tried twice: inside a dropped folder and dropped on its own.
        for (const QString& dropped : {tree.path(), item}) {
            // A fresh lease for each run, since the handler drops the lease as soon as the first
            // run's open breaks it.
            std::unique_ptr<WriteLease> lease(kind == "lease" ? new WriteLease(item) : nullptr);
            QVERIFY(!lease || lease->isHeld());
            // Dropping a special file on its own also logs Unknown.
            if (dropped == item && !listed)
                QTest::ignoreMessage(QtDebugMsg, "Unknown");
            MediaSearchDialog dialog;
            run(dialog, {QUrl::fromLocalFile(dropped)});
            QCOMPARE(dialog.audioFiles(), listed ? QVector<QString>{item} : QVector<QString>());
            QVERIFY(dialog.unsuportedFiles().isEmpty());
            QCOMPARE(dialog.unreadable(), listed ? QString() : "Can not read: " + item + " (Not a regular file)\n");
            // Only a file found by walking a folder is counted; a dropped file leaves the label
            // empty.
            QCOMPARE(countLabel(dialog)->text(), listed && dropped != item ? countText(1, 0) : QString());
        }
    }

    void testDeadLinks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("reason");
        // Reasons are the system's error texts.
        const QString gone = "No such file or directory";
        // %E stands for the other folder's path, and an empty target means a real copy instead of
        // a link.
        const struct
        {
            const char* row;
            const char* name;
            const char* target;
            const char* listed;
            QString reason;
        } rows[] = {
            {"dead link with a media extension", "song.mp3", "%E/gone.mp3", "", gone},
            {"dead link with another extension", "notes.zip", "%E/gone.zip", "", gone},
            {"relative dead link", "song.mp3", "gone.mp3", "", gone},
            {"link to a dead link", "song.mp3", "%E/dead.mp3", "", gone},
            {"dead link to a folder path", "Album", "%E/gone/", "", gone},
            {"link to an audio file", "song.mp3", "%E/a.mp3", "audio", ""},
            {"link to a folder", "Album", "real", "walked", ""},
            {"link loop", "loop.mp3", "loop.mp3", "", "Too many levels of symbolic links"},
            {"hidden file", ".song.mp3", "", "other", ""},
        };
        // Each row is added once inside a folder and once dropped on its own.
        for (const auto& row : rows)
            for (bool dropped : {false, true})
                QTest::addRow("%s, %s", row.row, dropped ? "dropped" : "in a folder")
                    << row.name << row.target << dropped << row.listed << row.reason;
    }

    // A link whose target is gone is named like any item that can not be read, in a folder or dropped itself; live
    // links, a loop and hidden files keep their ways.
    void testDeadLinks()
    {
        QFETCH(QString, name);
        QFETCH(QString, target);
        QFETCH(bool, dropped);
        QFETCH(QString, listed);
        QFETCH(QString, reason);
        QTemporaryDir tree, elsewhere;
        QVERIFY(tree.isValid() && elsewhere.isValid());
        // The other folder holds a live a.mp3 and dead.mp3, a link to a file that does not exist,
        // used by the link-to-a-dead-link row.
        QVERIFY(QFile::copy(path("a.mp3"), elsewhere.filePath("a.mp3")));
        QVERIFY(QFile::link("gone.mp3", elsewhere.filePath("dead.mp3")));
        const QString real = tree.filePath("real/a.mp3");
        // real/a.mp3 is found in every row that walks the folder.
        QVERIFY(QDir(tree.path()).mkpath("real") && QFile::copy(path("a.mp3"), real));
        const QString item = tree.filePath(name);
        if (target.isEmpty())
            QVERIFY(QFile::copy(path("a.mp3"), item));
        else
            QVERIFY(QFile::link(QString(target).replace("%E", elsewhere.path()), item));
        // Only an unreadable item dropped on its own logs Unknown.
        if (dropped && !reason.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, "Unknown");

        MediaSearchDialog dialog;
        run(dialog, {QUrl::fromLocalFile(dropped ? item : tree.path())});
        QCOMPARE(dialog.unreadable(), reason.isEmpty() ? QString() : "Can not read: " + item + " (" + reason + ")\n");
        QStringList audio = sorted(dialog.audioFiles());
        // A folder and a link to it are walked once, through whichever the listing gives first.
        if (listed == "walked" && !dropped && audio == QStringList{item + "/a.mp3"})
            audio = QStringList{real};
        // Expected: real/a.mp3 whenever the folder is walked, the link itself for a live file
        // link, and the a.mp3 under the link when a folder link is dropped.
        QStringList expected = dropped ? QStringList() : QStringList{real};
        if (listed == "audio")
            expected << item;
        if (listed == "walked" && dropped)
            expected << item + "/a.mp3";
        expected.sort();
        QCOMPARE(audio, expected);
        QCOMPARE(dialog.unsuportedFiles(), listed == "other" ? QVector<QString>{item} : QVector<QString>());
        QVERIFY(dialog.videoFiles().isEmpty() && dialog.artworkFiles().isEmpty() && dialog.textFiles().isEmpty());
    }

    // Empty folders are recorded by their canonical path; the dropped folders themselves are not listed.
    void testEmptyFolders()
    {
        QTemporaryDir tree;
        QVERIFY(tree.isValid());
        const QString real = QFileInfo(tree.path()).canonicalFilePath();
        QVERIFY(QDir(real).mkpath("bare"));
        QVERIFY(QDir(real).mkpath("outer/inner"));
        // A link beside the temporary folder, named after it with -link and pointing to it; both
        // dropped paths go through this link.
        QVERIFY(QFile::link(real, real + "/../" + QFileInfo(real).fileName() + "-link"));
        const QString linked = real + "-link";
        MediaSearchDialog dialog;
        run(dialog, {QUrl::fromLocalFile(linked + "/bare"), QUrl::fromLocalFile(linked + "/outer")});
        // folders keeps the path as walked through the link. bare and outer, dropped themselves,
        // are not in it.
        QCOMPARE(dialog.folders(), QVector<QString>{linked + "/outer/inner"});
        // emptyFolders holds canonical paths, and includes bare even though it was dropped itself.
        QCOMPARE(dialog.emptyFolders(), (QVector<QString>{real + "/bare", real + "/outer/inner"}));
        // The link lies outside the temporary folder, so it must be removed here.
        QFile::remove(linked);
    }

    // Links to folders are followed only inside the dropped folder; links to files are taken.
    void testLinksOutside_data()
    {
        // target is where dropped/link points; added is the file, relative to the top, that the
        // link must add to the results, or empty for none.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("added");
        QTest::newRow("parent") << ".."
                                << "";
        QTest::newRow("root") << "/"
                              << "";
        QTest::newRow("sibling folder") << "../outside"
                                        << "";
        QTest::newRow("inner folder") << "sub"
                                      << "";
        QTest::newRow("file outside") << "../outside/o.mp3"
                                      << "outside/o.mp3";
    }

    void testLinksOutside()
    {
        QFETCH(QString, target);
        QFETCH(QString, added);
        QTemporaryDir tree;
        QVERIFY(tree.isValid());
        // A canonical top, so the expected paths match the canonicalised results.
        const QString top = QFileInfo(tree.path()).canonicalFilePath() + "/";
        QVERIFY(QDir(top).mkpath("outside") && QDir(top).mkpath("dropped/sub"));
        QVERIFY(QFile::copy(path("a.mp3"), top + "outside/o.mp3"));
        QVERIFY(QFile::copy(path("a.mp3"), top + "dropped/in.mp3"));
        QVERIFY(QFile::copy(path("a.mp3"), top + "dropped/sub/inner.mp3"));
        QVERIFY(QFile::link(target, top + "dropped/link"));

        MediaSearchDialog dialog;
        // Walking out of the dropped folder would take long; the cancel makes that fail fast.
        QTimer::singleShot(20000, &dialog, SLOT(slotCancel()));
        run(dialog, {QUrl::fromLocalFile(top + "dropped")});
        QStringList canonical;
        // Canonical paths let a file reached through the link count as its real file. A file found
        // twice would appear twice and fail the comparison.
        for (const QString& file : dialog.audioFiles() + dialog.unsuportedFiles())
            canonical << QFileInfo(file).canonicalFilePath();
        canonical.sort();
        QStringList expected{top + "dropped/in.mp3", top + "dropped/sub/inner.mp3"};
        if (!added.isEmpty())
            expected << top + added;
        expected.sort();
        QCOMPARE(canonical, expected);
    }

    // The count label changes after files 1, 2, 3, 4 and every tenth.
    void testLabelUpdates_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("shown");
        // Files made, and the count the label ends on. The label is not refreshed at the end, so 9
        // files show 4 and 25 files show 20, the last update.
        for (const auto& row : {std::make_pair(1, 1), {3, 3}, {4, 4}, {9, 4}, {10, 10}, {25, 20}})
            QTest::addRow("%d files", row.first) << row.first << row.second;
    }

    void testLabelUpdates()
    {
        QFETCH(int, files);
        QFETCH(int, shown);
        QTemporaryDir tree;
        QVERIFY(tree.isValid());
        for (int i = 0; i < files; ++i)
            QVERIFY(QFile::copy(path("a.mp3"), QString("%1/%2.mp3").arg(tree.path()).arg(i)));
        MediaSearchDialog dialog;
        run(dialog, {QUrl::fromLocalFile(tree.path())});
        QCOMPARE(countLabel(dialog)->text(), countText(shown, 0));
    }

    void testWhatIsMedia_data()
    {
        QTest::addColumn<QString>("name");
        // A shell command that writes the file, %O standing for it; random bytes where none.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("sorted");
        // arecord records from the null device. Without -s its output has no end of its own, so
        // each row stops it; after head -c 24 no sample is left, as the empty.au row's name says.
        const QString arecord = "arecord -q -D null -f S16_BE -c 2 -r 44100 -t au ";
        const struct
        {
            const char* row;
            const char* name;
            QString command;
            const char* sorted;
        } rows[] = {
            {"AU by arecord into a pipe", "piped.au", arecord + "| head -c 400024 > %O", "audio"},
            {"AU of mu-law by arecord into a pipe", "mulaw.au",
             "arecord -q -D null -f MU_LAW -c 1 -r 44100 -t au | head -c 100024 > %O", "audio"},
            {"AU by arecord, killed", "killed.au",
             arecord + "%O & until [ \"$(stat -c %s %O 2>/dev/null)\" -gt 100000 ] 2>/dev/null; do sleep 0.01; done; "
                       "kill -9 $!",
             "audio"},
            {"AU by arecord, whole", "whole.au", arecord + "-s 44100 %O", "audio"},
            {"AU by arecord into a pipe, killed before its first sample", "empty.au", arecord + "| head -c 24 > %O",
             "other"},
            {"WAV by arecord into a pipe", "piped.wav", "arecord -q -D null -f cd -t wav | head -c 400044 > %O",
             "audio"},
            {"AIFF by ffmpeg into a pipe, named in capitals", "PIPED.AIFF",
             "ffmpeg -v error -f lavfi -i sine=d=2 -f aiff - > %O", "audio"},
            {"Matroska by ffmpeg into a pipe", "piped.mkv",
             "ffmpeg -v error -f lavfi -i testsrc=d=2:s=64x48 -f lavfi -i sine=d=2 -c:a libvorbis -f matroska - > %O",
             "video"},
            {"WAV by ffmpeg of no sound", "empty.wav", "ffmpeg -v error -f lavfi -i sine -t 0 %O", "other"},
            {"random bytes named .au", "noise.au", "", "other"},
            {"random bytes named .wav", "noise.wav", "", "other"},
            {"text named .mp3", "notes.mp3", "echo notes > %O", "audio"},
            {"text named .au", "notes.au", "echo notes > %O", "other"},
        };
        // Each row gives the file name, the command with %O for its path, and the list the file
        // must land in.
        for (const auto& row : rows)
            QTest::newRow(row.row) << row.name << row.command << row.sorted;
    }

    // A dropped file is audio or video where the decoder opens it, through its own readers too, and finds a playing
    // time, by reading its packets where the container tells none; a known suffix of the quick list is audio without a
    // look.
    void testWhatIsMedia()
    {
        QFETCH(QString, name);
        QFETCH(QString, command);
        QFETCH(QString, sorted);
        QTemporaryDir tree;
        QVERIFY(tree.isValid());
        const QString file = tree.filePath(name);
        if (command.isEmpty())
            QVERIFY(MediaKit::writeFile(file, randomBytes(65536)));
        else
            TestKit::runTool("sh", {"-c", QString(command).replace("%O", "'" + file + "'")});
        // Some bytes must have been written, or a tool was missing.
        QVERIFY(QFileInfo(file).size() > 0);
        MediaSearchDialog dialog;
        run(dialog, {QUrl::fromLocalFile(file)});
        QCOMPARE(dialog.audioFiles(), sorted == "audio" ? QVector<QString>{file} : QVector<QString>());
        QCOMPARE(dialog.videoFiles(), sorted == "video" ? QVector<QString>{file} : QVector<QString>());
        QCOMPARE(dialog.unsuportedFiles(), sorted == "other" ? QVector<QString>{file} : QVector<QString>());
        // No row counts as unreadable, whatever its content.
        QVERIFY(dialog.unreadable().isEmpty());
    }

    // Probes that end out of order (several run at once): the lists keep the walk's order.
    void testProbeOrder()
    {
        QTemporaryDir tree;
        QVERIFY(tree.isValid());
        for (int i = 0; i < 60; ++i) {
            const QString name = QString("%1/%2").arg(tree.path()).arg(i);
            // Every third file (0, 3, 6, ...) is a one-byte .ogg; the rest are real MP3 data named
            // .wav. That gives 40 audio and 20 other among 60.
            QVERIFY(i % 3 ? QFile::copy(path("a.mp3"), name + ".wav") : MediaKit::writeFile(name + ".ogg", "x"));
        }
        HookedDialog dialog;
        std::atomic<int> running{0};
        std::atomic<int> most{0};
        // Tracks how many probes run at once and keeps the peak in most. The random sleep of up to
        // 20 ms makes the probes finish out of order.
        dialog.hook = [&](const QString&) {
            const int now = ++running;
            // compare_exchange_weak reloads seen on failure, so the loop ends once most is at
            // least now.
            for (int seen = most; now > seen;)
                most.compare_exchange_weak(seen, now);
            QThread::msleep(QRandomGenerator(quint32(now)).bounded(20));
            --running;
        };
        run(dialog, {QUrl::fromLocalFile(tree.path())});
        QVector<QString> audio, other;
        // NoSort gives the folder's raw order, which the result lists are expected to keep.
        for (const QString& name : QDir(tree.path()).entryList({"*"}, QDir::Files | QDir::Hidden, QDir::NoSort))
            (name.endsWith(".wav") ? audio : other) << tree.path() + "/" + name;
        QCOMPARE(dialog.audioFiles(), audio);
        QCOMPARE(dialog.unsuportedFiles(), other);
        QCOMPARE(countLabel(dialog)->text(), countText(40, 20));
        // Concurrency is required only where more than one thread is ideal.
        if (QThread::idealThreadCount() > 1)
            QVERIFY(most > 1);
    }

    // Cancel (button or Escape) in the middle of a folder of thousands of files: rejected, lists empty, the walk
    // stops.
    void testCancel()
    {
        QTemporaryDir tree;
        QVERIFY(tree.isValid());
        for (int i = 0; i < 3000; ++i)
            QVERIFY(MediaKit::writeFile(QString("%1/%2.wav").arg(tree.path()).arg(i), "RIFF"));
        QVERIFY(MediaKit::writeFile(tree.path() + "/sub/z.txt", "z"));
        for (bool escape : {false, true}) {
            HookedDialog dialog;
            QPushButton* button = dialog.findChild<QPushButton*>("SearchStopButton");
            dialog.hook = [&](const QString&) {
                // At the 100th probe, a click or Escape is queued to the event loop of the
                // button's thread. The probe then sleeps so the cancel lands while the walk is
                // still running.
                if (dialog.calls == 100) {
                    QTimer::singleShot(0, button, [&dialog, button, escape] {
                        if (escape)
                            QTest::keyClick(&dialog, Qt::Key_Escape);
                        else
                            QTest::mouseClick(button, Qt::LeftButton);
                    });
                    QThread::msleep(100);
                }
            };
            // a.mp3, dropped after the folder, must be left out of the results too.
            dialog.setUrls({QUrl::fromLocalFile(tree.path()), QUrl::fromLocalFile(path("a.mp3"))});
            QSignalSpy finished(&dialog, SIGNAL(finished(int)));
            dialog.show();
            dialog.slotStart();
            QCOMPARE(finished.count(), 1);
            QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            // At least 100 but fewer than 3000 probes ran, so the walk stopped early.
            QVERIFY(dialog.calls >= 100 && dialog.calls < 3000);
            QVERIFY(dialog.audioFiles().isEmpty() && dialog.unsuportedFiles().isEmpty());
            QVERIFY(dialog.textFiles().isEmpty() && dialog.folders().isEmpty() && dialog.emptyFolders().isEmpty());

            // The same dialog, unhooked, must search again and find sub/z.txt.
            dialog.hook = nullptr;
            run(dialog, {QUrl::fromLocalFile(tree.path() + "/sub")});
            QCOMPARE(dialog.textFiles(), QVector<QString>{tree.path() + "/sub/z.txt"});
        }
    }

    // Files removed while the walk runs are left out.
    void testVanishedFiles()
    {
        QTemporaryDir tree;
        QVERIFY(tree.isValid());
        for (int i = 0; i < 10; ++i)
            QVERIFY(MediaKit::writeFile(QString("%1/%2.wav").arg(tree.path()).arg(i), "RIFF"));
        HookedDialog dialog;
        // Probes run side by side: none goes on before the first has removed the other files.
        std::mutex removing;
        bool bRemoved = false;
        // The first probe removes every other file while holding the lock. Later probes wait for
        // the lock and then return at once, because bRemoved is already set.
        dialog.hook = [&](const QString& current) {
            std::lock_guard<std::mutex> lock(removing);
            if (std::exchange(bRemoved, true))
                return;
            for (const QFileInfo& info : QDir(tree.path()).entryInfoList(QDir::Files)) {
                if (info.absoluteFilePath() != current)
                    QFile::remove(info.absoluteFilePath());
            }
        };
        run(dialog, {QUrl::fromLocalFile(tree.path())});
        // Only the file being probed is left. Its RIFF-only content is not audio, so it lands in
        // unsupported and is counted as other.
        QCOMPARE(dialog.unsuportedFiles().size(), 1);
        QVERIFY(dialog.audioFiles().isEmpty());
        QCOMPARE(countLabel(dialog)->text(), countText(0, 1));
    }
};

TRELVANIC_TEST_MAIN(TestMediaSearch)
#include "tst_mediasearch.moc"
