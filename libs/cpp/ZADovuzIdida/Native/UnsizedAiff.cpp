#include "UnsizedAiff.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace ZADovuzIdida {

namespace {

// Chunks looked through for the sound chunk.
constexpr int MostChunks = 64;
// The common chunk: channels (2 bytes), frames (4), bits (2), the rate as an 80-bit float; AIFF-C's compression after.
constexpr int CommonBytes = 18;
// The sound chunk's offset and block size before its samples.
constexpr int SoundHeaderBytes = 8;

// FFmpeg's demuxers of bare samples, by AIFF-C compression and bits; AIFF's are big-endian integers.
struct Samples
{
    const char* compression;
    int bits;
    const char* demuxer;
};
const Samples SampleKinds[] = {
    {"NONE", 8, "s8"},     {"NONE", 16, "s16be"}, {"NONE", 24, "s24be"}, {"NONE", 32, "s32be"}, {"twos", 8, "s8"},
    {"twos", 16, "s16be"}, {"in24", 24, "s24be"}, {"in32", 32, "s32be"}, {"sowt", 16, "s16le"}, {"sowt", 24, "s24le"},
    {"sowt", 32, "s32le"}, {"fl32", 32, "f32be"}, {"FL32", 32, "f32be"}, {"fl64", 64, "f64be"}, {"FL64", 64, "f64be"}};

const char* demuxerOf(const QByteArray& compression, int bits)
{
    for (const Samples& kind : SampleKinds) {
        if (compression == kind.compression && bits == kind.bits)
            return kind.demuxer;
    }
    return nullptr;
}

// The 80-bit extended float of the common chunk, big-endian: sign and exponent in 2 bytes, then a 64-bit mantissa.
double extendedFloat(const char* p)
{
    const int exponent = qFromBigEndian<quint16>(p) & 0x7FFF;
    const quint64 mantissa = qFromBigEndian<quint64>(p + 2);
    return std::ldexp(double(mantissa), exponent - 16383 - 63);
}

} // namespace

UnsizedAiff unsizedAiff(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(12);
    if (head.size() != 12 || !head.startsWith("FORM") || (head.mid(8) != "AIFF" && head.mid(8) != "AIFC"))
        return {};
    const bool bCompressed = head.mid(8) == "AIFC";
    UnsizedAiff aiff;
    quint32 frames = 0;
    for (int i = 0; i < MostChunks; ++i) {
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            return {};
        const quint32 size = qFromBigEndian<quint32>(header.constData() + 4);
        const qint64 next = file.pos() + qint64(size) + (size & 1);
        if (header.startsWith("COMM")) {
            const QByteArray common = file.read(CommonBytes + (bCompressed ? 4 : 0));
            if (common.size() != CommonBytes + (bCompressed ? 4 : 0))
                return {};
            aiff.nChannels = qFromBigEndian<quint16>(common.constData());
            frames = qFromBigEndian<quint32>(common.constData() + 2);
            const double rate = extendedFloat(common.constData() + 8);
            aiff.nSampleRate = rate >= 1.0 && rate <= 1e7 ? int(std::lround(rate)) : 0;
            aiff.demuxer = demuxerOf(bCompressed ? common.mid(CommonBytes, 4) : QByteArray("NONE"),
                                     qFromBigEndian<quint16>(common.constData() + 6));
        } else if (header.startsWith("SSND")) {
            const QByteArray sound = file.read(SoundHeaderBytes);
            if (sound.size() != SoundHeaderBytes)
                return {};
            aiff.nDataOffset = file.pos() + qFromBigEndian<quint32>(sound.constData());
            // Samples after a header that declares none.
            const bool bUnsized = frames == 0 || size <= quint32(SoundHeaderBytes);
            if (!bUnsized || !aiff.demuxer || aiff.nChannels <= 0 || aiff.nSampleRate <= 0 ||
                aiff.nDataOffset >= file.size())
                return {};
            return aiff;
        }
        if (!file.seek(next))
            return {};
    }
    return {};
}

} // namespace ZADovuzIdida
