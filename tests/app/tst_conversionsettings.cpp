/*
 * Checks how ConversionSettings reads the application's stored settings, and how OutputNames picks
 * and creates free output names and folders. Each settings case stores a raw value under a key
 * through the application, reads it back through a static getter, and compares it with the default
 * or clamped value that getter must return. The data-driven case removes its key again, so each
 * row and later case sees only its own value. testDefaults runs first, so the only key it has
 * stored is KeyCodec. The naming case works in one temporary folder, and each call sees the files
 * and folders made by the calls before it.
 */
#include "TestMain.h"

#include <core/ConversionSettings.h>
#include <core/OutputNames.h>

#include <VUVararer/App.h>

#include <QTemporaryDir>
#include <QtTest>

class ConversionSettingsTest : public QObject
{
    Q_OBJECT

private:
    // Writes value through the application's settings, where the ConversionSettings getters read
    // it. The key is taken as Latin-1 text.
    static void store(const char* key, const QVariant& value)
    {
        VUVararer::App::theApp()->setSettingsValue(QString::fromLatin1(key), value);
    }

private slots:
    // KeyCodec holds FLAC, yet codec() and targetFormat() must report WAV. The format's quality 4
    // matches qualityLevel(127), and 127 is the default quality() checked above. For
    // audioFileTypeName, index 2 names MPEG4ACC, while 5 and -1 lie outside its names and give an
    // empty string.
    void testDefaults()
    {
        using S = ConversionSettings;
        store("KeyCodec", "FLAC");
        QCOMPARE(S::sampleRate(), 44100);
        QCOMPARE(S::bitRate(), 128000);
        QCOMPARE(S::quality(), 127);
        QCOMPARE(S::channels(), 2);
        QCOMPARE(S::bitsPerSample(), 16);
        QVERIFY(S::normalizationActive());
        QCOMPARE(S::normalization(), 100);
        QVERIFY(!S::fadeInOutActive());
        QCOMPARE(S::fadeIn(), 3);
        QCOMPARE(S::fadeOut(), 3);
        QVERIFY(!S::trimSilenceActive());
        QVERIFY(S::folderStructureActive());
        QVERIFY(!S::copyImagesActive() && !S::copyTextsActive() && !S::copyEntireContentActive());
        QVERIFY(S::copyMetaTagsActive() && S::playSoundAfter() && S::openFolderAfter());
        QVERIFY(!S::clearListAfter());
        QCOMPARE(S::codec(), QString("WAV"));
        QCOMPARE(ZADovuzIdida::audioFileTypeName(2), QString("MPEG4ACC"));
        QVERIFY(ZADovuzIdida::audioFileTypeName(5).isEmpty() && ZADovuzIdida::audioFileTypeName(-1).isEmpty());
        const ZADovuzIdida::MAudioFormat format = S::targetFormat();
        QCOMPARE(format.codec, QString("WAV"));
        QCOMPARE(format.quality, 4);
    }

