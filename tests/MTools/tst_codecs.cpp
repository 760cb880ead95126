/*
 * Tests the MTools codecs against outside references. Base64 and Base32 are checked against the
 * RFC 4648 vectors, against Python's base64 module and with exact-size buffers. The UTF-16BE
 * conversions of QByteArrayExtensions are checked against worked surrogate pairs and glibc iconv,
 * phpCompress against zlib's uncompress, and file names and local file URLs against Python's
 * surrogateescape and urllib. Each random sample comes from a seeded QRandomGenerator, so every
 * run draws the same data. Python runs as a separate process through TestKit::runTool, and its
 * printed lines are matched to the inputs by position. The iconv and zlib helpers return an error
 * text in place of data, so a failing call shows up in the QCOMPARE output.
 */
#include <MTools/Base32.h>
#include <MTools/Base64.h>
#include <MTools/FileNameCodec.h>
#include <MTools/LocalFileUrl.h>
#include <MTools/PhpCompress.h>
#include <MTools/QByteArrayExtensions.h>

#include "TestMain.h"
#include "Tools.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QUrl>

#include <iconv.h>
#include <zlib.h>

#include <vector>

using namespace MTools;

namespace {

// Lets expected outputs be written as hex digits and turned into raw bytes.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Draws each byte from 0 to 255, zero included, from the caller's generator, so a seeded generator
// gives the same bytes on each run.
QByteArray randomBytes(QRandomGenerator& random, int length)
{
    QByteArray bytes(length, '\0');
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// UTF-16BE bytes of a UTF-8 text by glibc's iconv.
QByteArray iconvUtf16be(const QByteArray& utf8)
{
    // On failure the caller gets a readable message in place of bytes, so its comparison fails and
    // shows that text. The output buffer allows four bytes per UTF-8 byte plus four, which is more
    // than UTF-16 needs: a one-byte UTF-8 character grows to two bytes, and a four-byte one stays
    // at four. The input is copied because iconv advances a non-const pointer into it.
    iconv_t cd = iconv_open("UTF-16BE", "UTF-8");
    if (cd == iconv_t(-1))
        return "iconv_open failed";
    QByteArray in = utf8;
    QByteArray out(utf8.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1))
        return "iconv failed";
    // iconv counts outLeft down as it writes, so the bytes produced are the buffer size minus what
    // is left.
    out.truncate(out.size() - int(outLeft));
    return out;
}

QByteArray zlibUncompress(const QByteArray& stream, int expectedSize)
{
    // The 16 spare bytes let a stream that inflates to slightly more than expected still decode,
    // so the comparison shows the longer data. Output far beyond that comes back as a zlib error
    // text instead.
    QByteArray out(expectedSize + 16, '\0');
    uLongf outLength = uLongf(out.size());
    const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &outLength,
                              reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size()));
    if (rc != Z_OK)
        return "zlib error " + QByteArray::number(rc);
    out.truncate(int(outLength));
    return out;
}

// Base32 decoding through the free function into an exact heap buffer, so the sanitizer sees any overrun.
QByteArray decodeExact(const QByteArray& text, uint64_t outputLength)
{
    // The vectors are exactly as large as the input and the requested output, and the count the
    // function returns sets the length of the result.
    std::vector<uint8_t> input(text.begin(), text.end());
    std::vector<uint8_t> output(outputLength);
    const uint64_t produced = base32_decode(output.data(), output.size(), input.data(), input.size());
    return QByteArray(reinterpret_cast<const char*>(output.data()), int(produced));
}

} // namespace

class TestCodecs : public QObject
{
    Q_OBJECT

private slots:
    void testRfc4648_data();
    void testRfc4648();
    void testBase32Bounds();
    void testBase32Rejects_data();
    void testBase32Rejects();
    void testBase32AgainstPython();
    void testUtf16Rfc2781();
    void testUtf16AgainstIconv();
    void testLatin1Fields();
    void testPhpCompress();
    void testFileNames_data();
    void testFileNames();
};

// Each row pairs a plain text with its Base64 and Base32 forms, and the prefixes of "foobar" cover
// every padding length. For example, "f" is 0x66, bits 01100110. Its 5-bit groups 01100 (12) and
// 11000 (24, the last two bits filled with zeros) map to M and Y, and six "=" complete the
// eight-character block.
void TestCodecs::testRfc4648_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QString>("base64");
    QTest::addColumn<QString>("base32");
    QTest::newRow("empty") << QByteArray() << ""
                           << "";
    QTest::newRow("f") << QByteArray("f") << "Zg=="
                       << "MY======";
    QTest::newRow("fo") << QByteArray("fo") << "Zm8="
                        << "MZXQ====";
    QTest::newRow("foo") << QByteArray("foo") << "Zm9v"
                         << "MZXW6===";
    QTest::newRow("foob") << QByteArray("foob") << "Zm9vYg=="
                          << "MZXW6YQ=";
    QTest::newRow("fooba") << QByteArray("fooba") << "Zm9vYmE="
                           << "MZXW6YTB";
    QTest::newRow("foobar") << QByteArray("foobar") << "Zm9vYmFy"
                            << "MZXW6YTBOI======";
}

