/*
 * Writes the model's tags into M4A files. m4aItems walks an ordered template of iTunes items, and
 * findRule matches each one to a model field; the filled copies carry text, a JPEG, a track or
 * disc count pair, or the tempo. writeTaggedCopy copies the target to a unique temporary name,
 * tags that copy with TagLibMp4Writer and flushes it. writeToM4A then removes the target, moves
 * the copy onto its name without replacing anything and flushes the folder. MP3 targets go to
 * writeToMP3 instead.
 */
#include "NativeMetaTags.h"

#include "Native/TagLibMp4Writer.h"

#include <MTools/DurableFiles.h>

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <unistd.h>

namespace ZADovuzIdida {

using namespace MetaKeys;

namespace {

// One rule for each model field that m4aItems can write; None drops the template item.
enum class Rule {
    Artwork,
    Copyrights,
    Artist,
    AlbumName,
    Title,
    Software,
    Composer,
    Comments,
    Track,
    Disc,
    Year,
    Tempo,
    Genre,
    Grouping,
    None
};

// The common key is tried first, then the item's key as keyString prints it, and the first match
// wins. Template items whose common key has no rule here, such as CommonCreator,
// CommonCreationDate and CommonType, are matched by their four-character key instead.
Rule findRule(const QString& commonKey, const QString& key)
{
    static const struct
    {
        const char* name;
        Rule rule;
    } commonRules[] = {{CommonArtwork, Rule::Artwork}, {CommonCopyrights, Rule::Copyrights},
                       {CommonArtist, Rule::Artist},   {CommonAlbumName, Rule::AlbumName},
                       {CommonTitle, Rule::Title},     {CommonSoftware, Rule::Software}};
    static const struct
    {
        const char* name;
        Rule rule;
    } keyRules[] = {{"@wrt", Rule::Composer}, {"@cmt", Rule::Comments}, {"trkn", Rule::Track},
                    {"disk", Rule::Disc},     {"@day", Rule::Year},     {"tmpo", Rule::Tempo},
                    {"@gen", Rule::Genre},    {"@grp", Rule::Grouping}};
    for (const auto& rule : commonRules) {
        if (commonKey == QLatin1String(rule.name))
            return rule.rule;
    }
    for (const auto& rule : keyRules) {
        if (key == QLatin1String(rule.name))
            return rule.rule;
    }
    return Rule::None;
}

// Text items set value, stringValue and hasString together.
MetaItem withText(MetaItem item, const QString& text)
{
    item.value = text;
    item.stringValue = text;
    item.hasString = true;
    return item;
}

// Data items keep hasString as the template item had it.
MetaItem withData(MetaItem item, const QByteArray& bytes)
{
    item.value = bytes;
    item.dataValue = bytes;
    return item;
}

// Template items carry only the key, the common key and the iTunes key space. Their values are
// filled later by withText, withData or the tempo case.
MetaItem templateItem(quint32 key, const char* commonKey)
{
    MetaItem item;
    item.key = key;
    item.commonKey = QString::fromLatin1(commonKey);
    item.keySpace = KeySpaceiTunes;
    return item;
}

// Copies in 64 KiB chunks: a read failure or a short write gives false, and the end of the file
// gives true.
bool copyFile(QFile* source, QFile* target)
{
    char buffer[1 << 16];
    for (;;) {
        const qint64 count = source->read(buffer, sizeof(buffer));
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        if (target->write(buffer, count) != count)
            return false;
    }
}

} // namespace

bool NativeMetaTags::writeTo(const QString& path)
{
    // The suffix test ignores case. Anything not ending in ".mp3" is written as M4A, and
    // writeToM4A sets its own error text.
    if (!path.toLower().endsWith(QLatin1String(".mp3")))
        return writeToM4A(path);
    const bool bWritten = writeToMP3(path);
    m_strWriteError = bWritten ? QString() : tr("the file can not be rewritten");
    return bWritten;
}

MetaItemList NativeMetaTags::templateItems() const
{
    // 0xA9 is the leading byte of the iTunes keys built with it below.
    const char copyright = char(0xA9);
    return {templateItem(fourCC('c', 'o', 'v', 'r'), CommonArtwork),
            templateItem(fourCC('c', 'p', 'r', 't'), CommonCopyrights),
            templateItem(fourCC(copyright, 'A', 'R', 'T'), CommonArtist),
            templateItem(fourCC(copyright, 'a', 'l', 'b'), CommonAlbumName),
            templateItem(fourCC(copyright, 'n', 'a', 'm'), CommonTitle),
            templateItem(fourCC(copyright, 't', 'o', 'o'), CommonSoftware),
            templateItem(fourCC(copyright, 'w', 'r', 't'), CommonCreator),
            templateItem(fourCC(copyright, 'c', 'm', 't'), ""),
            templateItem(fourCC('t', 'r', 'k', 'n'), ""),
            templateItem(fourCC('d', 'i', 's', 'k'), ""),
            templateItem(fourCC(copyright, 'd', 'a', 'y'), CommonCreationDate),
            templateItem(fourCC('t', 'm', 'p', 'o'), ""),
            templateItem(fourCC(copyright, 'g', 'e', 'n'), CommonType),
            templateItem(fourCC(copyright, 'g', 'r', 'p'), "")};
}

MetaItemList NativeMetaTags::m4aItems(const MetaItemList& templateItems) const
{
    MetaItemList result;
    // Output follows template order with at most one item per template item; empty fields add
    // nothing.
    for (const MetaItem& item : templateItems) {
        auto addText = [&](const QString& text) {
            if (!text.isEmpty())
                result.append(withText(item, text));
        };
        auto addCountPair = [&](const QByteArray& pair) {
            if (!pair.isEmpty())
                result.append(withData(item, pair));
        };
        switch (findRule(item.commonKey, keyString(item.key))) {
        case Rule::Artwork:
            if (!m_imgArtwork.isNull()) {
                QByteArray jpeg;
                QBuffer buffer(&jpeg);
                buffer.open(QIODevice::WriteOnly);
                // Artwork is re-encoded as JPEG at the default quality, whatever format it was
                // read in.
                m_imgArtwork.save(&buffer, "JPEG", -1);
                MetaItem artwork = withData(item, jpeg);
                artwork.dataType = DataTypeJPEG;
                result.append(artwork);
            }
            break;
        case Rule::Copyrights:
            addText(m_strCopyright);
            break;
        case Rule::Artist:
            addText(m_strArtist);
            break;
        case Rule::AlbumName:
            addText(m_strAlbum);
            break;
        case Rule::Title:
            addText(m_strTitle);
            break;
        case Rule::Software:
            addText(m_strEncodingApplication);
            break;
        case Rule::Composer:
            addText(m_strComposer);
            break;
        case Rule::Comments:
            addText(m_strComments);
            break;
        case Rule::Track:
            addCountPair(countPair(m_strTrackNumber, 8));
            break;
        case Rule::Disc:
            addCountPair(countPair(m_strDiscNumber, 6));
            break;
        case Rule::Year:
            addText(m_strYear);
            break;
        case Rule::Tempo:
            // A tempo of -1 means there is none.
            if (m_nTempo >= 0) {
                MetaItem tempo = item;
                tempo.value = m_nTempo;
                tempo.numberValue = m_nTempo;
                result.append(tempo);
            }
            break;
        case Rule::Genre:
            addText(m_strGenre);
            break;
        case Rule::Grouping:
            addText(m_strGrouping);
            break;
        case Rule::None:
            break;
        }
    }
    return result;
}

bool NativeMetaTags::countNumbers(const QString& text, qint64* number, qint64* total)
{
    // Blanks, the number, then the total after the last "/" or after " of ".
    static const QRegularExpression pattern(QStringLiteral("^\\s*([0-9]+)(?:.*/\\s*|\\s+of\\s+)?([0-9]*)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    *number = match.captured(1).toLongLong();
    *total = match.captured(2).toLongLong();
    return true;
}

QString NativeMetaTags::normalizedTrackDiscNumber(const QString& text) const
{
    qint64 number = 0;
    qint64 total = 0;
    if (!countNumbers(text, &number, &total))
        return QString();
    // A number without a total keeps the total unknown (0) rather than claiming it is the last.
    return QString("%1/%2").arg(number).arg(total);
}

QByteArray NativeMetaTags::countPair(const QString& text, int size) const
{
    qint64 number = 0;
    qint64 total = 0;
    if (!countNumbers(text, &number, &total))
        return QByteArray();
    // Big-endian: bytes 2-3 hold the number, bytes 4-5 the total, and the rest are zero. "3/12" at
    // size 8 gives 00 00 00 03 00 0C 00 00. Only the low 16 bits survive, so 70000 is stored as
    // 4464.
    QByteArray bytes(size, '\0');
    bytes[2] = char((number >> 8) & 0xFF);
    bytes[3] = char(number & 0xFF);
    bytes[4] = char((total >> 8) & 0xFF);
    bytes[5] = char(total & 0xFF);
    return bytes;
}

QString NativeMetaTags::writeTaggedCopy(const QString& target)
{
    // Clearing first makes writeError empty after a success.
    m_strWriteError.clear();
    const auto fail = [this](const QString& reason) {
        m_strWriteError = reason;
        qDebug() << "NativeMetaTags:" << reason;
        return QString();
    };
    if (!isMetaDataAvailable()) {
        qDebug() << "!!!NMO METADATA";
        return fail(tr("there are no tags to write"));
    }
    const MetaItemList items = m4aItems(templateItems());

    const QFileInfo info(target);
    QFile source(target);
    // A folder is refused with the EISDIR text before anything is opened.
    if (info.isDir())
        return fail(qt_error_string(EISDIR));
    if (!source.open(QIODevice::ReadOnly))
        return fail(source.errorString());
    // A unique name beside the target, so that no other file of the run can be overwritten.
    QTemporaryFile copy(info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                        QLatin1String("_temp.XXXXXX.m4a"));
    // The copy must outlive the QTemporaryFile object, because its name is returned and writeToM4A
    // moves it.
    copy.setAutoRemove(false);
    if (!copy.open())
        return fail(copy.errorString());
    const QString temporary = copy.fileName();
    QString reason;
    if (!copyFile(&source, &copy) || !copy.flush())
        reason = copy.error() != QFileDevice::NoError ? copy.errorString() : source.errorString();
    // The copy is closed before TagLibMp4Writer opens it by its path.
    copy.close();
    // A drive that keeps no modes refuses the target's; the tags are worth more than the mode.
    copy.setPermissions(info.permissions());
    if (reason.isEmpty() && !TagLibMp4Writer::write(temporary, items))
        reason = tr("it can not be read or saved as MP4");
    // The tagged data reaches the disk before its name does.
    if (reason.isEmpty() && !MTools::DurableFiles::flushFile(temporary))
        reason = tr("the tagged copy can not be flushed to the disk");
    if (reason.isEmpty())
        return temporary;
    // Any failure removes the copy and leaves the target as it was.
    QFile::remove(temporary);
    return fail(reason);
}

bool NativeMetaTags::writeToM4A(const QString& target)
{
    const QString copy = writeTaggedCopy(target);
    if (copy.isEmpty())
        return false;
    // ntfs-3g replaces a file through a temporary name 19 bytes longer than its own, which long names do not
    // survive: the target goes first, and the copy takes its name without replacing anything.
    if (::unlink(QFile::encodeName(target).constData()) != 0) {
        // When the target cannot be removed, the copy is deleted and the target stays in place.
        m_strWriteError = qt_error_string(errno);
        QFile::remove(copy);
        return false;
    }
    // From here on the target is gone, so a failed move keeps the copy and puts its name in the
    // error.
    if (const int error = MTools::DurableFiles::moveNoReplace(copy, target)) {
        m_strWriteError = qt_error_string(error) + tr("; the tagged copy is kept as ") + copy;
        return false;
    }
    // Flushing the folder makes the new name durable; if this fails, the tagged file is still in
    // place under the target name.
    if (!MTools::DurableFiles::flushFolder(QFileInfo(target).absolutePath())) {
        m_strWriteError = tr("the folder can not be flushed to the disk");
        return false;
    }
    return true;
}

bool NativeMetaTags::copyAVAssets(const QString& source, const QString& target)
{
    // readFrom's result is ignored, and whatever it left in the model is written.
    readFrom(source);
    return writeToM4A(target);
}

void NativeMetaTags::clearGarbage() {}

} // namespace ZADovuzIdida