    // Unlisted sample rates and out-of-range bit rates, qualities, channels and sample sizes fall
    // back to the default: 12345 gives 44100, and 100 gives 128000. Normalization is clamped to
    // 1..100. Fades are truncated toward zero (4.7 gives 4, the text 2.9 gives 2) and held within
    // 0..33. Text beyond int or float range and infinity must land at 33, and NaN at 0.
    void testStoredValues_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("rate listed") << QByteArray("KeySampleRate") << QVariant(22050) << 22050;
        QTest::newRow("rate unlisted") << QByteArray("KeySampleRate") << QVariant(12345) << 44100;
        QTest::newRow("bit rate text") << QByteArray("KeyBitRate") << QVariant("64000") << 64000;
        QTest::newRow("bit rate 100") << QByteArray("KeyBitRate") << QVariant(100) << 128000;
        QTest::newRow("quality 5") << QByteArray("KeyQuality") << QVariant(5) << 127;
        QTest::newRow("channels 0") << QByteArray("KeyChanels") << QVariant(0) << 2;
        QTest::newRow("bits 12") << QByteArray("KeyBitsPersample") << QVariant(12) << 16;
        QTest::newRow("level 1000") << QByteArray("KeyNormalization") << QVariant(1000) << 100;
        QTest::newRow("level 0") << QByteArray("KeyNormalization") << QVariant(0) << 1;
        QTest::newRow("fade 4.7") << QByteArray("KeyFadeIn") << QVariant(4.7) << 4;
        QTest::newRow("fade -0.5") << QByteArray("KeyFadeIn") << QVariant(-0.5) << 0;
        QTest::newRow("fade 40") << QByteArray("KeyFadeOut") << QVariant(40.0) << 33;
        QTest::newRow("fade text") << QByteArray("KeyFadeOut") << QVariant("2.9") << 2;
        QTest::newRow("fade 3e9") << QByteArray("KeyFadeIn") << QVariant("3e9") << 33;
        QTest::newRow("fade -3e9") << QByteArray("KeyFadeIn") << QVariant("-3e9") << 0;
        QTest::newRow("fade beyond float") << QByteArray("KeyFadeOut") << QVariant("1e39") << 33;
        QTest::newRow("fade inf") << QByteArray("KeyFadeOut") << QVariant("inf") << 33;
        QTest::newRow("fade nan") << QByteArray("KeyFadeIn") << QVariant("nan") << 0;
    }

    // Table from key to getter function pointer, so one row of data can check any of the eight
    // integer getters.
    void testStoredValues()
    {
        QFETCH(QByteArray, key);
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        const QHash<QByteArray, int (*)()> getters{{"KeySampleRate", ConversionSettings::sampleRate},
                                                   {"KeyBitRate", ConversionSettings::bitRate},
                                                   {"KeyQuality", ConversionSettings::quality},
                                                   {"KeyChanels", ConversionSettings::channels},
                                                   {"KeyBitsPersample", ConversionSettings::bitsPerSample},
                                                   {"KeyNormalization", ConversionSettings::normalization},
                                                   {"KeyFadeIn", ConversionSettings::fadeIn},
                                                   {"KeyFadeOut", ConversionSettings::fadeOut}};
        store(key.constData(), stored);
        // The key is then removed under the application-name group, so the next row reads its own
        // stored value or the default, not this row's.
        QCOMPARE(getters.value(key)(), expected);
        VUVararer::App::theApp()->settings()->remove(QCoreApplication::applicationName() + "/" + key);
    }

    void testQualityLevel()
    {
        // Pairs of setting and expected level: 85..127 give 4, 23..84 give 2, and 22 or less gives
        // 0. 128, above the 127 default, also gives 0.
        const QList<QPair<int, int>> cases{{127, 4}, {85, 4}, {84, 2}, {64, 2}, {23, 2}, {22, 0}, {0, 0}, {128, 0}};
        for (const auto& c : cases)
            QCOMPARE(ConversionSettings::qualityLevel(c.first), c.second);
    }

    // freeName returns the first untaken name in root: the bare name, then the name with a space
    // and 2, 3 and so on. With x.m4a and x 2.m4a present, x gives x 3.m4a, and a trailing slash on
    // root does not double the separator. A name already ending in a number gets its own suffix,
    // so x 2 becomes x 2 2.
    void testFreeNames()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        QCOMPARE(OutputNames::freeName(root, "x", ".m4a"), root + "/x.m4a");
        // The temporary QFile creates the empty file and closes it at the end of the statement,
        // which is enough to take the name.
        QFile(root + "/x.m4a").open(QIODevice::WriteOnly);
        QFile(root + "/x 2.m4a").open(QIODevice::WriteOnly);
        QCOMPARE(OutputNames::freeName(root + "/", "x", ".m4a"), root + "/x 3.m4a");
        QCOMPARE(OutputNames::freeName(root, "x 2", ".m4a"), root + "/x 2 2.m4a");
        // Folders and files are made only where nothing is: what is there stays as it is.
        QCOMPARE(OutputNames::makeFreeFolder(root + "/new/run"), root + "/new/run");
        QVERIFY(OutputNames::makeFolder(root + "/new/run/a/b"));
        // run now exists, with a/b made under it by makeFolder, which creates the missing parents.
        // So makeFreeFolder picks run 2 and leaves run's content in place.
        QCOMPARE(OutputNames::makeFreeFolder(root + "/new/run"), root + "/new/run 2");
        QVERIFY(QFileInfo(root + "/new/run/a/b").isDir());
        // A path through a regular file cannot be created. makeFreeFolder returns an empty string,
        // and makeFolder returns false with the system's reason text.
        QCOMPARE(OutputNames::makeFreeFolder(root + "/x.m4a/run"), QString());
        QString reason;
        QVERIFY(!OutputNames::makeFolder(root + "/x.m4a/sub/deeper", &reason));
        QCOMPARE(reason, QString("Not a directory"));
        // claimName takes the name it returns, so two calls in a row give x 3 and then x 4. Under
        // a missing folder it still returns the plain name but creates nothing there.
        QCOMPARE(OutputNames::claimName(root, "x", ".m4a"), root + "/x 3.m4a");
        QCOMPARE(OutputNames::claimName(root, "x", ".m4a"), root + "/x 4.m4a");
        QCOMPARE(OutputNames::claimName(root + "/missing", "x", ".m4a"), root + "/missing/x.m4a");
        QVERIFY(!QFileInfo::exists(root + "/missing"));
    }
};

// Builds the test's main around a VUVararer::App instance, which all the settings calls above go
// through.
TRELVANIC_TEST_MAIN_APP(VUVararer::App, ConversionSettingsTest)
#include "tst_conversionsettings.moc"
