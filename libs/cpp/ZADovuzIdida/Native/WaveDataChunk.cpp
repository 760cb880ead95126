#include "WaveDataChunk.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <iterator>

namespace ZADovuzIdida {

namespace {

constexpr quint32 UndeclaredSize = 0xFFFFFFFFu;
constexpr quint64 PlaceholderSizes[] = {0, 0x7F000000u, 0x7FFFF000u, 0x7FFFFFFFu, UndeclaredSize};
// Chunks looked through before the data chunk.
constexpr int MostChunks = 256;

} // namespace

qint64 waveDataBytes(const QString& path, int blockAlign)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = file.read(12);
    if (head.size() != 12 || head.mid(8, 4) != "WAVE" || (head.left(4) != "RIFF" && head.left(4) != "RF64"))
        return -1;
    // RF64 keeps the data chunk's size in its ds64 chunk, 8 bytes in.
    qint64 nLongSize = -1;
    for (int i = 0; i < MostChunks; ++i) {
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            return -1;
        const quint32 size = qFromLittleEndian<quint32>(header.constData() + 4);
        if (header.left(4) == "data") {
            if (size == UndeclaredSize)
                return nLongSize > 0 ? nLongSize : -1;
            return isPlaceholderSize(size, blockAlign) ? -1 : qint64(size);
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

bool isPlaceholderSize(quint64 bytes, int blockAlign)
{
    // A count of frames rounds the size down to whole frames.
    return std::any_of(std::begin(PlaceholderSizes), std::end(PlaceholderSizes), [&](quint64 placeholder) {
        return placeholder >= bytes && placeholder - bytes < quint64(std::max(blockAlign, 1));
    });
}

} // namespace ZADovuzIdida
