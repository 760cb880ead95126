#pragma once
// Tells input loud everywhere, such as noise driven into clipping, from input loud in a few places: on the first, an
// encode that ends as soon as its decode passes a level has seen too little of the input to tell the whole peak.

#include <QtGlobal>

#include <vector>

class LoudEverywhere
{
public:
    explicit LoudEverywhere(int channels);

    // count interleaved values, following those added before.
    void add(const float* values, qint64 count);
    // Ends the input.
    void finish();
    // After finish(): whether nearly all blocks of BlockFrames frames that are not digital silence, from the first
    // that peaks within 0.1 dB of the loudest on, peak as close; false for silence. An encode ends early no sooner
    // than that block: a quiet start, such as an intro or a fade-in, tells nothing of what the encode will have seen.
    // Peaks count up to full scale, so that overs of a decode are all alike.
    bool result() const;

    static constexpr qint64 BlockFrames = 16 * 1024;

private:
    void endBlock();

    qint64 m_nBlockValues;
    qint64 m_nInBlock = 0;
    float m_fBlockMin = 0.0f;
    float m_fBlockMax = 0.0f;
    qint64 m_nBlocks = 0;
    // Blocks counted by their peak in hundredths of a dB below full scale, and the index of the first at each step.
    std::vector<qint64> m_vecBlocksAtStep;
    std::vector<qint64> m_vecFirstBlockAtStep;
};
