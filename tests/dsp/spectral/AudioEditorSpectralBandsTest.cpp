// The analysis's band stage and level lookup each have a portable path and a
// vector one chosen at run time; both must give the bits of the plain
// formulas, for ordinary powers and for zeros, infinities and NaNs alike.
#include "dsp/spectral/AudioEditorSpectralBands.h"
#include "dsp/spectral/AudioEditorSpectralLevels.h"
#include "platform/numeric/CpuFeatures.h"

#include "SpectralReferenceBand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace zorv::AudioEditorSpectral {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Powers spread over many decades, some exactly 0, a few infinite or NaN
// (also first in a band, where std::max_element keeps a NaN).
std::vector<float> somePowers(int64_t n, unsigned seed, bool specials)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> decades(-16.0f, 1.0f);
    std::vector<float> power(static_cast<std::size_t>(n / 2 + 1));
    for (float& p : power)
        p = random() % 13 == 0 ? 0.0f : std::pow(10.0f, decades(random));
    if (specials) {
        for (std::size_t k = 3; k < power.size(); k += 97)
            power[k] = (k / 97) % 2 == 0 ? nan : inf;
    }
    return power;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(AudioEditorSpectralBands, EveryPathGivesTheDefinedMagnitudes)
{
    struct Case {
        int64_t rate, n;
    };
    // The transform sizes the geometry picks, and a broken rate analysed as 1 Hz.
    const Case cases[] = {{44100, 2048}, {48000, 2048}, {8000, 2048}, {96000, 4096}, {192000, 8192}, {0, 2048}};
    for (const Case& c : cases) {
        const BandTable table(c.rate, c.n);
        for (unsigned seed = 1; seed <= 4; ++seed) {
            const std::vector<float> power = somePowers(c.n, seed, seed % 2 == 0);
            std::vector<float> expected(bandCount);
            for (int b = 0; b < bandCount; ++b)
                expected[static_cast<std::size_t>(b)] = referenceBand(power, b, c.rate, c.n);

            std::vector<float> plain(bandCount, -1.0f);
            table.magnitudesPlain(power.data(), plain.data());
            EXPECT_TRUE(sameBits(plain, expected)) << c.rate << " Hz, seed " << seed;
#if defined(__x86_64__)
            if (platform::hasAvx2()) {
                std::vector<float> vector(bandCount, -1.0f);
                table.magnitudesAvx2(power.data(), vector.data());
                EXPECT_TRUE(sameBits(vector, expected)) << c.rate << " Hz, seed " << seed << " (AVX2)";
            }
#endif
        }
    }
}

// Levels of `values` by every path, each against levelOfMagnitude; the odd
// count leaves the vector path a tail.
void expectLevelsOfEveryPath(const std::vector<float>& values)
{
    const LevelTable& table = LevelTable::shared();
    const int count = static_cast<int>(values.size());
    std::vector<uint8_t> expected(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        expected[i] = levelOfMagnitude(values[i]);

    std::vector<uint8_t> plain(values.size(), 77);
    table.levelsPlain(values.data(), plain.data(), count);
    ASSERT_EQ(plain, expected);
#if defined(__x86_64__)
    if (platform::hasAvx2()) {
        std::vector<uint8_t> vector(values.size(), 77);
        table.levelsAvx2(values.data(), vector.data(), count);
        ASSERT_EQ(vector, expected) << "AVX2";
    }
#endif
    std::vector<uint8_t> chosen(values.size(), 77);
    table.levels(values.data(), chosen.data(), count);
    ASSERT_EQ(chosen, expected);
}

TEST(AudioEditorSpectralBands, EveryLevelPathAgreesWithTheFormula)
{
    // Every float from 1e-8 to 2 at a step of 61 bit patterns (every bucket,
    // both sides of every threshold many times), in slices.
    std::vector<float> values;
    const uint32_t last = std::bit_cast<uint32_t>(2.0f);
    for (uint32_t bits = std::bit_cast<uint32_t>(1e-8f); bits <= last; bits += 61) {
        values.push_back(std::bit_cast<float>(bits));
        if (values.size() == 100003) {
            expectLevelsOfEveryPath(values);
            values.clear();
        }
    }
    expectLevelsOfEveryPath(values);

    // Each threshold and the float just below it.
    values.clear();
    for (int k = 1; k <= 255; ++k) {
        uint32_t low = 0, high = std::bit_cast<uint32_t>(1.0f);
        while (high - low > 1) {
            const uint32_t mid = low + (high - low) / 2;
            (levelOfMagnitude(std::bit_cast<float>(mid)) >= k ? high : low) = mid;
        }
        values.push_back(std::bit_cast<float>(low));
        values.push_back(std::bit_cast<float>(high));
    }
    expectLevelsOfEveryPath(values);

    expectLevelsOfEveryPath({0.0f, -0.0f, -1.0f, -inf, inf, nan, -nan, std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), 1e-7f, 1.0f,
                             3.5f, std::bit_cast<float>(0x7f800001u), std::bit_cast<float>(0xffc00001u)});
}

} // namespace
} // namespace zorv::AudioEditorSpectral
