/*
 * Tests the tag reader TagModel and the key helpers of NativeMetaTags against inputs made on the
 * spot. Hand-built MetaItem lists drive readFromItems for the value rules: count pairs, genres,
 * tempo and artwork. Files written by ffmpeg, mutagen, metaflac and a shell script drive readFrom
 * and readFromCO, and each field read is compared with the expected text and, where ffprobe shows
 * it, with ffprobe's own view. initTestCase must run first, since it makes the PNG and JPEG covers
 * that later slots embed and compare against. The last slots check that oversized covers are
 * refused with one warning, and that a read never opens a source for writing, which a read lease
 * would reveal.
 */
#include "MetaTagsTestKit.h"
#include "TestMain.h"
#include "WriteWatch.h"

#include <ZADovuzIdida/NativeAudioTools.h>

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace ZADovuzIdida;
using TagKit::TagModel;

namespace {

// Char form of the prefix byte of several iTunes keys; the expected key string of a four-char code
// led by it starts with '@'.
const char copyrightSign = char(0xA9);

// An item as the tag source gives it: text values carry a string, byte arrays a data value.
MetaItem item(const QVariant& key, const QVariant& value, const QString& commonKey = QString(),
              const QString& keySpace = MetaKeys::KeySpaceiTunes)
{
    MetaItem item;
    item.key = key;
    item.commonKey = commonKey;
    item.keySpace = keySpace;
    item.value = value;
    // Only a QString value counts as text and only a QByteArray fills dataValue. Any other type
    // (an int, a QVariantMap, a null QVariant) leaves both empty and lives in value alone, which
    // is how the tests feed values that are neither.
    item.hasString = value.userType() == QMetaType::QString;
    item.stringValue = item.hasString ? value.toString() : QString();
    item.dataValue = value.userType() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
    return item;
}

MetaItem genreData(const char* bytes, int size)
{
    return item(fourCC(copyrightSign, 'g', 'e', 'n'), QByteArray(bytes, size));
}

// Warnings collected while collectWarning is the installed handler; shared by all slots, so
// testOversizedCovers clears it before each read.
QStringList g_lstWarnings;

void collectWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Only warnings are kept, so debug or info output during a read does not count against the
    // one-warning check.
    if (type == QtWarningMsg)
        g_lstWarnings << message;
}

// A 1.4 KB cut of a real JPEG whose frame header claims side x side pixels.
QByteArray hugeJpeg(const QByteArray& jpeg, int side)
{
    // The cut keeps the start of the image, frame header included, so the file stays small
    // whatever side it declares.
    QByteArray bytes = jpeg.left(1400);
    const int frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    // With no frame header in the kept bytes, an empty array comes back and the caller writes it
    // as it is.
    if (frame < 0)
        return QByteArray();
    // Both 16-bit size fields after the marker, at +5 and +7, are set to side, big-endian: 9000
    // becomes the bytes 0x23 and 0x28, so identify reports 9000x9000.
    for (int offset : {frame + 5, frame + 7}) {
        bytes[offset] = char(side >> 8);
        bytes[offset + 1] = char(side & 0xFF);
    }
    return bytes;
}

// One field under test: read is the value TagModel gave, expected is the text it must equal.
struct Field
{
    const char* probeKey; // ffprobe's name, or nullptr when ffprobe does not show the field
    QString read;
    QString expected;
};

// What the class read matches the expected text and, where it shows the field, ffprobe's view.
void checkFields(const QString& path, const QList<Field>& fields)
{
    // ffprobe runs once per file, and every field with a probe key is looked up in that one map; a
    // key missing from it compares as an empty string.
    const QVariantMap probe = TagKit::ffprobeTags(path);
    for (const Field& field : fields) {
        QCOMPARE(field.read, field.expected);
        if (field.probeKey)
            QCOMPARE(probe.value(field.probeKey).toString(), field.expected);
    }
}

// sh -c Script sh FOLDER COVER: every tagged format TagLib or the media layer reads, titled "Read", made side by side
// in FOLDER; COVER is a picture for the formats that carry one.
const char* const kTaggedSourcesScript = R"(cd "$1" && cover=$2; pids=""
job() { "$@" & pids="$pids $!"; }
py() { /usr/bin/python3 -c "import sys, mutagen.apev2 as ape, mutagen.wave as wave, mutagen.id3 as id3; $1" "$2"; }
plain() { ffmpeg -v error -f lavfi -i sine=d=0.5 "$@"; }
tone() { out=$1; shift; plain "$@" -metadata title=Read "$out"; }
covered() { out=$1; shift; plain -i "$cover" -map 0 -map 1 -c:v png -disposition:v attached_pic "$@" \
  -metadata title=Read "$out"; }
