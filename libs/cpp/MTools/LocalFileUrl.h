#pragma once
// File URLs that keep every byte of a local name: QUrl's own conversions turn a byte that is not UTF-8 into
// another name.

#include <QString>
#include <QUrl>

namespace MTools {

class LocalFileUrl
{
public:
    // QUrl::fromLocalFile, with each byte of the name that is not UTF-8 percent-encoded as itself.
    static QUrl fromPath(const QString& path);
    // QUrl::toLocalFile, with each percent-encoded byte taken as a byte of the name: a URL from a file manager
    // names a Latin-1 file "caf%E9.mp3".
    static QString toPath(const QUrl& url);
};

} // namespace MTools
