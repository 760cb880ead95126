#include "FfmpegDecoder.h"

#include "ContainerCut.h"
#include "DemuxerErrors.h"
#include "DenormalsOff.h"
#include "DigestingReader.h"
#include "FramePeak.h"
#include "MediaStatus.h"
#include "UnsizedPcm.h"
#include "WaveDataChunk.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ZADovuzIdida {

namespace {

AVSampleFormat avFormat(FfmpegDecoder::SampleFormat format)
{
    switch (format) {
    case FfmpegDecoder::SampleFormat::S16:
        return AV_SAMPLE_FMT_S16;
    case FfmpegDecoder::SampleFormat::S32:
        return AV_SAMPLE_FMT_S32;
    case FfmpegDecoder::SampleFormat::F32:
        break;
    }
    return AV_SAMPLE_FMT_FLT;
}

bool plausibleRate(int rate) { return rate >= FfmpegDecoder::MinSourceRate && rate <= FfmpegDecoder::MaxSourceRate; }

bool plausibleChannels(int channels) { return channels >= 1 && channels <= FfmpegDecoder::MaxSourceChannels; }

// A stream that ends cleanly may end this much before its declared length: padding, a declared length rounded.
constexpr qint64 ShortEndToleranceMs = 250;
// Demuxers whose streams' lengths the file declares in its own structure: a data chunk, a stream header, a length
// header, an index of the packets. Others tell a length by timestamps or the container's duration, which prove nothing
// of the data.
const char* const DeclaringDemuxers[] = {"wav", "w64", "aiff", "au", "flac", "wv", "mp3", "mov,mp4,m4a,3gp,3g2,mj2"};
// Of those, the demuxers of WAVE files, whose data chunks this reads itself.
const char* const WaveDemuxers[] = {"wav", "w64"};
// Demuxers whose index holds the packets of the file as the file lists them, by place and time.
const char* const IndexingDemuxers[] = {"mov,mp4,m4a,3gp,3g2,mj2"};
// Demuxers whose packets' timestamps only count the packets read: MPEG audio frames tell no position of their own.
const char* const CountedPositions[] = {"mp3"};
// Demuxers of bare streams, whose packets a parser cuts from the bytes wherever it finds a frame's header.
const char* const BareStreams[] = {"mp3", "aac", "flac", "ac3", "eac3"};
// Demuxers of containers whose payloads a parser cuts into frames wherever it finds a frame's header.
const char* const ParsedContainers[] = {"mpegts"};
// Where a range's first frame lies after its start, decoding enters this much earlier, then twice as much each time.
constexpr qint64 RangeBackOffMs = 1000;

// Decoders whose state after a few packets no longer depends on where decoding began. MP3's bit reservoir reaches
// back 511 bytes of earlier frames' data (each frame has up to 36 bytes of header and side information), its
// overlap and synthesis history one frame; Vorbis keeps the overlap of one block. The MP3 decoder in integers
// carries its rounding error on from sample to sample, AAC's noise substitution draws on a generator that runs from
// the start and Opus keeps recursive filters, so none of those is here.
struct PacketCut
{
    const char* decoder;
    FfmpegDecoder::Memory memory;
};
const PacketCut PacketCuts[] = {{"mp3float", {1, 511, 36}}, {"vorbis", {1, 0, 0}}};

// swr_build_matrix2 scales a square matrix of this many rows and columns, whatever the layouts.
constexpr int MixMatrixSide = 64;

template <size_t N> bool demuxedBy(const AVFormatContext* format, const char* const (&names)[N])
{
    return std::any_of(std::begin(names), std::end(names),
                       [format](const char* name) { return std::strcmp(name, format->iformat->name) == 0; });
}

bool isPcm(AVCodecID codec) { return codec >= AV_CODEC_ID_PCM_S16LE && codec < AV_CODEC_ID_ADPCM_IMA_QT; }

// A codec's error about the data it was given, in whatever code the codec has for it (AC-3's are its own; an empty
// packet, as an index that gives a packet no bytes leaves it, is an invalid argument), rather than a want of memory
// or a request to be called again.
bool isDataError(int rc) { return rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF && rc != AVERROR(ENOMEM); }

int64_t packetEnd(const AVPacket* packet) { return packet->pos >= 0 ? packet->pos + packet->size : -1; }

uint64_t layoutMask(const AVChannelLayout& layout)
{
    return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}

} // namespace

FfmpegDecoder::FfmpegDecoder() = default;

FfmpegDecoder::~FfmpegDecoder() { close(); }

int FfmpegDecoder::open(const QString& path, std::shared_ptr<PassReads> pReads)
{
    close();
    m_strPath = path;
    m_pReads = std::move(pReads);
    m_nDamagedPackets = 0;
    m_sourcePeaks = SourcePeaks();
    return openFile();
}

int FfmpegDecoder::openInput(const QString& path, AVFormatContext** ppFormat, UnsizedPcm* pBare,
                             std::shared_ptr<PassReads> pReads, std::unique_ptr<DigestingReader>* ppReader)
{
    // A file whose header the demuxer can not size is read as the bare samples that run from its header to the end of
    // its sound; a WAV that declares a placeholder, past it.
    const UnsizedPcm bare = unsizedPcm(path);
    if (pBare)
        *pBare = bare;
    AVDictionary* options = nullptr;
    const bool bWave = bare.demuxer && std::strcmp(bare.demuxer, "wav") == 0;
    if (bWave) {
        av_dict_set(&options, "ignore_length", "1", 0);
    } else if (bare.demuxer) {
        av_dict_set_int(&options, "sample_rate", bare.nSampleRate, 0);
        av_dict_set(&options, "ch_layout", QByteArray::number(bare.nChannels).append('C').constData(), 0);
        av_dict_set_int(&options, "skip_initial_bytes", bare.nDataOffset, 0);
    }
    const AVInputFormat* demuxer = bare.demuxer ? av_find_input_format(bare.demuxer) : nullptr;
    const int rc = pReads ? DigestingReader::openInput(path, demuxer, &options, std::move(pReads), ppReader, ppFormat)
                          : avformat_open_input(ppFormat, QFile::encodeName(path).constData(), demuxer, &options);
    av_dict_free(&options);
    if (rc < 0)
        *ppFormat = nullptr;
    return rc;
}

