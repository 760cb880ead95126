/*
 * Opens files for TagLib without write access and pulls out the format-specific parts other
 * readers need: an ID3v2 tag, a property map patched from a WAV INFO chunk, and FLAC or Xiph
 * pictures. Each helper picks the format by dynamic_cast and returns null or empty for files it
 * does not handle.
 */
#include "TagLibFiles.h"

#include <QFile>

#include <taglib/aifffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

namespace ZADovuzIdida {

// m_stream is declared before m_ref, so it is built first and opened read-only before the
// reference reads from it.
ReadOnlyTagFile::ReadOnlyTagFile(const QString& path, bool readAudioProperties)
    : m_stream(QFile::encodeName(path).constData(), true), m_ref(&m_stream, readAudioProperties)
{
}

TagLib::File* ReadOnlyTagFile::file() const
{
    return !m_ref.isNull() && m_ref.file()->isValid() ? m_ref.file() : nullptr;
}

TagLib::ID3v2::Tag* id3v2Tag(TagLib::File* file)
{
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file))
        return mpeg->hasID3v2Tag() ? mpeg->ID3v2Tag() : nullptr;
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file))
        return wav->hasID3v2Tag() ? wav->ID3v2Tag() : nullptr;
    if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file))
        return aiff->hasID3v2Tag() ? aiff->tag() : nullptr;
    return nullptr;
}

TagLib::PropertyMap fileProperties(TagLib::File* file)
{
    TagLib::PropertyMap properties = file->properties();
    auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file);
    // A WAV file's properties come from its INFO chunk when its ID3v2 tag is missing or empty.
    if (!wav || !wav->hasInfoTag() || (wav->hasID3v2Tag() && !wav->ID3v2Tag()->isEmpty()))
        return properties;
    // ffmpeg and TagLib keep the track in IPRT, other taggers in ITRK.
    for (const char* field : {"IPRT", "ITRK"}) {
        const TagLib::String track = wav->InfoTag()->fieldText(field);
        if (!track.isEmpty()) {
            // The raw INFO text replaces TagLib's number, so "3/12" stays whole; IPRT wins when
            // both fields hold text.
            properties.replace("TRACKNUMBER", track);
            break;
        }
    }
    return properties;
}

TagLib::List<TagLib::FLAC::Picture*> flacPictures(TagLib::File* file)
{
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file))
        return flac->pictureList();
    if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(file->tag()))
        return xiph->pictureList();
    return {};
}

} // namespace ZADovuzIdida
