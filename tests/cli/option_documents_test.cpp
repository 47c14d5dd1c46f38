// The man page, the bash completion and the README list the options of the option
// table, no more and no fewer, with the values it lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "option_table.h"

using namespace cli;

namespace {

using Names = std::set<std::string>;
using Values = std::map<std::string, Names>;  // an option's name -> its values

std::string ReadSource(const std::string& path) {
    std::ifstream file(std::string(QANDOR_SOURCE_DIR) + "/" + path, std::ios::binary);
    EXPECT_TRUE(file.is_open()) << path;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Every option name that `text` spells ("--each-document", "-h"; "--" alone too).
Names NamesIn(const std::string& text) {
    static const std::regex name(R"re((^|[^-\w])(--[a-z][a-z-]*|-h\b|--(?=[\s'"\]]|$)))re");
    Names names;
    for (std::sregex_iterator i(text.begin(), text.end(), name), end; i != end; ++i) names.insert((*i)[2]);
    return names;
}

Names TableNames() {
    Names names;
    for (const Option& option : kOptions) {
        names.insert(std::string(option.name));
        if (!option.alias.empty()) names.insert(std::string(option.alias));
    }
    return names;
}

Values TableValues() {
    Values values;
    for (const Option& option : kOptions) {
        for (const std::string_view value : option.values) values[std::string(option.name)].insert(std::string(value));
    }
    return values;
}

std::vector<std::string> ValueList(const Option& option) { return {option.values.begin(), option.values.end()}; }

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// roff's escapes as they print: "\-" a hyphen, "\c" and "\&" nothing.
std::string Unescaped(std::string text) {
    text = std::regex_replace(text, std::regex(R"re(\\-)re"), "-");
    return std::regex_replace(text, std::regex(R"re(\\[c&])re"), "");
}

// A font macro's line as it prints: ".BI "--mode " MODE" gives "--mode MODE"; the
// alternating macros join their arguments, ".B" and ".I" keep the spaces.
std::string Printed(const std::string& line) {
    static const std::regex argument(R"re("([^"]*)"|(\S+))re");
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) return {};
    const std::string macro = line.substr(0, space);
    const std::string rest = line.substr(space + 1);
    if (macro == ".B" || macro == ".I") return Unescaped(rest);
    std::string text;
    for (std::sregex_iterator i(rest.begin(), rest.end(), argument), end; i != end; ++i) {
        text += (*i)[1].matched ? (*i)[1].str() : (*i)[2].str();
    }
    return Unescaped(text);
}

struct ManOptions {
    Names names;
    Values values;
};

// The OPTIONS section's tags: "--mode=format", "-h, --help", "--heading-language=LANGUAGE"
// (its values then in bold in its paragraph), "--out DIR".
ManOptions ManPageOptions(const std::vector<std::string>& lines) {
    ManOptions options;
    bool inOptions = false;
    std::string metavariableOf;  // the option whose values the paragraph names in bold
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.starts_with(".SH")) inOptions = line == ".SH OPTIONS";
        if (!inOptions) continue;
        if (line == ".TP" && i + 1 < lines.size()) {
            metavariableOf.clear();
            const std::string tag = Printed(lines[++i]);
            for (const std::string& form : Words(std::regex_replace(tag, std::regex(","), " "))) {
                if (!form.starts_with("-")) continue;  // a metavariable after a space
                const std::size_t equals = form.find('=');
                const std::string name = form.substr(0, equals);
                options.names.insert(name);
                if (equals == std::string::npos) continue;
                const std::string value = form.substr(equals + 1);
                if (std::regex_match(value, std::regex("[A-Z]+"))) {
                    metavariableOf = name;
                } else {
                    options.values[name].insert(value);
                }
            }
        } else if (!metavariableOf.empty() && line.starts_with(".B ")) {
            const std::string word = Printed(line);
            if (!word.starts_with("-")) options.values[metavariableOf].insert(word);
        }
    }
    return options;
}

TEST(OptionDocuments, ManPageOptionsAreTheTables) {
    const std::vector<std::string> lines = Lines(ReadSource("packaging/qandor-extract.1"));
    const ManOptions man = ManPageOptions(lines);
    EXPECT_EQ(man.names, TableNames());
    EXPECT_EQ(man.values, TableValues());
    // Nor does its text name an option that there is not.
    std::string text;
    for (const std::string& line : lines) {
        if (!line.starts_with(".\\\"")) text += Unescaped(line) + "\n";
    }
    for (const std::string& name : NamesIn(text)) EXPECT_TRUE(TableNames().contains(name)) << name;
}

// What the completion offers for a word that begins with "-": a name with "=" where a
// value from a list must follow, the name alone where a free value may follow after a
// space, both where a value may only follow "=".
Names OfferedNames() {
    Names offered;
    for (const Option& option : kOptions) {
        const std::string name(option.name);
        const bool listed = !option.values.empty();
        if (option.valueForm == ValueForm::None || !listed || option.valueForm == ValueForm::AfterEqualsOnly) {
            offered.insert(name);
        }
        if (option.valueForm != ValueForm::None && listed) offered.insert(name + "=");
    }
    return offered;
}

