/*
 * Finishes each file of a run: add completes the output's intermediate, then either ends the file
 * at once or passes the output to encode, run inline on one core or else on a pool sized to the
 * cores. encode runs the output's encode, deletes it and ends the file, and end reports before
 * freeing its space and core.
 */
#include "EncodeQueue.h"

#include "CoreBudget.h"
#include "GeneralOutput.h"
#include "SpaceGate.h"

EncodeQueue::EncodeQueue(CoreBudget& cores, SpaceGate& gate, std::function<void(int, const QString&)> report)
    : m_cores(cores), m_gate(gate), m_report(std::move(report))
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
        end(place, all);
        return;
    }
    // The pool's task takes the output as a raw pointer that encode deletes once its encode is
    // over.
    GeneralOutput* pEncoding = pOutput.release();
    if (m_cores.cores() <= 1)
        encode(place, pEncoding, all);
    else
        m_pool.start([this, place, pEncoding, all] { encode(place, pEncoding, all); });
}

void EncodeQueue::encode(int place, GeneralOutput* pOutput, QString lines)
{
    // The connection from add captured a local of add that is gone by now, so it is dropped before
    // the encode logs.
    QObject::disconnect(pOutput, nullptr, nullptr, nullptr);
    QObject::connect(pOutput, &GeneralOutput::errorsLog, [&lines](const QString& line) { lines += line; });
    pOutput->encodeResult();
    delete pOutput;
    end(place, lines);
}

void EncodeQueue::end(int place, const QString& lines)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The lock keeps report to one call at a time across pool threads.
        m_report(place, lines);
    }
    m_gate.release(place);
    m_cores.release();
}