id3v1() { plain -id3v2_version 0 id3v1.mp3 &&
  py 'open(sys.argv[1], "ab").write(b"TAGRead" + bytes(120) + b"\xff")' id3v1.mp3; }
apev2() { plain -id3v2_version 0 ape.mp3 && py 't = ape.APEv2(); t["Title"] = "Read"; t.save(sys.argv[1])' ape.mp3; }
id3wav() { plain id3.wav &&
  py 'f = wave.WAVE(sys.argv[1]); f.add_tags(); f.tags.add(id3.TIT2(encoding=3, text="Read")); f.save()' id3.wav; }
job covered id3v2.mp3 -write_id3v1 1
job id3v1
job apev2
job id3wav
job covered covered.flac
job covered covered.m4a -c:a aac
job tone vorbis.ogg -c:a libvorbis
job tone opus.opus -c:a libopus
job tone flac.oga -c:a flac
job tone speex.spx -c:a libspeex
job tone info.wav
job tone id3.aiff -write_id3v2 1
job tone ape.wv -c:a wavpack
job tone ape.tta
job tone asf.wma -c:a wmav2
job tone tags.mka
for pid in $pids; do wait "$pid" || exit 1; done
)";

// Held: the lease survived the read. Broken: something opened the file for writing meanwhile.
// Refused: no lease could be taken, as where the file system or the caller's rights grant none.
enum class Lease { Held, Broken, Refused };

// Runs read while this process holds a read lease on path, as another program may: an open for reading leaves the
// lease as it is, one for writing breaks it. A broken lease is let go at once, so that the open does not wait for the
// kernel's break time.
Lease underReadLease(const QString& path, const std::function<void()>& read)
{
    // A read lease can only be set on a descriptor opened read-only; a failed open and a refused
    // lease both end as Refused, with any descriptor closed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
        if (fd >= 0)
            ::close(fd);
        return Lease::Refused;
    }
    // The break is told by a signal that would end the process.
    const auto previous = std::signal(SIGIO, SIG_IGN);
    // Set by the reader thread once read returns; the polling loop below ends on it.
    std::atomic<bool> done{false};
    // read runs on a thread of its own so that this one stays free to see a break and let the
    // lease go; a write open on this same thread would wait out the kernel's break time against
    // its own lease.
    std::thread reader([&] {
        read();
        done = true;
    });
    bool broken = false;
    while (!done) {
        // While a break is pending, F_GETLEASE no longer reports F_RDLCK; the lease is then
        // dropped once, and broken stays set for the result.
        if (!broken && ::fcntl(fd, F_GETLEASE) != F_RDLCK) {
            broken = true;
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
        }
        // Busy-waits with yield, so a break is answered within a scheduling slice rather than
        // after the kernel's timeout.
        std::this_thread::yield();
    }
    reader.join();
    // A break the kernel ended by itself leaves no lease.
    broken = broken || ::fcntl(fd, F_GETLEASE) != F_RDLCK;
    ::close(fd);
    // The previous SIGIO disposition comes back only after the descriptor is closed.
    std::signal(SIGIO, previous);
    return broken ? Lease::Broken : Lease::Held;
}

} // namespace

// Each slot builds its own inputs in m_dir, apart from the two covers made by initTestCase.
class TestMetaTagsRead : public QObject
{
    Q_OBJECT

private:
    // Holds every generated file, and is removed with the test object.
    QTemporaryDir m_dir;
    // Paths of the two covers; tests compare the artwork they read with a QImage loaded from these
    // paths.
    QString m_strPng;
    QString m_strJpeg;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_strPng = m_dir.filePath("cover.png");
        m_strJpeg = m_dir.filePath("cover.jpg");
        QVERIFY(MediaKit::ffmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48", "-frames:v", "1", m_strPng}));
        QVERIFY(MediaKit::ffmpeg({"-f", "lavfi", "-i", "testsrc=s=320x240", "-frames:v", "1", m_strJpeg}));
        // Guards the premise of the JPEG row of testMp3: the cover really contains the byte pair
        // 0xFF 0x00, without which that row would prove nothing about stuffing.
        QVERIFY(MediaKit::readAll(m_strJpeg).contains(QByteArray("\xFF\x00", 2)));
    }

