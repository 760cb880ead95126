#include "PacketTrail.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/crc.h>
}

namespace ZADovuzIdida {

namespace {

// What the first bytes of a packet of a bare stream tell: whether they begin a frame of the codec, its length in bytes
// where its header tells one (0 where it does not), and whether they end before its header does.
struct FrameStart
{
    bool bFrame = false;
    int nLength = 0;
    bool bHeaderCut = false;
};

// An MPEG audio frame header of the stream's layer and rate: its length by the bit rate, padding and layer. Fewer
// bytes than a header that begin one, its first byte of sync alone too, are a frame whose header is cut.
FrameStart mpegAudioFrame(const uint8_t* p, int size, int layer, int sampleRate)
{
    if (size < 1 || p[0] != 0xFF)
        return {};
    if (size < 2)
        return {true, 0, true};
    if ((p[1] & 0xE0) != 0xE0)
        return {};
    const int version = (p[1] >> 3) & 3; // 0: MPEG-2.5, 1: reserved, 2: MPEG-2, 3: MPEG-1
    if (version == 1 || 4 - ((p[1] >> 1) & 3) != layer)
        return {};
    if (size < 4)
        return {true, 0, true};
    const int bitRateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (bitRateIndex == 15 || rateIndex == 3)
        return {};
    static const int Rates[3] = {44100, 48000, 32000};
    const int rate = Rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    if (rate != sampleRate)
        return {};
    // Free format: the header tells no length.
    if (bitRateIndex == 0)
        return {true, 0};
    static const short KbitPerSecond[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    const int bitRate = KbitPerSecond[version == 3 ? 0 : 1][layer - 1][bitRateIndex] * 1000;
    const int padding = (p[2] >> 1) & 1;
    if (layer == 1)
        return {true, (12 * bitRate / rate + padding) * 4};
    return {true, (layer == 3 && version != 3 ? 72 : 144) * bitRate / rate + padding};
}

// An AC-3 or E-AC-3 sync frame: its length in 16-bit words, by the rate and bit rate code (AC-3) or in its own field
// (E-AC-3, bit stream identification above 10).
FrameStart ac3Frame(const uint8_t* p, int size)
{
    if (size < 1 || p[0] != 0x0B || (size > 1 && p[1] != 0x77))
        return {};
    if (size < 6)
        return {true, 0, true};
    if ((p[5] >> 3) > 10)
        return {true, ((((p[2] & 7) << 8) | p[3]) + 1) * 2};
    const int rateCode = p[4] >> 6;
    const int sizeCode = p[4] & 0x3F;
    if (rateCode == 3 || sizeCode > 37)
        return {};
    // Words per frame at 48, 44.1 and 32 kHz, for each pair of size codes; 44.1 kHz adds one word for odd codes.
    static const short Words[19][3] = {{64, 69, 96},       {80, 87, 120},      {96, 104, 144},    {112, 121, 168},
                                       {128, 139, 192},    {160, 174, 240},    {192, 208, 288},   {224, 243, 336},
                                       {256, 278, 384},    {320, 348, 480},    {384, 417, 576},   {448, 487, 672},
                                       {512, 557, 768},    {640, 696, 960},    {768, 835, 1152},  {896, 975, 1344},
                                       {1024, 1114, 1536}, {1152, 1253, 1728}, {1280, 1393, 1920}};
    const int words = Words[sizeCode / 2][rateCode] + (rateCode == 1 ? sizeCode % 2 : 0);
    return {true, words * 2};
}

FrameStart frameStart(const AVCodecParameters* codec, const uint8_t* p, int size)
{
    switch (codec->codec_id) {
    case AV_CODEC_ID_MP1:
        return mpegAudioFrame(p, size, 1, codec->sample_rate);
    case AV_CODEC_ID_MP2:
        return mpegAudioFrame(p, size, 2, codec->sample_rate);
    case AV_CODEC_ID_MP3:
        return mpegAudioFrame(p, size, 3, codec->sample_rate);
    case AV_CODEC_ID_AAC:
        // ADTS: the frame's length, header included, in 13 bits.
        if (size < 1 || p[0] != 0xFF || (size > 1 && (p[1] & 0xF6) != 0xF0))
            return {};
        if (size < 7)
            return {true, 0, true};
        return {true, ((p[3] & 3) << 11) | (p[4] << 3) | (p[5] >> 5)};
    case AV_CODEC_ID_FLAC:
        return {size >= 2 && p[0] == 0xFF && (p[1] & 0xFE) == 0xF8, 0};
    case AV_CODEC_ID_AC3:
    case AV_CODEC_ID_EAC3:
        return ac3Frame(p, size);
    default:
        // A codec whose frames this does not know: any packet may be one.
        return {true, 0};
    }
}

bool isPcm(AVCodecID codec) { return codec >= AV_CODEC_ID_PCM_S16LE && codec < AV_CODEC_ID_ADPCM_IMA_QT; }

// A FLAC frame ends on a check sum of its bytes, which the bytes of one frame whole, with nothing after it, check to 0;
// zeros after it would too, but a frame's sum ends in two zero bytes only once in 65536.
bool wholeFlacFrame(const AVCodecParameters* codec, const uint8_t* p, int size)
{
    return codec->codec_id == AV_CODEC_ID_FLAC && size >= 2 && (p[size - 1] != 0 || p[size - 2] != 0) &&
           av_crc(av_crc_get_table(AV_CRC_16_ANSI), 0, p, size_t(size)) == 0;
}

} // namespace

void PacketTrail::reset(const AVStream* stream, bool bParsed, bool bBare, qint64 fileSize)
{
    *this = PacketTrail();
    m_pStream = stream;
    m_bParsed = bParsed || bBare;
    m_bBare = bBare;
    m_nFileSize = fileSize;
}

void PacketTrail::clear()
{
    const AVStream* stream = m_pStream;
    const bool bParsed = m_bParsed;
    const bool bBare = m_bBare;
    const qint64 fileSize = m_nFileSize;
    reset(stream, bParsed, bBare, fileSize);
}

bool PacketTrail::frameBegunAfterLast(const QString& path) const
{
    if (!m_bBare || m_nLastEnd < 0 || m_nFileSize <= m_nLastEnd || m_nFileSize - m_nLastEnd > m_nLongestBytes)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_nLastEnd))
        return false;
    const QByteArray rest = file.readAll();
    const FrameStart frame =
        frameStart(m_pStream->codecpar, reinterpret_cast<const uint8_t*>(rest.constData()), rest.size());
    return frame.bFrame && (frame.nLength == 0 || frame.nLength > rest.size());
}

