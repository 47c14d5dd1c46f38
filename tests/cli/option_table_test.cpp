// The option table and the usage made from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "command_line.h"
#include "option_table.h"
#include "qandor/lossless_utf8.h"
#include "recorded_usage.h"
#include "usage_text.h"

using namespace cli;

namespace {

// Both kinds of build, whichever this one is.
TEST(OptionTable, UsageIsTheRecordedTextOfEitherBuild) {
    EXPECT_EQ(UsageText(true), kRecordedUsageWithDocuments);
    EXPECT_EQ(UsageText(false), kRecordedUsageWithoutDocuments);
}

// What the table's rows must hold for the parse and the usage to come out right.
TEST(OptionTable, RowsAreWellFormed) {
    std::set<std::string_view> spellings;
    for (const Option& option : kOptions) {
        SCOPED_TRACE(option.name);
        EXPECT_TRUE(option.name.starts_with("--"));
        EXPECT_TRUE(spellings.insert(option.name).second) << "spelled twice";
        if (!option.alias.empty()) {
            EXPECT_TRUE(spellings.insert(option.alias).second) << option.alias;
        }
        EXPECT_TRUE(option.values.empty() || option.valueForm != ValueForm::None);
        EXPECT_FALSE(option.help.empty()) << "not in the usage";
        for (const HelpEntry& entry : option.help) {
            // Each line ends in one "\n", none is empty.
            EXPECT_TRUE(entry.text.ends_with("\n")) << entry.form;
            EXPECT_EQ(entry.text.find("\n\n"), std::string_view::npos) << entry.form;
            // "=a|b" names values of the option.
            if (!entry.form.starts_with("=") || option.values.empty()) continue;
            std::string_view rest = entry.form.substr(1);
            while (!rest.empty()) {
                const std::string_view value = rest.substr(0, rest.find('|'));
                EXPECT_NE(std::find(option.values.begin(), option.values.end(), value), option.values.end()) << value;
                rest.remove_prefix(std::min(rest.size(), value.size() + 1));
            }
        }
    }
}

// Every value the table lists, for messages, man page and completion, is one the parse
// takes, in both spellings of a valued option.
TEST(OptionTable, ParseTakesEveryListedValue) {
    for (const Option& option : kOptions) {
        for (const std::string_view value : option.values) {
            const std::u16string name = qandor::Utf16FromLosslessUtf8(std::string(option.name));
            const std::u16string given = qandor::Utf16FromLosslessUtf8(std::string(value));
            std::vector<std::vector<std::u16string>> forms = {{name + u"=" + given, u"--batch", u"d"}};
            if (option.valueForm == ValueForm::Required) forms.push_back({name, given, u"--batch", u"d"});
            for (const std::vector<std::u16string>& arguments : forms) {
                std::string error;
                const bool parsed = ParseCommandLine(arguments, error).has_value();
                // A build without the documents knows the kinds, and refuses them.
                const bool refusedKind = !kDocumentsBuilt && option.id == OptionId::To && value != "text";
                EXPECT_EQ(parsed, !refusedKind) << option.name << " " << value << ": " << error;
                if (refusedKind) {
                    EXPECT_EQ(error,
                              "--to=" + std::string(value) + ": the documents (.docx, .odt) are not in this build");
                }
            }
        }
    }
}

}  // namespace
