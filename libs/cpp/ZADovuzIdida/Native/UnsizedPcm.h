#pragma once
// The samples of an AIFF, AIFF-C or AU file whose header FFmpeg's demuxer can not size: an AIFF written before its
// length was known, as ffmpeg writes one into a pipe or a writer killed leaves it, declares no sound (no frames, an
// empty sound chunk), which the demuxer refuses or reads as none; an AU file's data size of 2 GiB or more, arecord's
// placeholder 0xFFFFFFFE among them, is refused. The samples follow the header to the file's end.

#include <QString>
#include <QtGlobal>

namespace ZADovuzIdida {

struct UnsizedPcm
{
    // FFmpeg's demuxer of its bare samples; none where the file is no such file.
    const char* demuxer = nullptr;
    int nSampleRate = 0;
    int nChannels = 0;
    // Where the samples begin.
    qint64 nDataOffset = 0;
    // The bytes of samples the header declares, true though the demuxer can not take it; -1 where it declares none or
    // a placeholder.
    qint64 nDeclaredBytes = -1;
};

UnsizedPcm unsizedPcm(const QString& path);

} // namespace ZADovuzIdida
