#include "EncodeQueue.h"

#include "CoreBudget.h"
#include "GeneralOutput.h"
#include "SpaceGate.h"

#include <algorithm>

EncodeQueue::EncodeQueue(CoreBudget& cores, SpaceGate& gate, int nFiles,
                         std::function<void(int, const QString&)> report)
    : m_cores(cores), m_gate(gate), m_report(std::move(report)), m_vecEnded(size_t(std::max(nFiles, 0)))
{
    m_pool.setMaxThreadCount(m_cores.cores());
}

EncodeQueue::~EncodeQueue() { m_pool.waitForDone(); }

void EncodeQueue::add(int place, std::unique_ptr<GeneralOutput> pOutput, const QString& lines)
{
    QString all = lines;
    bool bEncode = false;
    if (pOutput) {
        QObject::disconnect(pOutput.get(), nullptr, nullptr, nullptr);
        QObject::connect(pOutput.get(), &GeneralOutput::errorsLog, [&all](const QString& line) { all += line; });
        bEncode = pOutput->completeIntermediate();
    }
    if (!bEncode) {
        pOutput.reset();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            endLocked(place, all);
        }
        release(place);
        return;
    }
    GeneralOutput* pEncoding = pOutput.release();
    if (m_cores.cores() <= 1)
        encode(place, pEncoding, all);
    else
        m_pool.start([this, place, pEncoding, all] { encode(place, pEncoding, all); });
}

void EncodeQueue::encode(int place, GeneralOutput* pOutput, QString lines)
{
    QObject::disconnect(pOutput, nullptr, nullptr, nullptr);
    QObject::connect(pOutput, &GeneralOutput::errorsLog, [&lines](const QString& line) { lines += line; });
    pOutput->encodeResult();
    delete pOutput;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        endLocked(place, lines);
    }
    release(place);
}

void EncodeQueue::endLocked(int place, const QString& lines)
{
    m_vecEnded[size_t(place)] = lines;
    for (; m_nReported < int(m_vecEnded.size()) && m_vecEnded[size_t(m_nReported)]; ++m_nReported) {
        m_report(m_nReported, *m_vecEnded[size_t(m_nReported)]);
        m_vecEnded[size_t(m_nReported)].reset();
    }
}

void EncodeQueue::release(int place)
{
    m_gate.release(place);
    m_cores.release();
}