void TestCodecs::testRfc4648()
{
    QFETCH(QByteArray, plain);
    QFETCH(QString, base64);
    QFETCH(QString, base32);
    // Each plain text is also read as Latin-1, so the QString overloads must give the same results
    // as the byte-array ones.
    const QString latin = QString::fromLatin1(plain);
    QCOMPARE(Base64::codeQByteArray(plain), base64);
    QCOMPARE(Base64::decodeQByteArray(base64), plain);
    QCOMPARE(Base64::codeLatin1(latin), base64);
    QCOMPARE(Base64::decodeLatin1(base64), latin);
    QCOMPARE(Base32::codeQByteArray(plain), base32);
    QCOMPARE(Base32::decodeQByteArray(base32), plain);
    // Lower-case Base32 must decode to the same bytes.
    QCOMPARE(Base32::decodeQByteArray(base32.toLower()), plain);
    QCOMPARE(Base32::codeLatin1(latin), base32);
    QCOMPARE(Base32::decodeLatin1(base32.toLower()), latin);
}

// The free functions never read past the input nor write past the output (the sanitizer watches exact buffers).
void TestCodecs::testBase32Bounds()
{
    // One byte fills 2 of a block's 8 characters, so 6 pads follow. Six bytes take two 5-byte
    // blocks, so 16 characters. Seven characters are no whole block, so the decoder asks for no
    // space. Bit group 1 of 0xFF is its last three set bits plus two zero fill bits: 11100, or
    // 0x1C.
    QCOMPARE(base32_encoder_output_padding_size(1), uint64_t(6));
    QCOMPARE(base32_encoder_buffer_size(6), uint64_t(16));
    QCOMPARE(base32_decoder_buffer_size(7), uint64_t(0));
    const std::vector<uint8_t> single = {0xFF};
    QCOMPARE(int(base32_encoder_encode_bits(1, single.data(), single.size())), 0x1C);

    // A 4-byte output must receive only the first four characters, and its exact size lets the
    // sanitizer catch any write of a fifth.
    const std::vector<uint8_t> foobar = {'f', 'o', 'o', 'b', 'a', 'r'};
    std::vector<uint8_t> shortOutput(4);
    base32_encode(shortOutput.data(), shortOutput.size(), foobar.data(), foobar.size());
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(shortOutput.data()), 4), QByteArray("MZXW"));
    QCOMPARE(decodeExact("MZXW6YTBOI======", 6), QByteArray("foobar"));
    // Asking for 3 or 0 bytes checks that decoding stops at the output size and reports only what
    // it wrote.
    QCOMPARE(decodeExact("MZXW6YTBOI======", 3), QByteArray("foo"));
    QCOMPARE(decodeExact("MZXW6YTBOI======", 0), QByteArray());

    QRandomGenerator random(4648);
    // Lengths 0 to 64 cover every remainder modulo 5, so each padding shape is met. The free
    // functions and the Base32 class must agree on each one, and decoding into the size the
    // decoder asks for must return the input.
    for (int length = 0; length <= 64; ++length) {
        const QByteArray data = randomBytes(random, length);
        std::vector<uint8_t> input(data.begin(), data.end());
        std::vector<uint8_t> text(base32_encoder_buffer_size(input.size()));
        base32_encode(text.data(), text.size(), input.data(), input.size());
        const QByteArray encoded(reinterpret_cast<const char*>(text.data()), int(text.size()));
        QCOMPARE(Base32::codeQByteArray(data), QString::fromLatin1(encoded));
        QCOMPARE(decodeExact(encoded, base32_decoder_buffer_size(uint64_t(encoded.size()))), data);
    }
}

