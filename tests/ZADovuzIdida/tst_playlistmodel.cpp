/*
 * Checks the playlist model and the native audio helpers against real media files that ffmpeg
 * writes into a temporary folder in initTestCase(). Each test builds its own PlayListModel, fills
 * it with setPlayList() or appendToPlayList(), and reads durations through DurationRole, which
 * must match ffprobe's length truncated to whole seconds. Later tests reuse the fixture files by
 * name and copy them under new names when they delete them. Durations are measured once per row
 * and cached until the list is set again, so several tests delete or replace files on purpose to
 * tell cached values from fresh ones.
 */
#include "MediaTestKit.h"
#include "TestMain.h"

#include <MTools/LocalFileUrl.h>
#include <ZADovuzIdida/MediaTracksModel.h>
#include <ZADovuzIdida/NativeAudioTools.h>
#include <ZADovuzIdida/PlayListModel.h>

#include <QAbstractItemModelTester>
#include <QMediaPlaylist>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>

using namespace ZADovuzIdida;

// Every slot shares m_dir and the fixtures made once in initTestCase(); a test that needs to
// delete files works on copies so that later tests still find the originals.
class TestPlayListModel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Reads the row's DurationRole value as a QTime; unmeasurable rows come back as 00:00:00, not
    // as an invalid time.
    static QTime duration(PlayListModel& model, int row)
    {
        return model.data(model.index(row), PlayListModel::DurationRole).toTime();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        // Lengths are picked so that truncation is visible: 2.5, 3.4, 1.6 and 4.2 seconds must
        // report 2, 3, 1 and 4.
        QVERIFY2(TestKit::makeTone(path("tone.wav"), 2.5, 44100, 2, {}, &error), qPrintable(error));
        QVERIFY2(TestKit::makeTone(path("tone.mp3"), 3.4, 44100, 2, {"-c:a", "libmp3lame"}, &error), qPrintable(error));
        QVERIFY2(TestKit::makeTone(path("tone.m4a"), 1.6, 48000, 2, {"-c:a", "aac"}, &error), qPrintable(error));
        QVERIFY2(TestKit::makeTone(path("tone.flac"), 4.2, 48000, 1, {"-c:a", "flac"}, &error), qPrintable(error));
        // Video plus audio, both 2.3 s, with -shortest so neither stream outlasts the other; it
        // must read as 2 seconds.
        QVERIFY(MediaKit::ffmpeg({"-f", "lavfi", "-i", "testsrc=d=2.3:s=64x48", "-f", "lavfi", "-i", "sine=d=2.3",
                                  "-shortest", "-c:v", "mpeg4", "-c:a", "aac", path("clip.mp4")}));
        // Video with no audio stream at all, still expected to be playable and to have a nonzero
        // duration.
        QVERIFY(MediaKit::ffmpeg({"-f", "lavfi", "-i", "testsrc=d=1.5:s=64x48", "-c:v", "mpeg4", path("silent.mp4")}));
        QVERIFY(MediaKit::writeFile(path("notes.txt"), "no sound here\n"));
        // The copy's name is built from raw bytes through QFile::decodeName, so the lookups below
        // go through the local file name encoding rather than UTF-8.
        QVERIFY(QFile::copy(path("tone.wav"), path(QFile::decodeName("caf\xE9.wav"))));
    }

    // Whole seconds, truncated, as ffprobe reports the container's duration; also of a name that is not UTF-8.
    void testDurations()
    {
        // The name list holds raw bytes and is decoded the same way as when the copy was made, so
        // both sides agree on the file name.
        for (const char* name :
             {"tone.wav", "tone.mp3", "tone.m4a", "tone.flac", "clip.mp4", "silent.mp4", "caf\xE9.wav"}) {
            const QString file = path(QFile::decodeName(name));
            // floor() of the probed seconds is the reference: for example 3.4 s from tone.mp3
            // gives 3, which duration() must return and the model must show as 00:00:03.
            const int seconds = int(std::floor(MediaKit::probeSeconds(file)));
            QVERIFY2(seconds > 0, name);
            QVERIFY(NativeAudioTools::isPlayable(MTools::LocalFileUrl::fromPath(file)));
            QCOMPARE(NativeAudioTools::duration(MTools::LocalFileUrl::fromPath(file)), qint64(seconds));
            PlayListModel model;
            model.setPlayList({file});
            QCOMPARE(duration(model, 0), QTime(0, 0, 0).addSecs(seconds));
        }
    }

    void testNotPlayable()
    {
        const QString missing = path("missing.wav");
        // A missing file, a text file and an unreachable URL on port 9 all report -1; the model
        // turns that into a zero time rather than an invalid one.
        QVERIFY(!NativeAudioTools::isPlayable(QUrl::fromLocalFile(missing)));
        QCOMPARE(NativeAudioTools::duration(QUrl::fromLocalFile(missing)), qint64(-1));
        QCOMPARE(NativeAudioTools::duration(QUrl::fromLocalFile(path("notes.txt"))), qint64(-1));
        QCOMPARE(NativeAudioTools::duration(QUrl("http://127.0.0.1:9/tone.wav")), qint64(-1));
        PlayListModel model;
        model.setPlayList({missing, path("notes.txt")});
        QCOMPARE(duration(model, 0), QTime(0, 0, 0));
        QCOMPARE(duration(model, 1), QTime(0, 0, 0));
        QVERIFY(!model.data(model.index(0), PlayListModel::LastModifiedRole).toDateTime().isValid());
    }

    void testRolesAndEdits()
    {
        PlayListModel model;
        const QStringList paths{"/a/b/Song.mp3", path("tone.wav")};
        model.setPlayList(paths);
        QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QString("Song.mp3"));
        QCOMPARE(model.data(model.index(0), Qt::EditRole).toString(), QString("Song.mp3"));
        // Raw role numbers are used next to the named ones; these rows pin down which numeric
        // roles hold data and which return an invalid QVariant.
        QCOMPARE(model.data(model.index(1), 259).toString(), paths.at(1));
        QCOMPARE(model.data(model.index(1), 257).toDateTime(), QFileInfo(paths.at(1)).lastModified());
        for (int role : {1, 3, 256, 258, 261})
            QVERIFY2(!model.data(model.index(1), role).isValid(), qPrintable(QString::number(role)));
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Number"));
        // The vertical header shows the section number as given, so section 4 reads "4" and not
        // "5".
        QCOMPARE(model.headerData(4, Qt::Vertical, Qt::DisplayRole).toString(), QString("4"));
        QCOMPARE(model.mimeTypes(), QStringList{"text/uri-list"});
        const Qt::ItemFlags flags = model.flags(model.index(0));
        QVERIFY((flags & Qt::ItemIsEditable) && (flags & Qt::ItemIsDropEnabled) && (flags & Qt::ItemIsSelectable));

        QSignalSpy changed(&model, SIGNAL(dataChanged(QModelIndex, QModelIndex, QVector<int>)));
        // Edits are accepted only through EditRole; the refused DisplayRole write must not emit
        // dataChanged, which is why the spy counts exactly one.
        QVERIFY(!model.setData(model.index(0), "x.wav", Qt::DisplayRole));
        QVERIFY(model.setData(model.index(1), "/b/three.wav", Qt::EditRole));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.playList(), (QStringList{"/a/b/Song.mp3", "/b/three.wav"}));
    }

    // Measured once per row; removal clips its range and keeps the other rows' cached times.
    void testCachingAndRemove()
    {
        const QString a = path("a.wav"), b = path("b.wav"), c = path("c.wav");
        QVERIFY(QFile::copy(path("tone.wav"), a) && QFile::copy(path("tone.mp3"), b) &&
                QFile::copy(path("tone.flac"), c));
        PlayListModel model;
        model.setPlayList({a, b, c});
        QCOMPARE(duration(model, 0), QTime(0, 0, 2));
        QCOMPARE(duration(model, 1), QTime(0, 0, 3));
        QCOMPARE(duration(model, 2), QTime(0, 0, 4));
        // The files are gone from here on, so any duration read later can only come from the
        // cache.
        for (const QString& file : {a, b, c})
            QVERIFY(QFile::remove(file));

        QSignalSpy removed(&model, SIGNAL(rowsRemoved(QModelIndex, int, int)));
        QSignalSpy reset(&model, SIGNAL(modelReset()));
        // Out-of-range starts and a zero count are all accepted as no-ops and emit no rowsRemoved.
        QVERIFY(model.removeRows(5, 1) && model.removeRows(3, 1) && model.removeRows(1, 0));
        QCOMPARE(removed.count(), 0);
        QVERIFY(model.removeRows(1, 1));
        QCOMPARE(model.playList(), (QStringList{a, c}));
        QCOMPARE(duration(model, 0), QTime(0, 0, 2));
        QCOMPARE(duration(model, 1), QTime(0, 0, 4));

        // Appending an empty list must not reset the model.
        model.appendToPlayList({});
        QCOMPARE(reset.count(), 0);
        model.appendToPlayList({b});
        QCOMPARE(duration(model, 0), QTime(0, 0, 2));
        // b was deleted before it was appended, so its new row is measured fresh and reads zero,
        // while row 0 keeps its cached 2 s.
        QCOMPARE(duration(model, 2), QTime(0, 0, 0));
        // The count of 5 is clipped to the two rows left after row 0, so rowsRemoved reports first
        // 1 and last 2.
        QVERIFY(model.removeRows(1, 5));
        QCOMPARE(removed.count(), 2);
        QCOMPARE(removed.at(1).at(1).toInt(), 1);
        QCOMPARE(removed.at(1).at(2).toInt(), 2);
        QCOMPARE(model.playList(), QStringList{a});

        // a now holds the 1.6 s m4a, yet the cached 2 s stays until setPlayList() re-measures,
        // even with an identical list.
        QVERIFY(QFile::copy(path("tone.m4a"), a));
        QCOMPARE(duration(model, 0), QTime(0, 0, 2));
        model.setPlayList(model.playList());
        QCOMPARE(duration(model, 0), QTime(0, 0, 1));
        QVERIFY(QFile::remove(a));
    }

    // Many rows measured at once, the list replaced and extended meanwhile: each row gets its own file's time, and a
    // model destroyed with measurements under way waits for them.
    void testManyRows()
    {
        QStringList paths;
        // Every third path (i % 3 == 0) is the 3 s mp3 and the rest are the 2 s wav; 89 rows after
        // mid(1), plus 2 appended, gives 91.
        for (int i = 0; i < 90; ++i)
            paths << path(i % 3 ? "tone.wav" : "tone.mp3");
        auto* pModel = new PlayListModel;
        pModel->setPlayList(paths);
        pModel->setPlayList(paths.mid(1));
        pModel->appendToPlayList(paths.mid(0, 2));
        QCOMPARE(pModel->rowCount(), 91);
        for (int row = 0; row < pModel->rowCount(); ++row) {
            // The expected time follows each row's own path, so a measurement landing on the wrong
            // row after the list changes would fail here.
            const int seconds = pModel->playList().at(row).endsWith(".mp3") ? 3 : 2;
            QCOMPARE(duration(*pModel, row), QTime(0, 0, seconds));
        }
        // The list is replaced and the model deleted at once, while the new measurements are still
        // running.
        pModel->setPlayList(paths);
        delete pModel;
    }

    // Plain visible files matching the filters, newest first.
    void testFolderPlayList()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QStringList names{"old.wav", "new.wav", "middle.wav", ".hidden.wav", "skip.txt"};
        const int minutes[] = {0, 30, 10, 40, 50};
        // Times are a day in the past so no file is newer than the moment of the test; the minutes
        // set the order, newest to oldest: new 30, middle 10, old 0.
        const QDateTime base = QDateTime::currentDateTime().addDays(-1);
        for (int i = 0; i < names.size(); ++i) {
            QFile file(dir.filePath(names.at(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.setFileTime(base.addSecs(minutes[i] * 60), QFileDevice::FileModificationTime));
        }
        // A folder whose name matches *.wav must be left out along with the hidden file and the
        // .txt.
        QVERIFY(QDir(dir.path()).mkdir("sub.wav"));
        PlayListModel model;
        model.setPlayList(QDir(dir.path()), {"*.wav"});
        QCOMPARE(model.playList(),
                 (QStringList{dir.filePath("new.wav"), dir.filePath("middle.wav"), dir.filePath("old.wav")}));
    }

    // The files of the dragged rows come back from the "text/uri-list" bytes unchanged.
    void testMimeRoundTrip()
    {
        PlayListModel model;
        // The second path has a space, '#', '%' and non-ASCII letters, and the third is built from
        // raw bytes, so percent-encoding must cover each of them.
        const QStringList paths{path("tone.wav"), "/tmp/a b/Ünïcode #1 %20.mp3", QFile::decodeName("/c/d\xE9.flac")};
        model.setPlayList(paths);
        // Indexes are passed out of row order; the URI list must follow the order given, not the
        // row order.
        std::unique_ptr<QMimeData> data(model.mimeData({model.index(2), model.index(0), model.index(1)}));
        QVERIFY(data && data->hasFormat("text/uri-list"));
        QStringList decoded;
        for (const QByteArray& line : data->data("text/uri-list").split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            QVERIFY(QUrl::fromEncoded(line.trimmed(), QUrl::StrictMode).isValid());
            decoded << QFile::decodeName(QByteArray::fromPercentEncoding(line.trimmed().mid(int(strlen("file://")))));
        }
        QCOMPARE(decoded, (QStringList{paths.at(2), paths.at(0), paths.at(1)}));
    }

    void testModelTester()
    {
        PlayListModel model;
        // The tester checks every signal and index the model emits during the edits below,
        // reporting failures as QtTest failures.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setPlayList({path("tone.wav"), path("notes.txt"), "/gone/x.mp3"});
        QCOMPARE(duration(model, 0), QTime(0, 0, 2));
        model.appendToPlayList({path("tone.mp3")});
        QVERIFY(model.removeRows(1, 2));
        QVERIFY(model.setData(model.index(0), path("tone.flac"), Qt::EditRole));
        model.setPlayList(QDir(m_dir.path()), {"*.mp3", "*.wav"});
        QCOMPARE(model.rowCount(), 2);
        // A count larger than the row count removes all the rows that exist.
        QVERIFY(model.removeRows(0, 10));
        QCOMPARE(model.rowCount(), 0);
    }

    void testMediaTracksModel()
    {
        MediaTracksModel model;
        QMediaPlaylist playlist;
        QVERIFY(playlist.addMedia(QUrl::fromLocalFile("/music/first song.mp3")));
        QVERIFY(playlist.addMedia(QUrl::fromLocalFile(path("tone.wav"))));
        model.setMediaPlaylist(&playlist);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QString("first song.mp3"));
        QCOMPARE(model.data(model.index(1), Qt::DisplayRole).toString(), QString("tone.wav"));
        // The edit reports success but leaves the shown name unchanged.
        QVERIFY(model.setData(model.index(0), "ignored", Qt::EditRole));
        QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QString("first song.mp3"));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Number"));
    }
};

TRELVANIC_TEST_MAIN(TestPlayListModel)
#include "tst_playlistmodel.moc"
