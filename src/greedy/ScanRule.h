#pragma once

// The outcome of a scan that keeps its running best narrowed to float and
// replaces it on a strictly greater double score. Over the eligible entries,
// let M be the largest score and F = M narrowed to float:
//  - if F < M (M rounded down), the scan ends on the highest index whose
//    score exceeds F;
//  - otherwise it ends on the lowest index whose score narrows to F.
// Both sets are described by one test that is monotone in the score, which
// lets ordered structures find the winner without the scan.
struct ScanRule {
    float narrowedBest;
    bool roundedDown;

    static ScanRule forMaximum(double maximum)
    {
        const float narrowed = static_cast<float>(maximum);
        return {narrowed, static_cast<double>(narrowed) < maximum};
    }

    // True for the scores that can win; NaN never does.
    bool accepts(double score) const
    {
        return roundedDown ? score > static_cast<double>(narrowedBest) : static_cast<float>(score) >= narrowedBest;
    }

    // Among the accepted entries the highest index wins when rounded down.
    bool highestWins() const { return roundedDown; }
};

// The score of a pair from its two importances and its similarity, each
// operation rounded on its own in the order the aligner defines.
inline double pairScore(float importance1, float importance2, float similarity, double alpha)
{
    const float smaller = importance1 > importance2 ? importance2 : importance1;
    const double score = static_cast<double>(smaller) * alpha;
    return static_cast<double>(similarity) * (1 - alpha) + score;
}

// Scores at or below this, and NaN, never take part in a scan.
inline bool isEligible(double score)
{
    return score > -100000.0;
}
