/*
 * Checks that both bookmark classes store folder URLs in the application's settings and resolve
 * them again. Before each test, the application name is set to "A" and the settings are cleared,
 * so every key lands in a fresh "[A]" group. SimpleBookmark is tested on one folder whose name is
 * not UTF-8, on a folder that has been deleted, and across two probe processes that share a
 * settings file. SecurityBookmark is tested on key numbering, duplicates, reloading from settings,
 * reuse of an emptied key and an explicit key name.
 */
#include <VUVararer/App.h>
#include <VUVararer/SecurityBookmark.h>
#include <VUVararer/SimpleBookmark.h>

#include "Probe.h"
#include "TestMain.h"

#include <QTemporaryDir>
#include <QtTest>

using VUVararer::App;

class TestBookmarks : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so folders created by one test stay on disk until the
    // whole run ends.
    QTemporaryDir m_dir;

    // The folder's URL as a file manager gives it, each byte of its name percent-encoded.
    QUrl folder(const QString& name)
    {
        const QString strPath = m_dir.filePath(name);
        // The folder must exist on disk, because a bookmark to a missing folder resolves to an
        // empty URL.
        QDir().mkpath(strPath);
        // Encoding the local 8-bit bytes, with "/" kept, puts the file's raw name bytes into the
        // URL instead of a UTF-8 re-encoding of them.
        return QUrl::fromEncoded("file://" + QFile::encodeName(strPath).toPercentEncoding("/"));
    }

    QByteArray fileText()
    {
        // Syncing first makes the file on disk hold the values just written, so the text checks
        // below see them.
        App::theApp()->settings()->sync();
        QFile file(App::theApp()->settings()->fileName());
        // Returns an empty array when the file cannot be opened, so a later contains() check fails
        // instead of reading stale data.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        // The "[A]" group that the file-text checks expect comes from this name.
        QCoreApplication::setApplicationName(QStringLiteral("A"));
        // Clearing here lets every test count its keys from bookmark0.
        App::theApp()->settings()->clear();
    }

    void testSimple()
    {
        VUVararer::SimpleBookmark bookmark;
        QCOMPARE(bookmark.resolvingBookmark(), QUrl());
        // The expected debug message is declared before the call, so the test fails if starting
        // access on an unresolved bookmark stays silent.
        QTest::ignoreMessage(QtDebugMsg, "bookmark is not resolved");
        bookmark.startAccessingBookmark();

        // Latin-1 bytes, no UTF-8.
        const QUrl url = folder(QFile::decodeName("Ziel Ordner \xE4\xF6\xFC"));
        bookmark.createBookmark(url);
        QCOMPARE(bookmark.resolvingBookmark(), url);
        QCOMPARE(bookmark.url(), url);
        // The bookmark is stored as a byte array value directly under the application group.
        QVERIFY(fileText().contains("[A]\nbookmark=@ByteArray("));
        // A folder that is gone no longer resolves.
        QVERIFY(QDir(m_dir.filePath(QFile::decodeName("Ziel Ordner \xE4\xF6\xFC"))).removeRecursively());
        QCOMPARE(bookmark.resolvingBookmark(), QUrl());
        // An empty URL still writes the key, and it then resolves to an empty URL.
        bookmark.createBookmark(QUrl());
        QVERIFY(App::theApp()->settings()->contains(QStringLiteral("A/bookmark")));
        QCOMPARE(bookmark.resolvingBookmark(), QUrl());

        // Across processes, through the settings file.
        QTemporaryDir home;
        const QString strPath = folder(QStringLiteral("über alles/mit Blank")).toLocalFile();
        // The first probe process stores the bookmark under its own home, and the second one, in
        // the same home, must read it back through the settings file.
        QCOMPARE(FrameTest::runProbe("bookmark", {strPath}, home.path()).exitCode, 0);
        const FrameTest::ProbeResult resolved = FrameTest::runProbe("resolve", {}, home.path());
        // The trailing newline makes the check match the whole path, not just a prefix.
        QVERIFY2(resolved.out.contains("URL " + strPath.toUtf8() + "\n"), resolved.out.constData());
    }

    void testSecurity()
    {
        const QUrl first = folder(QStringLiteral("one"));
        const QUrl second = folder(QStringLiteral("zwei ß"));
        const QUrl third = folder(QStringLiteral("three"));
        {
            VUVararer::SecurityBookmark bookmarks;
            QCOMPARE(bookmarks.bookmarkKeys(), QStringList());
            bookmarks.createBookmark(first);
            // Creating the same URL a second time adds no key, so two distinct folders give
            // exactly bookmark0 and bookmark1.
            bookmarks.createBookmark(first);
            bookmarks.createBookmark(second);
            QCOMPARE(bookmarks.bookmarkKeys(), (QStringList{QStringLiteral("bookmark0"), QStringLiteral("bookmark1")}));
            QCOMPARE(bookmarks.cache().value(second), QStringLiteral("bookmark1"));
            const QByteArray text = fileText();
            QVERIFY2(text.startsWith("[A]\n"), text.constData());
            // The value is the plain local path in UTF-8, stored under the BookmarksGroup
            // subgroup.
            QVERIFY2(text.contains("BookmarksGroup\\bookmark0=" + first.toLocalFile().toUtf8() + "\n"),
                     text.constData());
        }
        // A new object, created after the first one has been destroyed, has to rebuild its keys
        // and cache from the settings alone.
        VUVararer::SecurityBookmark reloaded;
        QVERIFY(reloaded.isBookmarkForUrlAvailable(first) && reloaded.isBookmarkForUrlAvailable(second));
        QVERIFY(!reloaded.isBookmarkForUrlAvailable(QUrl::fromLocalFile(QStringLiteral("/nowhere"))));
        QCOMPARE(reloaded.resolvingBookmark(QStringLiteral("bookmark1")), second);
        QVERIFY(reloaded.resolvingBookmarkForUrl(first));
        QVERIFY(!reloaded.resolvingBookmarkForUrl(QUrl::fromLocalFile(QStringLiteral("/nowhere"))));

        // An emptied key is reused.
        App::theApp()->setSettingsValue(QStringLiteral("BookmarksGroup/bookmark0"), QString());
        // Because bookmark0 now holds an empty value, the third folder takes that key instead of
        // bookmark2.
        reloaded.createBookmark(third);
        QCOMPARE(App::theApp()->settingsValue(QStringLiteral("BookmarksGroup/bookmark0")).toString(),
                 third.toLocalFile());
        QCOMPARE(reloaded.cache().value(third), QStringLiteral("bookmark0"));
        // An explicit key name is used as given, in place of a numbered one.
        reloaded.createBookmark(first, QStringLiteral("mine"));
        QCOMPARE(App::theApp()->settingsValue(QStringLiteral("BookmarksGroup/mine")).toString(), first.toLocalFile());
    }
};

TRELVANIC_TEST_MAIN_APP(VUVararer::App, TestBookmarks)
#include "tst_bookmarks.moc"
