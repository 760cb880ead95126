/*
 * Tests the sample conversion helpers in Util: float to signed and unsigned integers, integers
 * back to float, packing integers and floats into big- or little-endian raw bytes, in-place use
 * and count limits, and the 80-bit IEEE extended decoder. convertOne calls one float-to-int
 * converter on a single sample, chosen by enum, so data rows can pick the converter. The IEEE
 * extended and raw-to-float tests also run the sox tool through TestKit::runTool and compare
 * against the files and floats it writes, so sox must be installed for them to pass.
 */
#include "Helpers.h"
#include "TestMain.h"

#include <ZADovuzIdida/_VozIdavi/Common/Util.h>

#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

using ZADovuzIdida::Util;
using namespace VozIdaviTest;

namespace {

// Stored as int in the QTest data column and turned back into a case by convertOne.
enum FloatToInt { To8, To16, To24, To32, To8U, To16U, To24U, ToShort16 };

int convertOne(int kind, float x)
{
    // Starts at zero, so a kind that matches no case returns 0.
    int out = 0;
    switch (kind) {
    case To8:
        Util::convertFloatTo8(&x, &out, 1);
        break;
    case To16:
        Util::convertFloatTo16(&x, &out, 1);
        break;
    case To24:
        Util::convertFloatTo24(&x, &out, 1);
        break;
    case To32:
        Util::convertFloatTo32(&x, &out, 1);
        break;
    case To8U:
        Util::convertFloatTo8U(&x, &out, 1);
        break;
    case To16U:
        Util::convertFloatTo16U(&x, &out, 1);
        break;
    case To24U:
        Util::convertFloatTo24U(&x, &out, 1);
        break;
    case ToShort16: {
        short s = 0;
        // This converter writes shorts, so its result is widened into the int return value.
        Util::convertFloatToShort16(&x, &s, 1);
        out = s;
        break;
    }
    }
    return out;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int v : values)
        result.append(char(v));
    return result;
}

} // namespace

class TestConversion : public QObject
{
    Q_OBJECT

private slots:
    void testFloatToInt_data();
    void testFloatToInt();
    void testIntToFloat();
    void testIntAndRaw();
    void testInPlaceAndCounts();
    void testIeeeExtendedAgainstSoxAiff();
    void testRawToFloatAgainstSox_data();
    void testRawToFloatAgainstSox();
};

// Scaled in single precision, clipped symmetrically, rounded to the nearest step; never wrapped; NaN is silence.
void TestConversion::testFloatToInt_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<float>("input");
    QTest::addColumn<int>("expected");
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.99999 × 32768 ≈ 32767.7, which rounds to 32768 and is then clipped to 32767.
    QTest::newRow("16 0.99999") << int(To16) << 0.99999f << 32767;
    // The clip is symmetric, so -1.0 gives -32767 rather than -32768.
    QTest::newRow("16 -1") << int(To16) << -1.0f << -32767;
    // 0.5 × 32768 = 16384 exactly.
    QTest::newRow("16 0.5") << int(To16) << 0.5f << 16384;
    QTest::newRow("16 1e-6 rounds down") << int(To16) << 1e-6f << 0;
    // -0.00004 × 32768 ≈ -1.31, which rounds to the nearest step, -1.
    QTest::newRow("16 -0.00004 rounds up") << int(To16) << -0.00004f << -1;
    QTest::newRow("16 0.7 of a step rounds up") << int(To16) << 0.7f / 32768 << 1;
    QTest::newRow("16 -1.6 steps round down") << int(To16) << -1.6f / 32768 << -2;
    // Exactly half a step rounds to 1, away from zero; the 24-bit row with 2.5 steps likewise
    // gives 3.
    QTest::newRow("short16 half a step") << int(ToShort16) << 0.5f / 32768 << 1;
    QTest::newRow("8 -0.6 of a step") << int(To8) << -0.6f / 128 << -1;
    QTest::newRow("24 2.5 steps") << int(To24) << 2.5f / 8388608 << 3;
    QTest::newRow("32 -0.75 of a step") << int(To32) << -0.75f / 2147483648.0f << -1;
    QTest::newRow("16 NaN") << int(To16) << nan << 0;
    QTest::newRow("short16 -2") << int(ToShort16) << -2.0f << -32767;
    QTest::newRow("short16 NaN") << int(ToShort16) << nan << 0;
    QTest::newRow("8 -1") << int(To8) << -1.0f << -127;
    QTest::newRow("24 +1") << int(To24) << 1.0f << 8388607;
    QTest::newRow("24 NaN") << int(To24) << nan << 0;
    // 1.0 × 2^31 does not fit in an int and saturates at INT_MAX instead of wrapping.
    QTest::newRow("32 +1 saturates") << int(To32) << 1.0f << INT_MAX;
    QTest::newRow("32 +inf") << int(To32) << inf << INT_MAX;
    QTest::newRow("32 -3") << int(To32) << -3.0f << INT_MIN;
    QTest::newRow("32 NaN") << int(To32) << nan << 0;
    // Unsigned forms are offset by half the range: for 8 bits, 0.0 maps to 128 and -1 clips to 0.
    QTest::newRow("8U 0") << int(To8U) << 0.0f << 128;
    QTest::newRow("8U -2") << int(To8U) << -2.0f << 0;
    QTest::newRow("8U NaN is silence") << int(To8U) << nan << 128;
    QTest::newRow("8U 0.3 of a step below silence") << int(To8U) << -0.3f / 128 << 128;
    // -0.4 of a step rounds to 0, so the result stays at the 16-bit midpoint, 32768.
    QTest::newRow("16U 0.4 of a step below silence") << int(To16U) << -0.4f / 32768 << 32768;
    QTest::newRow("16U +1") << int(To16U) << 1.0f << 65535;
    QTest::newRow("16U NaN") << int(To16U) << nan << 32768;
    QTest::newRow("24U +1") << int(To24U) << 1.0f << 16777215;
    // For 24 bits the midpoint is 2^23, so NaN gives 8388608.
    QTest::newRow("24U NaN") << int(To24U) << nan << 8388608;
}

