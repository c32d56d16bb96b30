/*
 * Checks the fixed band tables, the power grouping of fine-band levels, the resolution helpers and
 * the frequency label formatting. The 240-band fine table is the base: the sixth- and
 * twelfth-octave tables line up with it, so 1000 Hz starts fine band 136, sixth band 34 and
 * twelfth band 68. The third-octave table stands apart and is centred on 1000 Hz at index 17. The
 * label tests pin the numeric locale, because the formatter follows its decimal separator.
 */
#include <clocale>
#include <vector>

#include <gtest/gtest.h>

#include "measurement/spectrum/Spectrum.h"
#include "measurement/spectrum/SpectrumBand.h"
#include "measurement/spectrum/SpectrumResolution.h"

using namespace viruro;

TEST(SpectrumBand, TablesHaveTheirSizesAndEdges)
{
    const auto& fine = SpectrumBand::fine();
    ASSERT_EQ(fine.size(), 240u);
    EXPECT_NEAR(fine[0].lower, 19.686, 1e-3);
    EXPECT_NEAR(fine[0].upper, 20.263, 1e-3);
    // Checked exactly, not within a tolerance, so this edge carries no rounding error. With four
    // and two fine bands per coarser band, 136 / 4 = 34 and 136 / 2 = 68 give the sixth and
    // twelfth indices checked below.
    EXPECT_EQ(fine[136].lower, 1000.0);
    EXPECT_NEAR(fine[239].upper, 20158.74, 1e-2);

    const auto& third = SpectrumBand::thirdOctave();
    ASSERT_EQ(third.size(), 31u);
    EXPECT_EQ(third[17].center, 1000.0);
    EXPECT_NEAR(third[0].center, 19.953, 1e-3);
    EXPECT_NEAR(third[30].center, 19952.6, 0.1);
    EXPECT_DOUBLE_EQ(third[17].upper, 1000 * 1.1220184543019633);

    ASSERT_EQ(SpectrumBand::sixthOctave().size(), 60u);
    ASSERT_EQ(SpectrumBand::twelfthOctave().size(), 120u);
    const auto& sixth = SpectrumBand::sixthOctave()[34];
    EXPECT_EQ(sixth.lower, 1000.0);
    EXPECT_NEAR(sixth.upper, 1122.46, 1e-2);
    EXPECT_NEAR(sixth.center, 1059.46, 1e-2);
    EXPECT_EQ(SpectrumBand::twelfthOctave()[68].lower, 1000.0);
}

TEST(SpectrumBand, FirstFineBandCentredAtOrAbove400HzIs104)
{
    const auto& fine = SpectrumBand::fine();
    // Linear scan for the first band whose centre reaches 400 Hz. It ends inside the table because
    // the later centres climb toward 20 kHz.
    std::size_t first = 0;
    while (fine[first].center < 400)
        ++first;
    EXPECT_EQ(first, 104u);
    EXPECT_NEAR(fine[104].lower, 396.85, 1e-2);
    EXPECT_NEAR(fine[104].upper, 408.48, 1e-2);
}

TEST(SpectrumBand, ContainsIsHalfOpen)
{
    const auto& fine = SpectrumBand::fine();
    // Half-open: 1000 Hz is the lower edge of band 136 and counts there, while band 135, which
    // ends at that value, excludes it.
    EXPECT_TRUE(fine[136].contains(1000));
    EXPECT_FALSE(fine[135].contains(1000));
}