    void testKeyStrings()
    {
        // The expected rules: a leading zero byte is dropped (0x00616263 gives abc), and a zero
        // inside ends the string (0x61006263 gives a). The prefix byte shows as '@' only in front;
        // elsewhere the key becomes empty. QString keys pass through, while byte arrays and null
        // variants give <<unknown>>.
        const QList<QPair<QVariant, QString>> keys{{fourCC(copyrightSign, 'a', 'l', 'b'), "@alb"},
                                                   {quint32(0x00616263), "abc"},
                                                   {quint32(0), ""},
                                                   {quint32(0x61006263), "a"},
                                                   {QString("TIT2"), "TIT2"},
                                                   {quint32(0x61A96263), ""},
                                                   {QByteArray("TIT2"), "<<unknown>>"},
                                                   {QVariant(), "<<unknown>>"}};
        for (const auto& key : keys)
            QCOMPARE(NativeMetaTags::keyString(key.first), key.second);

        TagModel tags;
        // Cases for nsToQString: four units that must come back as ABC, the two-unit bomOnly array
        // that must give one NUL character, and its first unit alone, which must come back
        // unchanged.
        const ushort misread[] = {0x00FF, 0x41FE, 0x4200, 0x4300};
        QCOMPARE(tags.nsToQString(QString::fromUtf16(misread, 4)), QString("ABC"));
        const ushort bomOnly[] = {0x00FF, 0x00FE};
        QCOMPARE(tags.nsToQString(QString::fromUtf16(bomOnly, 2)), QString(QChar(0)));
        QCOMPARE(tags.nsToQString(QString::fromUtf16(bomOnly, 1)), QString::fromUtf16(bomOnly, 1));
    }

    // Exact, case-sensitive keys; the test order makes creator a composer and TSSE an encoding application.
    void testKeyRules()
    {
        TagModel tags;
        QVERIFY(tags.isKeyAlbumArtist({"aArt", ""}) && tags.isKeyAlbumArtist({"aART", ""}));
        QVERIFY(!tags.isKeyAlbumArtist({"aarT", ""}));
        // TPE1 and the Title/TITLE pair are rejected by these predicates, while the three-letter
        // frame names TYE, COM, TBP, TRK and TPA are accepted.
        QVERIFY(!tags.isKeyArtist({"TPE1", ""}) && !tags.isKeyTitle({"Title", "TITLE"}));
        QVERIFY(tags.isKeyYear({"TYE", ""}) && tags.isKeyComments({"COM", ""}) && tags.isKeyTempo({"TBP", ""}));
        QVERIFY(tags.isKeyTrackNumber({"TRK", ""}) && tags.isKeyDiskNumber({"TPA", ""}));

        // With m_bFakeItems set, readFrom is expected to take m_lstItems instead of parsing the
        // file, yet still record the path it was given.
        tags.m_bFakeItems = true;
        // Order matters: the ID3 title comes before the iTunes one, and TALB before a value-less
        // album item; XXXX has no common key and must be ignored.
        tags.m_lstItems = {item("TCOM", "C", "creator", MetaKeys::KeySpaceID3),
                           item("TSSE", "E", "", MetaKeys::KeySpaceID3),
                           item("TIT2", "ID3 title", "title", MetaKeys::KeySpaceID3),
                           item(fourCC(copyrightSign, 'n', 'a', 'm'), "iTunes title", "title"),
                           item("TALB", "Album", "albumName", MetaKeys::KeySpaceID3),
                           item(fourCC(copyrightSign, 'a', 'l', 'b'), QVariant(), "albumName"),
                           item("XXXX", "ignored")};
        QVERIFY(tags.readFrom("/some/file.wav"));
        QCOMPARE(tags.m_strInputFile, QString("/some/file.wav"));
        // The title read is the later of the two title items.
        QCOMPARE(tags.composer() + "|" + tags.encodingApplication() + "|" + tags.title(), QString("C|E|iTunes title"));
        // album ends empty although TALB carries text, after the later albumName item with a null
        // value; creator and album artist are not filled from these items.
        QVERIFY(tags.m_strCreator.isEmpty() && tags.m_strAlbumArtist.isEmpty() && tags.album().isEmpty());
    }

