#include "GroupProcess.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace TestKit {

GroupProcess::GroupProcess(QObject* parent) : QProcess(parent), m_nParentPid(getpid()) {}

GroupProcess::~GroupProcess()
{
    // A program that has ended may have left a daemon of its own on purpose, as a drive's.
    if (state() != QProcess::NotRunning)
        endGroup();
}

void GroupProcess::startGroup(const QString& program, const QStringList& arguments)
{
    start(program, arguments);
    m_nGroup = pid_t(processId());
}

void GroupProcess::endGroup()
{
    if (m_nGroup > 0)
        ::kill(-m_nGroup, SIGKILL);
    m_nGroup = 0;
    waitForFinished();
}

void GroupProcess::setupChildProcess()
{
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have gone between fork and prctl.
    if (getppid() != m_nParentPid)
        _exit(1);
}

} // namespace TestKit
