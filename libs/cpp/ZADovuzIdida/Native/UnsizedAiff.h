#pragma once
// The samples of an AIFF or AIFF-C file written before its length was known, as ffmpeg writes one into a pipe or a
// writer killed leaves it: its header declares no sound (no frames, an empty sound chunk), which FFmpeg's demuxer
// refuses or reads as none, while the samples follow it to the file's end.

#include <QString>
#include <QtGlobal>

namespace ZADovuzIdida {

struct UnsizedAiff
{
    // FFmpeg's demuxer of its bare samples; none where the file is no such AIFF.
    const char* demuxer = nullptr;
    int nSampleRate = 0;
    int nChannels = 0;
    // Where the samples begin.
    qint64 nDataOffset = 0;
};

UnsizedAiff unsizedAiff(const QString& path);

} // namespace ZADovuzIdida