void TestConversion::testFloatToInt()
{
    QFETCH(int, kind);
    QFETCH(float, input);
    QFETCH(int, expected);
    QCOMPARE(convertOne(kind, input), expected);
}

// Only the low N bits of each integer count; U forms have their midpoint at 0.0.
void TestConversion::testIntToFloat()
{
    // 0x180 has low byte 0x80, which reads as -128 and so -1.0; 0x18000 likewise has 0x8000 as its
    // low 16 bits.
    const int in[] = {-128, 127, 0x180, -32768, 0x18000, 8388607, 0x7FFFFFFF, INT_MIN};
    float out[3];
    Util::convert8ToFloat(in, out, 3);
    QCOMPARE(std::vector<float>(out, out + 3), (std::vector<float>{-1.0f, 127.0f / 128.0f, -1.0f}));
    Util::convert16ToFloat(in + 3, out, 2);
    QCOMPARE(std::vector<float>(out, out + 2), (std::vector<float>{-1.0f, -1.0f}));
    Util::convert24ToFloat(in + 5, out, 1);
    // The 24-bit scale is 2^23, so the largest positive value falls one step short of 1.0.
    QCOMPARE(out[0], 8388607.0f / 8388608.0f);
    Util::convert32ToFloat(in + 6, out, 2);
    // 0x7FFFFFFF / 2^31 rounds to 1.0 in float precision, and INT_MIN gives exactly -1.0.
    QCOMPARE(std::vector<float>(out, out + 2), (std::vector<float>{1.0f, -1.0f}));

    // 2147483648u wraps to INT_MIN as an int; the 32U converter reads those bits as the unsigned
    // midpoint 2^31 and gives 0.0.
    const int u[] = {0, int(2147483648u), 65535, 128, 8388608};
    Util::convert32UToFloat(u, out, 2);
    QCOMPARE(std::vector<float>(out, out + 2), (std::vector<float>{-1.0f, 0.0f}));
    Util::convert16UToFloat(u + 2, out, 1);
    // (65535 − 32768) / 32768 = 32767/32768.
    QCOMPARE(out[0], 32767.0f / 32768.0f);
    Util::convert8UToFloat(u + 3, out, 1);
    QCOMPARE(out[0], 0.0f);
    Util::convert24UToFloat(u + 4, out, 1);
    QCOMPARE(out[0], 0.0f);
}

