/*
 * Splits interleaved samples into blocks of BlockFrames frames over all channels and files each
 * block that is not all zeros into two histograms, by RMS level and by peak, in tenth-dB steps
 * from 0 to 160 dB below full scale. add() accepts the input in any split; finish() closes a short
 * last block and must come before the queries, which read the histograms from the loudest step
 * down.
 */
#include "PeakDensity.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int StepsADecibel = 10;
constexpr int SpanDecibels = 160;
constexpr size_t Steps = size_t(SpanDecibels * StepsADecibel) + 1;
constexpr qint64 TenthOf = 10;

size_t stepBelowFullScale(double decibels)
{
    // Levels above full scale land in step 0 and those below -160 dB in the last step; for example
    // -3.04 dB gives llround(30.4) = 30.
    return size_t(std::clamp(std::llround(-decibels * StepsADecibel), 0LL, (long long)Steps - 1));
}

} // namespace

PeakDensity::PeakDensity(int channels)
    : m_nBlockValues(BlockFrames * std::max(channels, 1)), m_vecLevels(Steps), m_vecPeaks(Steps)
{
}

void PeakDensity::add(const float* values, qint64 count)
{
    while (count > 0) {
        // Takes only what fits the current block: with 2040 of 2048 values filled and 100 offered,
        // 8 close the block and 92 start the next.
        const qint64 n = std::min(count, m_nBlockValues - m_nInBlock);
        // Summed value by value from the frame's start, so that the level does not depend on how the input comes.
        double squares = m_dSquares;
        float peak = m_fBlockPeak;
        for (qint64 i = 0; i < n; ++i) {
            squares += double(values[i]) * values[i];
            peak = std::max(peak, std::fabs(values[i]));
        }
        m_dSquares = squares;
        m_fBlockPeak = peak;
        m_nInBlock += n;
        values += n;
        count -= n;
        if (m_nInBlock == m_nBlockValues)
            endBlock();
    }
}

void PeakDensity::endBlock()
{
    // Digital silence is no part of the input's loudness.
    if (m_fBlockPeak > 0.0f) {
        ++m_vecLevels[stepBelowFullScale(10.0 * std::log10(m_dSquares / double(m_nInBlock)))];
        ++m_vecPeaks[stepBelowFullScale(20.0 * std::log10(m_fBlockPeak))];
        ++m_nBlocks;
    }
    m_nInBlock = 0;
    m_dSquares = 0.0;
    m_fBlockPeak = 0.0f;
}

void PeakDensity::finish()
{
    // A last frame cut short counts as a frame of its own.
    if (m_nInBlock > 0)
        endBlock();
}

double PeakDensity::loudestTenth() const
{
    if (m_nBlocks == 0)
        return -std::numeric_limits<double>::infinity();
    // Ten percent of the counted blocks, at least one: 25 blocks take the loudest 2, and 5 blocks
    // take 1.
    const qint64 nLoud = std::max<qint64>(1, m_nBlocks / TenthOf);
    double sum = 0.0;
    qint64 nTaken = 0;
    for (size_t step = 0; step < Steps && nTaken < nLoud; ++step) {
        const qint64 n = std::min(m_vecLevels[step], nLoud - nTaken);
        sum -= double(n) * double(step) / StepsADecibel;
        nTaken += n;
    }
    return sum / double(nTaken);
}

double PeakDensity::nearPeakShare() const
{
    const auto loudest = std::find_if(m_vecPeaks.begin(), m_vecPeaks.end(), [](qint64 n) { return n > 0; });
    if (loudest == m_vecPeaks.end())
        return 0.0;
    // Ten steps past the loudest peak plus one, so a peak exactly NearPeak dB down still counts.
    const auto near = std::min(loudest + long(NearPeak * StepsADecibel) + 1, m_vecPeaks.end());
    qint64 nNear = 0;
    for (auto it = loudest; it != near; ++it)
        nNear += *it;
    return double(nNear) / double(m_nBlocks);
}