// The alphabet has only the digits 2 to 7. A block may start padding only after 2, 4, 5 or 7
// characters, so padding that starts at character 1, 2, 4 or 7 is refused. Short blocks, foreign
// characters and letters after padding or after a padded block are refused as well.
void TestCodecs::testBase32Rejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("seven characters") << "MZXW6YT";
    QTest::newRow("digit 1") << "MZXW6YT1";
    QTest::newRow("digit 8") << "8ZXW6YTB";
    QTest::newRow("space") << "MZXW YTB";
    QTest::newRow("non-Latin-1 letter") << QString::fromUtf8("MZXW\xE2\x82\xACYTB");
    QTest::newRow("pad at 1") << "========";
    QTest::newRow("pad at 2") << "M=======";
    QTest::newRow("pad at 4") << "MZX=====";
    QTest::newRow("pad at 7") << "MZXW6Y==";
    QTest::newRow("letter after pad") << "MY=A====";
    QTest::newRow("pad in first block") << "MY======MZXW6YQ=";
    QTest::newRow("invalid in second block") << "MZXW6YTB!I======";
}

void TestCodecs::testBase32Rejects()
{
    QFETCH(QString, text);
    // A refused text must give an empty result on all three paths. The free function gets 64 bytes
    // of output, so no row fails just for lack of space.
    QCOMPARE(Base32::decodeQByteArray(text), QByteArray());
    QCOMPARE(Base32::decodeLatin1(text), QString());
    QCOMPARE(decodeExact(text.toLatin1(), 64), QByteArray());
}

void TestCodecs::testBase32AgainstPython()
{
    // Sixty random byte strings of 0 to 39 bytes go to Python as hex arguments. An empty string
    // prints an empty line. The final newline leaves one extra empty element after the split,
    // which the size check allows.
    QRandomGenerator random(2781);
    QStringList samples;
    QList<QByteArray> data;
    for (int i = 0; i < 60; ++i) {
        data << randomBytes(random, int(random.bounded(40)));
        samples << QString::fromLatin1(data.last().toHex());
    }
    const QString script = QStringLiteral("import base64, sys\n"
                                          "for h in sys.argv[1:]:\n"
                                          "    print(base64.b32encode(bytes.fromhex(h)).decode())\n");
    const TestKit::ToolResult result = TestKit::runTool("/usr/bin/python3", QStringList{"-c", script} + samples);
    QCOMPARE(result.exitCode, 0);
    const QList<QByteArray> lines = result.out.split('\n');
    QVERIFY(lines.size() >= data.size());
    for (int i = 0; i < data.size(); ++i) {
        QCOMPARE(Base32::codeQByteArray(data[i]), QString::fromLatin1(lines[i]));
        QCOMPARE(Base32::decodeQByteArray(QString::fromLatin1(lines[i])), data[i]);
    }
}

void TestCodecs::testUtf16Rfc2781()
{
    // U+12345 minus 0x10000 is 0x02345. Its top ten bits, 0x008, are added to 0xD800 to give D808,
    // and its low ten bits, 0x345, are added to 0xDC00 to give DF45.
    QCOMPARE(QByteArrayExtensions::convertFromQString(QString::fromUcs4(U"\U00010000")), hex("D800DC00"));
    QCOMPARE(QByteArrayExtensions::convertFromQString(QString::fromUcs4(U"\U00012345")), hex("D808DF45"));
    const QString mixed = QString::fromUtf8("A\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E");
    QCOMPARE(QByteArrayExtensions::convertFromQString(mixed), hex("004100E920ACD834DD1E"));
    QCOMPARE(QByteArrayExtensions::convertToQString(hex("004100E920ACD834DD1E")), mixed);
    // codeQString Base64-encodes the UTF-16BE bytes, while codeLatin1 encodes one byte per
    // character. So "A" becomes 00 41, giving "AEE=", against 41, giving "QQ==".
    QCOMPARE(Base64::codeQString(mixed), QStringLiteral("AEEA6SCs2DTdHg=="));
    QCOMPARE(Base64::decodeQString(QStringLiteral("AEEA6SCs2DTdHg==")), mixed);
    QCOMPARE(Base64::codeQString(QStringLiteral("A")), QStringLiteral("AEE="));
    QCOMPARE(Base64::codeLatin1(QStringLiteral("A")), QStringLiteral("QQ=="));
    // An odd last byte is the high half of the last unit.
    QCOMPARE(QByteArrayExtensions::convertToQString(hex("004142")), QString::fromUtf16(u"A\u4200"));
}

