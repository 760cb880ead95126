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

qint64 riffDataBytes(QFile& file, int blockAlign, bool* pPlaceholder)
{
    // RF64 keeps the data chunk's size in its ds64 chunk, 8 bytes in.
    qint64 nLongSize = -1;
    for (int i = 0; i < MostChunks; ++i) {
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            return -1;
        const quint32 size = qFromLittleEndian<quint32>(header.constData() + 4);
        if (header.left(4) == "data") {
            *pPlaceholder = size == UndeclaredSize ? nLongSize <= 0 : isPlaceholderSize(size, blockAlign);
            if (*pPlaceholder)
                return -1;
            return size == UndeclaredSize ? nLongSize : qint64(size);
        }
        if (header.left(4) == "ds64") {
            const QByteArray sizes = file.read(16);
            if (sizes.size() != 16)
                return -1;
            nLongSize = qint64(qFromLittleEndian<quint64>(sizes.constData() + 8));
            if (!file.seek(file.pos() - 16))
                return -1;
        }
        if (!file.seek(file.pos() + qint64(size) + (size & 1)))
            return -1;
    }
    return -1;
}

qint64 w64DataBytes(QFile& file, int blockAlign, bool* pPlaceholder)
{
    const QByteArray tail = QByteArray::fromRawData(W64Tail, sizeof(W64Tail) - 1);
    for (int i = 0; i < MostChunks; ++i) {
        const QByteArray header = file.read(W64HeaderBytes);
        if (header.size() != W64HeaderBytes || header.mid(4, 12) != tail)
            return -1;
        const quint64 size = qFromLittleEndian<quint64>(header.constData() + 16);
        if (size < quint64(W64HeaderBytes) || size > quint64(std::numeric_limits<qint64>::max()))
            return -1;
        if (header.left(4) == "data") {
            *pPlaceholder = isPlaceholderSize(size - W64HeaderBytes, blockAlign);
            return *pPlaceholder ? -1 : qint64(size) - W64HeaderBytes;
        }
        if (!file.seek(file.pos() + ((qint64(size) + 7) & ~qint64(7)) - W64HeaderBytes))
            return -1;
    }
    return -1;
}

} // namespace

qint64 waveDataBytes(const QString& path, int blockAlign, bool* pPlaceholder)
{
    *pPlaceholder = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = file.read(12);
    if (head.size() == 12 && head.mid(8, 4) == "WAVE" && (head.left(4) == "RIFF" || head.left(4) == "RF64"))
        return riffDataBytes(file, blockAlign, pPlaceholder);
    // The rest of the GUID "riff" begins, the file's size, and the GUID of "wave".
    const QByteArray rest = file.read(28);
    if (head.left(4) == "riff" && rest.mid(12, 4) == "wave" &&
        rest.mid(16) == QByteArray::fromRawData(W64Tail, sizeof(W64Tail) - 1))
        return w64DataBytes(file, blockAlign, pPlaceholder);
    return -1;
}

bool isPlaceholderSize(quint64 bytes, int blockAlign)
{
    // A count of frames rounds the size down to whole frames.
    return std::any_of(std::begin(PlaceholderSizes), std::end(PlaceholderSizes), [&](quint64 placeholder) {
        return placeholder >= bytes && placeholder - bytes < quint64(std::max(blockAlign, 1));
    });
}

} // namespace ZADovuzIdida