    // Text stays, 8 (track) or 6 (disc) bytes give "a/b", other lengths "0/0", other values keep the field.
    void testCountPairs()
    {
        // The two bytes after the track are the total, read unsigned: c000 gives 49152 and 000c
        // gives 12. Six bytes are the wrong length for trkn and give 0/0. An int is neither text
        // nor data, so the preset kept survives.
        const QList<QPair<QVariant, QString>> tracks{{QByteArray::fromHex("00000003c0000000"), "3/49152"},
                                                     {QByteArray::fromHex("00000003000c0000"), "3/12"},
                                                     {QByteArray::fromHex("000000030004"), "0/0"},
                                                     {QString("7"), "7"},
                                                     {7, "kept"}};
        // For disk the lengths swap roles: six bytes 000000010002 give 1/2, and eight bytes give
        // 0/0.
        const QList<QPair<QVariant, QString>> discs{{QByteArray::fromHex("000000010002"), "1/2"},
                                                    {QByteArray::fromHex("0000000100020000"), "0/0"}};
        for (const auto& track : tracks) {
            TagModel tags;
            tags.m_strTrackNumber = "kept";
            tags.readFromItems({item(fourCC('t', 'r', 'k', 'n'), track.first)});
            QCOMPARE(tags.trackNumber(), track.second);
        }
        for (const auto& disc : discs) {
            TagModel tags;
            tags.readFromItems({item(fourCC('d', 'i', 's', 'k'), disc.first)});
            QCOMPARE(tags.discNumber(), disc.second);
        }
    }

    // ID3 numbers and 2-byte data index the genre list; out of range keeps the field.
    void testGenre()
    {
        TagModel tags;
        tags.readFromItems({item(fourCC('g', 'n', 'r', 'e'), QByteArray("\x00\x12", 2))});
        QVERIFY(tags.genre().isEmpty());
        tags.readFromItems({genreData("\x00\x12", 2)});
        QCOMPARE(tags.genre(), QString("Rock"));
        // TCON in the iTunes key space with common key type keeps its text 17 rather than indexing
        // the list by its number.
        MetaItem id3 = item("TCON", "17", "type");
        id3.numberValue = 17u;
        tags.readFromItems({id3});
        QCOMPARE(tags.genre(), QString("17"));

        tags.m_strGenre = "Kept";
        id3.keySpace = MetaKeys::KeySpaceID3;
        id3.numberValue = 126u;
        // All four must keep Kept: ID3 number 126, data 0 and data 0x7F fall outside the list, and
        // three bytes are not the two-byte form. Data runs one above the ID3 number: 0x7E (126) is
        // in range where ID3 126 is not, and 0x12 (18) gives Rock as ID3 17 does in testMp3.
        tags.readFromItems({id3, genreData("\x00\x00", 2), genreData("\x00\x7F", 2), genreData("\x00\x7F\x00", 3)});
        QCOMPARE(tags.genre(), QString("Kept"));
        tags.readFromItems({genreData("\x00\x7E", 2)});
        QCOMPARE(tags.genre(), QString("Dance Hall"));
    }

    // A tempo that is neither text nor number keeps the value.
    void testTempo()
    {
        TagModel tags;
        MetaItem number = item(fourCC('t', 'm', 'p', 'o'), 120);
        number.numberValue = 120;
        tags.readFromItems({number});
        QCOMPARE(tags.tempo(), 120);
        tags.readFromItems({item("TBPM", "98", "", MetaKeys::KeySpaceID3)});
        QCOMPARE(tags.tempo(), 98);
        // The same TagModel is reused, so the 98 left by the text TBPM is what must survive the
        // byte array.
        tags.readFromItems({item("TBPM", QByteArray("\x01"))});
        QCOMPARE(tags.tempo(), 98);
    }

    void testArtwork()
    {
        TagModel tags;
        MetaItem picture = item(fourCC('c', 'o', 'v', 'r'), MediaKit::readAll(m_strPng), "artwork");
        // dataType alone names the picture type PNG; the pixels are compared with a fresh decode
        // of the same file.
        picture.dataType = MetaKeys::DataTypePNG;
        tags.readFromItems({picture});
        QCOMPARE(tags.m_strPicType, QString("PNG"));
        QCOMPARE(tags.albumArtwork(), QImage(m_strPng));

        // A map holding the bytes under data is accepted too; no dataType is set on it, yet the
        // reported type must be JPEG.
        MetaItem dictionary = item(picture.key, QVariantMap{{"data", MediaKit::readAll(m_strJpeg)}}, "artwork");
        tags.readFromItems({dictionary});
        QCOMPARE(tags.m_strPicType, QString("JPEG"));
        QCOMPARE(tags.albumArtwork(), QImage(m_strJpeg));

        // picture still carries DataTypePNG, so the type reads PNG while a text value yields no
        // image.
        picture.value = QString("not a picture");
        tags.readFromItems({picture});
        QCOMPARE(tags.m_strPicType, QString("PNG"));
        QVERIFY(tags.albumArtwork().isNull());
    }

