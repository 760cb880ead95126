#pragma once
// TagLib files as the TagLib readers open them and the format-specific parts they look at; included only by the
// TagLib layer.

#include <QString>

#include <taglib/fileref.h>
#include <taglib/flacpicture.h>
#include <taglib/tfilestream.h>
#include <taglib/tlist.h>
#include <taglib/tpropertymap.h>

namespace TagLib {
class File;
namespace ID3v2 {
class Tag;
}
} // namespace TagLib

namespace ZADovuzIdida {

// A file TagLib reads through a stream opened for reading only: a source is never opened for writing, which would
// break another program's lease on it and tell watchers of the folder that it was written.
class ReadOnlyTagFile
{
public:
    ReadOnlyTagFile(const QString& path, bool readAudioProperties);
    // The file as TagLib reads it; null when TagLib can not read it.
    TagLib::File* file() const;

private:
    TagLib::FileStream m_stream; // outlives the reference, which does not own it
    TagLib::FileRef m_ref;
};

// The ID3v2 tag of an MPEG, WAV or AIFF file; null for other files or when there is none.
TagLib::ID3v2::Tag* id3v2Tag(TagLib::File* file);
// The file's tags by plain names ("TITLE", "TRACKNUMBER" ...), as TagLib maps them but for a RIFF INFO track
// number, which keeps its total ("3/12") where TagLib keeps the number alone.
TagLib::PropertyMap fileProperties(TagLib::File* file);
// The pictures of a FLAC file or of a file tagged with a Xiph comment; empty for any other file.
TagLib::List<TagLib::FLAC::Picture*> flacPictures(TagLib::File* file);

} // namespace ZADovuzIdida
