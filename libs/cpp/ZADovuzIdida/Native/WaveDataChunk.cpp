#include "WaveDataChunk.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <iterator>
#include <limits>

namespace ZADovuzIdida {

namespace {

constexpr quint32 UndeclaredSize = 0xFFFFFFFFu;
// Sox's and those of any writer first, then GStreamer's, arecord's, and arecord's of AU.
constexpr quint64 PlaceholderSizes[] = {0,           0x7F000000u, 0x7FFFF000u, 0x7FFFFFFFu, UndeclaredSize,
                                        0x7FFF0000u, 0x7FFFFF00u, 0x80000000u, 0xFFFFFFFEu};
// Chunks looked through before the data chunk.
constexpr int MostChunks = 256;
// A W64 file's chunks are named by GUIDs, whose last 12 bytes these are after the four letters; each chunk's size, in
// 8 bytes, counts its header of 24, and the chunks lie on 8-byte bounds.
const char W64Tail[] = "\xf3\xac\xd3\x11\x8c\xd1\x00\xc0\x4f\x8e\xdb\x8a";
constexpr int W64HeaderBytes = 24;
// The fmt chunk: format tag, channels, rate, bytes a second, bytes a frame and bits in its first 16 bytes; an
// extensible format's sub-format begins with its tag 24 bytes in.
constexpr int FormatBytes = 16;
constexpr int ExtensibleBytes = 26;
constexpr int ExtensibleTag = 0xFFFE;
// How far before the file's end a chunk that ends with it is looked for: room for a tag with a picture.
constexpr qint64 MostEndingChunkBytes = qint64(16) << 20;

void readFormat(const QByteArray& format, WaveData* pData)
{
    if (format.size() < FormatBytes)
        return;
    const char* p = format.constData();
    pData->nFormatTag = qFromLittleEndian<quint16>(p);
    pData->nChannels = qFromLittleEndian<quint16>(p + 2);
    pData->nSampleRate = int(std::min<quint32>(qFromLittleEndian<quint32>(p + 4), std::numeric_limits<int>::max()));
    pData->nBlockAlign = qFromLittleEndian<quint16>(p + 12);
    pData->nBits = qFromLittleEndian<quint16>(p + 14);
    if (pData->nFormatTag == ExtensibleTag && format.size() >= ExtensibleBytes)
        pData->nFormatTag = qFromLittleEndian<quint16>(p + 24);
}

void readRiff(QFile& file, WaveData* pData)
{
    // RF64 keeps the data chunk's size in its ds64 chunk, 8 bytes in.
    qint64 nLongSize = -1;
    for (int i = 0; i < MostChunks; ++i) {
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            return;
        const quint32 size = qFromLittleEndian<quint32>(header.constData() + 4);
        const qint64 next = file.pos() + qint64(size) + (size & 1);
        if (header.startsWith("data")) {
            pData->nDataOffset = file.pos();
            pData->bPlaceholder = size == UndeclaredSize ? nLongSize <= 0 : isPlaceholderSize(size, pData->nBlockAlign);
            if (!pData->bPlaceholder)
                pData->nDeclaredBytes = size == UndeclaredSize ? nLongSize : qint64(size);
            return;
        }
        if (header.startsWith("ds64")) {
            const QByteArray sizes = file.read(16);
            if (sizes.size() != 16)
                return;
            nLongSize = qint64(qFromLittleEndian<quint64>(sizes.constData() + 8));
        } else if (header.startsWith("fmt ")) {
            readFormat(file.read(std::min<qint64>(size, ExtensibleBytes)), pData);
        }
        if (!file.seek(next))
            return;
    }
}

void readW64(QFile& file, WaveData* pData)
{
    pData->bW64 = true;
    const QByteArray tail = QByteArray::fromRawData(W64Tail, sizeof(W64Tail) - 1);
    for (int i = 0; i < MostChunks; ++i) {
        const QByteArray header = file.read(W64HeaderBytes);
        if (header.size() != W64HeaderBytes || header.mid(4, 12) != tail)
            return;
        const quint64 size = qFromLittleEndian<quint64>(header.constData() + 16);
        if (header.startsWith("data")) {
            pData->nDataOffset = file.pos();
            // Below its own header (sox's) or beyond any file (ffmpeg's): written before the length was known.
            pData->bPlaceholder = size < quint64(W64HeaderBytes) ||
                                  size >= quint64(std::numeric_limits<qint64>::max()) ||
                                  isPlaceholderSize(size - W64HeaderBytes, pData->nBlockAlign);
            if (!pData->bPlaceholder)
                pData->nDeclaredBytes = qint64(size) - W64HeaderBytes;
            return;
        }
        if (size < quint64(W64HeaderBytes) || size > quint64(std::numeric_limits<qint64>::max()))
            return;
        const qint64 next = file.pos() - W64HeaderBytes + ((qint64(size) + 7) & ~qint64(7));
        if (header.startsWith("fmt "))
            readFormat(file.read(std::min<qint64>(qint64(size) - W64HeaderBytes, ExtensibleBytes)), pData);
        if (!file.seek(next))
            return;
    }
}

} // namespace

WaveData waveData(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? waveData(file, 0) : WaveData();
}

WaveData waveData(QFile& file, qint64 at)
{
    WaveData data;
    if (!file.seek(at))
        return data;
    const QByteArray head = file.read(12);
    if (head.size() == 12 && head.mid(8, 4) == "WAVE" && (head.startsWith("RIFF") || head.startsWith("RF64"))) {
        readRiff(file, &data);
        return data;
    }
    // The rest of the GUID "riff" begins, the file's size, and the GUID of "wave".
    const QByteArray rest = file.read(28);
    if (head.startsWith("riff") && rest.mid(12, 4) == "wave" &&
        rest.mid(16) == QByteArray::fromRawData(W64Tail, sizeof(W64Tail) - 1))
        readW64(file, &data);
    return data;
}

bool isPlaceholderSize(quint64 bytes, int blockAlign)
{
    // A count of frames rounds the size down to whole frames.
    return std::any_of(std::begin(PlaceholderSizes), std::end(PlaceholderSizes), [&](quint64 placeholder) {
        return placeholder >= bytes && placeholder - bytes < quint64(std::max(blockAlign, 1));
    });
}

qint64 chunkEndingFile(QFile& file, qint64 dataOffset, int blockAlign, bool bBigEndian)
{
    const qint64 size = file.size();
    const qint64 frame = std::max(blockAlign, 1);
    const qint64 from =
        dataOffset + std::max<qint64>(size - MostEndingChunkBytes - dataOffset + frame - 1, 0) / frame * frame;
    if (from + 8 > size || !file.seek(from))
        return size;
    const QByteArray tail = file.read(size - from);
    for (qint64 at = 0; at + 8 <= tail.size(); at += frame) {
        const char* p = tail.constData() + at;
        const quint32 bytes = bBigEndian ? qFromBigEndian<quint32>(p + 4) : qFromLittleEndian<quint32>(p + 4);
        const qint64 end = from + at + 8 + qint64(bytes);
        // Four letters, and a size that ends with the file, or with the byte that pads an odd one.
        if (std::all_of(p, p + 4, [](char c) { return c >= 0x20 && c < 0x7F; }) &&
            (end == size || end + (bytes & 1) == size))
            return from + at;
    }
    return size;
}

} // namespace ZADovuzIdida
