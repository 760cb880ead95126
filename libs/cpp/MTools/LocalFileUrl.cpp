#include "LocalFileUrl.h"

#include <QFile>

namespace MTools {

QUrl LocalFileUrl::fromPath(const QString& path)
{
    // Qt's URL for the scheme and a "//host" start; its path is then replaced by the name's bytes.
    QUrl url = QUrl::fromLocalFile(path);
    if (url.isEmpty())
        return url;
    // A "//host/dir" path keeps only the part from the slash after the host, which the URL already
    // holds as its host: "//srv/a b" gives "/a b".
    const QString local = url.host().isEmpty() ? path : path.mid(path.indexOf(QLatin1Char('/'), 2));
    QByteArray encoded;
    for (const char byte : QFile::encodeName(local)) {
        const uchar value = uchar(byte);
        // Bytes from 0x80 up, control characters, DEL and '%' become two upper-case hex digits:
        // 0xE9 becomes "%E9", 0x0A becomes "%0A", and '%' itself "%25", so toPath reads each back
        // as one byte.
        if (value >= 0x80 || value < 0x20 || value == 0x7F || byte == '%')
            encoded += '%' + QByteArray::number(value, 16).rightJustified(2, '0').toUpper();
        else
            encoded += byte;
    }
    url.setPath(QString::fromLatin1(encoded), QUrl::TolerantMode);
    return url;
}

QString LocalFileUrl::toPath(const QUrl& url)
{
    if (!url.isLocalFile())
        return QString();
    // The path stays percent-encoded until fromPercentEncoding turns it into raw bytes, and
    // decodeName maps those bytes to the locale codec's text.
    const QString path = QFile::decodeName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    return url.host().isEmpty() ? path : QStringLiteral("//") + url.host() + path;
}

} // namespace MTools
