/*
 * Checks hannWindow() in both forms, first against short tables of known values, including lengths
 * of zero and below, which give an empty window, then through properties of a 2048-point window
 * that a table could not show.
 */
#include "dsp/spectral/HannWindow.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <numeric>
#include <vector>

using namespace zorv;

TEST(HannWindow, SmallWindowsHaveTheirKnownValues)
{
    struct Case {
        int n;
        HannForm form;
        std::vector<float> want;
    };
    // The normalized form is the periodic one times 1.633, so 0.5 becomes 0.8165.
    const Case cases[] = {
        {4, HannForm::Periodic, {0.0f, 0.5f, 1.0f, 0.5f}},
        {4, HannForm::Normalized, {0.0f, 0.8165f, 1.633f, 0.8165f}},
        {8, HannForm::Periodic, {0.0f, 0.146446609f, 0.5f, 0.853553391f, 1.0f, 0.853553391f, 0.5f, 0.146446609f}},
        {1, HannForm::Periodic, {0.0f}},
        {0, HannForm::Periodic, {}},
        {-3, HannForm::Normalized, {}},
    };
    for (const Case& c : cases) {
        const auto w = hannWindow(c.n, c.form);
        // Stops before the loop if the lengths differ, as it indexes both vectors by w's size.
        ASSERT_EQ(w.size(), c.want.size()) << "n " << c.n;
        for (std::size_t k = 0; k < w.size(); ++k)
            EXPECT_FLOAT_EQ(w[k], c.want[k]) << "n " << c.n << ", k " << k;
    }
}

TEST(HannWindow, PeriodicWindowIsSymmetricAboutItsCentreAndSumsToHalfItsLength)
{
    // Periodic, not symmetric: w[k] == w[n - k], peak 1 at n / 2, and the
    // values add up to exactly n / 2 (the DFT's DC gain of the window).
    constexpr int n = 2048;
    const auto w = hannWindow(n, HannForm::Periodic);
    // Starts at 1 because the partner of k = 0 would be w[n], one past the end.
    for (int k = 1; k < n; ++k)
        ASSERT_EQ(w[std::size_t(k)], w[std::size_t(n - k)]) << k;
    EXPECT_EQ(w[n / 2], 1.0f);
    EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0), n / 2.0, 1e-3);

    const auto normalized = hannWindow(n, HannForm::Normalized);
    for (int k = 0; k < n; k += 97)
        EXPECT_NEAR(normalized[std::size_t(k)], w[std::size_t(k)] * 1.633f, 1e-6f) << k;
}
