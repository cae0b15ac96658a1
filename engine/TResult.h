// One cell of a result matrix: the estimates and confidence limits of the
// probabilities of developing and of dying of the disease between two
// output ages, and, in the first cell of a row, the survival at its start.
#pragma once

#include <cstdint>

// The question a probability answers. Reports and their print entries keep
// it as a 16-bit value, so the numbers stay.
enum ProbabilityKind : int16_t {
    kProbDeveloping = 0, // developing the disease
    kProbDying = 1,      // dying of the disease
};

// Numerator over denominator, or -1 when the denominator is exactly 0 or
// not a number: the one rule by which every estimate is formed.
double ResultEstimate(double numerator, double denominator);

class TResult
{
public:
    double upperDeveloping = 0.0;
    double lowerDeveloping = 0.0;
    double upperDying = 0.0;
    double lowerDying = 0.0;
    // Probability, for a person alive at age 0, of being diagnosed between
    // the cell's two ages.
    double numeratorDeveloping = 0.0;
    // Probability of being alive and free of the disease at the start age.
    double denominatorDeveloping = 1.0;
    // Probability, for a person alive at age 0, of dying of the disease
    // between the cell's two ages.
    double numeratorDying = 0.0;
    // Probability of being alive at the start age.
    double denominatorDying = 1.0;
    // Survival to the row's start age from all causes, from the disease
    // alone and from other causes alone; only cell 1 of a row holds them.
    double survivalAll = 1.0;
    double survivalDisease = 1.0;
    double survivalOther = 1.0;

    // The upper or lower limit of a kind; -1 for an unknown kind.
    double GetConfidenceLimit(int16_t kind, bool upper) const;
    // Numerator or denominator of a kind; -1 for an unknown kind.
    double GetNumerator(int16_t kind) const;
    double GetDenominator(int16_t kind) const;
    // The conditional probability of a kind (ResultEstimate); -1 for an
    // unknown kind.
    double GetEstimate(int16_t kind) const;
};
