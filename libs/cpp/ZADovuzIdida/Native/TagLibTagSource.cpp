/*
 * Turns a file's tags into a flat MetaItemList, each item keyed by its native key with a key space
 * and, where one fits, a common key. items opens the file read-only without audio properties and
 * takes one route by format: MP4 atoms, else the ID3v2 frames of an MPEG, WAV or AIFF file, else
 * TagLib's property map plus FLAC, Xiph or ASF pictures. Property names map to iTunes-style atom
 * keys through one table, so files without ID3v2 or MP4 tags still come out as iTunes-keyed items.
 * Last, dropStandInComments removes description items whenever a true comment item is present.
 */
#include "TagLibTagSource.h"

#include "TagLibFiles.h"
#include "TagLibText.h"

#include <QHash>
#include <QVector>

#include <algorithm>

#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>

namespace ZADovuzIdida {

using namespace MetaKeys;

namespace {

struct PropertyKey
{
    const char* key;
    const char* commonKey;
};

const QHash<QString, PropertyKey>& propertyKeys()
{
    // Property name to iTunes atom key and common key; an empty common key leaves the item without
    // one, and a name not listed here adds no item.
    static const QHash<QString, PropertyKey> keys{
        {"TITLE", {"@nam", CommonTitle}},
        {"ARTIST", {"@ART", CommonArtist}},
        {"ALBUM", {"@alb", CommonAlbumName}},
        {"ALBUMARTIST", {"aART", ""}},
        {"COMPOSER", {"@wrt", CommonCreator}},
        {"GENRE", {"@gen", CommonType}},
        {"DATE", {"@day", CommonCreationDate}},
        {"TRACKNUMBER", {"trkn", ""}},
        {"DISCNUMBER", {"disk", ""}},
        {"COMMENT", {"@cmt", ""}},
        {"DESCRIPTION", {"desc", CommonDescription}},
        {"COPYRIGHT", {"cprt", CommonCopyrights}},
        {"ENCODING", {"@too", CommonSoftware}},
        {"GROUPING", {"@grp", ""}},
        {"BPM", {"tmpo", ""}},
    };
    return keys;
}

const QHash<QString, QString>& id3CommonKeys()
{
    // TYER and TDRC both map to the creation date, so a tag carrying both yields two items with
    // that common key.
    static const QHash<QString, QString> keys{
        {"TIT2", CommonTitle},        {"TPE1", CommonArtist},       {"TALB", CommonAlbumName}, {"TCOM", CommonCreator},
        {"TCON", CommonType},         {"TCOP", CommonCopyrights},   {"APIC", CommonArtwork},   {"TSSE", CommonSoftware},
        {"TYER", CommonCreationDate}, {"TDRC", CommonCreationDate},
    };
    return keys;
}

const QHash<QString, QString>& mp4CommonKeys()
{
    static const QHash<QString, QString> keys{
        {"@nam", CommonTitle},   {"@ART", CommonArtist},       {"@alb", CommonAlbumName},
        {"covr", CommonArtwork}, {"cprt", CommonCopyrights},   {"@too", CommonSoftware},
        {"@wrt", CommonCreator}, {"@day", CommonCreationDate}, {"@gen", CommonType},
    };
    return keys;
}

// Checks the 8-byte PNG signature, so a picture with a missing or wrong MIME type can still count
// as PNG.
bool isPng(const QByteArray& bytes) { return bytes.startsWith("\x89PNG\r\n\x1a\n"); }

MetaItem keyedItem(const QVariant& key, const QString& commonKey, const QString& keySpace)
{
    MetaItem item;
    item.key = key;
    item.commonKey = commonKey;
    item.keySpace = keySpace;
    return item;
}

MetaItem textItem(const QVariant& key, const QString& commonKey, const QString& keySpace, const QString& text)
{
    // Text items carry the same string as value and stringValue and set hasString.
    MetaItem item = keyedItem(key, commonKey, keySpace);
    item.value = text;
    item.stringValue = text;
    item.hasString = true;
    return item;
}

// Spaces and format characters (zero-width spaces, byte order and direction marks) alone are no text.
bool holdsText(const TagLib::String& text)
{
    // Converting to UCS-4 tests characters outside the basic plane whole rather than as surrogate
    // halves.
    const QVector<uint> characters = toQString(text).toUcs4();
    return std::any_of(characters.cbegin(), characters.cend(), [](uint character) {
        return !QChar::isSpace(character) && QChar::category(character) != QChar::Other_Format;
    });
}

// Taggers keep a comment under a description that names it: in any case, in the plural, spaces around it aside.
bool namesComment(const TagLib::String& description)
{
    // Trimmed and compared case-insensitively, " comments " and "ID3V1 COMMENT" both count.
    const QString name = toQString(description).trimmed();
    for (const char* comment : {"Comment", "Comments", "ID3v1 Comment"}) {
        if (name.compare(QLatin1String(comment), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Players keep their data in comments with descriptions of their own (iTunNORM, MusicMatch_Mood, Songs-DB_Custom1
// ...): the comment is the first one without a description that holds text, in any language, else the first one
// under a description naming a comment that does.
const TagLib::ID3v2::CommentsFrame* trackComment(TagLib::ID3v2::Tag* tag)
{
    // With frames iTunNORM "x", "Comments" "hi" and an undescribed " ", the last holds no text and
    // iTunNORM names no comment, so the "Comments" frame is returned.
    const TagLib::ID3v2::CommentsFrame* described = nullptr;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("COMM")) {
        auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame);
        if (!comment || !holdsText(comment->text()))
            continue;
        // An undescribed frame ends the search at once, ahead of any described one seen before it.
        if (comment->description().isEmpty())
            return comment;
        if (!described && namesComment(comment->description()))
            described = comment;
    }
    return described;
}

void addId3Items(TagLib::ID3v2::Tag* tag, MetaItemList* items)
{
    // Chosen once before the loop; every other COMM frame is dropped below.
    const TagLib::ID3v2::CommentsFrame* trackCommentFrame = trackComment(tag);
    for (TagLib::ID3v2::Frame* frame : tag->frameList()) {
        const QString id = QString::fromLatin1(toBytes(frame->frameID()));
        // Frames absent from the table get an empty common key.
        const QString commonKey = id3CommonKeys().value(id);
        if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
            items->append(TagLibTagSource::pictureItem(toBytes(picture->picture()), toQString(picture->mimeType()),
                                                       KeySpaceID3, id));
            continue;
        }
        // A picture frame TagLib could not parse (encrypted, for one) carries no picture to read.
        if (commonKey == QLatin1String(CommonArtwork))
            continue;
        if (auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame)) {
            if (comment == trackCommentFrame)
                items->append(textItem(id, commonKey, KeySpaceID3, toQString(comment->text())));
            continue;
        }
        auto* userText = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        // The user text "comment" stands in for a comment, as a description does.
        if (userText &&
            toQString(userText->description()).compare(QLatin1String("comment"), Qt::CaseInsensitive) == 0) {
            TagLib::StringList values = userText->fieldList();
            // A frame with fields ["comment", "nice"] leaves "nice"; several values join with "/".
            values.erase(values.begin()); // the description
            if (holdsText(values.toString("")))
                items->append(textItem(id, CommonDescription, KeySpaceID3, toQString(values.toString("/"))));
            continue;
        }
        QString text;
        // Text frames join all their values with "/"; other frames use TagLib's own string
        // rendering.
        if (auto* textFrame = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame))
            text = toQString(textFrame->fieldList().toString("/"));
        else
            text = toQString(frame->toString());
        MetaItem item = textItem(id, commonKey, KeySpaceID3, text);
        if (id == QLatin1String("TCON")) {
            bool numeric = false;
            // A genre stored as a bare number such as "17" also gets numberValue 17; "Rock" or
            // "(17)" keeps text only.
            const uint number = text.toUInt(&numeric);
            if (numeric)
                item.numberValue = number;
        }
        items->append(item);
    }
}

QVariant mp4Key(const TagLib::String& name)
{
    // "©nam" is four bytes in Latin-1, so it becomes a fourCC key; a longer freeform name stays
    // text.
    const QByteArray bytes = toBytes(name.data(TagLib::String::Latin1));
    if (bytes.size() != 4)
        return toQString(name);
    return fourCC(bytes.at(0), bytes.at(1), bytes.at(2), bytes.at(3));
}

void addMp4Items(TagLib::MP4::Tag* tag, MetaItemList* items)
{
    static const QStringList numberAtoms{"cpil", "pgap", "pcst", "hdvd", "shwm", "stik", "rtng", "akID",
                                         "tvsn", "tves", "cnID", "sfID", "atID", "geID", "cmID", "plID"};
    const TagLib::MP4::ItemMap map = tag->itemMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QVariant key = mp4Key(it->first);
        QString name = toQString(it->first);
        // The © prefix becomes '@' to match the table keys: "©nam" looks up "@nam" and gets
        // CommonTitle.
        if (name.startsWith(QChar(0xA9)))
            name[0] = QLatin1Char('@');
        const QString commonKey = mp4CommonKeys().value(name);
        const TagLib::MP4::Item& value = it->second;
        MetaItem item = keyedItem(key, commonKey, KeySpaceiTunes);
        if (name == QLatin1String("trkn") || name == QLatin1String("disk")) {
            const TagLib::MP4::Item::IntPair pair = value.toIntPair();
            // Rebuilt in the atom's binary layout: bytes 2-3 hold the number and 4-5 the total,
            // big-endian, so track 3 of 12 is 00 00 00 03 00 0C 00 00; disk drops the last two
            // bytes.
            QByteArray bytes(name == QLatin1String("trkn") ? 8 : 6, '\0');
            bytes[2] = char((pair.first >> 8) & 0xFF);
            bytes[3] = char(pair.first & 0xFF);
            bytes[4] = char((pair.second >> 8) & 0xFF);
            bytes[5] = char(pair.second & 0xFF);
            item.value = bytes;
            item.dataValue = bytes;
        } else if (name == QLatin1String("covr")) {
            const TagLib::MP4::CoverArtList covers = value.toCoverArtList();
            // A cover atom with no pictures adds no item at all.
            if (covers.isEmpty())
                continue;
            const TagLib::MP4::CoverArt& cover = covers.front();
            // Only the first cover becomes an item; PNG covers get their MIME type, others are
            // left to the byte check in pictureItem.
            const QString mime = cover.format() == TagLib::MP4::CoverArt::PNG ? "image/png" : QString();
            item = TagLibTagSource::pictureItem(toBytes(cover.data()), mime, KeySpaceiTunes, key);
            item.commonKey = commonKey;
        } else if (name == QLatin1String("tmpo") || numberAtoms.contains(name)) {
            // plID is read as a 64-bit number, all other numeric atoms as int.
            item.value = name == QLatin1String("plID") ? QVariant(value.toLongLong()) : QVariant(value.toInt());
            item.numberValue = item.value;
        } else if (!value.toStringList().isEmpty()) {
            item = textItem(key, commonKey, KeySpaceiTunes, toQString(value.toStringList().toString("/")));
        } else if (!value.toByteVectorList().isEmpty()) {
            // Only the first byte vector is kept; an item matching none of these branches is
            // appended with its key and no value.
            item.dataValue = toBytes(value.toByteVectorList().front());
            item.value = item.dataValue;
        }
        items->append(item);
    }
}

void addPropertyItems(const TagLib::PropertyMap& properties, MetaItemList* items)
{
    auto joined = [&](const char* name) {
        const auto it = properties.find(name);
        return it == properties.end() ? QString() : toQString(it->second.toString("/"));
    };
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        const QString name = toQString(it->first);
        QString value = toQString(it->second.toString("/"));
        if (name == QLatin1String("TRACKNUMBER") || name == QLatin1String("DISCNUMBER")) {
            const bool track = name == QLatin1String("TRACKNUMBER");
            // A bare number gains a total from TRACKTOTAL or DISCTOTAL, else TOTALTRACKS or
            // TOTALDISCS: TRACKNUMBER "3" with TRACKTOTAL "12" becomes "3/12"; a value already
            // holding '/' stays as it is.
            QString total = joined(track ? "TRACKTOTAL" : "DISCTOTAL");
            if (total.isEmpty())
                total = joined(track ? "TOTALTRACKS" : "TOTALDISCS");
            if (!value.contains(QLatin1Char('/')) && !total.isEmpty())
                value += QLatin1Char('/') + total;
        }
        MetaItem item;
        // Names propertyKeys does not list, such as TRACKTOTAL itself, add no item.
        if (TagLibTagSource::propertyItem(name, value, &item))
            items->append(item);
    }
}

