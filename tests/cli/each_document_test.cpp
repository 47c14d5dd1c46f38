// --each-document: a file of several documents gets a target for each, every one
// through the batch's safety rules; a file of one document, and any mode but rescue,
// is written as without the option.
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "command_line.h"
#include "each_document.h"
#include "qandor/document.h"
#include "sample_document.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs the program inside the test's own directory, so the tests can pass bare file names and find
// them unchanged in its messages. The leading `::` selects the global three-argument helper that
// this two-argument form wraps.
CliRun RunCli(const TempDir& dir, std::vector<std::string> arguments) {
    return ::RunCli(QANDOR_EXTRACT_PATH, dir.path(), std::move(arguments));
}

// Works on a copy, so neither input changes. The order of the arguments sets the documents'
// numbers: `a` becomes document 1 and `b` document 2.
std::vector<std::uint8_t> Appended(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::vector<std::uint8_t> both = a;
    both.insert(both.end(), b.begin(), b.end());
    return both;
}

// Gives each test a fresh directory with two single documents, their concatenation `ab.wps`, and
// the reference targets `a.txt` and `b.txt`. The tests compare `ab.1.txt` and `ab.2.txt` with
// those references, so SetUp stops with an ASSERT if the reference run fails.
class EachDocument : public testing::Test {
protected:
    TempDir dir;
    std::vector<std::uint8_t> first = qandor::samples::MakeSampleDocument(1, 24 * 1024).bytes;
    std::vector<std::uint8_t> second = qandor::samples::MakeSampleDocument(2, 20 * 1024).bytes;
    void SetUp() override {
        WriteBytes(dir / "a.wps", first);
        WriteBytes(dir / "b.wps", second);
        WriteBytes(dir / "ab.wps", Appended(first, second));
        // The targets of each document rescued alone.
        ASSERT_EQ(RunCli(dir, {"--batch", "a.wps", "b.wps"}).exitCode, 0);
    }
};

