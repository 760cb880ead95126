#pragma once
// The encodes of one run: in the background on the cores the files hand over, each file's outcome reported in file
// order.

#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CoreBudget;
class GeneralOutput;
class SpaceGate;

class EncodeQueue
{
public:
    // The run's nFiles places (0 first): report receives a file's place and error lines once its encode has ended and
    // every earlier place is reported; it runs on whichever thread ended the last of them. With one core or fewer,
    // each encode runs at once inside add().
    EncodeQueue(CoreBudget& cores, SpaceGate& gate, int nFiles,
                std::function<void(int place, const QString& lines)> report);
    // Waits for every encode.
    ~EncodeQueue();

    // The outcome of the file at place, in any order, which holds a core and what it took at the gate: its lines so
    // far and, when it made one, the output to complete and encode on that core. Core and space are freed once its
    // encode has ended, or at once without one.
    void add(int place, std::unique_ptr<GeneralOutput> pOutput, const QString& lines);

private:
    // Under the lock: the file at place has ended with lines; reports the ended files from the first not reported.
    void endLocked(int place, const QString& lines);
    void encode(int place, GeneralOutput* pOutput, QString lines);
    // The core and disk space of the file at place are free.
    void release(int place);

    CoreBudget& m_cores;
    SpaceGate& m_gate;
    const std::function<void(int, const QString&)> m_report;
    std::mutex m_mutex;
    // By place: the lines of a file that has ended, until it is reported.
    std::vector<std::optional<QString>> m_vecEnded;
    int m_nReported = 0;
    QThreadPool m_pool;
};
