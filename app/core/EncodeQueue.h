#pragma once
// The encodes of one run: in the background on the cores the files hand over, each file's outcome reported as it ends.

#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>

class CoreBudget;
class GeneralOutput;
class SpaceGate;

class EncodeQueue
{
public:
    // report receives a file's place and error lines once its encode has ended, in whatever order the files end; it
    // runs on the thread that ended it, one call at a time. With one core or fewer, each encode runs at once inside
    // add().
    EncodeQueue(CoreBudget& cores, SpaceGate& gate, std::function<void(int place, const QString& lines)> report);
    // Waits for every encode.
    ~EncodeQueue();

    // The outcome of the file at place, in any order, which holds a core and what it took at the gate: its lines so
    // far and, when it made one, the output to complete and encode on that core. Core and space are freed once its
    // encode has ended, or at once without one.
    void add(int place, std::unique_ptr<GeneralOutput> pOutput, const QString& lines);

private:
    // The file at place has ended with lines: reports it, then frees its core and disk space.
    void end(int place, const QString& lines);
    void encode(int place, GeneralOutput* pOutput, QString lines);

    CoreBudget& m_cores;
    SpaceGate& m_gate;
    const std::function<void(int, const QString&)> m_report;
    std::mutex m_mutex;
    QThreadPool m_pool;
};
