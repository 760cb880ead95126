/*
 * Opens a media file with FFmpeg, seeks a little before a given time and reads packets until one
 * from any stream ends after that time, closing the file before it returns the answer.
 */
#include "StreamsGoOn.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
}

namespace ZADovuzIdida {

namespace {

// Reading begins this long before the time, at the packet the demuxer finds at or before it.
constexpr int64_t LeadMicroseconds = 2000000;

} // namespace

bool anyStreamGoesOn(const QString& path, int64_t time)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return false;
    av_seek_frame(format, -1, std::max<int64_t>(time - LeadMicroseconds, 0), AVSEEK_FLAG_BACKWARD);
    AVPacket* packet = av_packet_alloc();
    bool bGoesOn = false;
    while (!bGoesOn && packet && av_read_frame(format, packet) >= 0) {
        const AVStream* stream = format->streams[packet->stream_index];
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // A packet ends at pts plus duration: pts 441000 and duration 1024 in 1/44100 end at
        // 10023219 microseconds.
        if (pts != AV_NOPTS_VALUE)
            bGoesOn =
                av_rescale_q(pts + std::max<int64_t>(packet->duration, 0), stream->time_base, AV_TIME_BASE_Q) > time;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return bGoesOn;
}

} // namespace ZADovuzIdida
