/*
 * Turns status codes into text, for logs through statusMessage and for the user through
 * statusReason, translated. A code made of four printable characters is shown as its tag; any
 * other is described by FFmpeg.
 */
#include "MediaStatus.h"

#include <QCoreApplication>

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace ZADovuzIdida {

namespace {

// The four status bytes into tag; true when all are printable, as in a four-character status.
bool fourCharTag(int status, char* tag)
{
    const unsigned value = unsigned(status);
    bool printable = true;
    for (int i = 0; i < 4; ++i) {
        // Most significant byte first, matching fourCharStatus, so the tag reads as it was built.
        tag[i] = char((value >> (24 - 8 * i)) & 0xff);
        // Where char is signed, bytes of 0x80 and above are negative and also fail the test.
        printable = printable && tag[i] >= 0x20 && tag[i] < 0x7f;
    }
    return printable;
}

QString describe(int status)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

QString statusMessage(int status, const char* operation)
{
    char tag[4];
    // For kStatusUnsupportedDataFormat and "open" this gives "1718449215 : open 'fmt?'".
    QString message = QString::number(status) + " : " + QString::fromUtf8(operation) + " ";
    if (fourCharTag(status, tag))
        message += "'" + QString::fromLatin1(tag, 4) + "'";
    else
        message += "(" + describe(status) + ")";
    return message;
}

QString statusReason(int status)
{
    // One translation context, shared with the decoder's own strings.
    const char* const context = "ZADovuzIdida::NativeAudioDecoder";
    char tag[4];
    if (status == kStatusUnsupportedFileType)
        return QCoreApplication::translate(context, "the file has no sound track");
    if (status == kStatusUnsupportedDataFormat)
        return QCoreApplication::translate(context, "the format of its sound track is not supported");
    // What FFmpeg says of a file it can make nothing of.
    if (status == AVERROR_INVALIDDATA || status == AVERROR(EINVAL))
        return QCoreApplication::translate(context, "the file is damaged or in no known format");
    // Checked after the named codes, so only the other four-character codes get this generic
    // reason.
    if (fourCharTag(status, tag))
        return QCoreApplication::translate(context, "the file can not be read");
    // Any other code, such as a missing file, gets FFmpeg's description.
    return describe(status);
}

} // namespace ZADovuzIdida