void TestCodecs::testUtf16AgainstIconv()
{
    // Draws two hundred strings of 1 to 23 code points. About one in four lies above U+FFFF, so
    // surrogate pairs occur. Values in the surrogate range are drawn again, since they are no
    // characters that UTF-8 can carry.
    QRandomGenerator random(16);
    for (int i = 0; i < 200; ++i) {
        std::u32string codePoints;
        const int length = int(random.bounded(1, 24));
        for (int k = 0; k < length; ++k) {
            char32_t cp;
            do {
                cp = random.bounded(4) == 0 ? char32_t(random.bounded(0x10000, 0x110000))
                                            : char32_t(random.bounded(1, 0x10000));
            } while (cp >= 0xD800 && cp <= 0xDFFF);
            codePoints += cp;
        }
        const QString text = QString::fromUcs4(codePoints.data(), int(codePoints.size()));
        // The expected bytes come from iconv working on the UTF-8 form, independent of Qt and of
        // the code under test.
        const QByteArray expected = iconvUtf16be(text.toUtf8());
        QCOMPARE(QByteArrayExtensions::convertFromQString(text), expected);
        QCOMPARE(QByteArrayExtensions::convertToQString(expected), text);
    }
}

// Zero bytes are kept in fields but end the Latin-1 decoders.
void TestCodecs::testLatin1Fields()
{
    const char field[] = {0x41, 0x00, '\xE9', 0x00};
    // arrToString maps each byte to the Latin-1 character of the same value over the whole given
    // length, zeros included. A length of 0 or a null pointer yields a null QString.
    QCOMPARE(QByteArrayExtensions::arrToString(field, 4), QString::fromUtf16(u"A\0\u00E9\0", 4));
    QCOMPARE(QByteArrayExtensions::arrToString(field, 0), QString());
    QCOMPARE(QByteArrayExtensions::arrToString(nullptr, 5), QString());

    const QByteArray withZero("ab\0cd", 5);
    // For example, "ab\0cd" comes back from Base64's Latin-1 decoder as just "ab".
    QCOMPARE(Base64::decodeLatin1(Base64::codeQByteArray(withZero)), QStringLiteral("ab"));
    QCOMPARE(Base32::decodeQByteArray(Base32::codeQByteArray(withZero)), withZero);
    QCOMPARE(Base32::decodeLatin1(Base32::codeQByteArray(withZero)), QStringLiteral("ab"));
}

void TestCodecs::testPhpCompress()
{
    // Empty input gives empty output, not an empty zlib stream. The known inputs pin the output:
    // the whole stream for "hello", and the four-byte Adler-32 trailer for "Wikipedia".
    QCOMPARE(phpCompress(QByteArray()), QByteArray());
    QCOMPARE(phpCompress("hello"), hex("78DACB48CDC9C90700062C0215"));
    QCOMPARE(phpCompress("Wikipedia").right(4), hex("11E60398"));
    QRandomGenerator random(1950);
    for (int i = 0; i < 40; ++i) {
        // Even rounds repeat one tenth of the data ten times so it compresses well, and odd rounds
        // stay random. Either way the stream must begin with 78 DA and inflate back through zlib's
        // own uncompress.
        QByteArray data = randomBytes(random, int(random.bounded(100, 5000)));
        if (i % 2 == 0)
            data = data.left(data.size() / 10).repeated(10);
        const QByteArray stream = phpCompress(data);
        QCOMPARE(stream.left(2), hex("78DA"));
        QCOMPARE(zlibUncompress(stream, data.size()), data);
    }
}

TRELVANIC_TEST_MAIN(TestCodecs)
#include "tst_codecs.moc"

