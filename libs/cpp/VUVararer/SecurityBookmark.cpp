/*
 * Keeps bookmarks for URLs in the application settings under "BookmarksGroup/<key>", plus a cache
 * from URL to key that the constructor fills from the stored keys. When the app is signed, the
 * stored value is the byte array from BookmarkData::create, and resolving goes through
 * BookmarkData::resolve and records m_urlResolved; unsigned, the stored value is a plain local
 * path. startAccessingBookmark and stopAccessingBookmark act on m_urlResolved, so a signed caller
 * resolves first, then starts and later stops access on that same URL.
 */
#include "SecurityBookmark.h"

#include "App.h"
#include "Platform/BookmarkData.h"

#include <MTools/LocalFileUrl.h>

#include <QDebug>

namespace VUVararer {

namespace {

// Builds a bookmark's settings key; e.g. "bookmark0" becomes "BookmarksGroup/bookmark0".
QString groupKey(const QString& key) { return QStringLiteral("BookmarksGroup/") + key; }

} // namespace

SecurityBookmark::SecurityBookmark(QObject* parent) : QObject(parent)
{
    // Each stored key is resolved once to rebuild the cache; when two keys give the same URL, the
    // later key in the list wins, and in signed mode m_urlResolved ends at the last key's URL.
    const QStringList lstKeys = bookmarkKeys();
    for (const QString& strKey : lstKeys)
        m_mapCache[resolvingBookmark(strKey)] = strKey;
}

QStringList SecurityBookmark::bookmarkKeys() const
{
    App* pApp = App::theApp();
    // Keys are listed inside the application-name group and then "BookmarksGroup/"; both groups
    // are ended in reverse order so the settings group stack is left as it was.
    pApp->settingsBeginGroup(QCoreApplication::applicationName());
    pApp->settingsBeginGroup(QStringLiteral("BookmarksGroup/"));
    const QStringList lstKeys = pApp->settingsChildKeys();
    pApp->settingsEndGroup();
    pApp->settingsEndGroup();
    return lstKeys;
}

QUrl SecurityBookmark::url() const
{
    // Only signed resolving sets m_urlResolved, so this stays empty until such a resolve has run.
    if (m_urlResolved.isEmpty())
        qDebug("bookmark is not resolved");
    return m_urlResolved;
}

void SecurityBookmark::createBookmark(const QUrl& url, const QString& key)
{
    qDebug("CBM1:0");
    App* pApp = App::theApp();
    if (pApp->isSigned()) {
        qDebug("CBM1:2");
        // Signed, the value stored is the bookmark data; unsigned, it is just the local path of
        // the URL.
        pApp->setSettingsValue(groupKey(key), BookmarkData::create(url));
    } else {
        qDebug("CBM1:1");
        pApp->setSettingsValue(groupKey(key), MTools::LocalFileUrl::toPath(url));
    }
    // The cache is updated in both modes; a URL that already had a key now maps to this one.
    m_mapCache[url] = key;
}

void SecurityBookmark::createBookmark(const QUrl& url)
{
    qDebug("CBM2:0");
    // A URL already in the cache keeps its key and nothing is written.
    if (m_mapCache.contains(url)) {
        qDebug("CBM2:1");
        return;
    }
    App* pApp = App::theApp();
    const bool bSigned = pApp->isSigned();
    // Probes bookmark0, bookmark1, … and takes the first key whose stored value is empty; e.g.
    // with bookmark0 and bookmark1 set and bookmark2 unset, bookmark2 is used. The loop has no
    // bound and ends only on a free key.
    for (int n = 0;; ++n) {
        const QString strKey = QStringLiteral("bookmark") + QString::number(n);
        qDebug(bSigned ? "CBM2:4" : "CBM2:2");
        const QVariant value = pApp->settingsValue(groupKey(strKey));
        // The free test reads the value in the form this mode stores: a byte array when signed, a
        // string otherwise; an unset key gives an empty value either way.
        const bool bFree = bSigned ? value.toByteArray().isEmpty() : value.toString().isEmpty();
        if (bFree) {
            qDebug(bSigned ? "CBM2:5" : "CBM2:3");
            createBookmark(url, strKey);
            return;
        }
    }
}

bool SecurityBookmark::isBookmarkForUrlAvailable(const QUrl& url) const { return m_mapCache.contains(url); }

bool SecurityBookmark::resolvingBookmarkForUrl(const QUrl& url)
{
    qDebug("ResBookForURL:0");
    // Only a cached URL is resolved, which in signed mode updates m_urlResolved for the access
    // calls; the return tells whether that happened.
    const bool bKnown = m_mapCache.contains(url);
    if (bKnown) {
        qDebug("ResBookForURL:1");
        resolvingBookmark(m_mapCache.value(url));
    }
    qDebug("ResBookForURL:2");
    return bKnown;
}

QUrl SecurityBookmark::resolvingBookmark(const QString& key)
{
    qDebug("ResBookM:0");
    App* pApp = App::theApp();
    if (!pApp->isSigned()) {
        qDebug("ResBookM:1");
        // Unsigned, the stored path is turned back into a URL and m_urlResolved is left untouched.
        return MTools::LocalFileUrl::fromPath(pApp->settingsValue(groupKey(key), QString()).toString());
    }
    qDebug("ResBookM:2");
    const QByteArray data = pApp->settingsValue(groupKey(key), QByteArray()).toByteArray();
    qDebug("ResBookM:3");
    m_urlResolved = BookmarkData::resolve(data);
    return m_urlResolved;
}

void SecurityBookmark::startAccessingBookmark()
{
    // Unsigned, access needs no start, so this returns before checking for a resolved URL.
    if (!App::theApp()->isSigned())
        return;
    if (m_urlResolved.isEmpty())
        qDebug("bookmark is not resolved");
    else if (!BookmarkData::startAccessing(m_urlResolved))
        qDebug("Can not access");
}

void SecurityBookmark::stopAccessingBookmark()
{
    // Mirrors startAccessingBookmark: nothing to stop when unsigned, and only a resolved URL is
    // stopped.
    if (!App::theApp()->isSigned())
        return;
    if (m_urlResolved.isEmpty())
        qDebug("bookmark is not resolved");
    else
        BookmarkData::stopAccessing(m_urlResolved);
}

} // namespace VUVararer
