/*
 * Builds a test drive by making an image file of the asked size beside the folder, formatting it
 * and mounting it through a FUSE driver, and undoes all of that in the destructor. Every outside
 * command goes through step, which finds the tool on the search path or in the system folders and
 * turns a missing tool or a non-zero exit into a reason. NTFS images are mounted directly, while
 * exFAT images go through a loop device whose name is kept so the destructor can free it. mount
 * must succeed before path names a usable drive.
 */
#include "FuseDrive.h"

#include "Tools.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace TestKit {

namespace {

// Drive tools live in the system folders, which a user's search path may leave out.
QString findTool(const QString& program)
{
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? QStandardPaths::findExecutable(program, {"/usr/sbin", "/sbin"}) : found;
}

} // namespace

FuseDrive::FuseDrive(Kind kind, const QString& folder, qint64 nBytes)
    : m_kind(kind), m_strFolder(QDir::cleanPath(folder)), m_nBytes(nBytes)
{
}

FuseDrive::~FuseDrive()
{
    // When fusermount3 cannot unmount, umount is tried; the drive is unmounted before its loop
    // device is detached.
    if (m_bMounted && runTool(findTool("fusermount3"), {"-u", m_strFolder}, 30000).exitCode != 0)
        runTool(findTool("umount"), {m_strFolder}, 30000);
    if (!m_strLoop.isEmpty())
        runTool(findTool("losetup"), {"-d", m_strLoop}, 30000);
    QFile::remove(m_strFolder + ".img");
}

bool FuseDrive::step(const QString& program, const QStringList& args, QString* pWhy, QByteArray* pOut)
{
    const QString tool = findTool(program);
    const ToolResult result = tool.isEmpty() ? ToolResult() : runTool(tool, args, 60000);
    if (result.exitCode == 0) {
        if (pOut)
            *pOut = result.out.trimmed();
        return true;
    }
    *pWhy = tool.isEmpty() ? program + " is not installed"
                           : program + " refused: " + QString::fromLocal8Bit(result.err).trimmed();
    return false;
}

bool FuseDrive::mount(QString* pWhy)
{
    const QString image = m_strFolder + ".img";
    QFile file(image);
    if (!QDir().mkpath(m_strFolder) || !file.open(QIODevice::WriteOnly) || !file.resize(m_nBytes)) {
        *pWhy = "can not make " + image;
        return false;
    }
    file.close();
    if (m_kind == Ntfs) {
        // The && stops at the first failing step, so *pWhy holds the reason of that step and
        // ntfs-3g never runs on an unformatted image.
        m_bMounted = step("mkntfs", {"-F", "-Q", "-q", image}, pWhy) && step("ntfs-3g", {image, m_strFolder}, pWhy);
        return m_bMounted;
    }
    QByteArray loop;
    if (!step("mkfs.exfat", {image}, pWhy) || !step("losetup", {"-f", "--show", image}, pWhy, &loop))
        return false;
    m_strLoop = QString::fromLocal8Bit(loop);
    m_bMounted = step("mount.exfat-fuse", {m_strLoop, m_strFolder}, pWhy);
    return m_bMounted;
}

} // namespace TestKit
