/*
 * Finds names for files and folders that are free and short enough for the drive, and creates
 * them. Every candidate goes through fit(), which cuts the base to the folder's byte limit at a
 * character boundary. freeName() then counts " 2", " 3" ... past existing entries and the caller's
 * taken set. claimName() and giveFreeName() handle a name taken between the check and the
 * creation: that name joins taken and the next free name is tried. Folders are made parents first,
 * and each new entry is flushed into its parent before anything is named inside it.
 */
#include "OutputNames.h"

#include <MTools/DurableFiles.h>
#include <afconvert/NameLength.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What FAT, exFAT and NTFS drives may refuse in a name.
const QString RefusedCharacters = QStringLiteral("\"*:<>?\\|");

// Sets *pReason, when asked for, to why; false.
bool refused(QString* pReason, const QString& why)
{
    if (pReason)
        *pReason = why;
    return false;
}

QString unflushed() { return QCoreApplication::translate("OutputNames", "it can not be flushed to the disk"); }

// A dangling symbolic link counts as taken. QFileInfo::exists follows links and is false for a
// link whose target is gone.
bool exists(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

// base cut short where base + ending would have more than limit bytes, before a character as the user sees it.
QString fit(const QString& base, const QString& ending, size_t limit)
{
    const QByteArray bytes = QFile::encodeName(base);
    const size_t endingBytes = size_t(QFile::encodeName(ending).size());
    // When the ending alone fills the limit, room is 0 and the whole base is cut away, leaving
    // only the ending.
    const size_t room = limit > endingBytes ? limit - endingBytes : 0;
    if (size_t(bytes.size()) <= room)
        return base;
    const QByteArray kept = bytes.left(int(NameLength::cut(bytes.toStdString(), room)));
    // The kept bytes are decoded back to a character count. When the cut splits a grapheme, such
    // as a letter and its accent, the position steps back to that grapheme's start.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, base);
    characters.setPosition(std::min(QFile::decodeName(kept).size(), base.size()));
    if (!characters.isAtBoundary())
        characters.toPreviousBoundary();
    return base.left(std::max(characters.position(), 0));
}

} // namespace

QString OutputNames::fitName(const QString& folder, const QString& base, const QString& ending, const QString& later)
{
    // later counts against the limit but is not appended, so a suffix the caller adds afterwards
    // still fits.
    return fit(base, ending + later, NameLength::maxBytes(QFile::encodeName(folder).toStdString())) + ending;
}

QString OutputNames::freeName(const QString& folder, const QString& base, const QString& ext,
                              const QSet<QString>& taken)
{
    const QString prefix = folder.endsWith('/') ? folder : folder + '/';
    const size_t limit = NameLength::maxBytes(QFile::encodeName(prefix).toStdString());
    QString path = prefix + fit(base, ext, limit) + ext;
    // The first candidate has no number, and then n counts from 2. With "x.m4a" and "x 2.m4a"
    // present, the result is "x 3.m4a". The base is cut anew for each n, since a longer ending
    // leaves less room.
    for (int n = 2; exists(path) || taken.contains(path); ++n) {
        const QString ending = ' ' + QString::number(n) + ext;
        path = prefix + fit(base, ending, limit) + ending;
    }
    return path;
}

QString OutputNames::refusal(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL creates only where nothing is, so the probe never opens or removes an existing file.
    // EEXIST therefore counts as no refusal.
    const int fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? QString() : reason(errno, path);
    ::close(fd);
    ::unlink(name.constData());
    return QString();
}

QString OutputNames::reason(int error, const QString& path)
{
    // exFAT and NTFS drives store names as Unicode: bytes that are no UTF-8 text have no name there.
    if (error == EILSEQ)
        return QCoreApplication::translate("OutputNames", "the drive refuses names that are not valid UTF-8 text");
    // exFAT drives call such a name missing, FAT drives invalid.
    const QFileInfo info(path);
    // Requiring the folder to exist keeps a missing folder from being blamed on the characters of
    // the name.
    if ((error == ENOENT || error == EINVAL) && info.dir().exists()) {
        QStringList found;
        for (const QChar c : RefusedCharacters) {
            if (info.fileName().contains(c))
                found << c;
        }
        if (!found.isEmpty())
            return QCoreApplication::translate("OutputNames", "the drive refuses the characters %1 in names")
                .arg(found.join(' '));
    }
    return qt_error_string(error);
}

QString OutputNames::claimName(const QString& folder, const QString& base, const QString& ext)
{
    QSet<QString> taken;
    for (;;) {
        const QString path = freeName(folder, base, ext, taken);
        QFile file(path);
        // NewOnly fails when anything is there. A failed open with still nothing there is no taken
        // name, so that path is returned for the caller to fail on. The empty file closes at the
        // end of scope and stays.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !exists(path))
            return path;
        taken.insert(path);
    }
}

int OutputNames::giveFreeName(const QString& first, const QString& base, const QString& ext,
                              const std::function<int(const QString&)>& give, QString* pName)
{
    const QString folder = QFileInfo(first).absolutePath();
    QSet<QString> taken;
    QString name = first;
    for (int nTried = 1;; ++nTried) {
        const int error = give(name);
        // Only EEXIST moves on to the next name. Any other result, or the NamesTried-th EEXIST,
        // returns with the name last tried.
        if (error != EEXIST || nTried == NamesTried) {
            *pName = name;
            return error;
        }
        taken.insert(name);
        name = freeName(folder, base, ext, taken);
    }
}

QString OutputNames::makeFreeFolder(const QString& path, QString* pReason)
{
    const QFileInfo info(path);
    if (!makeFolder(info.absolutePath(), pReason))
        return QString();
    QString candidate = path;
    for (int n = 2;; ++n) {
        // mkdir gives EEXIST for a file and a folder alike, so a folder made meanwhile is skipped:
        // "Run", then "Run 2", "Run 3" ...
        if (::mkdir(QFile::encodeName(candidate).constData(), 0777) == 0) {
            // Its entry reaches the disk before any result is named inside it.
            if (MTools::DurableFiles::flushFolder(info.absolutePath()))
                return candidate;
            // The folder is removed again, so nothing is left that the parent's entries may not
            // hold on the disk.
            QDir().rmdir(candidate);
            refused(pReason, unflushed());
            return QString();
        }
        if (errno != EEXIST) {
            refused(pReason, reason(errno, candidate));
            return QString();
        }
        candidate = path + ' ' + QString::number(n);
    }
}

bool OutputNames::makeFolder(const QString& path, QString* pReason)
{
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).absolutePath();
    // The root was reached with no folder there.
    if (parent == folder)
        return refused(pReason, qt_error_string(ENOENT));
    if (!makeFolder(parent, pReason))
        return false;
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
        const int error = errno;
        // A file under the folder's name.
        if (error != EEXIST || !QFileInfo(folder).isDir())
            return refused(pReason, error == EEXIST ? qt_error_string(ENOTDIR) : reason(error, folder));
    }
    // Its entry reaches the disk before anything is named inside it; also when another thread made it just now.
    return MTools::DurableFiles::flushFolder(parent) || refused(pReason, unflushed());
}

void OutputNames::removeEmptyFolders(const QString& path)
{
    const QDir folder(path);
    // Children are handled first, so a folder is already emptied of empty subfolders when its own
    // turn comes; linked folders are not entered.
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks))
        removeEmptyFolders(folder.filePath(name));
    // Refused while anything is left inside.
    QDir().rmdir(path);
}
