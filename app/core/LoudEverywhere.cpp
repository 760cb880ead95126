#include "LoudEverywhere.h"

#include <ZADovuzIdida/_VozIdavi/Common/SampleRange.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double NearPeak = 0.1;
// Noise driven into clipping: every block; loud masters, whose decodes reach full scale in many places: up to 0.86.
constexpr double LoudShare = 0.95;
// Block peaks are counted in steps of a hundredth of a dB from full scale down over SpanDecibels.
constexpr int StepsADecibel = 100;
constexpr int SpanDecibels = 160;
constexpr size_t Steps = size_t(SpanDecibels * StepsADecibel) + 1;

} // namespace

LoudEverywhere::LoudEverywhere(int channels)
    : m_nBlockValues(BlockFrames * std::max(channels, 1)), m_vecBlocksAtStep(Steps), m_vecFirstBlockAtStep(Steps, -1)
{
}

void LoudEverywhere::add(const float* values, qint64 count)
{
    while (count > 0) {
        const qint64 n = std::min(count, m_nBlockValues - m_nInBlock);
        ZADovuzIdida::SampleRange::widen(values, n, 1, &m_fBlockMin, &m_fBlockMax);
        m_nInBlock += n;
        values += n;
        count -= n;
        if (m_nInBlock == m_nBlockValues)
            endBlock();
    }
}

void LoudEverywhere::endBlock()
{
    const double peak = std::min(std::max(double(m_fBlockMax), -double(m_fBlockMin)), 1.0);
    // Digital silence is no part of the input's loudness.
    if (peak > 0.0) {
        const double below = -20.0 * std::log10(peak) * StepsADecibel;
        const size_t step = size_t(std::clamp(std::llround(below), 0LL, (long long)Steps - 1));
        ++m_vecBlocksAtStep[step];
        if (m_vecFirstBlockAtStep[step] < 0)
            m_vecFirstBlockAtStep[step] = m_nBlocks;
        ++m_nBlocks;
    }
    m_nInBlock = 0;
    m_fBlockMin = 0.0f;
    m_fBlockMax = 0.0f;
}

void LoudEverywhere::finish()
{
    // A short last block may well miss the peak: it counts only when it is the whole input.
    if (m_nInBlock > 0 && m_nBlocks == 0)
        endBlock();
}

bool LoudEverywhere::result() const
{
    const auto top = std::find_if(m_vecBlocksAtStep.begin(), m_vecBlocksAtStep.end(), [](qint64 n) { return n > 0; });
    if (top == m_vecBlocksAtStep.end())
        return false;
    const size_t topStep = size_t(top - m_vecBlocksAtStep.begin());
    const size_t end = std::min(Steps, topStep + size_t(std::lround(NearPeak * StepsADecibel)) + 1);
    qint64 near = 0;
    qint64 firstNear = m_nBlocks;
    for (size_t step = topStep; step < end; ++step) {
        near += m_vecBlocksAtStep[step];
        if (m_vecFirstBlockAtStep[step] >= 0)
            firstNear = std::min(firstNear, m_vecFirstBlockAtStep[step]);
    }
    return double(near) >= LoudShare * double(m_nBlocks - firstNear);
}
