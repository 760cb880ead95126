/*
 * Stands in for bookmarks on this platform: a bookmark is simply the encoded name bytes of an
 * existing local file. create and resolve pass through LocalFileUrl, so names that are not UTF-8
 * keep their bytes, and starting or stopping access does nothing.
 */
#include "BookmarkData.h"

#include <MTools/LocalFileUrl.h>

#include <QFile>
#include <QFileInfo>

namespace VUVararer {

QByteArray BookmarkData::create(const QUrl& url)
{
    if (!url.isLocalFile())
        return QByteArray();
    const QString strPath = MTools::LocalFileUrl::toPath(url);
    if (!QFileInfo::exists(strPath))
        return QByteArray();
    return QFile::encodeName(strPath);
}

QUrl BookmarkData::resolve(const QByteArray& data)
{
    if (data.isEmpty())
        return QUrl();
    const QString strPath = QFile::decodeName(data);
    // A file that no longer exists resolves to an empty QUrl rather than to a stale path.
    if (!QFileInfo::exists(strPath))
        return QUrl();
    return MTools::LocalFileUrl::fromPath(strPath);
}

bool BookmarkData::startAccessing(const QUrl&) { return true; }

void BookmarkData::stopAccessing(const QUrl&) {}

} // namespace VUVararer
