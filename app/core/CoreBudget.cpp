#include "CoreBudget.h"

#include <QtGlobal>

#include <afconvert/EncodeParts.h>
#include <afconvert/SplitPolicy.h>

#include <algorithm>

namespace {

// Parts run one after another on the file's own core while every core is taken: those of 16 lead-ins (24 s at
// 44.1 kHz) cost at most 7 % more for their lead-ins and the frames that end them, those of 32 at most 4 %.
constexpr long long PartLeads = 16;
constexpr long long LongPartLeads = 32;

} // namespace

CoreBudget::CoreBudget(int nCores, std::function<void()> freed)
    : m_nCores(std::max(nCores, 1)), m_freed(std::move(freed))
{
}

int CoreBudget::encodeParts(long long frames, int sampleRate, long bitRate, int channels) const
{
    if (m_nCores <= 1)
        return 1;
    const int nMost = std::min(2 * m_nCores, EncodeParts::kMaxParts);
    // A part for each core, as more cost lead-ins and take a second round; a long file in long parts, so that cores
    // that free up while it runs can take those still to come.
    const SplitPolicy::LeadIn lead = SplitPolicy::leadIn(sampleRate, bitRate, channels);
    const long long leadSamples = std::max(lead.frames, 1LL) * SplitPolicy::kFrameSamples;
    const long long nShort = std::min<long long>(frames / (PartLeads * leadSamples), m_nCores);
    const long long nLong = frames / (LongPartLeads * leadSamples);
    const int nCut = SplitPolicy::mostParts(frames, sampleRate, bitRate, channels);
    return int(std::clamp<long long>(std::max(nShort, nLong), 1, std::min(nMost, nCut)));
}

bool CoreBudget::tryTake()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nHeld >= m_nCores)
        return false;
    ++m_nHeld;
    return true;
}

void CoreBudget::setWaiting(int nFiles)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nWaiting = std::max(nFiles, 0);
}

bool CoreBudget::hasSpare() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return spareCores() > 0;
}

int CoreBudget::spareCores() const { return std::max(m_nCores - m_nHeld - m_nWaiting, 0); }

bool CoreBudget::lend()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (spareCores() == 0)
        return false;
    ++m_nHeld;
    ++m_nLent;
    return true;
}

void CoreBudget::release() { freeCores(1, false); }

void CoreBudget::giveBack(int nCores) { freeCores(nCores, true); }

void CoreBudget::freeCores(int nCores, bool bLent)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int nHad = bLent ? m_nLent : m_nHeld - m_nLent;
        // A core freed twice would let the run keep more files busy than it has cores.
        if (nCores > nHad)
            qCritical("CoreBudget: %d cores %s, %d held", nCores, bLent ? "given back" : "released", nHad);
        const int nFreed = std::clamp(nCores, 0, nHad);
        m_nHeld -= nFreed;
        if (bLent)
            m_nLent -= nFreed;
    }
    if (m_freed)
        m_freed();
}

bool CoreBudget::hasFree() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nHeld < m_nCores;
}