void addPictureItems(TagLib::File* file, MetaItemList* items)
{
    const TagLib::List<TagLib::FLAC::Picture*> pictures = flacPictures(file);
    if (!pictures.isEmpty()) {
        // A front cover is preferred; without one the first picture is used, and only one picture
        // becomes an item.
        TagLib::FLAC::Picture* chosen = pictures.front();
        for (TagLib::FLAC::Picture* picture : pictures) {
            if (picture->type() == TagLib::FLAC::Picture::FrontCover) {
                chosen = picture;
                break;
            }
        }
        items->append(TagLibTagSource::pictureItem(toBytes(chosen->data()), toQString(chosen->mimeType()),
                                                   KeySpaceiTunes, QStringLiteral("covr")));
        return;
    }
    if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file)) {
        // An ASF file gives at most its first WM/Picture attribute, and only when that picture is
        // valid.
        const TagLib::ASF::AttributeList attributes = asf->tag()->attribute("WM/Picture");
        if (!attributes.isEmpty()) {
            const TagLib::ASF::Picture picture = attributes.front().toPicture();
            if (picture.isValid())
                items->append(TagLibTagSource::pictureItem(toBytes(picture.picture()), toQString(picture.mimeType()),
                                                           KeySpaceiTunes, QStringLiteral("covr")));
        }
    }
}

