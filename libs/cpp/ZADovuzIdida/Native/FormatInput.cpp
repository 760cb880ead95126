/*
 * Opens a media file the way FfmpegDecoder does and reads its stream information, leaving a null
 * context when either step fails.
 */
#include "FormatInput.h"

#include "FfmpegDecoder.h"

#include <QString>

extern "C" {
#include <libavformat/avformat.h>
}

namespace ZADovuzIdida {

FormatInput::FormatInput(const QString& path)
{
    if (path.isEmpty())
        return;
    if (FfmpegDecoder::openInput(path, &m_pFormat) < 0)
        return;
    if (avformat_find_stream_info(m_pFormat, nullptr) < 0)
        avformat_close_input(&m_pFormat);
}

// avformat_close_input accepts a null context.
FormatInput::~FormatInput() { avformat_close_input(&m_pFormat); }

} // namespace ZADovuzIdida