TEST_F(EachDocument, TwoDocumentsGiveTwoTargetsEachAsItsDocumentAlone) {
    for (const char* to : {"text", "docx"}) {
        SCOPED_TRACE(to);
        if (!kDocumentsBuilt && std::string(to) != "text") continue;  // no documents in this build
        const std::string ext = std::string(to) == "text" ? ".txt" : ".docx";
        const CliRun run = RunCli(dir, {"--json", "--to", to, "--batch", "--each-document", "ab.wps"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // One line a target, in the documents' order.
        const std::size_t firstLine = run.out.find("\"target\":\"ab.1" + ext + "\"");
        // A missing first target gives npos, the largest value, and fails the EXPECT_LT by itself.
        // A missing second target would pass the EXPECT_GT for the same reason, which is why npos
        // is ruled out separately.
        const std::size_t secondLine = run.out.find("\"target\":\"ab.2" + ext + "\"");
        EXPECT_LT(firstLine, run.out.find('\n'));
        EXPECT_GT(secondLine, run.out.find('\n'));
        EXPECT_NE(secondLine, std::string::npos);
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2);
        // Looks for a second "extracted" status by searching from one past the first. If there is
        // no first, npos + 1 wraps to 0, the search finds nothing again, and the check fails as it
        // should.
        EXPECT_EQ(
            run.out.find("\"status\":\"extracted\"", run.out.find("\"status\":\"extracted\"") + 1) != std::string::npos,
            true);
        // The numbered targets take the place of the plain one; they are not written in addition
        // to it.
        EXPECT_FALSE(fs::exists(dir / ("ab" + ext)));
        // SetUp made only text references, so text targets are compared byte for byte and docx
        // targets only have to be non-empty.
        if (ext == ".txt") {
            EXPECT_EQ(ReadBytes(dir / "ab.1.txt"), ReadBytes(dir / "a.txt"));
            EXPECT_EQ(ReadBytes(dir / "ab.2.txt"), ReadBytes(dir / "b.txt"));
        } else {
            EXPECT_TRUE(fs::file_size(dir / "ab.1.docx") > 0 && fs::file_size(dir / "ab.2.docx") > 0);
        }
    }
}

TEST_F(EachDocument, AnExistingTargetIsSkippedWithoutForce) {
    WriteBytes(dir / "ab.1.txt", {'k', 'e', 'e', 'p'});
    const CliRun kept = RunCli(dir, {"--batch", "--each-document", "ab.wps"});
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_NE(kept.out.find("ab.wps -> ab.1.txt: the target exists"), std::string::npos) << kept.out;
    // A skipped target neither stops the next document nor counts as a failure: document 2 is
    // still extracted and the exit code stays 0.
    EXPECT_NE(kept.out.find("1 extracted, 1 skipped, 0 failed"), std::string::npos) << kept.out;
    EXPECT_EQ(ReadBytes(dir / "ab.1.txt"), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(ReadBytes(dir / "ab.2.txt"), ReadBytes(dir / "b.txt"));

    const CliRun forced = RunCli(dir, {"--batch", "--force", "--each-document", "ab.wps"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(ReadBytes(dir / "ab.1.txt"), ReadBytes(dir / "a.txt"));
}

TEST_F(EachDocument, ADocumentsTargetThatIsAnotherSourceFails) {
    // The second document's target is another source of the batch: never overwritten,
    // also with --force; the first document is still written.
    fs::copy_file(dir / "a.wps", dir / "ab.2.txt");
    // `ab.2.txt` plays two parts here: it is a listed source holding the bytes of `a.wps`, and it
    // is the name derived for the second document of `ab.wps`.
    const CliRun run = RunCli(dir, {"--batch", "--force", "--each-document", "ab.wps", "ab.2.txt"});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find("ab.wps: the target is another source of this batch"), std::string::npos) << run.out;
    // Equality with `first` shows that the source still holds its document bytes and not extracted
    // text.
    EXPECT_EQ(ReadBytes(dir / "ab.2.txt"), first);
    EXPECT_EQ(ReadBytes(dir / "ab.1.txt"), ReadBytes(dir / "a.txt"));
}

TEST_F(EachDocument, ADocumentsTargetIsNeverWrittenTwice) {
    // ab.1.wps's own target is ab.wps's first document's: the later one fails, also with --force.
    fs::copy_file(dir / "b.wps", dir / "ab.1.wps");
    // `--json` only fills the option's place in the first pass, so the loop covers a run without
    // `--force` and one with it. The message is matched without its file prefix because it must be
    // found in both output forms.
    for (const char* force : {"--json", "--force"}) {
        SCOPED_TRACE(force);
        // Clears the target left by the previous pass; otherwise the byte comparison below could
        // succeed on the old file. In the first pass there is nothing to remove, which fs::remove
        // does not treat as an error.
        fs::remove(dir / "ab.1.txt");
        const CliRun run = RunCli(dir, {"--batch", force, "--each-document", "ab.wps", "ab.1.wps"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.out.find("same target as ab.wps: not written twice"), std::string::npos) << run.out;
        // The text is that of `a.wps`, not of `b.wps`, so the source listed first keeps the
        // target.
        EXPECT_EQ(ReadBytes(dir / "ab.1.txt"), ReadBytes(dir / "a.txt"));
    }
}

TEST_F(EachDocument, OneDocumentAndOtherModesAreWrittenAsWithoutTheOption) {
    // Each list ends with its source, which `options.back()` relies on below. The first two cases
    // are a single document in the default mode, the last two are the two-document file in modes
    // other than rescue.
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {"a.wps"}, {"--json", "a.wps"}, {"--mode=format", "ab.wps"}, {"--mode=charset", "--json", "ab.wps"}}) {
        SCOPED_TRACE(options.back() + " " + options.front());
        // `--force` is needed because `a.txt` exists since SetUp, and because each case writes the
        // same target twice.
        std::vector<std::string> plain = {"--batch", "--force"};
        plain.insert(plain.end(), options.begin(), options.end());
        const CliRun without = RunCli(dir, plain);
        const std::string target = options.back() == "a.wps" ? "a.txt" : "ab.txt";
        // Read before the second run, which overwrites the same file.
        const std::vector<std::uint8_t> bytes = ReadBytes(dir / target);
        plain.push_back("--each-document");
        const CliRun with = RunCli(dir, plain);
        EXPECT_EQ(with.exitCode, without.exitCode);
        EXPECT_EQ(with.out, without.out);
        EXPECT_EQ(ReadBytes(dir / target), bytes);
        EXPECT_FALSE(fs::exists(dir / "ab.1.txt"));
    }
}

TEST(DocumentTargetName, PutsTheNumberBeforeTheExtension) {
    // The number goes before the last dot of the file name, or at the end if the name has none. A
    // dot in a folder does not count: `d.x/a` gives `d.x/a.2`. With several dots only the last
    // matters: `.wps.txt` gives `.wps.2.txt`.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"a.txt", u"a.2.txt"},       {u"d/a.docx", u"d/a.2.docx"}, {u"d.x/a", u"d.x/a.2"},
        {u".wps.txt", u".wps.2.txt"}, {u"d\\a.odt", u"d\\a.2.odt"},
    };
    for (const auto& [target, expected] : cases) EXPECT_EQ(DocumentTargetName(target, 2), expected);
}

}  // namespace

