#pragma once
// Decode engine: any file with an audio stream to interleaved stereo S16, S32 or floats at a chosen rate.

#include "DemuxerErrors.h"
#include "PacketTrail.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

struct AVAudioFifo;
struct AVChannelLayout;
struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace ZADovuzIdida {

class DigestingReader;
class PassReads;
struct UnsizedPcm;

class FfmpegDecoder
{
public:
    enum class SampleFormat { S16, S32, F32 };
    // Sources outside these ranges are refused at open.
    static constexpr int MinSourceRate = 1000;
    static constexpr int MaxSourceRate = 768000;
    static constexpr int MaxSourceChannels = 64;

    FfmpegDecoder();
    ~FfmpegDecoder();
    FfmpegDecoder(const FfmpegDecoder&) = delete;
    FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;

    // Opens the best audio stream of path (the sound track of a video too). Returns 0 or a status; a rate or
    // channel count outside the ranges above gives kStatusUnsupportedDataFormat. With pReads, every read of the file
    // until the next open is noted there.
    int open(const QString& path, std::shared_ptr<PassReads> pReads = nullptr);
    // Opens path's container as open() does, into *ppFormat, its stream information not yet read: a file whose header
    // FFmpeg's demuxer can not size as the bare samples the own reader finds, told in *pBare, any other by FFmpeg's
    // probe; with pReads through a reader that notes every read, kept in *ppReader. Returns 0 or FFmpeg's error. The
    // probes that tell the intake and the player what is media open files this way too.
    static int openInput(const QString& path, AVFormatContext** ppFormat, UnsizedPcm* pBare = nullptr,
                         std::shared_ptr<PassReads> pReads = nullptr,
                         std::unique_ptr<DigestingReader>* ppReader = nullptr);
    // Fixes the output: stereo at sampleRate. Fails when no file is open. Returns 0 or a status.
    int setOutputFormat(int sampleRate, SampleFormat format);
    void close();

    // Where open notes the reads of the file; none by default.
    const std::shared_ptr<PassReads>& reads() const { return m_pReads; }
    bool isOpen() const { return m_pFormat != nullptr; }
    bool isReady() const { return m_pFormat != nullptr && m_pFifo != nullptr; }
    bool atEnd() const;
    int bytesPerFrame() const { return m_eFormat == SampleFormat::S16 ? 4 : 8; }
    int sampleRate() const { return m_nRate; }
    // The rate of the open stream as the file declares it; 0 without a file.
    int sourceRate() const;

    // Fills dst with up to frames stereo frames; fewer only at the end of the stream. A damaged packet, one read
    // whole that does not decode, is skipped and counted wherever it lies, as are bytes the demuxer reports it could
    // not parse and skipped; a read or demux error ends the stream and is left in *status (0 otherwise), as does a
    // packet the demuxer could not read where the data ended while the file's index places more of the stream
    // within the file. At the end of the file, *status is kStatusTruncated where the data ends inside something the
    // file declares longer (a frame, a packet, a page, a Matroska cluster), or before the length the file declares
    // where the file ends with it; data that stops before its length while the file goes on is damage, and what
    // follows the length or the last packet that is no frame of the stream is a tag or junk. Timestamps, durations
    // and other streams tell nothing of either.
    int read(void* dst, int frames, int* status = nullptr);
    // Packets since open that the codec refused or concealed; kept after close.
    int damagedPackets() const { return m_nDamagedPackets; }
    // Peaks of the source's own channels at its own rate, full scale 1: the largest magnitude of any before they are
    // mixed to stereo, and the loudest that any one alone comes out at in the stereo output, or in the mean of its
    // pair (a mix to mono).
    struct SourcePeaks
    {
        float fSource = 0.0f;
        float fLoneStereo = 0.0f;
        float fLoneMono = 0.0f;

        float lone(bool bMono) const { return bMono ? fLoneMono : fLoneStereo; }
        // Each the larger of the two.
        void widen(const SourcePeaks& other);
    };
    // Over the frames decoded for the output since open, or within the range since decodeRange or decodePackets; kept
    // after close.
    const SourcePeaks& sourcePeaks() const { return m_sourcePeaks; }

    // Moves to the exact frame at ms (output rate) and continues from there. Returns 0 or a status.
    int seek(qint64 ms);
    // From here on the stream is the frames whose timestamps lie in [fromFrame, toFrame), exact where cutsExactly():
    // decoding enters at a frame stamped at or before fromFrame (at the start if need be), drops what lies before it
    // and ends at the first frame stamped at or after toFrame. Damaged packets count only within the range.
    // Returns 0 or a status.
    int decodeRange(qint64 fromFrame, qint64 toFrame);
    // After decodeRange: the stream ended before reaching its range's end.
    bool endedInRange() const { return m_bDecoderDone && !m_bPastRange; }
    // The length the file declares, in output frames; -1 when it declares none it knows exactly.
    qint64 declaredFrames() const;
    // True when the open stream decodes at the output rate to the same frames wherever it is entered by seek():
    // PCM or FLAC, not resampled, of a length its stream declares.
    bool cutsExactly() const;
    // True when the open stream decodes at the output rate to the same frames in a fresh decoder that was fed a few
    // packets before them, as memory() tells: MP3 (in floats) and Vorbis, whose state reaches back a bounded way.
    bool cutsByPackets() const;
    // Where cutsByPackets(): a fresh decoder decodes a packet as one from the start does once fed nSettlePackets
    // before it, and before those as many more as hold nReservoirBytes of data beyond nOverheadBytes each.
    struct Memory
    {
        int nSettlePackets = 0;
        int nReservoirBytes = 0;
        int nOverheadBytes = 0;
    };
    Memory memory() const;
    // The length the file declares or estimates, in output frames; -1 when it tells none.
    qint64 estimatedFrames() const;

    // A packet of the open stream with what a decoder fed it needs to know: its length in output frames (0 when
    // unknown), its bytes, whether it changes the decoder's setup, which a decoder fed only later packets lacks, and
    // whether the demuxer skipped damaged bytes before it.
    struct Packet
    {
        std::shared_ptr<AVPacket> pPacket;
        qint64 nFrames = 0;
        int nBytes = 0;
        bool bRenews = false;
        bool bAfterSkipped = false;
    };
    // The next packet of the open stream as read() would decode it; none at the end (*status 0) or on a read
    // error (*status that error).
    Packet readPacket(int* status);
    // What a reader of packets knows of their end that the packets do not carry: where the first began, whether
    // the demuxer failed on a packet the data ended inside of, and whether it skipped damaged bytes after the last.
    struct ReadEnd
    {
        qint64 nFirstPacketPos = -1;
        bool bDataCut = false;
        bool bSkippedAtEnd = false;
    };
    ReadEnd readEnd() const { return {m_nFirstPacketPos, m_bDataCut, m_bSkippedAtEnd}; }
    // From here on the stream is what a fresh decoder makes of packets: the frames it gives after each from
    // nFirstKept on; with bFileEnds it is flushed after the last, as at the end of the file, which their reader
    // tells of as readEnd. The frames given after the nChecked packets before nFirstKept and after the last nChecked
    // are kept for enteredFrames() and endedFrames(). Returns 0 or a status.
    int decodePackets(std::vector<Packet> packets, size_t nFirstKept, int nChecked, bool bFileEnds, ReadEnd readEnd);
    // After decodePackets: false where the frames kept may differ from those of a decode from the start, because one
    // needed resampling, whose state the frames before would have set, or decoding failed before the first kept.
    bool fedExactly() const { return m_bFedExactly; }
    // Decoded frames as they came from the codec, with their layout; equal where two decoders were in one state.
    const std::vector<uint8_t>& enteredFrames() const { return m_vecEntered; }
    const std::vector<uint8_t>& endedFrames() const { return m_vecEnded; }

private:
    int openFile();
    // The length the file declares for the open stream, into m_nDeclaredDuration and m_bLengthExact; of bare samples,
    // the bytes their header declares, if any.
    void findDeclaredLength(const UnsizedPcm& bare);
    int openCodec(const AVCodec* codec);
    int takeFed();
    void capture(const AVFrame* frame, std::vector<uint8_t>* pInto) const;
    int makeResampler(const AVFrame* frame);
    // The gains of each channel of input in the resampler's mix to stereo, as it is set up, into m_vecLoneGains.
    void noteMixGains(const AVChannelLayout& input);
    int decodeMore();
    // av_read_frame, with a packet the data ends inside of taken as the end, AVERROR_EOF noted as a cut, unless more
    // of the stream lies within the file.
    int readFrame();
    // Notes where a packet of the stream lies and ends.
    void notePacket(const AVPacket* packet);
    // The index places a packet of the stream after the last one read: whole within the file where bWithin, else
    // reaching past its end.
    bool indexAfterLast(bool bWithin) const;
    // Where the packets that decoded end by their bytes at the stream's bit rate, in output frames from the first,
    // where the demuxer only counts the packets' positions (MPEG audio), which bytes lost to damage do not move; -1
    // otherwise.
    qint64 endByBytes() const;
    // Where the data that decoded ended, in output frames from the stream's start; -1 when unknown.
    qint64 dataEnd() const;
    // At the end of the file: the data ends before the length the file declares, by more than endMargin().
    bool endsEarly() const;
    // How far before its declared length a whole stream may end, in output frames.
    qint64 endMargin() const;
    // At the end of the data: whether the file was cut short, and what of the packets after the last frame is damage.
    void judgeEnd();
    // Moves to the frame at or before timestamp (stream time base, from the stream's start); false where the
    // container cannot.
    bool seekStream(int64_t timestamp);
    // Empties what was decoded and starts the output anew, as at a seek.
    void restartOutput();
    int reopen();
    // Where frame lies by its timestamp in output frames, or right after the frame before; -1 when unknown.
    qint64 framePosition(const AVFrame* frame) const;
    // A frame came after the damage counted since the one before: it lay inside the stream.
    void settleDamage();
    // Damage at position: a packet that did not decode, or bytes the demuxer skipped where bSkipped. False where it
    // lies outside what is kept.
    bool countDamaged(qint64 position, bool bSkipped = false);
    void notePeak(const AVFrame* frame, qint64 position);
    void writeToFifo(uint8_t* data, int frames);
    int pushConverted(const AVFrame* frame);
    void drainResampler();

    QString m_strPath;
    std::shared_ptr<PassReads> m_pReads;
    // Reads the open file where its reads are noted.
    std::unique_ptr<DigestingReader> m_pReader;
    int m_nRate = 0;
    SampleFormat m_eFormat = SampleFormat::S16;
    AVFormatContext* m_pFormat = nullptr;
    AVCodecContext* m_pCodec = nullptr;
    SwrContext* m_pResampler = nullptr;
    AVAudioFifo* m_pFifo = nullptr;
    AVPacket* m_pPacket = nullptr;
    AVFrame* m_pFrame = nullptr;
    int m_nStream = -1;
    int m_nInRate = 0;
    int m_nInFormat = -1;
    int m_nInChannels = 0;
    uint64_t m_nInMask = 0;
    bool m_bInputDone = false;
    bool m_bDecoderDone = false;
    qint64 m_nDropFrames = 0;
    qint64 m_nSeekTarget = -1;
    // The declared length in stream time base units; -1 when the file gives none it knows exactly.
    qint64 m_nDeclaredDuration = -1;
    // The stream is lossless and declares its length in its own header, which it ends on.
    bool m_bLengthExact = false;
    // The file's header holds a placeholder for the length of its data, as a writer into a pipe leaves it: where the
    // data ends tells nothing, inside a block of the sound too.
    bool m_bPlaceholderLength = false;
    // Where the sound ends in the file, before what follows it that is none; -1 at the file's end.
    qint64 m_nSoundEnd = -1;
    qint64 m_nFramesOut = 0;
    // The end of the last frame decoded, by its position in output frames; -1 until one tells.
    qint64 m_nDataEnd = -1;
    // Of the packets read: where the last lies and its timestamp; where the first began, where the demuxer only
    // counts positions, and where the last sent to the codec and the last a frame came after end.
    int64_t m_nLastPacketPos = -1;
    int64_t m_nLastPacketTs = 0;
    bool m_bCountedPositions = false;
    int64_t m_nFirstPacketPos = -1;
    int64_t m_nSentEnd = -1;
    int64_t m_nDecodedEnd = -1;
    // A frame came after the last packet sent to the codec.
    bool m_bSentDecoded = false;
    // The last frame was concealed by the codec, and counted as damage.
    bool m_bLastConcealed = false;
    // The last packets of the stream, read or fed, as they tell where the data ends.
    PacketTrail m_trail;
    // The range decodeRange set, in output frames; m_nRangeTo -1 without one.
    qint64 m_nRangeFrom = 0;
    qint64 m_nRangeTo = -1;
    // Where the next frame lies by the timestamps; -1 until a frame with a timestamp tells.
    qint64 m_nClock = -1;
    // The first frame after entering carried a timestamp; where it lies, -1 otherwise.
    qint64 m_nEntryAt = -1;
    bool m_bEntering = false;
    bool m_bPastRange = false;
    // Damaged packets since the last frame; at the end of the data judgeEnd() tells what they are.
    int m_nDamageSinceFrame = 0;
    // Times the demuxer skipped damaged bytes since the last frame.
    int m_nSkippedSinceFrame = 0;
    // The demuxer failed on a packet the data ended inside of, without a read error.
    bool m_bDataCut = false;
    DemuxerErrors m_demuxerErrors;
    // The demuxer skipped damaged bytes after the last packet.
    bool m_bSkippedAtEnd = false;
    // Judged at the end of the data: the file was cut short.
    bool m_bCutShort = false;
    // The demuxer failed before the data ended, without a read error; the stream ended there.
    int m_nTrailingFailure = 0;
    int m_nDamagedPackets = 0;
    SourcePeaks m_sourcePeaks;
    // For each channel of the source as the resampler mixes it: its largest gain into either side of the stereo
    // output, and into their mean.
    struct LoneGain
    {
        float fStereo = 1.0f;
        float fMono = 1.0f;
    };
    std::vector<LoneGain> m_vecLoneGains;
    // Of the frame being noted, one a channel.
    std::vector<float> m_vecChannelPeaks;
    std::vector<uint8_t> m_vecScratch;
    // While decodePackets feeds the codec: the packets, how many were sent, and which frames go where.
    bool m_bFed = false;
    std::vector<Packet> m_vecFeed;
    size_t m_nFed = 0;
    size_t m_nFirstKept = 0;
    size_t m_nChecked = 0;
    bool m_bFeedEndsFile = false;
    // The last packet sent is one whose frames are kept; damage counts only there.
    bool m_bKeeping = true;
    bool m_bFedExactly = true;
    std::vector<uint8_t>* m_pCapture = nullptr;
    std::vector<uint8_t> m_vecEntered;
    std::vector<uint8_t> m_vecEnded;
};

} // namespace ZADovuzIdida