void TestConversion::testIntAndRaw()
{
    const int ints[] = {0x12345678, -2, -1, 0x123456};
    char out[8];
    // The false flag gives big-endian order, most significant byte first; a count of 4 bytes packs
    // one 32-bit sample.
    Util::convert32ToRaw(ints, out, 4, false);
    QCOMPARE(QByteArray(out, 4), bytes({0x12, 0x34, 0x56, 0x78}));
    Util::convert16ToRaw(ints + 1, out, 2, false);
    QCOMPARE(QByteArray(out, 2), bytes({0xFF, 0xFE}));
    // The 24-bit packer takes a byte count (6 bytes = 2 samples) and has no endian flag; its
    // output here is little-endian, least significant byte first.
    Util::convert24ToRaw(ints + 2, out, 6);
    QCOMPARE(QByteArray(out, 6), bytes({0xFF, 0xFF, 0xFF, 0x56, 0x34, 0x12}));
    const int u8[] = {0, 0x1FF};
    Util::convert8UToRaw(u8, out, 2);
    // Only the low byte of 0x1FF is kept.
    QCOMPARE(QByteArray(out, 2), bytes({0x00, 0xFF}));

    const QByteArray raw = bytes({0x12, 0x34, 0x56, 0x78});
    int back[2];
    // Here the count is in samples; true gives little-endian, so the bytes 12 34 56 78 read back
    // as 0x78563412.
    Util::convertRawTo32U(raw.constData(), back, 1, true);
    QCOMPARE(back[0], 0x78563412);
    Util::convertRawTo16U(raw.constData(), back, 2, false);
    // Big-endian 16-bit: the second sample is the bytes 0x56 0x78.
    QCOMPARE(back[1], 0x5678);
    Util::convertRawTo24U(raw.constData(), back, 1, true);
    QCOMPARE(back[0], 0x563412);

    const float floats[] = {1.0f, -0.5f};
    Util::convertFloatToFloat32(floats, out, 2, false);
    // Two floats produce eight bytes; in big-endian IEEE 754, 1.0 is 3F800000 and -0.5 is
    // BF000000.
    QCOMPARE(QByteArray(out, 8), bytes({0x3F, 0x80, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x00}));
    // Exactly 3 bytes per sample: the guard byte after the input is never read.
    float two[2];
    // Little-endian 0x400000 is 2^22, half of the 2^23 scale, so it gives 0.5; 0xC00000 is its
    // negative, -0.5.
    Util::convertRaw24ToFloat(bytes({0x00, 0x00, 0x40, 0x00, 0x00, 0xC0, 0x7F}).constData(), two, 2, true);
    QCOMPARE(std::vector<float>(two, two + 2), (std::vector<float>{0.5f, -0.5f}));
}

void TestConversion::testInPlaceAndCounts()
{
    // Float to int and back in one buffer.
    std::vector<float> samples{0.5f, -0.25f, 1.0f, -1.0f};
    // The same storage is reused because float and int have the same size here; each float must be
    // read before its slot is overwritten.
    Util::convertFloatTo16(samples.data(), reinterpret_cast<int*>(samples.data()), 4);
    const int* ints = reinterpret_cast<const int*>(samples.data());
    // -0.25 × 32768 = -8192, and 1.0 and -1.0 clip to ±32767.
    QCOMPARE(std::vector<int>(ints, ints + 4), (std::vector<int>{16384, -8192, 32767, -32767}));
    Util::convert16ToFloat(ints, samples.data(), 4);
    QCOMPARE(samples[3], -32767.0f / 32768.0f);

    // 1-byte input widened into 4-byte integers from the same start address.
    std::vector<int> buffer(4, 0);
    std::memcpy(buffer.data(), "\x01\x80\xFF\x7F", 4);
    // The bytes and the wider ints start at the same address, so the result shows every input byte
    // was read before an output int overwrote it. Bytes are unsigned: 0x80 gives 128 and 0xFF
    // gives 255.
    Util::convertRawTo8U(reinterpret_cast<char*>(buffer.data()), buffer.data(), 4);
    QCOMPARE(buffer, (std::vector<int>{1, 128, 255, 127}));

    // Counts below 1 leave the output alone; odd byte counts write whole samples only.
    char out[8];
    std::memset(out, 0x55, sizeof(out));
    const int values[] = {0x0102, 0x0304, 0x050607};
    // A negative count writes nothing, so all eight bytes keep the 0x55 fill.
    Util::convert16ToRaw(values, out, -4, true);
    QCOMPARE(QByteArray(out, 8), QByteArray(8, 0x55));
    Util::convert16ToRaw(values, out, 3, true);
    // Three bytes hold only one whole 16-bit sample, written little-endian (02 01); the leftover
    // byte and the rest are untouched.
    QCOMPARE(QByteArray(out, 4), bytes({0x02, 0x01, 0x55, 0x55}));
    std::memset(out, 0x55, sizeof(out));
    Util::convert24ToRaw(values + 2, out, 5);
    // Five bytes hold one whole 24-bit sample; the remaining two bytes keep the fill.
    QCOMPARE(QByteArray(out, 5), bytes({0x07, 0x06, 0x05, 0x55, 0x55}));
}

