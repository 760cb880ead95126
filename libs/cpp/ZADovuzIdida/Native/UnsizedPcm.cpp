#include "UnsizedPcm.h"

#include "WaveDataChunk.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <iterator>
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

// An AU file's header: its magic, where the samples begin, their size, encoding, rate and channels, each in 4 bytes.
constexpr int AuHeaderBytes = 24;
// The largest data size FFmpeg's AU demuxer takes; all ones it reads as unknown.
constexpr quint32 AuMostSize = 0x7FFFFFFFu;
constexpr quint32 AuUnknownSize = 0xFFFFFFFFu;
// Beyond any rate or channels a file holds, within an int.
constexpr quint32 MostRate = 10000000u;
constexpr quint32 MostChannels = 0xFFFFu;

// FFmpeg's demuxers of bare samples by AU encoding, big-endian and little-endian, and the bytes of each sample.
struct AuSamples
{
    quint32 encoding;
    int bytes;
    const char* demuxer;
    const char* littleEndian;
};
const AuSamples AuKinds[] = {{1, 1, "mulaw", "mulaw"}, {2, 1, "s8", "s8"},       {3, 2, "s16be", "s16le"},
                             {4, 3, "s24be", "s24le"}, {5, 4, "s32be", "s32le"}, {6, 4, "f32be", "f32le"},
                             {7, 8, "f64be", "f64le"}, {27, 1, "alaw", "alaw"}};

UnsizedPcm unsizedAu(QFile& file, const QByteArray& head)
{
    const bool bLittleEndian = head.startsWith("dns.");
    const auto field = [&](int at) {
        const char* p = head.constData() + at;
        return bLittleEndian ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
    };
    const quint32 size = field(8);
    if (!bLittleEndian && (size <= AuMostSize || size == AuUnknownSize))
        return {};
    const quint32 encoding = field(12);
    const auto* kind = std::find_if(std::begin(AuKinds), std::end(AuKinds),
                                    [&](const AuSamples& each) { return each.encoding == encoding; });
    UnsizedPcm au;
    au.nDataOffset = field(4);
    au.nSampleRate = int(std::min(field(16), MostRate));
    au.nChannels = int(std::min(field(20), MostChannels));
    if (kind == std::end(AuKinds) || au.nSampleRate <= 0 || au.nChannels <= 0 || au.nDataOffset < AuHeaderBytes ||
        au.nDataOffset >= file.size())
        return {};
    au.demuxer = bLittleEndian ? kind->littleEndian : kind->demuxer;
    if (!isPlaceholderSize(size, kind->bytes * au.nChannels)) {
        au.nDeclaredBytes = size;
        au.nSoundEnd = au.nDataOffset + size;
    }
    return au;
}

// FFmpeg's demuxers of bare samples by WAVE format tag and bits.
struct WaveSamples
{
    int tag;
    int bits;
    const char* demuxer;
};
const WaveSamples WaveKinds[] = {{1, 8, "u8"},     {1, 16, "s16le"}, {1, 24, "s24le"}, {1, 32, "s32le"},
                                 {3, 32, "f32le"}, {3, 64, "f64le"}, {6, 8, "alaw"},   {7, 8, "mulaw"}};
// How far before the file's end the header of a W64 file written again is looked for.
constexpr qint64 MostHeaderBytes = 4096;

// A WAV whose data chunk declares a placeholder, which FFmpeg reads no further than that, or a W64 file that declares
// one, which it refuses.
UnsizedPcm unsizedWave(QFile& file)
{
    const WaveData wave = waveData(file, 0);
    if (!wave.bPlaceholder || wave.nDataOffset < 0 || wave.nDataOffset >= file.size())
        return {};
    UnsizedPcm pcm;
    pcm.nSampleRate = wave.nSampleRate;
    pcm.nChannels = wave.nChannels;
    pcm.nDataOffset = wave.nDataOffset;
    if (!wave.bW64) {
        pcm.demuxer = "wav";
        pcm.nSoundEnd = chunkEndingFile(file, wave.nDataOffset, wave.nBlockAlign, false);
        return pcm;
    }
    const auto* kind = std::find_if(std::begin(WaveKinds), std::end(WaveKinds), [&](const WaveSamples& each) {
        return each.tag == wave.nFormatTag && each.bits == wave.nBits;
    });
    if (kind == std::end(WaveKinds) || wave.nBlockAlign != wave.nChannels * wave.nBits / 8 || pcm.nSampleRate <= 0 ||
        pcm.nChannels <= 0)
        return {};
    pcm.demuxer = kind->demuxer;
    // Into a pipe sox writes its header again before the sound and once more after it.
    const WaveData again = waveData(file, wave.nDataOffset);
    if (again.bW64 && again.nDataOffset > 0)
        pcm.nDataOffset = again.nDataOffset;
    const qint64 from = std::max(pcm.nDataOffset, file.size() - MostHeaderBytes);
    if (!file.seek(from))
        return {};
    const QByteArray tail = file.read(MostHeaderBytes);
    for (int at = tail.indexOf("riff"); at >= 0 && pcm.nSoundEnd < 0; at = tail.indexOf("riff", at + 1)) {
        if (waveData(file, from + at).nDataOffset == file.size())
            pcm.nSoundEnd = from + at;
    }
    return pcm;
}

} // namespace

UnsizedPcm unsizedPcm(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(AuHeaderBytes);
    if (head.size() == AuHeaderBytes && (head.startsWith(".snd") || head.startsWith("dns.")))
        return unsizedAu(file, head);
    if (head.size() < 12 || !head.startsWith("FORM") || (head.mid(8, 4) != "AIFF" && head.mid(8, 4) != "AIFC") ||
        !file.seek(12))
        return unsizedWave(file);
    const bool bCompressed = head.mid(8, 4) == "AIFC";
    UnsizedPcm aiff;
    quint32 frames = 0;
    int frameBytes = 0;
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
            const int bits = qFromBigEndian<quint16>(common.constData() + 6);
            aiff.demuxer = demuxerOf(bCompressed ? common.mid(CommonBytes, 4) : QByteArray("NONE"), bits);
            frameBytes = aiff.nChannels * bits / 8;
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
            aiff.nSoundEnd = chunkEndingFile(file, aiff.nDataOffset, frameBytes, true);
            return aiff;
        }
        if (!file.seek(next))
            return {};
    }
    return {};
}

} // namespace ZADovuzIdida