bool PacketTrail::lastMayBeCut() const
{
    if (!m_bLastFramed)
        return false;
    return m_nLastFrameBytes > 0 ? m_nLastBytes < m_nLastFrameBytes : m_nLastBytes <= m_nLongestBytes;
}

void PacketTrail::note(const AVPacket* packet)
{
    if (m_nLastBytes > m_nLongestBytes)
        m_nLongestBytes = m_nLastBytes;
    m_nLastBytes = packet->size;
    // A parser's packets in a container lie where their payloads do, not where a packet's position tells.
    m_nLastEnd = packet->pos >= 0 && (m_bBare || !m_bParsed) ? packet->pos + packet->size : -1;
    if (!m_bParsed) {
        // Read short of the size its container gives it: a demuxer that reads PCM in blocks of its own marks the
        // last one short wherever the data ends.
        m_bBrokenLast = (packet->flags & AV_PKT_FLAG_CORRUPT) && !isPcm(m_pStream->codecpar->codec_id);
        m_bLastOversized = false;
        return;
    }
    // A bare stream's demuxer marks what it found after lost sync; only a frame's header tells a frame cut short.
    const AVCodecParameters* codec = m_pStream->codecpar;
    const FrameStart frame = frameStart(codec, packet->data, packet->size);
    // What a parser joined to a whole frame: the beginning of the next, or else a tag or junk after the sound.
    const int rest = frame.bFrame && frame.nLength > 0 ? packet->size - frame.nLength : 0;
    const FrameStart next = rest > 0 ? frameStart(codec, packet->data + frame.nLength, rest) : FrameStart();
    const bool bJoinedBegun = next.bFrame && (next.nLength == 0 || next.nLength > rest);
    m_bLastFramed = frame.bFrame && (rest <= 0 || bJoinedBegun);
    m_nLastFrameBytes = frame.nLength;
    m_bLastHeaderCut = frame.bHeaderCut;
    m_bBrokenLast =
        m_bBare && m_bLastExact && frame.bFrame && (frame.nLength > packet->size || frame.bHeaderCut || bJoinedBegun);
    m_bLastExact = frame.bFrame && frame.nLength == packet->size;
    m_bLastOversized = packet->size > m_nLongestBytes && !wholeFlacFrame(codec, packet->data, packet->size);
}

} // namespace ZADovuzIdida