// File names of several scripts and bytes that are no UTF-8 (lone, cut short, overlong, surrogates, past U+10FFFF),
// with what Python makes of them: the text its surrogateescape decodes (hex of UTF-16BE) and the file URL.
void TestCodecs::testFileNames_data()
{
    // The expected columns come from Python, an implementation independent of Qt. In random names,
    // NUL becomes 0x01 and "/" becomes "_", since neither can occur inside one file name.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("utf16be");
    QTest::addColumn<QByteArray>("url");
    QList<QPair<const char*, QByteArray>> rows = {
        {"ASCII", "plain #1%.wav"},
        {"Latin, CJK, Cyrillic, Arabic", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xD0\x9F\xD1\x8F \xD8\xB9\xD8\xB1"},
        {"BOM, four bytes", "\xEF\xBB\xBF\xF0\x9F\x93\xA9"},
        {"lone E9", "caf\xE9.mp3"},
        {"lone 80 and FF", "\x80\xFF"},
        {"cut at the end", "cut \xE2\x82"},
        {"cut inside", "\xE2\x82 \xF0\x9F\x93"},
        {"overlong", "\xC0\xAF \xE0\x80\xAF \xF0\x80\x80\xAF"},
        {"surrogates", "\xED\xA0\x80 \xED\xB3\xA9"},
        {"past U+10FFFF", "\xF4\x90\x80\x80 \xF5\x80\x80\x80"},
        {"mixed", "\xC3\xA9\xE9\xC3"}};
    QRandomGenerator random(3629);
    for (int i = 0; i < 40; ++i)
        rows.append(
            {"random", randomBytes(random, int(random.bounded(1, 24))).replace('\0', '\x01').replace('/', '_')});
    // For each hex argument the script prints one line with two fields: the UTF-16BE hex of the
    // surrogateescape decoding, and the file URL under /tmp. quote_from_bytes percent-encodes
    // spaces, so the first and last space-separated fields are those two values even for names
    // with spaces.
    const QString script =
        QStringLiteral("import sys, urllib.parse\n"
                       "for h in sys.argv[1:]:\n"
                       "    b = bytes.fromhex(h)\n"
                       "    print(b.decode('utf-8', 'surrogateescape').encode('utf-16-be', 'surrogatepass').hex(),\n"
                       "          'file://' + urllib.parse.quote_from_bytes(b'/tmp/' + b))\n");
    QStringList arguments{"-c", script};
    for (const auto& row : qAsConst(rows))
        arguments << QString::fromLatin1(row.second.toHex());
    // lines.value returns an empty line for a missing one, so short Python output shows up as
    // failed comparisons.
    const QList<QByteArray> lines = TestKit::runTool("/usr/bin/python3", arguments).out.split('\n');
    for (int i = 0; i < rows.size(); ++i)
        QTest::addRow("%s %d", rows[i].first, i)
            << rows[i].second << lines.value(i).split(' ').first() << lines.value(i).split(' ').last();
}

// The names decode as Python does, and back to the same bytes, whole and in chunks; their URLs name the same bytes
// both ways, and are Qt's own for valid UTF-8.
void TestCodecs::testFileNames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, utf16be);
    QFETCH(QByteArray, url);
    // Each byte that is no UTF-8 must become the same surrogate unit Python's surrogateescape
    // gives, and encodeName must turn the name back into the original bytes.
    const QString name = QFile::decodeName(bytes);
    QByteArray units;
    // Builds UTF-16BE by hand, the high byte then the low byte of each unit, to compare with
    // Python's hex.
    for (const QChar unit : name)
        units += char(unit.unicode() >> 8) + QByteArray(1, char(unit.unicode() & 0xFF));
    QCOMPARE(units.toHex(), utf16be);
    QCOMPARE(QFile::encodeName(name), bytes);
    // Qt lists a file only when decoding its name leaves nothing held or invalid.
    QTemporaryDir dir;
    // The file is created through a decoded path, so creating it must restore the exact bytes.
    // Listing the folder must then give exactly that one name.
    QVERIFY(TestKit::writeFile(QFile::decodeName(QFile::encodeName(dir.path()) + '/' + bytes), "x"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    QTextCodec* codec = QTextCodec::codecForLocale();
    // Tries every split point, including ones inside a multi-byte sequence or between escaped
    // bytes. The two parts, fed through one QTextDecoder, must join to the whole name.
    for (int cut = 1; cut < bytes.size(); ++cut) {
        // A cut sequence waits for the next chunk; the closing "/" ends one cut at the very end.
        QTextDecoder decoder(codec);
        const QString head = decoder.toUnicode(bytes.left(cut));
        QCOMPARE(head + decoder.toUnicode(bytes.mid(cut) + '/'), name + '/');
    }
    // The same holds for the encoder, whose cuts may split a surrogate pair between calls.
    for (int cut = 1; cut < name.size(); ++cut) {
        QTextEncoder encoder(codec);
        const QByteArray head = encoder.fromUnicode(name.left(cut));
        QCOMPARE(head + encoder.fromUnicode(name.mid(cut)), bytes);
    }

    const QString path = "/tmp/" + name;
    // Python's URL must map to the same path, fromPath must percent-encode the raw bytes, and
    // toPath must undo fromPath.
    QCOMPARE(LocalFileUrl::toPath(QUrl(QString::fromLatin1(url))), path);
    QCOMPARE(QByteArray::fromPercentEncoding(LocalFileUrl::fromPath(path).toEncoded()), "file:///tmp/" + bytes);
    QCOMPARE(LocalFileUrl::toPath(LocalFileUrl::fromPath(path)), path);
    // A UTF-8 round trip keeps exactly the names that are valid UTF-8, and only for those must the
    // URL equal Qt's own.
    if (QString::fromUtf8(bytes).toUtf8() == bytes)
        QCOMPARE(LocalFileUrl::fromPath(path), QUrl::fromLocalFile(path));
}