// Many taggers write the comment as a description (ffmpeg as an MP3's user text "comment"); a comment of its own
// comes first.
void dropStandInComments(MetaItemList* items)
{
    const auto isComment = [](const MetaItem& item) {
        const QString key = item.key.toString();
        return key == QLatin1String(ID3Comments) || key == QLatin1String(iTunesUserComment);
    };
    if (std::any_of(items->cbegin(), items->cend(), isComment)) {
        const auto isStandIn = [](const MetaItem& item) { return item.commonKey == QLatin1String(CommonDescription); };
        items->erase(std::remove_if(items->begin(), items->end(), isStandIn), items->end());
    }
}

} // namespace

MetaItemList TagLibTagSource::items(const QString& path, bool* opened)
{
    MetaItemList result;
    // Audio properties are not read, since only tags are needed; opened tells a caller an
    // unreadable file from one with no tags.
    const ReadOnlyTagFile source(path, false);
    TagLib::File* file = source.file();
    *opened = file != nullptr;
    if (!*opened)
        return result;
    // The routes exclude one another: an MP4 file without an MP4 tag yields no items, and a file
    // with an ID3v2 tag never reaches its property map or FLAC pictures.
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
        if (mp4->hasMP4Tag())
            addMp4Items(mp4->tag(), &result);
    } else if (TagLib::ID3v2::Tag* tag = id3v2Tag(file)) {
        addId3Items(tag, &result);
    } else {
        addPropertyItems(fileProperties(file), &result);
        addPictureItems(file, &result);
    }
    dropStandInComments(&result);
    return result;
}

bool TagLibTagSource::propertyItem(const QString& name, const QString& value, MetaItem* item)
{
    // The name is upper-cased before lookup, so "title" and "Title" map like "TITLE".
    const auto it = propertyKeys().constFind(name.toUpper());
    if (it == propertyKeys().constEnd())
        return false;
    *item = textItem(QString::fromLatin1(it->key), QString::fromLatin1(it->commonKey), KeySpaceiTunes, value);
    return true;
}

MetaItem TagLibTagSource::pictureItem(const QByteArray& bytes, const QString& mimeType, const QString& keySpace,
                                      const QVariant& key)
{
    MetaItem item = keyedItem(key, CommonArtwork, keySpace);
    item.value = bytes;
    item.dataValue = bytes;
    // PNG when the MIME type says so in any case or the bytes carry the PNG signature; anything
    // else, unknown data included, is typed JPEG.
    const bool png = mimeType.compare(QLatin1String("image/png"), Qt::CaseInsensitive) == 0 || isPng(bytes);
    item.dataType = png ? DataTypePNG : DataTypeJPEG;
    return item;
}

} // namespace ZADovuzIdida
