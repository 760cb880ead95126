#include "ContainerCut.h"

#include <QFile>
#include <QtEndian>

extern "C" {
#include <libavutil/crc.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace ZADovuzIdida {

namespace {

// An Ogg page: its fixed header, up to 255 lacing values and up to 255 x 255 bytes of data.
constexpr int OggHeaderBytes = 27;
constexpr int OggMostPageBytes = OggHeaderBytes + 255 + 255 * 255;
// Top-level Matroska elements looked through for the segment.
constexpr int MatroskaHeadBytes = 4096;
constexpr quint32 EbmlHeaderId = 0x1A45DFA3;
constexpr quint32 SegmentId = 0x18538067;
constexpr quint32 ClusterId = 0x1F43B675;
// A cluster's blocks: alone, or in a group with what belongs to it.
constexpr quint32 SimpleBlockId = 0xA3;
constexpr quint32 BlockGroupId = 0xA0;
// An element's ID, up to 4 bytes, and its size, up to 8.
constexpr int ElementHeaderBytes = 12;

// The length of the Ogg page that begins at data[at], read from its header and lacing values; -1 where they are not
// all within size.
qint64 oggPageBytes(const uchar* data, qint64 size, qint64 at)
{
    if (at + OggHeaderBytes > size)
        return -1;
    const int segments = data[at + 26];
    if (at + OggHeaderBytes + segments > size)
        return -1;
    qint64 bytes = OggHeaderBytes + segments;
    for (int i = 0; i < segments; ++i)
        bytes += data[at + OggHeaderBytes + i];
    return bytes;
}

bool oggPageSound(const uchar* data, qint64 at, qint64 bytes)
{
    std::vector<uchar> page(data + at, data + at + bytes);
    std::memset(page.data() + 22, 0, 4);
    // FFmpeg's table of this checksum gives it with its bytes in the order the page stores them.
    const quint32 stored = quint32(data[at + 22]) << 24 | quint32(data[at + 23]) << 16 | quint32(data[at + 24]) << 8 |
                           quint32(data[at + 25]);
    return av_crc(av_crc_get_table(AV_CRC_32_IEEE), 0, page.data(), page.size()) == stored;
}

bool isOggCapture(const uchar* data, qint64 size, qint64 at)
{
    return at + 5 <= size && std::memcmp(data + at, "OggS", 4) == 0 && data[at + 4] == 0;
}

// The last whole page of the tail, by its checksum, is followed by the beginning of a page that runs past the end.
bool oggCutShort(QFile& file)
{
    const qint64 size = file.size();
    const qint64 from = std::max<qint64>(0, size - 2 * OggMostPageBytes);
    if (!file.seek(from))
        return false;
    const QByteArray tail = file.read(size - from);
    const auto* data = reinterpret_cast<const uchar*>(tail.constData());
    const qint64 n = tail.size();
    for (qint64 at = n - 4; at >= 0; --at) {
        if (!isOggCapture(data, n, at))
            continue;
        const qint64 bytes = oggPageBytes(data, n, at);
        if (bytes < 0 || at + bytes > n || !oggPageSound(data, at, bytes))
            continue;
        // What follows it: nothing, a tag or junk, or the beginning of a page.
        const qint64 next = at + bytes;
        const qint64 left = n - next;
        if (left == 0 || std::memcmp(data + next, "OggS", size_t(std::min<qint64>(left, 4))) != 0)
            return false;
        const qint64 nextBytes = oggPageBytes(data, n, next);
        return nextBytes < 0 || next + nextBytes > n;
    }
    return false;
}

// A Matroska element ID or size: its length by the leading zeros of its first byte; the size's value without its
// marker, all ones meaning unknown (-1).
bool readVint(const uchar* data, int size, int* at, bool bId, qint64* value)
{
    if (*at >= size || data[*at] == 0)
        return false;
    int length = 1;
    while (!(data[*at] & (0x80 >> (length - 1))))
        ++length;
    if (*at + length > size)
        return false;
    quint64 v = bId ? data[*at] : data[*at] & (0xFF >> length);
    bool bAllOnes = v == quint64(0xFF >> length);
    for (int i = 1; i < length; ++i) {
        v = (v << 8) | data[*at + i];
        bAllOnes = bAllOnes && data[*at + i] == 0xFF;
    }
    *at += length;
    *value = !bId && bAllOnes ? -1 : qint64(v);
    return true;
}

// The bytes end inside the ID or size that begins at data[at]: nothing of it, or fewer bytes than its first tells.
bool vintCut(const uchar* data, int size, int at)
{
    if (at >= size)
        return true;
    int length = 1;
    while (length <= 8 && !(data[at] & (0x80 >> (length - 1))))
        ++length;
    return length <= 8 && at + length > size;
}

// The level-1 element of the segment that the file ends inside of is a cluster: its stated size runs past the end; or,
// in a cluster of unknown size as one written live has, a block whose stated size does, or whose size is cut.
bool matroskaCutInCluster(QFile& file)
{
    const qint64 fileSize = file.size();
    const QByteArray head = file.read(MatroskaHeadBytes);
    const auto* data = reinterpret_cast<const uchar*>(head.constData());
    int at = 0;
    qint64 id = 0;
    qint64 size = 0;
    qint64 segmentEnd = -1;
    for (bool bFirst = true; segmentEnd < 0 && readVint(data, head.size(), &at, true, &id) &&
                             readVint(data, head.size(), &at, false, &size);
         bFirst = false) {
        if (id == SegmentId)
            segmentEnd = size < 0 ? fileSize : at + size;
        else if (size < 0 || (bFirst && id != EbmlHeaderId))
            return false;
        else
            at += int(std::min<qint64>(size, MatroskaHeadBytes));
    }
    // Element by element, from the segment's first on, as far as their sizes are known.
    for (qint64 element = at; segmentEnd > element && fileSize > element;) {
        if (!file.seek(element))
            return false;
        const QByteArray header = file.read(ElementHeaderBytes);
        const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
        int length = 0;
        if (!readVint(bytes, header.size(), &length, true, &id))
            return false;
        // The file ends inside the size of a block, which began there.
        if (!readVint(bytes, header.size(), &length, false, &size))
            return element + header.size() == fileSize && vintCut(bytes, header.size(), length) &&
                   (id == SimpleBlockId || id == BlockGroupId);
        // Into a cluster of unknown size: its elements, then the next cluster, or what follows the last.
        if (id == ClusterId && size < 0) {
            element += length;
            continue;
        }
        if (size < 0)
            return false;
        const qint64 end = element + length + size;
        if (end > fileSize)
            return id == ClusterId || id == SimpleBlockId || id == BlockGroupId;
        element = end;
    }
    return false;
}

// The sync byte of a transport packet, and where it lies in packets of each size there are: plain, with a time code
// before it (M2TS), with check bytes after the packet (DVB).
constexpr uchar TsSync = 0x47;
constexpr struct
{
    int bytes;
    int syncAt;
} TsPackets[] = {{188, 0}, {192, 4}, {204, 0}};

// An FLV tag: its type (8 sound, 9 video, 18 script data) in the low five bits of a byte, the size of its data in 3
// bytes, its time in 4 and a stream ID of 0 in 3; after its data, the size of the whole tag in 4.
constexpr int FlvHeaderBytes = 9;
constexpr int FlvTagHeaderBytes = 11;
constexpr int FlvTagSizeBytes = 4;
constexpr uchar FlvSoundTag = 8;
constexpr uchar FlvVideoTag = 9;
constexpr uchar FlvScriptTag = 18;

// Tag by tag from the first, as far as they are tags: the one the file ends inside of is a sound tag.
bool flvCutInSoundTag(QFile& file)
{
    const qint64 fileSize = file.size();
    const QByteArray head = file.read(FlvHeaderBytes);
    if (head.size() != FlvHeaderBytes || !head.startsWith("FLV"))
        return false;
    for (qint64 at = qFromBigEndian<quint32>(head.constData() + 5) + FlvTagSizeBytes; at < fileSize;) {
        if (!file.seek(at))
            return false;
        const QByteArray header = file.read(FlvTagHeaderBytes);
        const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
        const uchar type = header.isEmpty() ? 0 : bytes[0] & 0x1F;
        if (type != FlvSoundTag && type != FlvVideoTag && type != FlvScriptTag)
            return false;
        if (header.size() < FlvTagHeaderBytes)
            return type == FlvSoundTag;
        if (bytes[8] != 0 || bytes[9] != 0 || bytes[10] != 0)
            return false;
        const qint64 end = at + FlvTagHeaderBytes + (qint64(bytes[1]) << 16 | qint64(bytes[2]) << 8 | bytes[3]);
        if (end > fileSize)
            return type == FlvSoundTag;
        at = end + FlvTagSizeBytes;
    }
    return false;
}

bool tsCutShort(QFile& file)
{
    const qint64 size = file.size();
    const QByteArray head = file.read(3 * 204 + 4);
    for (const auto& packet : TsPackets) {
        // Where the first of three packets in a row begins.
        int first = -1;
        for (int at = 0; first < 0 && at < packet.bytes; ++at) {
            if (at + 2 * packet.bytes + packet.syncAt < head.size() && uchar(head[at + packet.syncAt]) == TsSync &&
                uchar(head[at + packet.bytes + packet.syncAt]) == TsSync &&
                uchar(head[at + 2 * packet.bytes + packet.syncAt]) == TsSync)
                first = at;
        }
        if (first < 0)
            continue;
        const qint64 rest = (size - first) % packet.bytes;
        const qint64 last = size - rest - packet.bytes;
        if (rest == 0 || last < 0 || !file.seek(last))
            return false;
        // The last whole packet, and what follows it: the beginning of the next, its sync byte where it reaches it; a
        // few bytes of the time code before it else, which nothing but a packet begun leaves there.
        const QByteArray tail = file.read(packet.bytes + std::min<qint64>(rest, packet.syncAt + 1));
        return tail.size() > packet.bytes && uchar(tail[packet.syncAt]) == TsSync &&
               (rest <= packet.syncAt || uchar(tail[packet.bytes + packet.syncAt]) == TsSync);
    }
    return false;
}

} // namespace

bool oggEndsInsidePage(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && oggCutShort(file);
}

bool matroskaEndsInsideCluster(const QString& path)
{
    // Element by element, each a few bytes where it begins.
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && matroskaCutInCluster(file);
}

bool flvEndsInsideSoundTag(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && flvCutInSoundTag(file);
}

bool mpegTsEndsInsidePacket(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && tsCutShort(file);
}

} // namespace ZADovuzIdida