// The 80-bit rate of sox-written AIFF headers; zero and the infinite exponent are special.
void TestConversion::testIeeeExtendedAgainstSoxAiff()
{
    // The sign bit in the first byte makes the decoded rate negative.
    QCOMPARE(Util::convertFromIeeeExtended(bytes({0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}).constData()), -44100.0);
    QCOMPARE(Util::convertFromIeeeExtended(QByteArray(10, 0).constData()), 0.0);
    // With the all-ones exponent the result is +infinity, even though the mantissa bits are
    // non-zero.
    const double inf = Util::convertFromIeeeExtended(bytes({0x7F, 0xFF, 0x12, 0, 0, 0, 0, 0, 0, 1}).constData());
    QVERIFY(std::isinf(inf) && inf > 0);
    QTemporaryDir dir;
    for (int rate : {7350, 11025, 44100, 48000, 88200, 192000}) {
        const QString path = dir.filePath(QString("r%1.aiff").arg(rate));
        // -R makes sox's output repeatable and -n uses no input file; 1 ms of 16-bit mono is
        // enough to get a full COMM chunk.
        const auto made = TestKit::runTool(
            "sox", {"-R", "-n", "-r", QString::number(rate), "-c", "1", "-b", "16", path, "trim", "0", "0.001"});
        QCOMPARE(made.exitCode, 0);
        const QByteArray file = readAll(path);
        const int comm = file.indexOf("COMM");
        // indexOf finds the first "COMM"; it must be after offset 0 because the FORM header comes
        // first.
        QVERIFY(comm > 0);
        // COMM body: channels (2), frames (4), sample size (2), then the 10-byte rate.
        QCOMPARE(Util::convertFromIeeeExtended(file.constData() + comm + 16), double(rate));
    }
}

void TestConversion::testRawToFloatAgainstSox_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("littleEndian");
    QTest::newRow("s16 le") << 16 << true;
    QTest::newRow("s16 be") << 16 << false;
    QTest::newRow("s24 le") << 24 << true;
    QTest::newRow("s24 be") << 24 << false;
    QTest::newRow("s32 le") << 32 << true;
    QTest::newRow("s32 be") << 32 << false;
    // The endian flag means nothing for single bytes; the row only gives sox a value for -L.
    QTest::newRow("u8") << 8 << true;
}

// Bit for bit equal to sox's integer to f32 conversion (32 bits within 1e-7: sox rounds to 25 bits first).
void TestConversion::testRawToFloatAgainstSox()
{
    QFETCH(int, bits);
    QFETCH(bool, littleEndian);
    QTemporaryDir dir;
    const QString raw = dir.filePath("in.raw");
    const QString ref = dir.filePath("ref.f32");
    const QString encoding = bits == 8 ? "unsigned-integer" : "signed-integer";
    const QStringList format{
        "-r", "8000", "-c", "1", "-b", QString::number(bits), "-e", encoding, littleEndian ? "-L" : "-B"};
    // -D turns off dithering so the raw samples are fixed, and volume 0.99 keeps the sine below
    // full scale.
    auto made =
        TestKit::runTool("sox", QStringList{"-D", "-n"} + format +
                                    QStringList{"-t", "raw", raw, "synth", "0.05", "sine", "440", "vol", "0.99"});
    QCOMPARE(made.exitCode, 0);
    // sox reads the same raw format back and writes its own float version as the reference.
    made = TestKit::runTool("sox", QStringList{"-t", "raw"} + format + QStringList{raw, "-t", "f32", ref});
    QCOMPARE(made.exitCode, 0);

    const QByteArray input = readAll(raw);
    const QByteArray reference = readAll(ref);
    const int n = input.size() / (bits / 8);
    QCOMPARE(reference.size(), n * 4);
    // 0.05 s at 8000 Hz gives 400 samples, so a short or empty sox output fails here.
    QVERIFY(n >= 400);
    std::vector<float> ours(n);
    if (bits == 8) {
        std::vector<int> ints(n);
        // There is no direct raw 8-bit to float converter, so the bytes go to unsigned ints first,
        // then to float.
        Util::convertRawTo8U(input.constData(), ints.data(), n);
        Util::convert8UToFloat(ints.data(), ours.data(), n);
    } else if (bits == 16) {
        Util::convertRaw16ToFloat(input.constData(), ours.data(), n, littleEndian);
    } else if (bits == 24) {
        Util::convertRaw24ToFloat(input.constData(), ours.data(), n, littleEndian);
    } else {
        Util::convertRaw32ToFloat(input.constData(), ours.data(), n, littleEndian);
    }
    // sox's f32 output is read as host-order floats.
    const float* expected = reinterpret_cast<const float*>(reference.constData());
    for (int i = 0; i < n; ++i)
        QVERIFY2(bits == 32 ? std::fabs(ours[i] - expected[i]) <= 1e-7f : ours[i] == expected[i],
                 qPrintable(QString("sample %1: %2 != %3").arg(i).arg(ours[i]).arg(expected[i])));
}

TRELVANIC_TEST_MAIN(TestConversion)
#include "tst_conversion.moc"
