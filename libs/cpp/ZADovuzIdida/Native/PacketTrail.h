#pragma once
// What the last packets read of a stream tell of where its data ends: inside the last packet, as a file cut short
// leaves it, or where the file ends; and whether the last packet is a frame of the codec at all, as a tag or junk
// after the sound is not.

#include <QString>
#include <QtGlobal>

struct AVPacket;
struct AVStream;

namespace ZADovuzIdida {

class PacketTrail
{
public:
    // Starts over for stream, whose packets a parser cut from the bytes where bParsed rather than a container framed
    // them: from the file's own where bBare (a bare stream), else from a container's payloads (MPEG-TS); in a file of
    // fileSize bytes (-1 when unknown).
    void reset(const AVStream* stream, bool bParsed, bool bBare, qint64 fileSize);
    // Forgets the packets noted, as where reading goes on elsewhere in the stream.
    void clear();
    void note(const AVPacket* packet);
    // The stream is a bare one, its packets cut by a parser from the file's bytes.
    bool bare() const { return m_bBare; }

    // The data ends inside the last packet: it was read short of the size its container gives it, or, of a bare
    // stream, after a packet that held its own frame exactly, holds less than the frame its header begins (or than
    // that header), or more, where what follows that frame begins the next, as a parser joins the beginning of a
    // frame to the one before.
    bool brokenLast() const { return m_bBrokenLast; }
    // Of a bare stream in the file at path: what follows the last packet to the file's end is the beginning of a
    // frame of the stream, too short for the frame, as a demuxer that found no whole frame there leaves it.
    bool frameBegunAfterLast(const QString& path) const;
    // The last packet ends where the file does.
    bool lastAtFileEnd() const { return m_nFileSize > 0 && m_nLastEnd == m_nFileSize; }
    // The last packet is a frame of the codec, as far as its bytes tell: it begins one, and holds no more unless what
    // follows begins the next; any packet a container framed.
    bool lastFramed() const { return m_bLastFramed; }
    // The last packet may be the beginning of one frame: shorter than its header tells, or where it tells none, no
    // longer than the longest before it.
    bool lastMayBeCut() const;
    // The last packet is the beginning of a frame, shorter than its header tells or than its header.
    bool lastBegun() const { return m_bLastFramed && (m_nLastFrameBytes > m_nLastBytes || m_bLastHeaderCut); }
    // A parser's last packet is longer than any before it, as one that holds damage after its frame is, but for a
    // FLAC frame that its check sum shows whole; a packet a container framed holds its own bytes only.
    bool lastOversized() const { return m_bLastOversized; }

private:
    const AVStream* m_pStream = nullptr;
    bool m_bParsed = false;
    bool m_bBare = false;
    qint64 m_nFileSize = -1;
    qint64 m_nLastEnd = -1;
    int m_nLastBytes = -1;
    int m_nLongestBytes = 0;
    bool m_bLastExact = false;
    bool m_bBrokenLast = false;
    bool m_bLastFramed = true;
    int m_nLastFrameBytes = 0;
    bool m_bLastHeaderCut = false;
    bool m_bLastOversized = false;
};

} // namespace ZADovuzIdida
