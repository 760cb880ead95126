/*
 * Reports whether a file has a decodable audio stream, with its channel count and length. probe
 * opens the file through FormatInput and takes the best audio stream; the length comes from the
 * container, else from the stream, and only when neither tells one does lastPacketEndMs read every
 * packet of the stream.
 */
#include "MediaProbe.h"

#include "FormatInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>

namespace ZADovuzIdida {

namespace {

// Of a file whose container tells no length, as Matroska written into a pipe: where the stream's last packet ends, in
// ms from its start; 0 where it has none.
qint64 lastPacketEndMs(AVFormatContext* format, int index)
{
    const AVStream* stream = format->streams[index];
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    AVPacket* packet = av_packet_alloc();
    int64_t end = 0;
    // A failed allocation skips the loop and gives 0.
    while (packet && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && packet->pts != AV_NOPTS_VALUE)
            end = std::max(end, packet->pts + packet->duration);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    // Measured from the stream's start: ends at 5000 with a start of 0 in a time base of 1/1000
    // give 5000 ms.
    return end > start ? av_rescale_q(end - start, stream->time_base, AVRational{1, 1000}) : 0;
}

} // namespace

MediaProbe MediaProbe::probe(const QString& path)
{
    MediaProbe result;
    const FormatInput input(path);
    AVFormatContext* format = input.context();
    if (!format)
        return result;
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return result;
    const AVStream* stream = format->streams[index];
    result.playable = true;
    result.channels = stream->codecpar->ch_layout.nb_channels;
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        result.durationMs = format->duration / 1000;
    else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        result.durationMs = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
    else if (format->duration == AV_NOPTS_VALUE && stream->duration == AV_NOPTS_VALUE)
        result.durationMs = lastPacketEndMs(format, index);
    return result;
}

} // namespace ZADovuzIdida
