/*
 * Checks how TagModel carries tags into M4A files. It reads a tagged MP4, MP3, FLAC or WAV source,
 * writes the tags as MP4 items, and the results are read back with mutagen, ffprobe and mediainfo.
 * initTestCase builds a cover PNG and a fully tagged source M4A in the work folder that all tests
 * share. makeTarget gives a test a fresh untagged copy of a cached tone in that folder. The
 * data-driven tests share the suffix, tags and items columns and the checkCopiedItems body, which
 * tags a source with the tool for its format, copies it through the model and compares mutagen's
 * sorted lines. Other tests cover track and disc parsing and packing, item rules, failed writes,
 * and writes on ntfs-3g or where mode changes are refused.
 */
#include "MetaTagsTestKit.h"
#include "FuseDrive.h"
#include "InjectedFaults.h"
#include "SelfRun.h"
#include "TestMain.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>

using namespace ZADovuzIdida;
using TagKit::TagModel;

namespace {

// Python program for mutagen: one line per MP4 item, sorted by key, showing only each item's first
// value, with a cover reduced to its format and byte length so it compares as text. Python sorts
// by code point, so keys starting with © (U+00A9) come after every lowercase ASCII key: "covr",
// "cprt", "disk", "tmpo", "trkn" and then "©ART". The expected lists follow that order.
const char* const kMp4ItemsScript =
    "import sys\nfrom mutagen.mp4 import MP4, MP4Cover\nm = MP4(sys.argv[1])\n"
    "for k, v in sorted((m.tags or {}).items()):\n"
    "    if k == 'covr': print('covr', 'jpeg' if v[0].imageformat == MP4Cover.FORMAT_JPEG else 'png', len(v[0]))\n"
    "    else: print(k, v[0])\n";

// Turns a finished run of the script into its output lines.
QStringList mp4Items(const TestKit::ToolResult& result)
{
    // A failed script becomes one line carrying mutagen's error text, so the comparison that
    // follows fails and shows why, instead of comparing against an empty list.
    if (result.exitCode != 0)
        return {"mutagen failed: " + QString::fromUtf8(result.err)};
    // Empty lines are dropped, so a file with no items gives an empty list, as testOnlyLyricist
    // expects.
    return QString::fromUtf8(result.out).split('\n', Qt::SkipEmptyParts);
}

// mutagen's view of an MP4 file: one "key value" line per item, covers as "covr <format> <bytes>".
QStringList mp4Items(const QString& path) { return mp4Items(MediaKit::python(kMp4ItemsScript, {path})); }

// Encodes the image as JPEG into memory at Qt's default quality (-1). The cover tests compare the
// model's cover bytes, and the cover size mutagen reports, against this encoding.
QByteArray jpegOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", -1);
    return bytes;
}

// Linear search that compares each item's key in the string form NativeMetaTags::keyString gives.
// When nothing matches, a default-constructed MetaItem comes back, so a missing key shows up as a
// failed value comparison.
MetaItem findItem(const MetaItemList& items, const QString& key)
{
    for (const MetaItem& item : items) {
        if (NativeMetaTags::keyString(item.key) == key)
            return item;
    }
    return MetaItem();
}

} // namespace

// Test class. Its tests rely on initTestCase having filled the shared folder, the cover PNG and
// the tagged source first.
class TestM4aTags : public QObject
{
    Q_OBJECT

private:
    // Shared work folder, removed with the object. Tones, covers, sources and targets of every
    // test live here, so test file names must not collide unless a test removes the old file
    // first.
    QTemporaryDir m_dir;
    // The fully tagged M4A built in initTestCase, used as the source of testCopyIntoM4a and the
    // neighbour's content there.
    QString m_strSource;
    // The 64x48 test-pattern PNG given to the source as its cover. The size of its JPEG
    // re-encoding is part of the expected items.
    QString m_strPng;

    // A copy of a tone of its own, made once.
    QString makeTarget(const QString& name, int frequency = 440)
    {
        const QString path = m_dir.filePath(name);
        // QFile::copy does not overwrite an existing file, so an earlier file of this name is
        // removed first; this lets data rows and repeated tests reuse a name.
        QFile::remove(path);
        // The tone is cached per frequency: the first call for 440 makes tone-440.m4a and later
        // calls only copy it.
        const QString tone = m_dir.filePath(QString("tone-%1.m4a").arg(frequency));
        if (!QFile::exists(tone) && !TestKit::makeTone(tone, 1.5, 44100, 2, {"-c:a", "aac"}, nullptr, frequency))
            return QString();
        // An empty path signals that either the tone or the copy failed.
        return QFile::copy(tone, path) ? path : QString();
    }

