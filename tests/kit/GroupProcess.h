#pragma once
// A QProcess whose program leads a process group of its own: the whole group is killed when the object goes while the
// program runs, and the program is sent SIGTERM when the thread that started it ends, however the suite ends (a shell
// that starts jobs kills its group on that signal: AfconvertKit::kJobsScript).

#include <QProcess>

#include <sys/types.h>

namespace TestKit {

class GroupProcess : public QProcess
{
public:
    explicit GroupProcess(QObject* parent = nullptr);
    ~GroupProcess() override;

    void startGroup(const QString& program, const QStringList& arguments);
    // Kills every process of the group and waits for the program.
    void endGroup();

protected:
    // Runs in the child between fork and exec.
    void setupChildProcess() override;

private:
    pid_t m_nParentPid;
    pid_t m_nGroup = 0;
};

} // namespace TestKit
