/*
 * Captures a path's size and modification time with stat(), which follows symbolic links; when
 * stat() fails the stamp stays unknown with zero fields, so any two such stamps compare equal.
 */
#include "SourceStamp.h"

#include <QFile>

#include <sys/stat.h>

SourceStamp SourceStamp::of(const QString& path)
{
    SourceStamp stamp;
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.m_bKnown = true;
    stamp.m_nSize = qint64(info.st_size);
    stamp.m_nSeconds = qint64(info.st_mtim.tv_sec);
    stamp.m_nNanoseconds = info.st_mtim.tv_nsec;
    return stamp;
}

bool SourceStamp::operator==(const SourceStamp& other) const
{
    return m_bKnown == other.m_bKnown && m_nSize == other.m_nSize && m_nSeconds == other.m_nSeconds &&
           m_nNanoseconds == other.m_nNanoseconds;
}
