#include "WaveDataChunk.h"

#include <QFile>
#include <QtEndian>

namespace ZADovuzIdida {

namespace {

constexpr quint32 UndeclaredSize = 0xFFFFFFFFu;
// A size a writer leaves before it knows the length (0x7FFFF000, 0x7FFFFFFF), as when it writes into a pipe: a
// RIFF file of such a data chunk is too long for the readers it is written for to hold whole.
constexpr quint32 PlaceholderSizes = 0x7FFFE000u;
// Chunks looked through before the data chunk.
constexpr int MostChunks = 256;

} // namespace

qint64 waveDataBytes(const QString& path)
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
            return size > 0 && size < PlaceholderSizes ? qint64(size) : -1;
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

} // namespace ZADovuzIdida