TEST(SpectrumBand, GroupCombinesPowersOfWholeGroups)
{
    // Zero levels suffice here, since only the output sizes are checked.
    std::vector<double> levels(240, 0.0);
    EXPECT_EQ(SpectrumBand::group(levels, 4).size(), 60u);
    EXPECT_EQ(SpectrumBand::group(levels, 3).size(), 80u);
    // Only whole groups count: 240 / 7 gives 34 groups, and the two bands left over are dropped.
    EXPECT_EQ(SpectrumBand::group(levels, 7).size(), 34u);
    EXPECT_EQ(SpectrumBand::group(levels, 1).size(), 240u);
    // A group size of 0 behaves like 1 and returns every band ungrouped.
    EXPECT_EQ(SpectrumBand::group(levels, 0).size(), 240u);

    std::vector<double> two{60, 60};
    // Two 60 dB bands add as powers: 10·log10(2·10^6) = 63.0103 dB, not 120 dB.
    EXPECT_NEAR(SpectrumBand::group(two, 2)[0], 63.0103, 1e-4);
    // Silent bands combine as powers too: four at −200 dB read 10·log10(4e-20).
    std::vector<double> silent4(4, -200.0);
    EXPECT_NEAR(SpectrumBand::group(silent4, 4)[0], -193.9794, 1e-4);
    std::vector<double> silent2(2, -200.0);
    // Two silent bands read −200 + 10·log10(2) = −196.9897 dB.
    EXPECT_NEAR(SpectrumBand::group(silent2, 2)[0], -196.9897, 1e-4);
}

TEST(SpectrumResolution, RawValuesTitlesAndTables)
{
    // 12 maps to twelfth, while 5 matches no resolution and yields nullopt.
    EXPECT_EQ(spectrumResolutionFromRawValue(12), SpectrumResolution::twelfth);
    EXPECT_EQ(spectrumResolutionFromRawValue(5), std::nullopt);
    EXPECT_EQ(title(SpectrumResolution::third), "1/3 Octave");
    EXPECT_EQ(shortTitle(SpectrumResolution::twentyFourth), "1/24");
    EXPECT_EQ(bands(SpectrumResolution::sixth).size(), 60u);
    // Only resolutions built from groups of fine bands report a group size. Third octave has its
    // own table and reports none; twelfth takes two fine bands per band.
    EXPECT_EQ(fineBandsPerBand(SpectrumResolution::third), std::nullopt);
    EXPECT_EQ(fineBandsPerBand(SpectrumResolution::twelfth), 2);
}

TEST(Spectrum, FrequencyLabels)
{
    // Forces the "C" locale so the expected strings use a decimal point, whatever locale an
    // earlier test left behind.
    std::setlocale(LC_NUMERIC, "C");
    struct Case {
        double frequency;
        const char* format;
        const char* shortLabel;
    };
    // The cases sit on the format boundaries. format picks the unit and decimals from the
    // unrounded value, so 999.9 reads "1000 Hz" and 9999 reads "10.00 kHz". shortLabel cuts
    // sub-kilohertz values down, so 99.95 gives "99", yet it shows 9999 as "10k".
    const Case cases[] = {
        {31.5, "31.5 Hz", "31"}, {63, "63.0 Hz", "63"}, {99.95, "100.0 Hz", "99"}, {250, "250 Hz", "250"},
        {999.6, "1000 Hz", "999"}, {999.9, "1000 Hz", "999"}, {1000, "1.00 kHz", "1k"}, {2500, "2.50 kHz", "2.5k"},
        {9999, "10.00 kHz", "10k"}, {12500, "12.5 kHz", "12.5k"}, {16000, "16.0 kHz", "16k"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Spectrum::format(c.frequency), c.format) << c.frequency;
        EXPECT_EQ(Spectrum::shortLabel(c.frequency), c.shortLabel) << c.frequency;
    }
}

TEST(Spectrum, FrequencyLabelsFollowTheLocaleSeparator)
{
    // Skips rather than fails where the locale is absent; when the test runs, the comma must
    // appear in both label forms.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "the German locale is not installed";
    EXPECT_EQ(Spectrum::format(2500), "2,50 kHz");
    EXPECT_EQ(Spectrum::shortLabel(2500), "2,5k");
    // Puts the "C" locale back so later tests in the same process see a decimal point again.
    std::setlocale(LC_NUMERIC, "C");
}