    // The three columns checkCopiedItems fetches: the source's suffix, the tags to put into it,
    // and the sorted mutagen lines expected in the M4A.
    static void addItemColumns()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("tags"); // mutagen's ID3 frames, metaflac's tags or ffmpeg's WAV metadata
        QTest::addColumn<QStringList>("items");
    }

    // The items mutagen sees in the M4A the source's tags were copied into; its comment as ffprobe sees it.
    void checkCopiedItems()
    {
        // Shared body of the data-driven copy tests.
        QFETCH(QString, suffix);
        QFETCH(QStringList, tags);
        QFETCH(QStringList, items);
        // The source name is the same for every row of a suffix, so the previous row's file is
        // removed before the new one is made.
        const QString source = m_dir.filePath("numbered." + suffix);
        QFile::remove(source);
        // For WAV the tags go in as -metadata options while ffmpeg writes the file. bitexact asks
        // ffmpeg to write only build-independent data alongside them.
        QStringList metadata{"-fflags", "+bitexact"};
        for (const QString& tag : tags)
            metadata << "-metadata" << tag;
        // An untagged source is made once and copied.
        const QString plain = m_dir.filePath("plain." + suffix);
        // WAV rows make the tagged tone directly. MP3 and FLAC rows copy an untagged tone, made
        // once per suffix as plain.<suffix>, and tag the copy below.
        if (suffix == "wav")
            QVERIFY(TestKit::makeTone(source, 0.5, 44100, 1, metadata));
        else
            QVERIFY((QFile::exists(plain) || TestKit::makeTone(plain, 0.5, 44100, 1)) && QFile::copy(plain, source));
        // Left default-constructed for WAV; the check below ignores its exit code in that case.
        TestKit::ToolResult tagged;
        // MP3 tags go in as ID3 frames through mutagen. metaflac first removes every tag and then
        // sets each of the row's tags.
        if (suffix == "mp3") {
            tagged = TagKit::mutagenId3(source, 4, tags);
        } else if (suffix == "flac") {
            QStringList args{"--remove-all-tags"};
            for (const QString& tag : tags)
                args << "--set-tag=" + tag;
            tagged = TestKit::runTool("metaflac", args << source);
        }
        QVERIFY2(suffix == "wav" || tagged.exitCode == 0, tagged.err.constData());
        const QString target = makeTarget("numbered.m4a");
        TagModel model;
        // The model is filled only from the source and then written. The check against the rows
        // therefore tests reading and writing together.
        QVERIFY(model.readFrom(source));
        QVERIFY(model.writeTo(target));
        // mutagen and ffprobe side by side.
        const QVector<TestKit::ToolResult> views = TestKit::runTools(
            {{"/usr/bin/python3", {"-c", kMp4ItemsScript, target}}, {"ffprobe", TagKit::ffprobeTagsArgs(target)}});
        QCOMPARE(mp4Items(views[0]), items);
        // A ©cmt line, if any, gives ffprobe's expected comment. mid(5) drops the five characters
        // "©cmt ", so "©cmt Note" expects "Note"; without such a line ffprobe must show no
        // comment.
        const QStringList comments = items.filter(QRegularExpression("^\u00a9cmt "));
        QCOMPARE(TagKit::ffprobeTags(views[1]).value("comment").toString(),
                 comments.isEmpty() ? QString() : comments.first().mid(5));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_strPng = m_dir.filePath("cover.png");
        // One frame of ffmpeg's test pattern at 64x48 becomes the cover PNG.
        QVERIFY(MediaKit::ffmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48", "-frames:v", "1", m_strPng}));
        m_strSource = m_dir.filePath("source.m4a");
        QVERIFY(TestKit::makeTone(m_strSource, 1, 44100, 2, {"-c:a", "aac"}));
        // Tags the source through mutagen with every item testCopyIntoM4a expects, plus aART,
        // which that test expects to be missing after the copy. The cover is given as the PNG's
        // path.
        const TestKit::ToolResult tagged = TagKit::mutagenMp4(
            m_strSource, {"@nam=Title", "@ART=Artist", "@alb=Album", "@wrt=Composer", "@day=2021", "@gen=Jazz",
                          "@cmt=Comment", "@grp=Group", "@too=Encoder", "cprt=(c) Someone", "trkn=3/12", "disk=1/2",
                          "tmpo=120", "aART=Not copied", "covr=" + m_strPng});
        QVERIFY2(tagged.exitCode == 0, tagged.err.constData());
    }

    void testNormalizedTrackDiscNumber()
    {
        // Input text and normalized result: the leading number, then the total after the last "/"
        // or after " of ", with 0 for a missing total; a text without a leading number gives an
        // empty result. For example, "1/2/3" keeps 1 and takes 3 after the last slash, "5" becomes
        // "5/0", and "/12" becomes empty.
        const QList<QPair<QString, QString>> cases{
            {"3/12", "3/12"}, {"03/12", "3/12"}, {"3 of 12", "3/12"}, {"5", "5/0"}, {"3/", "3/0"}, {"1/2/3", "1/3"},
            {"3 of", "3/0"},  {"/12", ""},       {"a/b", ""},         {"x", ""},    {"", ""}};
        // A fresh model for each case, so no state carries from one case to the next.
        for (const auto& c : cases)
            QCOMPARE(TagModel().normalizedTrackDiscNumber(c.first), c.second);
    }

    void testCountPairBytes()
    {
        // countPair packs a pair as big-endian bytes: two zero bytes, the number in 16 bits, the
        // total in 16 bits, then zeros up to the asked size. "3/12" at 8 bytes gives 00 00 | 00 03
        // | 00 0c | 00 00. At 6 bytes the padding is gone, and a text without a number gives no
        // bytes.
        TagModel tags;
        QCOMPARE(tags.countPair("3/12", 8).toHex(' '), QByteArray("00 00 00 03 00 0c 00 00"));
        QCOMPARE(tags.countPair("5", 8).toHex(' '), QByteArray("00 00 00 05 00 00 00 00"));
        QCOMPARE(tags.countPair("1/2", 6).toHex(' '), QByteArray("00 00 00 01 00 02"));
        QCOMPARE(tags.countPair("x", 6), QByteArray());
        // 65539 is 0x10003 and does not fit 16 bits; only the low 16 bits, 3, are kept.
        QCOMPARE(tags.countPair("65539/1", 8).toHex(' '), QByteArray("00 00 00 03 00 01 00 00"));
    }

    // Only set fields become items; tempo 0 is written, -1 is not; the first rule naming an item decides.
    void testItemRules()
    {
        TagModel tags;
        // An untouched model gives no items under the built-in template.
        QVERIFY(tags.m4aItems(tags.builtInTemplate()).isEmpty());
        tags.m_nTempo = 0;
        tags.m_strGrouping = "Live";
        // With only tempo and grouping set, exactly these two items result, even though the
        // template names many more.
        MetaItemList items = tags.m4aItems(tags.builtInTemplate());
        QCOMPARE(items.size(), 2);
        QCOMPARE(findItem(items, "tmpo").value, QVariant(0));
        QCOMPARE(findItem(items, "@grp").value, QVariant(QString("Live")));

        // A rule with the composer's key ©wrt but the common key artist. Its value follows the
        // common key, so the composer set below adds nothing, and an item appears only once the
        // artist is set.
        MetaItem odd;
        odd.key = fourCC(char(0xA9), 'w', 'r', 't');
        odd.commonKey = "artist";
        tags.m_strComposer = "Composer";
        QVERIFY(tags.m4aItems({odd}).isEmpty());
        tags.m_strArtist = "Artist";
        QCOMPARE(tags.m4aItems({odd}).value(0).value, QVariant(QString("Artist")));
    }

    // Two covers whose JPEGs have the same length stay apart.
    void testEachFileItsOwnCover()
    {
        // Two flat 16x16 images. The two checks below make sure their JPEGs still have equal
        // length but different bytes, which is the case this test needs.
        QImage red(16, 16, QImage::Format_RGB32);
        red.fill(qRgb(250, 0, 0));
        QImage blue(16, 16, QImage::Format_RGB32);
        blue.fill(qRgb(0, 0, 250));
        QCOMPARE(jpegOf(red).size(), jpegOf(blue).size());
        QVERIFY(jpegOf(red) != jpegOf(blue));
        // Made before the loop because the read-back after the loop needs its path.
        const QString second = makeTarget("second.m4a");
        // Red goes into first.m4a and blue into second.m4a, each through a new model. Each model's
        // cover item must be the JPEG encoding of its own image.
        for (const auto& pair : {qMakePair(makeTarget("first.m4a"), red), qMakePair(second, blue)}) {
            TagModel tags;
            tags.m_imgArtwork = pair.second;
            QCOMPARE(findItem(tags.m4aItems(tags.builtInTemplate()), "covr").value.toByteArray(), jpegOf(pair.second));
            QVERIFY(tags.writeTo(pair.first));
        }
        // Only the second file, written last with blue right after red, is read back.
        TagModel readBack;
        readBack.readFrom(second);
        QCOMPARE(readBack.m_strPicType, QString("JPEG"));
        // The middle pixel is tested against thresholds because JPEG shifts the exact 250 and 0
        // values. The pixel in hex is printed on failure.
        const QRgb pixel = readBack.albumArtwork().pixel(8, 8);
        QVERIFY2(qBlue(pixel) > 200 && qRed(pixel) < 50, qPrintable(QString::number(pixel, 16)));
    }

    // mutagen, ffprobe and mediainfo see the copied tags; audio, duration, permissions and a neighbour stay as
    // they were.
    void testCopyIntoM4a()
    {
        // A 660 tone, cached apart from the 440 targets that other tests copy.
        const QString target = makeTarget("my.song.m4a", 660);
        QVERIFY(!target.isEmpty());
        // In Qt's flags this is read and write for the owner and read for group and others. The
        // last check confirms the write keeps it.
        QVERIFY(QFile::setPermissions(target, QFileDevice::Permissions(0x6444)));
        // A neighbour whose name starts like the leftovers checked at the end. Its bytes must not
        // change, and it must be the only file matching my.song_temp*.
        const QString neighbour = m_dir.filePath("my.song_temp.m4a");
        QVERIFY(QFile::copy(m_strSource, neighbour));
        const QByteArray neighbourBytes = MediaKit::readAll(neighbour);
        // The audio checksum and duration are taken before the copy; writing tags must change
        // neither.
        const QByteArray md5 = TagKit::audioMd5(target);
        const QString length = MediaKit::probe("format=duration", target);
        QVERIFY(!md5.isEmpty());

        TagModel tags;
        // Reads m_strSource's tags and writes them into the target in one call.
        QVERIFY(tags.copyAVAssets(m_strSource, target));

        // In mutagen's sorted order: aART from the source is missing, and the cover is a JPEG the
        // size of the PNG re-encoded by jpegOf.
        QCOMPARE(mp4Items(target),
                 (QStringList{"covr jpeg " + QString::number(jpegOf(QImage(m_strPng)).size()), "cprt (c) Someone",
                              "disk (1, 2)", "tmpo 120", "trkn (3, 12)", "\u00a9ART Artist", "\u00a9alb Album",
                              "\u00a9cmt Comment", "\u00a9day 2021", "\u00a9gen Jazz", "\u00a9grp Group",
                              "\u00a9nam Title", "\u00a9too Encoder", "\u00a9wrt Composer"}));
        // Each tag as ffprobe names it; track and disc come back as number/total text.
        const QVariantMap probe = TagKit::ffprobeTags(target);
        const QList<QPair<QString, QString>> expected{
            {"title", "Title"},    {"artist", "Artist"},        {"album", "Album"}, {"track", "3/12"},
            {"disc", "1/2"},       {"genre", "Jazz"},           {"date", "2021"},   {"composer", "Composer"},
            {"grouping", "Group"}, {"copyright", "(c) Someone"}};
        for (const auto& tag : expected)
            QCOMPARE(probe.value(tag.first).toString(), tag.second);
        // mediainfo prints the chosen general fields joined by |, with the track as
        // position/total.
        const QString info = QString::fromUtf8(
            TestKit::runTool("mediainfo", {"--Inform=General;%Title%|%Album%|%Composer%|%Grouping%|%Track/Position%/"
                                           "%Track/Position_Total%",
                                           target})
                .out.trimmed());
        QCOMPARE(info, QString("Title|Album|Composer|Group|3/12"));

        QCOMPARE(TagKit::audioMd5(target), md5);
        QCOMPARE(MediaKit::probe("format=duration", target), length);
        QCOMPARE(MediaKit::readAll(neighbour), neighbourBytes);
        QCOMPARE(QDir(m_dir.path()).entryList({"my.song_temp*"}), QStringList{"my.song_temp.m4a"});
        // Masking with 0x0FFF drops Qt's owner bits and keeps the user, group and other bits.
        // 0x0644 is read and write for the user and read for group and others.
        QCOMPARE(int(QFileInfo(target).permissions() & 0x0FFF), 0x0644);
    }

    // An ID3 source gives the genre name, the track without a total and a JPEG cover.
    void testMp3SourceIntoM4a()
    {
        const QString source = m_dir.filePath("source.mp3");
        QVERIFY(TestKit::makeTone(source, 1, 44100, 2, {"-c:a", "libmp3lame"}));
        // A track without a total, a numeric TCON and an APIC frame made from the PNG. The
        // expected items show the total as 0, the genre by name and the cover as JPEG.
        const TestKit::ToolResult tagged =
            TagKit::mutagenId3(source, 4, {"TIT2=Mp3 Title", "TRCK=7", "TCON=17", "APIC=" + m_strPng});
        QVERIFY2(tagged.exitCode == 0, tagged.err.constData());
        const QString target = makeTarget("frommp3.m4a");
        TagModel tags;
        QVERIFY(tags.readFrom(source));
        QVERIFY(tags.writeTo(target));
        // The cover's byte count is cut off with a regex, so only its format is compared here.
        QCOMPARE(mp4Items(target).replaceInStrings(QRegularExpression("^(covr jpeg) \\d+$"), "\\1"),
                 (QStringList{"covr jpeg", "trkn (7, 0)", "\u00a9gen Rock", "\u00a9nam Mp3 Title"}));
    }

    void testCountsAndCommentsIntoM4a_data()
    {
        addItemColumns();
        // Each row gives the suffix, the source's tags, and mutagen's sorted lines expected in the
        // M4A.
        QTest::newRow("mp3 alone") << "mp3" << QStringList{"TRCK=3", "TPOS=1"}
                                   << QStringList{"disk (1, 0)", "trkn (3, 0)"};
        QTest::newRow("flac alone") << "flac" << QStringList{"TRACKNUMBER=3", "DISCNUMBER=1"}
                                    << QStringList{"disk (1, 0)", "trkn (3, 0)"};
        QTest::newRow("flac with totals") << "flac" << QStringList{"TRACKNUMBER=3", "TRACKTOTAL=9", "DISCNUMBER=1"}
                                          << QStringList{"disk (1, 0)", "trkn (3, 9)"};
        QTest::newRow("flac description") << "flac" << QStringList{"TITLE=Song", "DESCRIPTION=Liner notes"}
                                          << QStringList{"\u00a9cmt Liner notes", "\u00a9nam Song"};
        // COMMENT takes the ©cmt item and DESCRIPTION is dropped.
        QTest::newRow("flac comment and description")
            << "flac" << QStringList{"TITLE=Song", "DESCRIPTION=Liner notes", "COMMENT=Note"}
            << QStringList{"\u00a9cmt Note", "\u00a9nam Song"};
    }

    // A source track or disc number without a total keeps the total unknown in the M4A; a Vorbis description is
    // the comment where there is no comment of its own.
    void testCountsAndCommentsIntoM4a() { checkCopiedItems(); }

    // mutagen writes the ID3v2 comments as players and taggers do, among them the loudness and gapless numbers
    // (iTunNORM, iTunSMPB, iTunPGAP) and other players' data in COMM frames with descriptions, comments kept only
    // under a description, and comments of nothing but spaces and format characters.
    void testId3CommentsIntoM4a_data()
    {
        addItemColumns();
        // Comment frames under the iTunNORM, iTunSMPB and iTunPGAP descriptions, reused in several
        // rows. None of them may become the M4A comment.
        const QString norm = "COMM:iTunNORM= 00000000 00000210 00000A2C 00000000 00000000 00000000 00000000 00000000";
        const QString smpb = "COMM:iTunSMPB= 00000000 00000210 000007E4 00000000000A3DDC 00000000 00000000";
        const QString pgap = "COMM:iTunPGAP=0";
        // A 100-character comment, used where its length must set it apart from the iTunes values.
        const QString longer(100, 'L');
        // Every row has the title Song. A non-empty comment adds a ©cmt line in front, which is
        // also its sorted place since "©cmt" sorts before "©nam". An empty comment means no ©cmt
        // item at all.
        const auto row = [](const char* name, const QStringList& frames, const QString& comment) {
            QStringList items{"\u00a9nam Song"};
            if (!comment.isEmpty())
                items.prepend("\u00a9cmt " + comment);
            QTest::newRow(name) << "mp3" << QStringList{"TIT2=Song"} + frames << items;
        };
        row("plain comment", {"COMM=Ripped from my CD"}, "Ripped from my CD");
        row("plain comment before the iTunes numbers", {norm, "COMM=Ripped from my CD", smpb, pgap},
            "Ripped from my CD");
        row("plain comment after the iTunes numbers", {norm, "COMM=" + longer, smpb, pgap}, longer);
        row("iTunes numbers only", {norm, smpb, pgap}, "");
        // An empty plain comment does not hide the TXXX comment.
        row("empty plain comment and user text comment", {"COMM=", "TXXX:comment=Stand-in"}, "Stand-in");
        row("empty plain comment alone", {"COMM="}, "");
        row("user text comment alone", {"TXXX:comment=Stand-in"}, "Stand-in");
        // With both present, the plain COMM text wins over the TXXX text.
        row("plain comment and user text comment", {"COMM=Ripped", "TXXX:comment=Stand-in"}, "Ripped");
        row("German plain comment", {"COMM::deu=Von meiner CD"}, "Von meiner CD");
        row("plain comment of language XXX beside iTunNORM", {"COMM::XXX=Ripped", norm}, "Ripped");
        row("three plain comments, the first with text wins",
            {"COMM::eng=", "COMM::deu=Erste", "COMM::fra=" + QString(40, 'D')}, "Erste");
        row("user text of another description", {"TXXX:note=Elsewhere"}, "");
        row("ID3v1 comment alone", {"COMM:ID3v1 Comment=From v1"}, "From v1");
        row("described comment alone", {"COMM:Comment=Liner"}, "Liner");
        row("described comment after the iTunes numbers", {norm, "COMM:ID3v1 Comment=" + longer, smpb}, longer);
        row("described comment first, plain comment wins", {"COMM:Comment=Liner", "COMM=" + longer}, longer);
        row("CDDB numbers only", {"COMM:iTunes_CDDB_IDs=11+3F6A5C+123"}, "");
        // A plain comment of only whitespace counts as empty, so the described comment takes its
        // place.
        row("spaces in the plain comment, described comment", {"COMM= \t ", "COMM:Comment=Liner"}, "Liner");
        row("spaces in the described comment, user text comment", {"COMM:Comment=   ", "TXXX:comment=Stand-in"},
            "Stand-in");
        row("spaces in the user text comment", {"TXXX:comment=   "}, "");
        row("described comment and user text comment", {"TXXX:comment=Stand-in", "COMM:Comment=" + longer}, longer);
        row("MusicMatch mood", {"COMM:MusicMatch_Mood=Happy"}, "");
        row("Songs-DB field", {"COMM:Songs-DB_Custom1=Rock"}, "");
        // The iTunes descriptions are recognised regardless of case.
        row("upper-case iTunes numbers", {QString(norm).replace("iTunNORM", "ITUNNORM")}, "");
        row("player data, then a described comment in upper case",
            {"COMM:MusicMatch_Mood=Happy", QString(norm).replace("iTunNORM", "ITUNNORM"), "COMM:COMMENT=Liner"},
            "Liner");
        row("described comment in lower case", {"COMM:id3v1 comment=Liner"}, "Liner");
        row("described comments", {"COMM:Comments=Liner"}, "Liner");
        // Described comment names are matched after trimming spaces and regardless of case;
        // Commentary below is not one of them.
        row("described comment, a space after it", {"COMM:comment =Liner"}, "Liner");
        row("described comments in upper case, spaces around it", {"COMM: COMMENTS  =Liner"}, "Liner");
        row("commentary", {"COMM:Commentary=Director"}, "");
        row("zero-width space as the plain comment", {"COMM=\u200b"}, "");
        row("zero-width space as the plain comment, described comment", {"COMM=\u200b", "COMM:Comment=Liner"}, "Liner");
        row("marks and spaces as the plain comment, user text comment",
            {"COMM=\u200e\ufeff \u00a0\u2060", "TXXX:comment=Stand-in"}, "Stand-in");
        row("zero-width spaces in the user text comment", {"TXXX:comment=\u200b\u200b"}, "");
        // A zero-width space before real text is kept as it stands. Only a comment made of nothing
        // but such characters counts as empty.
        row("text after a zero-width space", {"COMM=\u200bNote"}, "\u200bNote");
    }

    void testId3CommentsIntoM4a() { checkCopiedItems(); }

    // Track and disc texts as taggers write them: the leading number and a total after "/" (the last one) or " of ";
    // a text that begins with no number writes no item.
    void testTrackDiscTextsIntoM4a_data()
    {
        addItemColumns();
        const QString title = "\u00a9nam Song";
        // WAV rows carry the track in the metadata ffmpeg writes. Every row also has the title,
        // whose line sorts after disk and trkn and so goes last.
        const auto wav = [&](const char* row, const QString& track, const QStringList& items) {
            QTest::newRow(row) << "wav" << QStringList{"title=Song", "track=" + track} << items + QStringList{title};
        };
        const auto flac = [&](const char* row, const QStringList& tags, const QStringList& items) {
            QTest::newRow(row) << "flac" << tags + QStringList{"TITLE=Song"} << items + QStringList{title};
        };
        wav("wav INFO 3 of 12", "3 of 12", {"trkn (3, 12)"});
        wav("wav INFO 3/12", "3/12", {"trkn (3, 12)"});
        wav("wav INFO 03", "03", {"trkn (3, 0)"});
        wav("wav INFO abc", "abc", {});
        flac("flac 3 of 12, disc 1 of 2", {"TRACKNUMBER=3 of 12", "DISCNUMBER=1 of 2"},
             {"disk (1, 2)", "trkn (3, 12)"});
        // The total comes after the last slash, so disc "1/2/3" becomes (1, 3).
        flac("flac 03/12, disc 1/2/3", {"TRACKNUMBER=03/12", "DISCNUMBER=1/2/3"}, {"disk (1, 3)", "trkn (3, 12)"});
        flac("flac 3/, disc 2", {"TRACKNUMBER=3/", "DISCNUMBER=2"}, {"disk (2, 0)", "trkn (3, 0)"});
        // No leading number, so neither a track item nor anything else but the title is written.
        flac("flac /12", {"TRACKNUMBER=/12"}, {});
        flac("flac abc, disc x", {"TRACKNUMBER=abc", "DISCNUMBER=x"}, {});
        flac("flac a/b", {"TRACKNUMBER=a/b"}, {});
        flac("flac empty", {"TRACKNUMBER="}, {});
        // ID3 texts in the " of " form are read like the Vorbis ones.
        QTest::newRow("mp3 TRCK 3 of 12, TPOS 1 of 2")
            << "mp3" << QStringList{"TIT2=Song", "TRCK=3 of 12", "TPOS=1 of 2"}
            << QStringList{"disk (1, 2)", "trkn (3, 12)", title};
    }

    void testTrackDiscTextsIntoM4a() { checkCopiedItems(); }

    // writeTo puts ID3 in front of an MP3 (by suffix, any case) and MP4 items into anything else.
    void testWriteToDispatch()
    {
        // The upper-case .MP3 suffix checks that the suffix is matched regardless of case.
        const QString mp3 = m_dir.filePath("Song.MP3");
        QVERIFY(TestKit::makeTone(mp3, 0.5, 44100, 1, {"-c:a", "libmp3lame", "-f", "mp3"}));
        TagModel tags;
        tags.m_strTitle = "Dispatched";
        QVERIFY(tags.writeTo(mp3));
        // The file must start with an ID3 header of major version 4.
        QVERIFY(MediaKit::readAll(mp3).startsWith("ID3\x04"));
        // Any other suffix, here .mp4, gets MP4 items.
        const QString other = makeTarget("song.mp4");
        QVERIFY(tags.writeTo(other));
        QCOMPARE(mp4Items(other), QStringList{"\u00a9nam Dispatched"});
    }

    // A failed write reports false, keeps the target untouched and leaves no temporary file.
    void testFailuresKeepTarget()
    {
        const QString target = makeTarget("keep.m4a");
        const QByteArray before = MediaKit::readAll(target);
        // A model with nothing set refuses to write and says why, and the target's bytes stay the
        // same.
        TagModel none;
        QVERIFY(!none.writeTo(target));
        QVERIFY(!none.writeError().isEmpty());
        QCOMPARE(MediaKit::readAll(target), before);

        TagModel tags;
        tags.m_strTitle = "x";
        // WAV data under an .m4a name: the write must fail with the MP4 message and leave the WAV
        // bytes alone.
        const QString notMp4 = m_dir.filePath("wave.m4a");
        QVERIFY(TestKit::makeTone(notMp4, 0.5, 44100, 1, {"-f", "wav"}));
        const QByteArray wave = MediaKit::readAll(notMp4);
        QVERIFY(!tags.writeTo(notMp4));
        QCOMPARE(tags.writeError(), QString("it can not be read or saved as MP4"));
        QCOMPARE(MediaKit::readAll(notMp4), wave);
        // A missing target fails with the system's text for ENOENT and is not created by the
        // attempt.
        QVERIFY(!tags.writeTo(m_dir.filePath("missing.m4a")));
        QCOMPARE(tags.writeError(), qt_error_string(ENOENT));
        QVERIFY(!QFile::exists(m_dir.filePath("missing.m4a")));
        // None of the three failed writes leaves a temporary file behind.
        QCOMPARE(QDir(m_dir.path()).entryList({"wave_temp*", "missing_temp*", "keep_temp*"}), QStringList());
    }

    void testLongNameOnNtfs_data()
    {
        // bytes is each file name's length, files how many such files are made.
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("files");
        // ntfs-3g replaces a file under a name 19 bytes longer, its length kept in one byte.
        QTest::newRow("237 bytes") << 237 << 1;
        QTest::newRow("two of 240 bytes, one prefix") << 240 << 2;
    }

    // On ntfs-3g, M4A files of names up to where their tagged copies' names still fit get their tags and leave
    // nothing else.
    void testLongNameOnNtfs()
    {
        QFETCH(int, bytes);
        QFETCH(int, files);
        // Mounts an ntfs-3g drive at ntfs inside the work folder. The test is skipped, with the
        // reason, where that fails.
        TestKit::FuseDrive drive(TestKit::FuseDrive::Ntfs, m_dir.filePath("ntfs"));
        QString why;
        if (!drive.mount(&why))
            QSKIP(qPrintable("the drive can not be mounted: " + why));
        QStringList targets;
        for (int i = 0; i < files; ++i) {
            // Alike but for their last byte.
            targets << QString(bytes - 5, QLatin1Char('n')) + QChar('a' + i) + ".m4a";
            QVERIFY(TestKit::makeTone(drive.path() + targets.last(), 0.5, 44100, 2, {"-c:a", "aac"}));
            TagModel tags;
            tags.m_strTitle = "Long";
            // The model's error text is printed if the write fails.
            QVERIFY2(tags.writeTo(drive.path() + targets.last()), qPrintable(tags.writeError()));
            QCOMPARE(mp4Items(drive.path() + targets.last()), QStringList{"\u00a9nam Long"});
        }
        // Counting hidden and system entries too, the drive holds exactly the targets, whose name
        // order matches the order they were made.
        QCOMPARE(QDir(drive.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), targets);
    }

    // Only a lyricist: available, but the target ends with no items at all and still decodes.
    void testOnlyLyricist()
    {
        const QString target = makeTarget("lyricist.m4a");
        // The fresh target starts with items of its own, so the empty result below shows they were
        // removed.
        QVERIFY(!mp4Items(target).isEmpty());
        TagModel tags;
        tags.m_strLyricist = "Lyricist";
        // The lyricist makes the model count as having metadata, yet no M4A item is written for
        // it.
        QVERIFY(tags.isMetaDataAvailable());
        QVERIFY(tags.writeTo(target));
        QCOMPARE(mp4Items(target), QStringList());
        // Decoding the whole file to ffmpeg's null output must still succeed with every item gone.
        QCOMPARE(TestKit::runTool("ffmpeg", {"-v", "error", "-i", target, "-f", "null", "-"}).exitCode, 0);
    }

    // Rows come from the test kit; each gives in the error column the errno that chmod is made to
    // fail with.
    void testModeRefused_data() { TestKit::addModeRefusedRows(); }

    // Where the drive refuses every change of a file's mode, the tags are still written.
    void testModeRefused()
    {
        QFETCH(int, error);
        // Set only in the child process started below, where it names the row's folder.
        const QString childFolder = qEnvironmentVariable("M4ATAGS_MODE_CHILD");
        if (!childFolder.isEmpty()) {
            // Child branch: makes the file, confirms the refusal is in effect, writes and checks
            // the title item.
            const QString target = childFolder + "moded.m4a";
            QVERIFY(TestKit::makeTone(target, 1, 44100, 2, {"-c:a", "aac"}));
            // chmod must fail with exactly the row's errno, or the refusal was not injected.
            QVERIFY(::chmod(QFile::encodeName(target).constData(), 0644) != 0 && errno == error);
            TagModel tags;
            tags.m_strTitle = "Moded";
            QVERIFY(tags.writeTo(target));
            QCOMPARE(mp4Items(target), QStringList{"\u00a9nam Moded"});
            return;
        }
        // One folder per data row, so the rows do not share targets.
        const QString folder = m_dir.filePath(QString("moded/%1/").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        // Runs this same test row in a child process whose environment carries the refused calls
        // and the folder variable.
        const TestKit::ToolResult child = TestKit::runSelf({QString("testModeRefused:") + QTest::currentDataTag()},
                                                           TestKit::refusedCalls(folder, TestKit::modeRefused(error)) +
                                                               QStringList{"M4ATAGS_MODE_CHILD=" + folder});
        // The child's exit code decides, and its output is shown on failure.
        QVERIFY2(child.exitCode == 0, child.out.constData());
    }
};

TRELVANIC_TEST_MAIN(TestM4aTags)
#include "tst_m4atags.moc"