TEST(OptionDocuments, BashCompletionOffersTheTablesOptionsAndValues) {
    const std::string script = ReadSource("packaging/bash-completion/qandor-extract");

    // compgen -W '...' lists the options.
    std::smatch offered;
    ASSERT_TRUE(std::regex_search(script, offered, std::regex(R"re(compgen -W '([^']*)')re")));
    const std::vector<std::string> words = Words(offered[1]);
    EXPECT_EQ(Names(words.begin(), words.end()), OfferedNames());

    // local modes="...": the value lists, each offered in a case arm for its option.
    std::map<std::string, std::vector<std::string>> lists;
    const std::regex list(R"re(local (\w+)="([^"]*)")re");
    for (std::sregex_iterator i(script.begin(), script.end(), list), end; i != end; ++i) {
        lists[(*i)[1]] = Words((*i)[2]);
    }
    std::map<std::string, std::vector<std::string>> valuesOf;
    const std::regex arm(R"re(\n\s*(-[-a-z]+(?:\s*\|\s*-[-a-z]+)*)\)([\s\S]*?);;)re");
    const std::regex listUsed(R"re(compgen -W "\$(\w+)")re");
    Names skipped;  // the options whose value the word count steps over
    for (std::sregex_iterator i(script.begin(), script.end(), arm), end; i != end; ++i) {
        const std::string body = (*i)[2];
        std::smatch used;
        const bool offersList = std::regex_search(body, used, listUsed);
        for (const std::string& name : Words(std::regex_replace((*i)[1].str(), std::regex(R"re(\|)re"), " "))) {
            if (offersList) valuesOf[name] = lists[used[1]];
            if (body.find("((i++))") != std::string::npos) skipped.insert(name);
        }
    }
    std::map<std::string, std::vector<std::string>> expected;
    Names required;
    for (const Option& option : kOptions) {
        if (!option.values.empty()) expected[std::string(option.name)] = ValueList(option);
        if (option.valueForm == ValueForm::Required) required.insert(std::string(option.name));
    }
    EXPECT_EQ(valuesOf, expected);
    EXPECT_EQ(skipped, required);
    for (const std::string& name : NamesIn(script)) EXPECT_TRUE(TableNames().contains(name)) << name;
}

// The synopsis blocks: the options of each form, and the values where they are listed
// ("--to=text|docx|odt"; an optional "[=legacy]" names one of them).
void ExpectSynopsis(const std::string& text, const Names& names, const std::string& block) {
    SCOPED_TRACE(block);
    EXPECT_EQ(NamesIn(text), names);
    const Values table = TableValues();
    const std::regex listed(R"re((--[a-z-]+)(\[?)=([a-z0-9|-]+))re");
    for (std::sregex_iterator i(text.begin(), text.end(), listed), end; i != end; ++i) {
        const std::string name = (*i)[1];
        Names values;
        for (const std::string& value : Words(std::regex_replace((*i)[3].str(), std::regex(R"re(\|)re"), " "))) {
            values.insert(value);
        }
        ASSERT_TRUE(table.contains(name)) << name;
        if ((*i)[2].matched && (*i)[2].length() == 1) {
            for (const std::string& value : values) EXPECT_TRUE(table.at(name).contains(value)) << name << value;
        } else {
            EXPECT_EQ(values, table.at(name)) << name;
        }
    }
}

// The options each form shows: the one-file form's, the batch form's (with --batch), and
// the form of --help and --version.
std::vector<Names> FormNames() {
    Names oneFile, batch{"--batch"};
    for (const Option& option : kOptions) {
        if (option.synopsis.empty()) continue;
        if (!option.batchOnly) oneFile.insert(std::string(option.name));
        batch.insert(std::string(option.name));
    }
    return {oneFile, batch, {"--help", "--version"}};
}

TEST(OptionDocuments, ReadmeSynopsisHasEachFormsOptions) {
    const std::vector<std::string> lines = Lines(ReadSource("README.md"));
    // The first code block after each heading of the command line's forms.
    const auto block = [&lines](const std::string& heading) {
        std::string text;
        std::size_t i = std::find(lines.begin(), lines.end(), heading) - lines.begin();
        while (i < lines.size() && lines[i] != "```") ++i;
        for (++i; i < lines.size() && lines[i] != "```"; ++i) text += lines[i] + "\n";
        EXPECT_FALSE(text.empty()) << heading;
        return text;
    };
    const std::vector<Names> forms = FormNames();
    const std::vector<std::string> oneDocument = Lines(block("### One document"));
    ASSERT_EQ(oneDocument.size(), 3u);
    ExpectSynopsis(oneDocument[0] + "\n" + oneDocument[1], forms[0], "one document");
    ExpectSynopsis(oneDocument[2], forms[2], "--help | --version");
    ExpectSynopsis(block("### Many documents"), forms[1], "many documents");
}

TEST(OptionDocuments, ManPageSynopsisHasEachFormsOptions) {
    std::vector<std::string> blocks;
    for (const std::string& line : Lines(ReadSource("packaging/qandor-extract.1"))) {
        if (line.starts_with(".SY")) blocks.emplace_back();
        if (!blocks.empty() && !line.starts_with(".SY") && !line.starts_with(".YS"))
            blocks.back() += Printed(line) + " ";
        if (line.starts_with(".SH DESCRIPTION")) break;
    }
    const std::vector<Names> forms = FormNames();
    ASSERT_EQ(blocks.size(), forms.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) ExpectSynopsis(blocks[i], forms[i], blocks[i]);
}

}  // namespace