int FfmpegDecoder::openFile()
{
    UnsizedPcm bare;
    int rc = openInput(m_strPath, &m_pFormat, &bare, m_pReads, &m_pReader);
    if (rc < 0)
        return rc;
    // Watched from the first packet read: what the demuxer skips while it probes the streams comes before the packets
    // it holds for later. What it reports of the header, which it may read at the file's end too, is no damage.
    m_demuxerErrors.watch(m_pFormat);
    rc = avformat_find_stream_info(m_pFormat, nullptr);
    const AVCodec* codec = nullptr;
    if (rc >= 0)
        rc = av_find_best_stream(m_pFormat, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (rc < 0) {
        // A bare stream is a sound track itself, though of a form the demuxer could not tell, as of a free-format MP3.
        const bool bBare = demuxedBy(m_pFormat, BareStreams);
        m_demuxerErrors.unwatch();
        avformat_close_input(&m_pFormat);
        if (rc == AVERROR_STREAM_NOT_FOUND)
            return bBare ? kStatusUnsupportedDataFormat : kStatusUnsupportedFileType;
        return rc == AVERROR_DECODER_NOT_FOUND ? kStatusUnsupportedDataFormat : rc;
    }
    m_nStream = rc;
    // Read from the start, the data ends at 0 until a frame tells more.
    m_nDataEnd = 0;
    const AVCodecParameters* parameters = m_pFormat->streams[m_nStream]->codecpar;
    // A value the header leaves open is checked on the first decoded frame.
    if ((parameters->sample_rate != 0 && !plausibleRate(parameters->sample_rate)) ||
        (parameters->ch_layout.nb_channels != 0 && !plausibleChannels(parameters->ch_layout.nb_channels))) {
        m_demuxerErrors.unwatch();
        avformat_close_input(&m_pFormat);
        return kStatusUnsupportedDataFormat;
    }
    for (unsigned i = 0; i < m_pFormat->nb_streams; ++i)
        m_pFormat->streams[i]->discard = int(i) == m_nStream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    m_bCountedPositions = demuxedBy(m_pFormat, CountedPositions);
    m_trail.reset(m_pFormat->streams[m_nStream], demuxedBy(m_pFormat, ParsedContainers),
                  demuxedBy(m_pFormat, BareStreams), avio_size(m_pFormat->pb));
    findDeclaredLength(bare);
    m_nSoundEnd = bare.nSoundEnd;
    rc = openCodec(codec);
    m_pPacket = av_packet_alloc();
    m_pFrame = av_frame_alloc();
    if (rc >= 0 && (!m_pPacket || !m_pFrame))
        rc = AVERROR(ENOMEM);
    if (rc < 0) {
        close();
        return rc;
    }
    if (m_nRate > 0)
        m_pFifo = av_audio_fifo_alloc(avFormat(m_eFormat), 2, 8192);
    return 0;
}

void FfmpegDecoder::findDeclaredLength(const UnsizedPcm& bare)
{
    const AVStream* stream = m_pFormat->streams[m_nStream];
    const AVCodecParameters* parameters = stream->codecpar;
    const bool bDeclaring = demuxedBy(m_pFormat, DeclaringDemuxers);
    // Bare samples declare what their header does, or a placeholder.
    m_bPlaceholderLength = bare.demuxer && bare.nDeclaredBytes < 0;
    if (!bDeclaring && bare.nDeclaredBytes <= 0)
        return;
    const bool bLossless = parameters->codec_id == AV_CODEC_ID_FLAC || isPcm(parameters->codec_id);
    // Counted from the stream's time 0, as the frames' positions are from its start: an MP3 starts after its encoder's
    // delay.
    if (bDeclaring && m_pFormat->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE && stream->duration > 0) {
        m_nDeclaredDuration =
            stream->duration - (stream->start_time == AV_NOPTS_VALUE ? 0 : std::max<int64_t>(stream->start_time, 0));
        m_bLengthExact = bLossless;
    }
    // A WAV or W64 file's data chunk declares the length in bytes, of any sound, or a placeholder; bare samples, what
    // their header declares.
    const WaveData wave = !bare.demuxer && demuxedBy(m_pFormat, WaveDemuxers) ? waveData(m_strPath) : WaveData();
    m_bPlaceholderLength = m_bPlaceholderLength || wave.bPlaceholder;
    const qint64 declaredBytes = bare.nDeclaredBytes > 0 ? bare.nDeclaredBytes : wave.nDeclaredBytes;
    if (!isPcm(parameters->codec_id) || parameters->block_align <= 0 || parameters->sample_rate <= 0)
        return;
    // Of PCM, in frames of block_align bytes, whatever bits of each FFmpeg counts by (arecord's 24 in 4 bytes); of
    // one cut short, a length that reaches past its end, which FFmpeg does not take for the stream's.
    if (declaredBytes > 0) {
        m_nDeclaredDuration = av_rescale_q(declaredBytes / parameters->block_align,
                                           AVRational{1, parameters->sample_rate}, stream->time_base);
        m_bLengthExact = true;
        return;
    }
    // A WAV, AIFF or AU file written before its length was known declares a placeholder.
    if (m_nDeclaredDuration > 0 &&
        isPlaceholderSize(quint64(stream->duration) * quint64(parameters->block_align), parameters->block_align)) {
        m_nDeclaredDuration = -1;
        m_bLengthExact = false;
    }
}

int FfmpegDecoder::openCodec(const AVCodec* codec)
{
    avcodec_free_context(&m_pCodec);
    const AVStream* stream = m_pFormat->streams[m_nStream];
    m_pCodec = avcodec_alloc_context3(codec);
    int rc = m_pCodec ? avcodec_parameters_to_context(m_pCodec, stream->codecpar) : AVERROR(ENOMEM);
    if (rc >= 0) {
        m_pCodec->pkt_timebase = stream->time_base;
        rc = avcodec_open2(m_pCodec, codec, nullptr);
    }
    return rc;
}

int FfmpegDecoder::setOutputFormat(int sampleRate, SampleFormat format)
{
    if (!isOpen())
        return kStatusUnspecified;
    if (sampleRate <= 0)
        return kStatusUnsupportedDataFormat;
    m_nRate = sampleRate;
    m_eFormat = format;
    swr_free(&m_pResampler);
    if (m_pFifo)
        av_audio_fifo_free(m_pFifo);
    m_pFifo = av_audio_fifo_alloc(avFormat(m_eFormat), 2, 8192);
    return m_pFifo ? 0 : AVERROR(ENOMEM);
}

void FfmpegDecoder::close()
{
    m_demuxerErrors.unwatch();
    avformat_close_input(&m_pFormat);
    m_pReader.reset();
    avcodec_free_context(&m_pCodec);
    swr_free(&m_pResampler);
    if (m_pFifo)
        av_audio_fifo_free(m_pFifo);
    m_pFifo = nullptr;
    av_packet_free(&m_pPacket);
    av_frame_free(&m_pFrame);
    m_nStream = -1;
    m_nInRate = 0;
    m_nInFormat = -1;
    m_nInChannels = 0;
    m_nInMask = 0;
    m_bInputDone = false;
    m_bDecoderDone = false;
    m_nDropFrames = 0;
    m_nSeekTarget = -1;
    m_nDeclaredDuration = -1;
    m_nFramesOut = 0;
    m_bLengthExact = false;
    m_bPlaceholderLength = false;
    m_nSoundEnd = -1;
    m_nDataEnd = -1;
    m_nLastPacketPos = -1;
    m_bCountedPositions = false;
    m_nFirstPacketPos = -1;
    m_nSentEnd = -1;
    m_nDecodedEnd = -1;
    m_bSentDecoded = false;
    m_bLastConcealed = false;
    m_nRangeFrom = 0;
    m_nRangeTo = -1;
    m_nClock = 0;
    m_nEntryAt = -1;
    m_bEntering = false;
    m_bPastRange = false;
    m_nDamageSinceFrame = 0;
    m_nSkippedSinceFrame = 0;
    m_bDataCut = false;
    m_bSkippedAtEnd = false;
    m_bCutShort = false;
    m_nTrailingFailure = 0;
    m_bFed = false;
    m_vecFeed.clear();
    m_nFed = 0;
    m_bKeeping = true;
    m_bFedExactly = true;
    m_pCapture = nullptr;
}

int FfmpegDecoder::sourceRate() const { return m_pCodec ? m_pCodec->sample_rate : 0; }

qint64 FfmpegDecoder::declaredFrames() const
{
    if (m_nDeclaredDuration < 0 || m_nRate <= 0 || !isOpen())
        return -1;
    return av_rescale_q(m_nDeclaredDuration, m_pFormat->streams[m_nStream]->time_base, AVRational{1, m_nRate});
}

qint64 FfmpegDecoder::endByBytes() const
{
    const int64_t bitRate = isOpen() ? m_pFormat->streams[m_nStream]->codecpar->bit_rate : 0;
    if (!m_bCountedPositions || m_nFirstPacketPos < 0 || m_nDecodedEnd < 0 || bitRate <= 0)
        return -1;
    return av_rescale(m_nDecodedEnd - m_nFirstPacketPos, 8 * int64_t(m_nRate), bitRate);
}

qint64 FfmpegDecoder::dataEnd() const { return std::max(m_nDataEnd, endByBytes()); }

bool FfmpegDecoder::endsEarly() const
{
    const qint64 declared = declaredFrames();
    const qint64 end = dataEnd();
    return declared >= 0 && end >= 0 && end + endMargin() < declared;
}

qint64 FfmpegDecoder::endMargin() const
{
    // A lossless stream ends on the length it declares, within the rounding of a resampled position.
    if (m_bLengthExact)
        return m_pCodec->sample_rate == m_nRate ? 0 : m_nRate / std::max(m_pCodec->sample_rate, 1) + 1;
    return qint64(m_nRate) * ShortEndToleranceMs / 1000;
}

void FfmpegDecoder::judgeEnd()
{
    const int trailing = m_nDamageSinceFrame;
    const int skipped = m_nSkippedSinceFrame;
    m_nDamageSinceFrame = 0;
    m_nSkippedSinceFrame = 0;
    const char* demuxer = m_pFormat->iformat->name;
    // The data ends inside its last packet, as a file cut short leaves it (of MPEG-TS, only a transport packet the
    // file ends inside of tells, as its demuxer marks short any packet that lost transport packets); or inside one
    // the demuxer could not read, one whose beginning follows the last, or one that the index places after it and
    // past the end: what did not decode before is damage.
    const bool bBrokenLast = std::strcmp(demuxer, "mpegts") == 0 ? mpegTsEndsInsidePacket(m_strPath)
                                                                 : m_trail.brokenLast() && !m_bPlaceholderLength;
    if (bBrokenLast || m_bDataCut || m_trail.frameBegunAfterLast(m_strPath) || indexAfterLast(false) ||
        (std::strcmp(demuxer, "ogg") == 0 && oggEndsInsidePage(m_strPath)) ||
        (std::strcmp(demuxer, "matroska,webm") == 0 && matroskaEndsInsideCluster(m_strPath)) ||
        (std::strcmp(demuxer, "flv") == 0 && flvEndsInsideSoundTag(m_strPath))) {
        m_bCutShort = true;
        m_nDamagedPackets += std::max(trailing - (bBrokenLast ? 1 : 0), 0) + skipped;
        // The decoder concealed what the broken last packet lacks: that is the cut.
        if (bBrokenLast && m_bSentDecoded && m_bLastConcealed)
            --m_nDamagedPackets;
        return;
    }
    const qint64 declared = declaredFrames();
    const qint64 end = dataEnd();
    const bool bShortOfLength = declared >= 0 && end >= 0 && end + endMargin() < declared;
    const bool bReachedLength = declared >= 0 && !bShortOfLength;
    // The beginning of a frame where a stream ends that no position ties to the file's end, as a capture stopped
    // between two transport packets leaves it: neither a cut nor damage, refused or concealed.
    const bool bBegunLast = declared < 0 && m_trail.lastBegun() && !m_trail.lastAtFileEnd();
    // Bytes the demuxer skipped after the last frame: a tag or junk where the sound reached its length, else damage.
    if (!bReachedLength)
        m_nDamagedPackets += skipped;
    // Packets that did not decode after the last that did: what follows the sound where it reached its length; else
    // the beginning of a frame that the file ends inside of (or a tag, where the header's length is a placeholder),
    // or damage; with no length, what is no frame of the stream is a tag or junk after it.
    if (trailing > 0 && !m_bSentDecoded) {
        if (bReachedLength)
            return;
        if (trailing == 1 && m_trail.lastAtFileEnd() && m_trail.lastMayBeCut())
            m_bCutShort = !m_bPlaceholderLength;
        else if ((declared >= 0 || m_trail.lastFramed()) && !(trailing == 1 && bBegunLast))
            m_nDamagedPackets += trailing;
        return;
    }
    if (bBegunLast && m_bSentDecoded && m_bLastConcealed)
        --m_nDamagedPackets;
    // Data that decoded to its end, but for what its last packet holds after its frames, before the length it
    // declares: cut short where the file ends with it, else lost to damage while the file goes on.
    if (bShortOfLength) {
        if (m_trail.lastAtFileEnd() && !m_trail.lastOversized())
            m_bCutShort = true;
        else
            ++m_nDamagedPackets;
    }
}

bool FfmpegDecoder::cutsExactly() const
{
    if (!m_pCodec || declaredFrames() <= 0 || m_pFormat->streams[m_nStream]->duration <= 0 ||
        m_pCodec->sample_rate != m_nRate)
        return false;
    const AVCodecID codec = m_pCodec->codec_id;
    return codec == AV_CODEC_ID_FLAC || isPcm(codec);
}

bool FfmpegDecoder::cutsByPackets() const
{
    return m_pCodec && m_pCodec->sample_rate == m_nRate &&
           std::any_of(std::begin(PacketCuts), std::end(PacketCuts),
                       [this](const PacketCut& cut) { return std::strcmp(cut.decoder, m_pCodec->codec->name) == 0; });
}

FfmpegDecoder::Memory FfmpegDecoder::memory() const
{
    for (const PacketCut& cut : PacketCuts) {
        if (m_pCodec && std::strcmp(cut.decoder, m_pCodec->codec->name) == 0)
            return cut.memory;
    }
    return Memory();
}

qint64 FfmpegDecoder::estimatedFrames() const
{
    if (!isOpen() || m_nRate <= 0)
        return -1;
    const AVStream* stream = m_pFormat->streams[m_nStream];
    if (stream->duration > 0)
        return av_rescale_q(stream->duration, stream->time_base, AVRational{1, m_nRate});
    return m_pFormat->duration > 0 ? av_rescale_q(m_pFormat->duration, AV_TIME_BASE_Q, AVRational{1, m_nRate}) : -1;
}

bool FfmpegDecoder::atEnd() const { return !m_pFifo || (m_bDecoderDone && av_audio_fifo_size(m_pFifo) == 0); }

int FfmpegDecoder::makeResampler(const AVFrame* frame)
{
    swr_free(&m_pResampler);
    AVChannelLayout input = {};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&input, frame->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&input, &frame->ch_layout);
    if (input.nb_channels <= 0)
        return kStatusUnsupportedDataFormat;

    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    int rc = swr_alloc_set_opts2(&m_pResampler, &stereo, avFormat(m_eFormat), m_nRate, &input,
                                 AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
    const bool bMono = input.nb_channels == 1;
    if (rc >= 0 && bMono) {
        // A mono source goes to both sides at unity gain.
        const double matrix[2] = {1.0, 1.0};
        rc = swr_set_matrix(m_pResampler, matrix, 1);
    }
    // A mix of more channels keeps the level of integer output, which no output channel can pass full scale at,
    // in floats too, whose own default is not to scale it.
    if (rc >= 0)
        rc = av_opt_set_double(m_pResampler, "rematrix_maxval", 1.0, 0);
    if (rc >= 0) {
        m_vecLoneGains.assign(size_t(input.nb_channels), LoneGain());
        if (!bMono)
            noteMixGains(input);
        rc = swr_init(m_pResampler);
    }
    m_nInRate = frame->sample_rate;
    m_nInFormat = frame->format;
    m_nInChannels = frame->ch_layout.nb_channels;
    m_nInMask = layoutMask(frame->ch_layout);
    av_channel_layout_uninit(&input);
    if (rc < 0)
        swr_free(&m_pResampler);
    return rc;
}

void FfmpegDecoder::noteMixGains(const AVChannelLayout& input)
{
    // The matrix the resampler builds for itself, from its own options.
    double center = 0.0;
    double surround = 0.0;
    double lfe = 0.0;
    double maxval = 0.0;
    double volume = 0.0;
    int64_t encoding = 0;
    if (av_opt_get_double(m_pResampler, "clev", 0, &center) < 0 ||
        av_opt_get_double(m_pResampler, "slev", 0, &surround) < 0 ||
        av_opt_get_double(m_pResampler, "lfe_mix_level", 0, &lfe) < 0 ||
        av_opt_get_double(m_pResampler, "rematrix_maxval", 0, &maxval) < 0 ||
        av_opt_get_double(m_pResampler, "rematrix_volume", 0, &volume) < 0 ||
        av_opt_get_int(m_pResampler, "matrix_encoding", 0, &encoding) < 0)
        return;
    std::vector<double> matrix(size_t(MixMatrixSide) * MixMatrixSide);
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // Where it can not be told, unity: no gain of the mix is above it.
    if (input.nb_channels > MixMatrixSide ||
        swr_build_matrix2(&input, &stereo, center, surround, lfe, maxval, volume, matrix.data(), MixMatrixSide,
                          AVMatrixEncoding(encoding), nullptr) < 0)
        return;
    for (int c = 0; c < input.nb_channels; ++c) {
        const double left = matrix[size_t(c)];
        const double right = matrix[size_t(MixMatrixSide + c)];
        m_vecLoneGains[size_t(c)] = {float(std::max(std::fabs(left), std::fabs(right))),
                                     float(std::fabs(left + right) / 2.0)};
    }
}

int FfmpegDecoder::pushConverted(const AVFrame* frame)
{
    if (!plausibleRate(frame->sample_rate) || !plausibleChannels(frame->ch_layout.nb_channels))
        return kStatusUnsupportedDataFormat;
    const qint64 position = framePosition(frame);
    m_bLastConcealed =
        (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT)) && countDamaged(position);
    settleDamage();
    m_nDecodedEnd = m_nSentEnd;
    m_bSentDecoded = true;
    if (m_nRangeTo >= 0) {
        if (m_bEntering) {
            m_bEntering = false;
            m_nEntryAt = frame->best_effort_timestamp != AV_NOPTS_VALUE ? position : -1;
        }
        if (position >= m_nRangeTo) {
            m_bPastRange = m_bDecoderDone = true;
            return 0;
        }
    }
    const qint64 frames = av_rescale(frame->nb_samples, m_nRate, frame->sample_rate);
    m_nClock = position < 0 ? -1 : position + frames;
    m_nDataEnd = std::max(m_nDataEnd, m_nClock);
    if (!m_pResampler || frame->sample_rate != m_nInRate || frame->format != m_nInFormat ||
        frame->ch_layout.nb_channels != m_nInChannels || layoutMask(frame->ch_layout) != m_nInMask) {
        if (m_pResampler)
            drainResampler();
        const int rc = makeResampler(frame);
        if (rc < 0)
            return rc;
    }
    if (m_nSeekTarget >= 0) {
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
            m_nDropFrames = std::max<qint64>(0, m_nSeekTarget - position);
        m_nSeekTarget = -1;
    }
    notePeak(frame, position);
    const int capacity = swr_get_out_samples(m_pResampler, frame->nb_samples);
    if (capacity <= 0)
        return 0;
    m_vecScratch.resize(size_t(capacity) * size_t(bytesPerFrame()));
    uint8_t* out = m_vecScratch.data();
    const int converted =
        swr_convert(m_pResampler, &out, capacity, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (converted < 0)
        return converted;
    if (m_nRangeTo < 0) {
        writeToFifo(out, converted);
        return 0;
    }
    // Of a range only what lies in it; nothing of a frame whose position is unknown, which comes before the first
    // frame with a timestamp.
    const qint64 begin = position < 0 ? converted : std::clamp<qint64>(m_nRangeFrom - position, 0, converted);
    const qint64 end = position < 0 ? converted : std::clamp<qint64>(m_nRangeTo - position, begin, converted);
    writeToFifo(out + begin * bytesPerFrame(), int(end - begin));
    // A frame that reaches past the range's end goes on into the next range, however the file ends after it.
    if (position >= 0 && position + converted > m_nRangeTo)
        m_bPastRange = m_bDecoderDone = true;
    return 0;
}

void FfmpegDecoder::writeToFifo(uint8_t* data, int frames)
{
    void* planes[1] = {data};
    av_audio_fifo_write(m_pFifo, planes, frames);
    if (m_nDropFrames > 0) {
        const int drop = int(std::min<qint64>(m_nDropFrames, av_audio_fifo_size(m_pFifo)));
        av_audio_fifo_drain(m_pFifo, drop);
        m_nDropFrames -= drop;
    }
}

qint64 FfmpegDecoder::framePosition(const AVFrame* frame) const
{
    const int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        return m_nClock;
    const AVStream* stream = m_pFormat->streams[m_nStream];
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    return av_rescale_q(pts - start, stream->time_base, AVRational{1, m_nRate});
}

void FfmpegDecoder::notePeak(const AVFrame* frame, qint64 position)
{
    // Of a range only what lies in it, by the source's own frames: a range is decoded at the source's rate.
    qint64 from = 0;
    qint64 to = frame->nb_samples;
    if (m_nRangeTo >= 0) {
        if (position < 0)
            return;
        from = std::clamp<qint64>(m_nRangeFrom - position, 0, to);
        to = std::clamp<qint64>(m_nRangeTo - position, from, to);
    }
    // The resampler, and so the gains, are made for the frame's channels.
    m_vecChannelPeaks.resize(size_t(frame->ch_layout.nb_channels));
    channelPeaks(frame, int(from), int(to - from), m_vecChannelPeaks.data());
    for (size_t c = 0; c < std::min(m_vecChannelPeaks.size(), m_vecLoneGains.size()); ++c) {
        const float peak = m_vecChannelPeaks[c];
        m_sourcePeaks.fSource = std::max(m_sourcePeaks.fSource, peak);
        m_sourcePeaks.fLoneStereo = std::max(m_sourcePeaks.fLoneStereo, peak * m_vecLoneGains[c].fStereo);
        m_sourcePeaks.fLoneMono = std::max(m_sourcePeaks.fLoneMono, peak * m_vecLoneGains[c].fMono);
    }
}

void FfmpegDecoder::SourcePeaks::widen(const SourcePeaks& other)
{
    fSource = std::max(fSource, other.fSource);
    fLoneStereo = std::max(fLoneStereo, other.fLoneStereo);
    fLoneMono = std::max(fLoneMono, other.fLoneMono);
}

bool FfmpegDecoder::countDamaged(qint64 position, bool bSkipped)
{
    if (!m_bKeeping || (m_nRangeTo >= 0 && (position < m_nRangeFrom || position >= m_nRangeTo)))
        return false;
    ++(bSkipped ? m_nSkippedSinceFrame : m_nDamageSinceFrame);
    return true;
}

void FfmpegDecoder::settleDamage()
{
    m_nDamagedPackets += m_nDamageSinceFrame + m_nSkippedSinceFrame;
    m_nDamageSinceFrame = 0;
    m_nSkippedSinceFrame = 0;
}

void FfmpegDecoder::drainResampler()
{
    for (;;) {
        const int capacity = swr_get_out_samples(m_pResampler, 0);
        if (capacity <= 0)
            return;
        m_vecScratch.resize(size_t(capacity) * size_t(bytesPerFrame()));
        uint8_t* out = m_vecScratch.data();
        const int converted = swr_convert(m_pResampler, &out, capacity, nullptr, 0);
        if (converted <= 0)
            return;
        writeToFifo(out, converted);
    }
}

int FfmpegDecoder::decodeMore()
{
    const DenormalsOff denormalsOff;
    for (;;) {
        int rc = avcodec_receive_frame(m_pCodec, m_pFrame);
        if (rc == 0) {
            if (m_pCapture)
                capture(m_pFrame, m_pCapture);
            if (m_bKeeping && m_pFrame->sample_rate != m_nRate)
                m_bFedExactly = false;
            rc = m_bKeeping ? pushConverted(m_pFrame) : 0;
            av_frame_unref(m_pFrame);
            if (rc < 0 || m_bKeeping)
                return rc;
            continue;
        }
        if (rc == AVERROR_EOF) {
            if (m_pResampler)
                drainResampler();
            judgeEnd();
            m_bDecoderDone = true;
            return 0;
        }
        if (isDataError(rc)) {
            countDamaged(m_nClock);
            continue;
        }
        if (rc != AVERROR(EAGAIN)) {
            if (!m_bKeeping)
                m_bFedExactly = false;
            return rc;
        }
        if (m_bFed) {
            rc = takeFed();
            if (rc < 0 || m_bDecoderDone)
                return rc;
            continue;
        }

        rc = readFrame();
        // Bytes the demuxer skipped lay before what it read next, or before the end.
        if (m_demuxerErrors.takeNew())
            countDamaged(m_nClock, true);
        if (rc == AVERROR_EOF) {
            m_bInputDone = true;
            avcodec_send_packet(m_pCodec, nullptr);
            continue;
        }
        if (rc < 0)
            return rc;
        // A damaged packet is dropped by the decoder; decoding goes on with the next one.
        if (m_pPacket->stream_index == m_nStream) {
            m_nSentEnd = packetEnd(m_pPacket);
            m_bSentDecoded = false;
            if (isDataError(avcodec_send_packet(m_pCodec, m_pPacket)))
                countDamaged(m_nClock);
        }
        av_packet_unref(m_pPacket);
    }
}

int FfmpegDecoder::readFrame()
{
    // A demuxer that resynced past damage may ask to be called again.
    int rc = AVERROR(EAGAIN);
    while (rc == AVERROR(EAGAIN))
        rc = av_read_frame(m_pFormat, m_pPacket);
    if (rc >= 0) {
        // What follows the sound is none of it.
        if (m_nSoundEnd >= 0 && m_pPacket->pos >= 0 && packetEnd(m_pPacket) > m_nSoundEnd) {
            if (m_pPacket->pos >= m_nSoundEnd) {
                av_packet_unref(m_pPacket);
                return AVERROR_EOF;
            }
            av_shrink_packet(m_pPacket, int(m_nSoundEnd - m_pPacket->pos));
        }
        if (m_pPacket->stream_index == m_nStream)
            notePacket(m_pPacket);
        return rc;
    }
    AVIOContext* pb = m_pFormat->pb;
    if (!pb || (rc != AVERROR_EOF && pb->error != 0))
        return rc;
    // The stream stops where its index goes on within the file, as a packet placed past the end leaves it: damage.
    if (indexAfterLast(true))
        return AVERROR_INVALIDDATA;
    if (rc == AVERROR_EOF)
        return rc;
    // A bare stream's demuxer fails on whatever bytes end the file: only a frame's header there tells a cut.
    if (avio_feof(pb))
        m_bDataCut = !m_trail.bare();
    // Else what follows is not of the stream, as a tag after the sound is not: the end, a failure unless the stream
    // reached the length it declares.
    else
        m_nTrailingFailure = rc;
    return AVERROR_EOF;
}

void FfmpegDecoder::notePacket(const AVPacket* packet)
{
    m_nLastPacketTs = packet->dts;
    m_nLastPacketPos = packet->pos;
    m_trail.note(packet);
    if (m_nFirstPacketPos < 0 && packet->pos >= 0)
        m_nFirstPacketPos = packet->pos;
}

bool FfmpegDecoder::indexAfterLast(bool bWithin) const
{
    AVStream* stream = m_pFormat->streams[m_nStream];
    const int64_t size = avio_size(m_pFormat->pb);
    if (m_nLastPacketPos < 0 || size <= 0 || !demuxedBy(m_pFormat, IndexingDemuxers))
        return false;
    // Only an index of the packets themselves tells, as one that holds the last packet read by its place and time.
    const int last = av_index_search_timestamp(stream, m_nLastPacketTs, AVSEEK_FLAG_ANY);
    const AVIndexEntry* entry = last >= 0 ? avformat_index_get_entry(stream, last) : nullptr;
    if (!entry || entry->pos != m_nLastPacketPos || entry->timestamp != m_nLastPacketTs)
        return false;
    const int count = avformat_index_get_entries_count(stream);
    for (int i = last + 1; i < count; ++i) {
        entry = avformat_index_get_entry(stream, i);
        if (entry->pos >= 0 && (entry->pos + entry->size <= size) == bWithin)
            return true;
    }
    return false;
}

int FfmpegDecoder::takeFed()
{
    if (m_nFed == m_vecFeed.size()) {
        m_pCapture = nullptr;
        if (m_bFeedEndsFile && !m_bInputDone) {
            // What the codec still holds comes at the end of the file, kept.
            m_bKeeping = true;
            if (m_bSkippedAtEnd)
                countDamaged(m_nClock, true);
            m_bInputDone = true;
            avcodec_send_packet(m_pCodec, nullptr);
        } else {
            // Frames of the packets after these follow the damage.
            settleDamage();
            m_bDecoderDone = true;
        }
        return 0;
    }
    const size_t index = m_nFed++;
    m_bKeeping = index >= m_nFirstKept;
    if (index + m_nChecked >= m_nFirstKept && index < m_nFirstKept)
        m_pCapture = &m_vecEntered;
    else if (m_bKeeping && index + m_nChecked >= m_vecFeed.size())
        m_pCapture = &m_vecEnded;
    else
        m_pCapture = nullptr;
    if (m_vecFeed[index].bAfterSkipped)
        countDamaged(m_nClock, true);
    const AVPacket* packet = m_vecFeed[index].pPacket.get();
    m_trail.note(packet);
    m_nSentEnd = packetEnd(packet);
    m_bSentDecoded = false;
    const int rc = avcodec_send_packet(m_pCodec, packet);
    m_vecFeed[index].pPacket.reset();
    if (isDataError(rc))
        countDamaged(m_nClock);
    else if (rc < 0 && rc != AVERROR(EAGAIN))
        return rc;
    return 0;
}

void FfmpegDecoder::capture(const AVFrame* frame, std::vector<uint8_t>* pInto) const
{
    const int layout[] = {frame->format, frame->sample_rate, frame->ch_layout.nb_channels, frame->nb_samples};
    const uint8_t* head = reinterpret_cast<const uint8_t*>(layout);
    pInto->insert(pInto->end(), head, head + sizeof(layout));
    const AVSampleFormat format = AVSampleFormat(frame->format);
    const bool bPlanar = av_sample_fmt_is_planar(format);
    const int planes = bPlanar ? frame->ch_layout.nb_channels : 1;
    const size_t bytes = size_t(frame->nb_samples) * size_t(av_get_bytes_per_sample(format)) *
                         size_t(bPlanar ? 1 : frame->ch_layout.nb_channels);
    for (int plane = 0; plane < planes; ++plane)
        pInto->insert(pInto->end(), frame->extended_data[plane], frame->extended_data[plane] + bytes);
}

FfmpegDecoder::Packet FfmpegDecoder::readPacket(int* status)
{
    Packet packet;
    if (!isOpen()) {
        *status = kStatusUnspecified;
        return packet;
    }
    for (;;) {
        const int rc = readFrame();
        if (rc < 0) {
            m_bSkippedAtEnd = m_demuxerErrors.takeNew();
            *status = rc == AVERROR_EOF ? m_nTrailingFailure : rc;
            return packet;
        }
        if (m_pPacket->stream_index == m_nStream)
            break;
        av_packet_unref(m_pPacket);
    }
    const AVStream* stream = m_pFormat->streams[m_nStream];
    if (m_pPacket->duration > 0 && m_nRate > 0)
        packet.nFrames = av_rescale_q(m_pPacket->duration, stream->time_base, AVRational{1, m_nRate});
    packet.nBytes = m_pPacket->size;
    packet.bAfterSkipped = m_demuxerErrors.takeNew();
    // New extradata or parameters, or a Vorbis header in the stream, as a chained Ogg file has.
    packet.bRenews = av_packet_get_side_data(m_pPacket, AV_PKT_DATA_NEW_EXTRADATA, nullptr) ||
                     av_packet_get_side_data(m_pPacket, AV_PKT_DATA_PARAM_CHANGE, nullptr) ||
                     (m_pCodec->codec_id == AV_CODEC_ID_VORBIS && m_pPacket->size > 0 && (m_pPacket->data[0] & 1));
    packet.pPacket.reset(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    if (!packet.pPacket) {
        av_packet_unref(m_pPacket);
        *status = AVERROR(ENOMEM);
        return Packet();
    }
    av_packet_move_ref(packet.pPacket.get(), m_pPacket);
    return packet;
}

int FfmpegDecoder::decodePackets(std::vector<Packet> packets, size_t nFirstKept, int nChecked, bool bFileEnds,
                                 ReadEnd readEnd)
{
    if (!isOpen() || !m_pFifo)
        return kStatusUnspecified;
    const int rc = openCodec(m_pCodec->codec);
    if (rc < 0)
        return rc;
    restartOutput();
    m_sourcePeaks = SourcePeaks();
    m_bFed = true;
    m_vecFeed = std::move(packets);
    m_nFed = 0;
    m_nFirstKept = nFirstKept;
    m_nChecked = size_t(std::max(nChecked, 0));
    m_bFeedEndsFile = bFileEnds;
    m_nFirstPacketPos = readEnd.nFirstPacketPos;
    m_bDataCut = bFileEnds && readEnd.bDataCut;
    m_bSkippedAtEnd = bFileEnds && readEnd.bSkippedAtEnd;
    m_bKeeping = nFirstKept == 0;
    m_bFedExactly = true;
    m_pCapture = nullptr;
    m_vecEntered.clear();
    m_vecEnded.clear();
    return 0;
}

int FfmpegDecoder::read(void* dst, int frames, int* status)
{
    if (status)
        *status = 0;
    if (!m_pFifo || !isOpen() || frames <= 0)
        return 0;
    while (av_audio_fifo_size(m_pFifo) < frames && !m_bDecoderDone) {
        const int rc = decodeMore();
        if (rc < 0) {
            m_bDecoderDone = true;
            av_audio_fifo_reset(m_pFifo);
            if (status)
                *status = rc;
            return 0;
        }
    }
    const int count = std::min(frames, av_audio_fifo_size(m_pFifo));
    if (count <= 0) {
        if (status && m_bInputDone) {
            if (m_nTrailingFailure != 0 && (declaredFrames() < 0 || endsEarly()))
                *status = m_nTrailingFailure;
            else if (m_bCutShort)
                *status = kStatusTruncated;
        }
        return 0;
    }
    void* planes[1] = {dst};
    const int got = av_audio_fifo_read(m_pFifo, planes, count);
    m_nFramesOut += std::max(got, 0);
    return got;
}

int FfmpegDecoder::seek(qint64 ms)
{
    if (!isOpen() || !m_pFifo)
        return kStatusUnspecified;
    ms = std::max<qint64>(0, ms);
    const qint64 target = av_rescale_rnd(ms, m_nRate, 1000, AV_ROUND_DOWN);
    const AVRational timeBase = m_pFormat->streams[m_nStream]->time_base;
    if (ms > 0 && seekStream(av_rescale_q_rnd(ms * 1000, AV_TIME_BASE_Q, timeBase,
                                              AVRounding(AV_ROUND_DOWN | AV_ROUND_PASS_MINMAX)))) {
        m_nSeekTarget = target;
        return 0;
    }
    // From the start, or where the container cannot seek: reopen and skip decoded frames.
    const int rc = reopen();
    if (rc == 0)
        m_nDropFrames = target;
    return rc;
}

void FfmpegDecoder::restartOutput()
{
    av_audio_fifo_reset(m_pFifo);
    swr_free(&m_pResampler);
    m_bInputDone = false;
    m_bDecoderDone = false;
    m_nDropFrames = 0;
    m_nSeekTarget = -1;
    m_nRangeTo = -1;
    m_nClock = -1;
    m_nDamageSinceFrame = 0;
    m_nSkippedSinceFrame = 0;
    m_bDataCut = false;
    m_bSkippedAtEnd = false;
    m_bCutShort = false;
    m_nTrailingFailure = 0;
    m_nDataEnd = -1;
    m_nLastPacketPos = -1;
    m_nFirstPacketPos = -1;
    m_nSentEnd = -1;
    m_nDecodedEnd = -1;
    m_bSentDecoded = false;
    m_bLastConcealed = false;
    m_trail.clear();
}

bool FfmpegDecoder::seekStream(int64_t timestamp)
{
    const AVStream* stream = m_pFormat->streams[m_nStream];
    if (stream->start_time != AV_NOPTS_VALUE)
        timestamp += stream->start_time;
    if (av_seek_frame(m_pFormat, m_nStream, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(m_pCodec);
    restartOutput();
    return true;
}

int FfmpegDecoder::reopen()
{
    const int rate = m_nRate;
    const SampleFormat format = m_eFormat;
    const QString path = m_strPath;
    close();
    m_strPath = path;
    m_nRate = rate;
    m_eFormat = format;
    return openFile();
}

int FfmpegDecoder::decodeRange(qint64 fromFrame, qint64 toFrame)
{
    if (!isOpen() || !m_pFifo)
        return kStatusUnspecified;
    const AVRational timeBase = m_pFormat->streams[m_nStream]->time_base;
    m_sourcePeaks = SourcePeaks();
    // Entered at the range's start, further back while the first frame there lies later or tells no position: a seek
    // that landed late, or in damage.
    for (qint64 back = 0;; back = std::max(2 * back, qint64(m_nRate) * RangeBackOffMs / 1000)) {
        const qint64 entry = fromFrame - back;
        const bool bSought = entry > 0 && seekStream(av_rescale_q(entry, AVRational{1, m_nRate}, timeBase));
        const int rc = bSought ? 0 : reopen();
        if (rc != 0)
            return rc;
        m_nRangeFrom = fromFrame;
        m_nRangeTo = toFrame;
        m_bPastRange = false;
        if (!bSought)
            return 0;
        m_nEntryAt = -1;
        m_bEntering = true;
        while (m_bEntering && !m_bDecoderDone) {
            const int status = decodeMore();
            if (status < 0)
                return status;
        }
        m_bEntering = false;
        if (m_nEntryAt >= 0 && m_nEntryAt <= entry)
            return 0;
    }
}

} // namespace ZADovuzIdida
