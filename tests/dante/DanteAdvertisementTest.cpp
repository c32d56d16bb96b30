/*
 * Table-driven checks of DanteAdvertisement::details, which reads a model, a manufacturer and a
 * version from a TXT record. For each detail it tries its keys in a fixed order and takes the
 * first value that is non-empty after trimming. Each TxtCase pairs a record with the Details it
 * should give. PrintTo and caseName let gtest show and name each case by its description. A
 * separate test checks trimmedSpaces directly.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "dante/DanteAdvertisement.h"

namespace viruro {
namespace {

using Details = DanteAdvertisement::Details;

struct TxtCase {
    const char* what;
    TxtRecord txt;
    Details expected;
};

// Lets gtest print the description, not the raw bytes of the record.
void PrintTo(const TxtCase& txtCase, std::ostream* out)
{
    *out << txtCase.what;
}

// Names the generated cases after what they check, so the test names stay the same from one build to the next.
std::string caseName(const ::testing::TestParamInfo<TxtCase>& info)
{
    // Keeps runs of letters and digits and upper-cases the first character of each run; any other
    // character is dropped and starts a new word, so "first key wins" becomes FirstKeyWins.
    std::string name;
    bool upper = true;
    for (const char* c = info.param.what; *c; ++c) {
        // The cast to unsigned char keeps bytes above 0x7F out of the negative values that isalnum
        // and toupper do not accept.
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

class DanteAdvertisementDetails : public ::testing::TestWithParam<TxtCase> {};

TEST_P(DanteAdvertisementDetails, ReadsTheFirstFilledKeyOfEachDetail)
{
    EXPECT_EQ(DanteAdvertisement::details(GetParam().txt), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, DanteAdvertisementDetails,
    ::testing::Values(
        TxtCase{"nothing", {}, {}},
        TxtCase{"blank model falls back to model_id", {{"model", "   "}, {"model_id", "DX168"}}, {"DX168", {}, {}}},
        TxtCase{"first key wins", {{"model", "SQ-7"}, {"model_id", "DX168"}}, {"SQ-7", {}, {}}},
        TxtCase{"manufacturer trimmed", {{"mf", " Allen & Heath "}}, {{}, "Allen & Heath", {}}},
        TxtCase{"manufacturer fallback key", {{"mf", ""}, {"manufacturer", "Yamaha"}}, {{}, "Yamaha", {}}},
        TxtCase{"empty router_vers falls to arcp_vers", {{"router_vers", ""}, {"arcp_vers", "4.2.1"}},
            {{}, {}, "4.2.1"}},
        TxtCase{"server_vers before arcp_vers", {{"server_vers", "1.0"}, {"arcp_vers", "4.2.1"}}, {{}, {}, "1.0"}},
        TxtCase{"tabs and Unicode spaces trimmed",
            {{"model", "\t\u00A0\u3000D80\u2009\u202F"}, {"mf", "\u2003"}, {"manufacturer", "d&b audiotechnik\u00A0"}},
            {"D80", "d&b audiotechnik", {}}},
        TxtCase{"inner spaces kept", {{"model", " Rio 3224 D2 "}}, {"Rio 3224 D2", {}, {}}},
        TxtCase{"line breaks are not trimmed", {{"model", "\nD80\r\n"}}, {"\nD80\r\n", {}, {}}},
        TxtCase{"keys match case-sensitively", {{"Model", "D80"}, {"MF", "d&b"}, {"Router_Vers", "1"}}, {}},
        TxtCase{"other keys ignored", {{"id", "0011"}, {"txtvers", "1"}}, {}}),
    caseName);

TEST(DanteAdvertisement, TrimmingKeepsMalformedTextAndNonSpaceLetters)
{
    // A lone continuation byte or a truncated sequence is not a space and stops the trim.
    EXPECT_EQ(DanteAdvertisement::trimmedSpaces("\x80 a "), "\x80 a");
    // The incomplete sequence at the end is kept, and only the spaces before it and at the start
    // are trimmed.
    EXPECT_EQ(DanteAdvertisement::trimmedSpaces(" a \xE3\x80"), "a \xE3\x80");
    // A letter just before a trailing no-break space stays whole, and only the space is cut.
    EXPECT_EQ(DanteAdvertisement::trimmedSpaces("\u00E9\u00A0"), "\u00E9");
    // Text made only of spaces trims to empty.
    EXPECT_EQ(DanteAdvertisement::trimmedSpaces("\u00A0\u00A0"), "");
}

} // namespace
} // namespace viruro
