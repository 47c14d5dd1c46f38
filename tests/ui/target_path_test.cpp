// The target proposed for a chosen source: ".wps" becomes ".txt", no "." gets ".txt",
// anything else after the last "." is refused.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "target_path.h"

namespace {

struct Proposal {
    std::u16string source;
    std::optional<std::u16string> target;  // nothing: refused
};

// Names the case by its source path in the test log.
void PrintTo(const Proposal& proposal, std::ostream* out) {
    if (proposal.source.empty()) *out << "(empty)";
    for (const char16_t unit : proposal.source) {
        if (unit < 0x80) {
            *out << static_cast<char>(unit);
        } else {
            *out << "\\u" << std::hex << static_cast<unsigned>(unit) << std::dec;
        }
    }
}

class ProposeTargetPathTest : public testing::TestWithParam<Proposal> {};

TEST_P(ProposeTargetPathTest, ProposesOrRefuses) { EXPECT_EQ(ProposeTargetPath(GetParam().source), GetParam().target); }

INSTANTIATE_TEST_SUITE_P(
    Examples, ProposeTargetPathTest,
    testing::Values(Proposal{u"D:\\doc\\a.wps", u"D:\\doc\\a.txt"},
                    Proposal{u"C:\\x\\report.wps", u"C:\\x\\report.txt"}, Proposal{u"D:\\doc\\a", u"D:\\doc\\a.txt"},
                    Proposal{u"", u".txt"},
                    // Only the last "." counts, and only the exact lower-case extension.
                    Proposal{u"C:\\ver1.2\\report.wps", u"C:\\ver1.2\\report.txt"},
                    Proposal{u"C:\\x\\a.b.wps", u"C:\\x\\a.b.txt"}, Proposal{u"C:\\x\\.wps", u"C:\\x\\.txt"},
                    Proposal{u"C:\\资料\\蒙古文.wps", u"C:\\资料\\蒙古文.txt"},
                    Proposal{u"D:\\doc\\A.WPS", std::nullopt}, Proposal{u"D:\\doc\\a.Wps", std::nullopt},
                    Proposal{u"D:\\doc.old\\a", std::nullopt}, Proposal{u"C:\\ver1.2\\report", std::nullopt},
                    Proposal{u"C:\\x\\a.wps2", std::nullopt}, Proposal{u"C:\\x\\a.wps ", std::nullopt},
                    Proposal{u"C:\\x\\a.txt", std::nullopt}, Proposal{u"C:\\x\\a.", std::nullopt}));

}  // namespace
