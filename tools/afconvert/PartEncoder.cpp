/*
 * Turns one stretch of the reader's audio into AAC packets. openEncoder sets the "aac" encoder to
 * the reader's rate and layout and makes a FIFO of four frames. run then seeks to the stretch
 * start, moves frame-sized blocks through the FIFO into the encoder, flushes it and drains the
 * packets. Only packets whose pts lies in [keepFrom, keepTo) reach the sink, while the optional
 * peak check sees every frame and packet. openEncoder, and checkPeak when it is used, must come
 * before run, and failures return negative libav codes.
 */
#include "PartEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>

namespace {

// A fresh encoder starts with a full bit reservoir, which a whole encode at steady bit use has long emptied and which
// then drains by a few bits a frame; at this multiple of the bit rate, a few frames empty it.
constexpr long kDrainRateFactor = 2;

} // namespace

PartEncoder::~PartEncoder()
{
    avcodec_free_context(&m_pEncoder);
    if (m_pFifo)
        av_audio_fifo_free(m_pFifo);
    av_packet_free(&m_pPacket);
}

int PartEncoder::openEncoder(int quality, long bitRate)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec)
        return AVERROR_ENCODER_NOT_FOUND;
    m_pEncoder = avcodec_alloc_context3(codec);
    m_pPacket = av_packet_alloc();
    if (!m_pEncoder || !m_pPacket)
        return AVERROR(ENOMEM);
    m_pEncoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_pEncoder->sample_rate = m_reader.sampleRate();
    int rc = m_reader.copyLayout(&m_pEncoder->ch_layout);
    if (rc < 0)
        return rc;
    m_pEncoder->bit_rate = bitRate;
    // Kept apart because run rewrites bit_rate for each frame and needs the base rate back.
    m_nBitRate = bitRate;
    m_pEncoder->profile = FF_PROFILE_AAC_LOW;
    m_pEncoder->time_base = AVRational{1, m_pEncoder->sample_rate};
    // The M4A container carries the decoder's set-up in its header.
    m_pEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Quality 32 and above selects the "twoloop" coder, anything below selects "fast".
    av_opt_set(m_pEncoder->priv_data, "aac_coder", quality >= 32 ? "twoloop" : "fast", 0);
    rc = avcodec_open2(m_pEncoder, codec, nullptr);
    if (rc < 0)
        return rc;
    m_pFifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, m_pEncoder->ch_layout.nb_channels, m_pEncoder->frame_size * 4);
    return m_pFifo ? 0 : AVERROR(ENOMEM);
}

void PartEncoder::checkPeak(PeakStop* stop, int part)
{
    m_pPeakCheck = std::make_unique<PartPeakCheck>(stop, m_pEncoder, part);
}

int PartEncoder::run(const Stretch& stretch, const Sink& sink)
{
    m_stretch = stretch;
    m_nNextPts = stretch.start;
    // At start 0 reading goes on from where the reader was opened, so no seek is made.
    int rc = stretch.start > 0 ? m_reader.seek(stretch.start) : 0;
    const int frameSize = m_pEncoder->frame_size;
    while (rc >= 0) {
        // A negative end reads to the end of input, otherwise the last block shrinks to fit. With
        // frameSize 1024, end 5000 and next pts 4608, 392 samples are asked for; at 5000 wanted is
        // 0 and the loop stops.
        const long long wanted =
            m_stretch.end < 0 ? frameSize : std::min<long long>(frameSize, m_stretch.end - m_nNextPts);
        if (wanted <= 0)
            break;
        rc = m_reader.fill(m_pFifo, int(wanted));
        // The FIFO may hold fewer samples than wanted at the end of input, and 0 means there is
        // nothing left to encode.
        const int samples = std::min(int(wanted), av_audio_fifo_size(m_pFifo));
        if (rc < 0 || samples == 0)
            break;
        // The encoder reads its bit rate anew for every frame.
        m_pEncoder->bit_rate = m_nNextPts < m_stretch.drainTo ? m_nBitRate * kDrainRateFactor : m_nBitRate;
        rc = encodeFrame(samples, sink);
    }
    // A null frame tells the encoder that input is over, so the drain after it collects the
    // delayed packets.
    if (rc >= 0)
        rc = avcodec_send_frame(m_pEncoder, nullptr);
    if (rc >= 0)
        rc = drain(sink);
    // With a peak check, its finish result replaces the success code.
    return rc < 0 || !m_pPeakCheck ? rc : m_pPeakCheck->finish();
}

int PartEncoder::encodeFrame(int samples, const Sink& sink)
{
    AVFrame* frame = av_frame_alloc();
    if (!frame)
        return AVERROR(ENOMEM);
    frame->nb_samples = samples;
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = m_pEncoder->sample_rate;
    int rc = av_channel_layout_copy(&frame->ch_layout, &m_pEncoder->ch_layout);
    if (rc >= 0)
        rc = av_frame_get_buffer(frame, 0);
    if (rc >= 0)
        rc = av_audio_fifo_read(m_pFifo, reinterpret_cast<void**>(frame->extended_data), samples);
    if (rc >= 0) {
        // pts counts samples, matching the 1/rate time base, and runs on without gaps from
        // stretch.start.
        frame->pts = m_nNextPts;
        m_nNextPts += samples;
        if (m_pPeakCheck)
            m_pPeakCheck->frameRead(frame);
        rc = avcodec_send_frame(m_pEncoder, frame);
    }
    av_frame_free(&frame);
    return rc < 0 ? rc : drain(sink);
}

int PartEncoder::drain(const Sink& sink)
{
    for (;;) {
        int rc = avcodec_receive_packet(m_pEncoder, m_pPacket);
        // EAGAIN means the encoder wants more input and EOF follows the flush; both end this drain
        // normally.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return 0;
        if (rc < 0)
            return rc;
        // Packets outside the keep window are dropped, though the peak check still sees them with
        // bKept false.
        const bool bKept = m_pPacket->pts >= m_stretch.keepFrom && m_pPacket->pts < m_stretch.keepTo;
        if (m_pPeakCheck)
            rc = m_pPeakCheck->packet(m_pPacket, bKept);
        if (rc >= 0 && bKept)
            rc = sink(m_pPacket);
        // Unref lets m_pPacket be reused by the next receive, and it also runs when the sink has
        // failed.
        av_packet_unref(m_pPacket);
        if (rc < 0)
            return rc;
    }
}