namespace {

// Puts a section into one string, so that a single EXPECT_EQ compares all these fields and prints
// both sides on failure. Kind 1, whole 0 to 10, text 2 to 8 and one entry 2 to 4 give "1 0-10 text
// 2-8 entries 2-4".
std::string Describe(const qandor::Section& s) {
    std::string d = std::to_string(static_cast<int>(s.kind)) + " " + std::to_string(s.whole.begin) + "-" +
                    std::to_string(s.whole.end) + " text " + std::to_string(s.text.begin) + "-" +
                    std::to_string(s.text.end) + " entries";
    for (const qandor::UnitRange& e : s.entries) {
        d += ' ';
        d += std::to_string(e.begin);
        d += '-';
        d += std::to_string(e.end);
    }
    return d;
}

// Extracting one document from the joined result must equal extracting that document alone. For
// the second document this also means that its ranges count from its own start, not from the start
// of the joined units.
TEST(OneDocument, HoldsTheSectionsOfTheDocumentAlone) {
    const std::vector<std::uint8_t> first = qandor::samples::MakeSampleDocument(1, 24 * 1024).bytes;
    const std::vector<std::uint8_t> second = qandor::samples::MakeSampleDocument(2, 20 * 1024).bytes;
    const qandor::ExtractedDocument both =
        qandor::ExtractDocument(Appended(first, second), qandor::ExtractionMode::Rescue);
    // Must hold before the loop, which asks for documents 1 and 2; the numbers start at 1.
    ASSERT_EQ(qandor::DocumentCount(both), 2);
    int number = 0;
    for (const auto* alone : {&first, &second}) {
        ++number;
        SCOPED_TRACE(number);
        const qandor::ExtractedDocument expected = qandor::ExtractDocument(*alone, qandor::ExtractionMode::Rescue);
        const qandor::ExtractedDocument one = qandor::OneDocument(both, number);
        EXPECT_EQ(one.units, expected.units);
        // An ASSERT, because the loop indexes both lists with the same `i` and would run past the
        // end of a shorter one.
        ASSERT_EQ(one.sections.size(), expected.sections.size());
        for (std::size_t i = 0; i < one.sections.size(); ++i) {
            EXPECT_EQ(Describe(one.sections[i]), Describe(expected.sections[i]));
        }
    }
}

}  // namespace