    void testNoTags()
    {
        TagModel tags;
        // A title set beforehand must not make the model report metadata after a read.
        tags.m_strTitle = "old";
        // A missing file still returns true; it shows only as no metadata, not as a failed read.
        QVERIFY(tags.readFrom(m_dir.filePath("missing.mp3")));
        QVERIFY(!tags.isMetaDataAvailable());
        const QString plain = m_dir.filePath("plain.wav");
        // The bitexact flags keep ffmpeg from writing its encoder tag, so this WAV carries no
        // metadata at all.
        QVERIFY(TestKit::makeTone(plain, 0.5, 44100, 2, {"-fflags", "+bitexact", "-flags:a", "+bitexact"}));
        QVERIFY(tags.readFrom(plain));
        QVERIFY(!tags.isMetaDataAvailable());
    }

    void testMp3_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("genre");
        QTest::addColumn<bool>("jpeg");
        // ID3v2.3 carries the genre as (17) and v2.4 as 17, and both rows must read Rock; only the
        // v2.4 row embeds the JPEG.
        QTest::newRow("v2.3 png") << 3 << "(17)" << false;
        QTest::newRow("v2.4 jpeg") << 4 << "17" << true;
    }

    // mutagen writes, the class reads; a JPEG cover with stuffing keeps its pixels.
    void testMp3()
    {
        QFETCH(int, version);
        QFETCH(QString, genre);
        QFETCH(bool, jpeg);
        const QString path = m_dir.filePath(QString("v2%1.mp3").arg(version));
        const QString cover = jpeg ? m_strJpeg : m_strPng;
        QVERIFY(TestKit::makeTone(path, 1, 44100, 2, {"-c:a", "libmp3lame"}));
        const TestKit::ToolResult tagged =
            TagKit::mutagenId3(path, version,
                               {"TIT2=Title \u00e9", "TPE1=Artist", "TALB=Album", "TCOM=Composer", "TRCK=3/12",
                                "TPOS=1/2", "TCON=" + genre, "TBPM=120", "TPE2=Band", "COMM=Comment", "APIC=" + cover});
        QVERIFY2(tagged.exitCode == 0, tagged.err.constData());

        TagModel tags;
        QVERIFY(tags.readFrom(path));
        // genre, comments and picture type have no probe key, so only the expected text is checked
        // for them.
        checkFields(path, {{"title", tags.title(), "Title \u00e9"},
                           {"artist", tags.artist(), "Artist"},
                           {"album", tags.album(), "Album"},
                           {"composer", tags.composer(), "Composer"},
                           {"track", tags.trackNumber(), "3/12"},
                           {"disc", tags.discNumber(), "1/2"},
                           {"album_artist", tags.m_strAlbumArtist, "Band"},
                           {nullptr, tags.genre(), "Rock"},
                           {nullptr, tags.comments(), "Comment"},
                           {nullptr, tags.m_strPicType, jpeg ? "JPEG" : "PNG"}});
        QCOMPARE(tags.tempo(), 120);
        QCOMPARE(tags.albumArtwork(), QImage(cover));
    }

    void testM4a()
    {
        const QString path = m_dir.filePath("tagged.m4a");
        QVERIFY(TestKit::makeTone(path, 1, 44100, 2, {"-c:a", "aac"}));
        const TestKit::ToolResult tagged =
            TagKit::mutagenMp4(path, {"@nam=Title", "@ART=Artist", "@alb=Album", "@wrt=Composer", "@day=2021",
                                      "@gen=Jazz", "@cmt=Comment", "@grp=Group", "aART=Album Artist",
                                      "cprt=(c) Someone", "trkn=3/12", "disk=1/2", "tmpo=120", "covr=" + m_strPng});
        QVERIFY2(tagged.exitCode == 0, tagged.err.constData());

        TagModel tags;
        QVERIFY(tags.readFrom(path));
        // year is compared with ffprobe's date field, and both the covr item and the expected
        // image come from the PNG.
        checkFields(path, {{"title", tags.title(), "Title"},
                           {"artist", tags.artist(), "Artist"},
                           {"album", tags.album(), "Album"},
                           {"composer", tags.composer(), "Composer"},
                           {"date", tags.year(), "2021"},
                           {"genre", tags.genre(), "Jazz"},
                           {"grouping", tags.m_strGrouping, "Group"},
                           {"copyright", tags.copyright(), "(c) Someone"},
                           {"track", tags.trackNumber(), "3/12"},
                           {"disc", tags.discNumber(), "1/2"},
                           {"album_artist", tags.m_strAlbumArtist, "Album Artist"},
                           {nullptr, tags.comments(), "Comment"},
                           {nullptr, tags.m_strPicType, "PNG"}});
        QCOMPARE(tags.tempo(), 120);
        QCOMPARE(tags.albumArtwork(), QImage(m_strPng));
    }

    // metaflac (FLAC) or mutagen (Ogg Vorbis) write the comments.
    void testVorbisComments()
    {
        // TRACKNUMBER and TRACKTOTAL must merge into 4/9, while DISCNUMBER alone stays 2.
        const QStringList fields{"TITLE=V Title",  "ARTIST=V Artist", "TRACKNUMBER=4", "TRACKTOTAL=9",
                                 "GENRE=Blues",    "DATE=1999",       "ALBUM=V Album", "DISCNUMBER=2",
                                 "ALBUMARTIST=AA", "BPM=88",          "COMMENT=Note"};
        for (const QString& file : QStringList{"tagged.flac", "tagged.ogg"}) {
            const QString path = m_dir.filePath(file);
            const bool flac = file.endsWith("flac");
            QVERIFY(TestKit::makeTone(path, 1, 44100, 2, flac ? QStringList() : QStringList{"-c:a", "libvorbis"}));
            // These metaflac arguments, picture included, are used only for FLAC; the Ogg branch
            // passes just the fields, so that file has no cover and its artwork must be null.
            QStringList args{"--remove-all-tags", "--import-picture-from=" + m_strPng};
            for (const QString& field : fields)
                args << "--set-tag=" + field;
            const TestKit::ToolResult tagged =
                flac ? TestKit::runTool("metaflac", args << path)
                     : MediaKit::python("import sys\nfrom mutagen.oggvorbis import OggVorbis\n"
                                        "v = OggVorbis(sys.argv[1])\n"
                                        "for a in sys.argv[2:]: v[a.split('=')[0]] = a.split('=', 1)[1]\nv.save()\n",
                                        QStringList{path} + fields);
            QVERIFY2(tagged.exitCode == 0, tagged.err.constData());

            TagModel tags;
            QVERIFY(tags.readFrom(path));
            checkFields(path, {{"title", tags.title(), "V Title"},
                               {"artist", tags.artist(), "V Artist"},
                               {"genre", tags.genre(), "Blues"},
                               {"date", tags.year(), "1999"},
                               {"album", tags.album(), "V Album"},
                               {nullptr, tags.discNumber(), "2"},
                               {nullptr, tags.trackNumber(), "4/9"},
                               {nullptr, tags.m_strAlbumArtist, "AA"},
                               {nullptr, tags.comments(), "Note"}});
            QCOMPARE(tags.tempo(), 88);
            QCOMPARE(tags.albumArtwork(), flac ? QImage(m_strPng) : QImage());
        }
    }

    void testFfmpegTags_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("tagger"); // ffmpeg's -metadata, mutagen's ID3 frames, or ffmpeg's track as ITRK
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("track");
        // Each row gives the tags written, then the expected comment and track; an empty
        // expectation means the field must stay empty.
        QTest::newRow("mp3, comment") << "mp3"
                                      << "ffmpeg" << QStringList{"comment=Hello"} << "Hello"
                                      << "";
        // A COMM frame must win over a user text frame named comment, and a user text frame of any
        // other name is no comment at all.
        QTest::newRow("mp3, comment frame and user comment")
            << "mp3"
            << "mutagen" << QStringList{"COMM=Own", "TXXX:comment=Stand-in"} << "Own"
            << "";
        QTest::newRow("mp3, other user text") << "mp3"
                                              << "mutagen" << QStringList{"TXXX:note=Elsewhere"} << ""
                                              << "";
        QTest::newRow("wav, track of a total") << "wav"
                                               << "ffmpeg" << QStringList{"track=3/12", "comment=Hi"} << "Hi"
                                               << "3/12";
        // The same tags as the row above, with the INFO track item renamed ITRK after writing.
        QTest::newRow("wav, track of a total as ITRK") << "wav"
                                                       << "ITRK" << QStringList{"track=3/12", "comment=Hi"} << "Hi"
                                                       << "3/12";
        QTest::newRow("wav, track alone") << "wav"
                                          << "ffmpeg" << QStringList{"track=3"} << ""
                                          << "3";
    }

    // ffmpeg keeps an MP3's comment as the user text "comment" and a WAV's track in the INFO chunk as "3/12".
    void testFfmpegTags()
    {
        QFETCH(QString, file);
        QFETCH(QString, tagger);
        QFETCH(QStringList, tags);
        QFETCH(QString, comment);
        QFETCH(QString, track);
        const QString path = m_dir.filePath("ffmpeg." + file);
        // All rows of one suffix share this name, so the previous row's file is removed before
        // writing.
        QFile::remove(path);
        QStringList metadata;
        for (const QString& tag : tags)
            metadata << "-metadata" << tag;
        const bool mutagen = tagger == "mutagen";
        QVERIFY(TestKit::makeTone(path, 0.5, 44100, 1, mutagen ? QStringList() : metadata));
        // mutagen tags the untagged tone afterwards, as ID3v2.4.
        if (mutagen)
            QCOMPARE(TagKit::mutagenId3(path, 4, tags).exitCode, 0);
        if (tagger == "ITRK") {
            QByteArray bytes = MediaKit::readAll(path);
            // The INFO chunk's IPRT item must exist; replacing four bytes with four keeps every
            // chunk size valid.
            QVERIFY(bytes.contains("IPRT"));
            QVERIFY(MediaKit::writeFile(path, bytes.replace("IPRT", "ITRK")));
        }

        TagModel model;
        QVERIFY(model.readFrom(path));
        QCOMPARE(model.comments(), comment);
        QCOMPARE(model.trackNumber(), track);
        // ffprobe is consulted only for the files ffmpeg tagged.
        if (!mutagen)
            checkFields(path, {{"comment", model.comments(), comment}, {"track", model.trackNumber(), track}});
    }

    // Covers above 8000x8000 pixels or 20 MB are not decoded, whatever carries them; one warning names the file.
    void testOversizedCovers_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("picture");
        // infoRoad makes the read go through readFromCO instead of readFrom.
        QTest::addColumn<bool>("infoRoad");
        QTest::newRow("ID3 picture, 9000x9000") << "mp3"
                                                << "huge" << false;
        QTest::newRow("ID3 picture, 21 MB") << "mp3"
                                            << "heavy" << false;
        QTest::newRow("FLAC picture, 9000x9000") << "flac"
                                                 << "huge" << false;
        QTest::newRow("M4A cover, 9000x9000") << "m4a"
                                              << "huge" << false;
        QTest::newRow("attached picture, 9000x9000") << "mkv"
                                                     << "huge" << false;
        QTest::newRow("info dictionary, 9000x9000") << "mp3"
                                                    << "huge" << true;
        QTest::newRow("ID3 picture, real size") << "mp3"
                                                << "real" << false;
    }

    void testOversizedCovers()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, picture);
        QFETCH(bool, infoRoad);
        const QByteArray jpeg = MediaKit::readAll(m_strJpeg);
        QByteArray bytes = jpeg;
        // huge declares 9000 pixels a side within 1400 bytes; heavy keeps the real picture with
        // its true size and appends 21 << 20 = 22020096 zero bytes, past the 20 MB limit.
        if (picture == "huge")
            bytes = hugeJpeg(jpeg, 9000);
        else if (picture == "heavy")
            bytes += QByteArray(21 << 20, '\0');
        const QString cover = m_dir.filePath("picture.jpg");
        QVERIFY(MediaKit::writeFile(cover, bytes));
        // identify -ping reads only the header, confirming the forged size before any reader sees
        // the file.
        if (picture == "huge")
            QCOMPARE(TestKit::runTool("identify", {"-ping", "-format", "%wx%h", cover}).out, QByteArray("9000x9000"));

        const QString path = m_dir.filePath("covered." + suffix);
        QFile::remove(path);
        TestKit::ToolResult tagged;
        // Matroska carries the cover as an attachment with a JPEG mimetype rather than as a tag
        // picture.
        if (suffix == "mkv") {
            QVERIFY(MediaKit::ffmpeg(
                {"-f", "lavfi", "-i", "sine=d=0.5", "-attach", cover, "-metadata:s:t", "mimetype=image/jpeg", path}));
        } else {
            QVERIFY(
                TestKit::makeTone(path, 0.5, 44100, 1, suffix == "m4a" ? QStringList{"-c:a", "aac"} : QStringList()));
            if (suffix == "mp3")
                tagged = TagKit::mutagenId3(path, 4, {"TIT2=Covered", "APIC=" + cover});
            else if (suffix == "m4a")
                tagged = TagKit::mutagenMp4(path, {"@nam=Covered", "covr=" + cover});
            else
                tagged = MediaKit::python("import sys\nfrom mutagen.flac import FLAC, Picture\nf = FLAC(sys.argv[1])\n"
                                          "p = Picture()\np.type = 3\np.mime = 'image/jpeg'\n"
                                          "p.data = open(sys.argv[2], 'rb').read()\nf.add_picture(p)\nf.save()\n",
                                          {path, cover});
            QVERIFY2(tagged.exitCode == 0, tagged.err.constData());
        }

        TagModel tags;
        // The handler is installed only around the read, so warnings from setup are not counted;
        // the previous one is put back right after.
        g_lstWarnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectWarning);
        if (infoRoad)
            tags.readFromCO(path);
        else
            tags.readFrom(path);
        qInstallMessageHandler(previous);
        // The real picture must decode with no warning and no refusal text. Every oversized row,
        // heavy included, must give no image, a refusal naming the 8000x8000 limit and exactly one
        // warning ending with the file's path.
        if (picture == "real") {
            QCOMPARE(tags.albumArtwork(), QImage(m_strJpeg));
            QCOMPARE(g_lstWarnings, QStringList());
            QVERIFY(tags.artworkRefusal().isEmpty());
        } else {
            QVERIFY(tags.albumArtwork().isNull());
            QVERIFY(tags.artworkRefusal().contains("8000x8000"));
            QCOMPARE(g_lstWarnings.size(), 1);
            QVERIFY2(g_lstWarnings.first().startsWith("Cover art skipped") && g_lstWarnings.first().endsWith(path),
                     qPrintable(g_lstWarnings.first()));
        }
    }

    // Every tagged format, read through both roads of the tags, probed and decoded, each under a read lease of
    // another program: no source is opened for writing, which would break the lease and show as a write to those who
    // watch its folder (sync and backup tools).
    void testSourcesOnlyRead()
    {
        const QString folder = m_dir.filePath("sources");
        QVERIFY(QDir().mkpath(folder));
        // The script gets folder and cover as $1 and $2, the sh argument filling $0, and starts
        // its writers in the background, failing if any of them does.
        const TestKit::ToolResult made = TestKit::runTool("sh", {"-c", kTaggedSourcesScript, "sh", folder, m_strPng});
        QVERIFY2(made.exitCode == 0, made.err.constData());
        const QStringList sources = QDir(folder).entryList(QDir::Files);
        // Exactly one file per job of the script.
        QCOMPARE(sources.size(), 16);

        // Started before any read, so only writes made by the reads below are recorded.
        TestKit::WriteWatch watch({folder});
        QStringList seen;
        QStringList expected;
        bool refused = false;
        for (const QString& name : sources) {
            const QString path = folder + '/' + name;
            QString title;
            // Every reading road runs inside the lease: both tag reads, the duration and the peak;
            // an open for writing in any of them breaks it.
            const Lease lease = underReadLease(path, [&] {
                TagModel tags;
                tags.readFrom(path);
                title = tags.title();
                TagModel().readFromCO(path);
                NativeAudioTools::duration(QUrl::fromLocalFile(path));
                NativeAudioTools::peak(path);
            });
            refused = refused || lease == Lease::Refused;
            // A broken lease is added to the line, so the comparison below names the file it
            // happened to.
            seen << name + ": " + title + (lease == Lease::Broken ? ", lease broken" : "");
            expected << name + ": Read";
        }
        // Checked before the skip, so a drive without leases still has its writes checked through
        // the watch.
        QCOMPARE(watch.writes().join("; "), QString());
        QCOMPARE(seen.join("; "), expected.join("; "));
        if (refused)
            QSKIP("the drive keeps no leases");
    }

    // Containers TagLib cannot read come through the media layer, an attached cover included.
    void testVideo()
    {
        // Every container gets title and artist through ffmpeg's -metadata; only mkv gets an
        // attached cover, so the others must read no image.
        for (const QString& suffix : QStringList{"mkv", "webm", "mp4", "mov"}) {
            const QString path = m_dir.filePath("video." + suffix);
            QStringList args{"-f", "lavfi", "-i", "testsrc=s=64x48:d=1", "-f", "lavfi", "-i", "sine=d=1"};
            // WebM needs the VP8 and Opus encoders; the other containers take ffmpeg's default
            // codecs.
            if (suffix == "webm")
                args << "-c:v"
                     << "libvpx"
                     << "-c:a"
                     << "libopus";
            if (suffix == "mkv")
                args << "-attach" << m_strJpeg << "-metadata:s:t"
                     << "mimetype=image/jpeg";
            args << "-metadata"
                 << "title=Video Title"
                 << "-metadata"
                 << "artist=Video Artist"
                 << "-shortest" << path;
            QVERIFY(MediaKit::ffmpeg(args));

            TagModel tags;
            QVERIFY(tags.readFrom(path));
            checkFields(path, {{"title", tags.title(), "Video Title"}, {"artist", tags.artist(), "Video Artist"}});
            QCOMPARE(tags.albumArtwork(), suffix == "mkv" ? QImage(m_strJpeg) : QImage());
        }
    }
};

TRELVANIC_TEST_MAIN(TestMetaTagsRead)
#include "tst_metatagsread.moc"
