/*
 * Converts PCM sample buffers between floats in [-1, 1], plain ints and packed raw bytes of one to
 * four bytes in either byte order, and decodes 80-bit extended numbers. Float to int scales by
 * 2^(bits-1), then clips and rounds; the unsigned forms add 1 before scaling, so the middle of the
 * range is silence. Int to float moves the sample into the top bits of a 32-bit word and scales by
 * 2^-31, so every width lands on the same range with one routine. Raw bytes are read without sign
 * extension; the shift to the top restores the sign.
 */
#include <ZADovuzIdida/_VozIdavi/Common/Util.h>

#include <QtEndian>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ZADovuzIdida {

namespace {

// 2^-31, which maps the full signed 32-bit range onto [-1, 1).
const float kScale31 = 1.0f / 2147483648.0f;

// The nearest integer, halves away from zero: exact in double precision for every float within the int range.
inline int nearest(float value) { return static_cast<int>(double(value) + std::copysign(0.5, double(value))); }

// Clipped and rounded to the nearest step; NaN gives silence.
inline int clipRound(float product, float lowest, float highest, int silence)
{
    if (std::isnan(product))
        return silence;
    if (product < lowest)
        product = lowest;
    if (product > highest)
        product = highest;
    return nearest(product);
}

template <typename Convert> inline void floatToInt(const float* in, int* out, int n, Convert convert)
{
    for (int i = n - 1; i >= 0; --i)
        out[i] = convert(in[i]);
}

// The low bits of a sample moved to the top of a 32-bit word, as a float in [-1, 1].
inline float topToFloat(std::uint32_t top) { return static_cast<float>(static_cast<std::int32_t>(top)) * kScale31; }

template <int Bits, bool Unsigned> inline void intToFloat(const int* in, float* out, int n)
{
    for (int i = n - 1; i >= 0; --i) {
        // For 16 bits, 0x7FFF becomes 0x7FFF0000, about 0.99997. An int of -1 becomes 0xFFFF0000,
        // that is -65536, giving -1/32768. Bits above the sample width are shifted out, so they do
        // not matter.
        std::uint32_t top = static_cast<std::uint32_t>(in[i]) << (32 - Bits);
        if (Unsigned)
            top ^= 0x80000000u;
        out[i] = topToFloat(top);
    }
}

inline unsigned char byteAt(const char* p, int i) { return static_cast<unsigned char>(p[i]); }

// The value of `width` bytes at p, least significant first when littleEndian.
inline std::uint32_t rawValue(const char* p, int width, bool littleEndian)
{
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | byteAt(p, littleEndian ? width - 1 - i : i);
    return value;
}

inline void storeRaw(std::uint32_t value, char* p, int width, bool littleEndian)
{
    for (int i = 0; i < width; ++i)
        p[littleEndian ? i : width - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

template <int Width> inline void intToRaw(const int* in, char* out, int nBytes, bool littleEndian)
{
    // Trailing bytes that do not make a whole sample are left untouched: 7 bytes at width 2 write
    // 3 samples.
    const int n = nBytes / Width;
    for (int i = 0; i < n; ++i)
        storeRaw(static_cast<std::uint32_t>(in[i]), out + i * Width, Width, littleEndian);
}

template <int Width> inline void rawToInt(const char* in, int* out, int n, bool littleEndian)
{
    // In place with width 1, out[i] covers bytes 4i to 4i+3. Those are at or after byte i, and
    // every later byte was already read by an earlier iteration.
    for (int i = n - 1; i >= 0; --i)
        out[i] = static_cast<int>(rawValue(in + i * Width, Width, littleEndian));
}

} // namespace

int Util::convertFloatTo8(const float* in, int* out, int n)
{
    // 0.5 gives 64, and 1.0 gives 128, which is clipped to 127. -1.0 gives -128, clipped to -127,
    // so both ends are symmetric.
    floatToInt(in, out, n, [](float x) { return clipRound(x * 128.0f, -127.0f, 127.0f, 0); });
    return 0;
}

int Util::convertFloatTo16(const float* in, int* out, int n)
{
    floatToInt(in, out, n, [](float x) { return clipRound(x * 32768.0f, -32767.0f, 32767.0f, 0); });
    return 0;
}

int Util::convertFloatToShort16(const float* in, short* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<short>(clipRound(in[i] * 32768.0f, -32767.0f, 32767.0f, 0));
    return 0;
}

int Util::convertFloatTo24(const float* in, int* out, int n)
{
    // Same pattern as 8 and 16 bits, with 2^23 steps: 0.25 gives 2097152.
    floatToInt(in, out, n, [](float x) { return clipRound(x * 8388608.0f, -8388607.0f, 8388607.0f, 0); });
    return 0;
}

int Util::convertFloatTo32(const float* in, int* out, int n)
{
    // 2147483647 is not a float: compare against 2^31 and saturate instead of casting.
    floatToInt(in, out, n, [](float x) {
        // Unlike the narrower widths, -1.0 reaches INT_MIN here rather than stopping one step
        // above it.
        const float product = x * 2147483648.0f;
        if (std::isnan(product))
            return 0;
        if (product >= 2147483648.0f)
            return INT_MAX;
        if (product <= -2147483648.0f)
            return INT_MIN;
        return nearest(product);
    });
    return 0;
}

int Util::convertFloatTo8U(const float* in, int* out, int n)
{
    // -1 gives 0, 0 gives 128 and 1 gives 256, which is clipped to 255. NaN gives 128, the
    // midpoint.
    floatToInt(in, out, n, [](float x) { return clipRound((x + 1.0f) * 128.0f, 0.0f, 255.0f, 128); });
    return 0;
}

int Util::convertFloatTo16U(const float* in, int* out, int n)
{
    // 0.0 gives 32768; NaN gives the same midpoint.
    floatToInt(in, out, n, [](float x) { return clipRound((x + 1.0f) * 32768.0f, 0.0f, 65535.0f, 32768); });
    return 0;
}

int Util::convertFloatTo24U(const float* in, int* out, int n)
{
    floatToInt(in, out, n, [](float x) { return clipRound((x + 1.0f) * 8388608.0f, 0.0f, 16777215.0f, 8388608); });
    return 0;
}

int Util::convert8ToFloat(const int* in, float* out, int n)
{
    // -128 gives exactly -1.0 and 127 gives 127/128.
    intToFloat<8, false>(in, out, n);
    return 0;
}

int Util::convert16ToFloat(const int* in, float* out, int n)
{
    intToFloat<16, false>(in, out, n);
    return 0;
}

int Util::convert24ToFloat(const int* in, float* out, int n)
{
    intToFloat<24, false>(in, out, n);
    return 0;
}

int Util::convert32ToFloat(const int* in, float* out, int n)
{
    intToFloat<32, false>(in, out, n);
    return 0;
}

int Util::convert8UToFloat(const int* in, float* out, int n)
{
    // 0 gives -1.0, 128 gives 0.0 and 255 gives 127/128.
    intToFloat<8, true>(in, out, n);
    return 0;
}

int Util::convert16UToFloat(const int* in, float* out, int n)
{
    intToFloat<16, true>(in, out, n);
    return 0;
}

int Util::convert24UToFloat(const int* in, float* out, int n)
{
    intToFloat<24, true>(in, out, n);
    return 0;
}

int Util::convert32UToFloat(const int* in, float* out, int n)
{
    intToFloat<32, true>(in, out, n);
    return 0;
}

int Util::convert8UToRaw(const int* in, char* out, int n)
{
    // One byte per sample, so byte order does not matter and n counts bytes as well as samples.
    intToRaw<1>(in, out, n, true);
    return 0;
}

int Util::convert16ToRaw(const int* in, char* out, int nBytes, bool littleEndian)
{
    intToRaw<2>(in, out, nBytes, littleEndian);
    return 0;
}

int Util::convert24ToRaw(const int* in, char* out, int nBytes)
{
    // 0x123456 is stored as 0x56 0x34 0x12.
    intToRaw<3>(in, out, nBytes, true);
    return 0;
}

int Util::convert32ToRaw(const int* in, char* out, int nBytes, bool littleEndian)
{
    intToRaw<4>(in, out, nBytes, littleEndian);
    return 0;
}

int Util::convertRawTo8U(const char* in, int* out, int n)
{
    // Each byte becomes 0 to 255 with no sign; whether it is signed is decided by the later float
    // conversion.
    rawToInt<1>(in, out, n, true);
    return 0;
}

int Util::convertRawTo16U(const char* in, int* out, int n, bool littleEndian)
{
    rawToInt<2>(in, out, n, littleEndian);
    return 0;
}

int Util::convertRawTo24U(const char* in, int* out, int n, bool littleEndian)
{
    rawToInt<3>(in, out, n, littleEndian);
    return 0;
}

int Util::convertRawTo32U(const char* in, int* out, int n, bool littleEndian)
{
    rawToInt<4>(in, out, n, littleEndian);
    return 0;
}

int Util::convertRaw16ToFloat(const char* in, float* out, int n, bool littleEndian)
{
    // Apart buffers of little-endian values, the usual case, in a loop the compiler can vectorize; the same values.
    const char* outBytes = reinterpret_cast<const char*>(out);
    // The fast path needs buffers that do not overlap. qFromLittleEndian sign-extends, so it
    // yields the same floats as the byte-wise loop below. Overlapping buffers, such as in == out,
    // take the backward loop.
    if (littleEndian && (outBytes + 4 * qint64(n) <= in || in + 2 * qint64(n) <= outBytes)) {
        for (int i = 0; i < n; ++i) {
            const qint16 value = qFromLittleEndian<qint16>(in + 2 * i);
            out[i] = topToFloat(std::uint32_t(std::int32_t(value)) << 16);
        }
        return 0;
    }
    for (int i = n - 1; i >= 0; --i)
        out[i] = topToFloat(rawValue(in + 2 * i, 2, littleEndian) << 16);
    return 0;
}

int Util::convertRaw24ToFloat(const char* in, float* out, int n, bool littleEndian)
{
    for (int i = n - 1; i >= 0; --i)
        out[i] = topToFloat(rawValue(in + 3 * i, 3, littleEndian) << 8);
    return 0;
}

int Util::convertRaw32ToFloat(const char* in, float* out, int n, bool littleEndian)
{
    for (int i = n - 1; i >= 0; --i)
        out[i] = topToFloat(rawValue(in + 4 * i, 4, littleEndian));
    return 0;
}

int Util::convertFloatToFloat32(const float* in, void* out, int n, bool littleEndian)
{
    if (n < 1)
        return 0;
    char* bytes = static_cast<char*>(out);
    for (int i = 0; i < n; ++i) {
        std::uint32_t bits;
        // memcpy takes the float's bit pattern without aliasing the float through an integer
        // pointer.
        std::memcpy(&bits, in + i, 4);
        // With littleEndian true, the least significant byte comes first whatever the host order.
        storeRaw(bits, bytes + 4 * i, 4, littleEndian);
    }
    return 0;
}

double Util::convertFromIeeeExtended(const char* bytes)
{
    // Byte 0 holds the sign in its top bit and the 15-bit exponent, biased by 16383, spread over
    // bytes 0 and 1. A 64-bit mantissa with an explicit integer bit follows as two big-endian
    // 32-bit halves.
    const int exponent = ((byteAt(bytes, 0) & 0x7F) << 8) | byteAt(bytes, 1);
    const std::uint32_t hiMantissa = rawValue(bytes + 2, 4, false);
    const std::uint32_t loMantissa = rawValue(bytes + 6, 4, false);
    double result;
    if (exponent == 0 && hiMantissa == 0 && loMantissa == 0)
        result = 0.0;
    else if (exponent == 0x7FFF)
        result = HUGE_VAL;
    else
        result = std::ldexp(static_cast<double>(hiMantissa), exponent - 16383 - 31) +
                 std::ldexp(static_cast<double>(loMantissa), exponent - 16383 - 63);
    // The top exponent value decodes as infinity whatever the mantissa, and the sign is applied
    // afterwards, so a set sign bit turns zero into -0.0.
    return (byteAt(bytes, 0) & 0x80) ? -result : result;
}

} // namespace ZADovuzIdida
