#pragma once

#include <vector>

namespace zorv {

enum class HannForm {
    // w[k] = 0.5 (1 - cos(2 pi k / n)): periodic, peak 1.
    Periodic,
    // w[k] = 0.8165 (1 - cos(2 pi k / n)): the same shape scaled so that the
    // window's mean square is about 1 (0.8165 ~ sqrt(2/3)), so windowing
    // keeps the mean power of a steady signal.
    Normalized,
};

// The Hann window of n values (k = 0 ... n - 1), computed in double precision
// and stored as float; empty when n is not positive.
std::vector<float> hannWindow(int n, HannForm form);

} // namespace zorv
