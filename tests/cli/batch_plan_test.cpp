/*
 * Checks how a batch is planned before any document is read: which files are taken, which target
 * each gets, and which are skipped or refused. The fixture builds a small tree in a temporary
 * folder and makes it the current folder, so plans can be compared as short relative paths. Each
 * case passes paths to PlanBatch and compares the entries, in order, as lines of text. No case
 * extracts anything, so a source's content does not matter.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "batch_plan.h"
#include "qandor/lossless_utf8.h"
#include "temp_dir.h"

using namespace qandor;

namespace fs = std::filesystem;

namespace {

std::u16string Text(const std::string& text) { return Utf16FromLosslessUtf8(text); }

// The last extension is replaced whatever it is, so a.wpsx gives a.txt, but a leading dot starts a
// name, not an extension: .wps becomes .wps.txt and still counts as WPS. The \xFF case checks that
// a byte which is not valid UTF-8 comes through the conversion to UTF-16 and back unchanged.
TEST(BatchPlan, TargetNamesAndTheWpsExtension) {
    const struct {
        const char* name;
        const char* target;
        bool wps;
    } cases[] = {
        {"a.wps", "a.txt", true},        {"A.WpS", "A.txt", true},   {"a.b.wps", "a.b.txt", true},
        {"README", "README.txt", false}, {".wps", ".wps.txt", true}, {"a.", "a.txt", false},
        {"a.wpsx", "a.txt", false},      {"wps", "wps.txt", false},  {"\xFF.wps", "\xFF.txt", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LosslessUtf8FromUtf16(TargetName(Text(c.name))), c.target) << c.name;
        EXPECT_EQ(HasWpsExtension(Text(c.name)), c.wps) << c.name;
    }
}

class Plan : public testing::Test {
protected:
    void SetUp() override {
        fs::current_path(dir.path());
        // d/x.wps is a folder despite its name: it must be walked, not taken as a document.
        for (const char* folder : {"d/sub/deeper", "d/x.wps", "other"}) fs::create_directories(folder);
        for (const char* file : {"d/b.wps", "d/A.WPS", "d/notes.txt", "d/sub/c.Wps", "d/sub/deeper/e.wps",
                                 "d/x.wps/f.wps", "other/doc.bin"}) {
            WriteBytes(file, {0x41, 0x00});
        }
        // Leads from d/sub back to d, so a walk that followed it would go round in a circle.
        fs::create_directory_symlink("..", "d/sub/up");  // not followed
        fs::create_symlink("nowhere", "d/gone.wps");     // a link to a file: skipped, not followed
    }
    // Leaves the temporary folder before dir is destroyed.
    void TearDown() override { fs::current_path(startFolder); }

    // "source -> target" a line, "source: problem", or "source: skipped: why".
    static std::string Describe(const std::vector<std::string>& paths, const char* out = nullptr) {
        std::vector<std::u16string> wide;
        for (const std::string& path : paths) wide.push_back(Text(path));
        std::optional<std::u16string> outFolder;
        if (out != nullptr) outFolder = Text(out);
        std::string text;
        for (const PlannedFile& file : PlanBatch(wide, outFolder)) {
            text += LosslessUtf8FromUtf16(file.source);
            // The skip reason is tested first, so an entry that also has a problem is described as
            // skipped.
            text += !file.skipped.empty()  ? ": skipped: " + LosslessUtf8FromUtf16(file.skipped)
                    : file.problem.empty() ? " -> " + LosslessUtf8FromUtf16(file.target)
                                           : ": " + LosslessUtf8FromUtf16(file.problem);
            text += "\n";
        }
        return text;
    }

    // Initialized before SetUp changes the current folder, so it holds the folder to return to.
    fs::path startFolder = fs::current_path();
    TempDir dir;
};

// Walking takes names with the WPS extension only, so d/notes.txt is absent, while a path named
// outright is taken with any name. A missing path is still planned: planning does not report it.
TEST_F(Plan, FoldersAreWalkedInNameOrderAndFilesTakenWhateverTheirName) {
    EXPECT_EQ(Describe({"d", "other/doc.bin", "missing"}),
              "d/A.WPS -> d/A.txt\n"
              "d/b.wps -> d/b.txt\n"
              "d/gone.wps: skipped: a link to a file: not followed (name its file to extract it)\n"
              "d/sub/c.Wps -> d/sub/c.txt\n"
              "d/sub/deeper/e.wps -> d/sub/deeper/e.txt\n"
              "d/x.wps/f.wps -> d/x.wps/f.txt\n"
              "other/doc.bin -> other/doc.txt\n"
              "missing -> missing.txt\n");
}

// A walked folder's target whose name its listing did not hold, in any ASCII letter
// case, is marked: the batch then takes it as free without another look. Any name that
// is not ASCII (which a folding file system may fold to another), two targets that fold
// together, an --out folder or a file PATH leave every mark off.
TEST_F(Plan, TargetsThatTheirFolderDidNotListAreMarked) {
    fs::create_directories("u/n");
    for (const char* file : {"u/a.wps", "u/b.wps", "u/B.TXT", "u/c.wps", "u/c.txt", "u/d.wps", "u/D.Wps", "u/e.wps",
                             "u/n/x.wps", "u/n/\xC3\xA9.dat"}) {
        WriteBytes(Text(file), {0x41, 0x00});
    }
    // A folder occupies the name e.txt too, so e.wps must stay unmarked.
    fs::create_directory("u/e.txt");
    const auto marks = [](const std::vector<std::string>& paths, const char* out = nullptr) {
        std::vector<std::u16string> wide;
        for (const std::string& path : paths) wide.push_back(Text(path));
        std::optional<std::u16string> outFolder;
        if (out != nullptr) outFolder = Text(out);
        std::string text;
        for (const PlannedFile& file : PlanBatch(wide, outFolder)) {
            text += LosslessUtf8FromUtf16(file.source) + (file.targetUnlisted ? " unlisted\n" : " looked at\n");
        }
        return text;
    };
    // Only a.txt is free of doubt: b.wps meets B.TXT, d.wps and D.Wps fold to one target, and the
    // non-ASCII name in u/n unmarks x.wps though it is not planned itself.
    EXPECT_EQ(marks({"u"}),
              "u/D.Wps looked at\n"
              "u/a.wps unlisted\n"
              "u/b.wps looked at\n"
              "u/c.wps looked at\n"
              "u/d.wps looked at\n"
              "u/e.wps looked at\n"
              "u/n/x.wps looked at\n");
    EXPECT_EQ(marks({"u/a.wps"}), "u/a.wps looked at\n");
    EXPECT_EQ(marks({"u"}, "out").find("unlisted"), std::string::npos);
}

// Below the out folder a walked file keeps its path relative to the folder named, so
// d/sub/deeper/e.wps lands in out/deeper; a file named outright keeps only its name.
TEST_F(Plan, OutFolderKeepsRelativePathsAndTakesFilesByName) {
    EXPECT_EQ(Describe({"d/sub/", "other/doc.bin"}, "out"),
              "d/sub/c.Wps -> out/c.txt\n"
              "d/sub/deeper/e.wps -> out/deeper/e.txt\n"
              "other/doc.bin -> out/doc.txt\n");
}

// The first source to claim a target keeps it, and later ones carry a problem that names that
// first source.
TEST_F(Plan, LaterSourcesForAnEarlierTargetOrOverAnotherSourceFail) {
    WriteBytes("d/b.WPS", {0x41, 0x00});
    WriteBytes("d/b.txt", {0x41, 0x00});
    // The same source named twice is planned once (here by path: d/b.wps does not exist).
    EXPECT_EQ(Describe({"d/b.WPS", "d/b.wps", "d/b.wps"}),
              "d/b.WPS -> d/b.txt\n"
              "d/b.wps: same target as d/b.WPS: not written twice\n");
    // A source whose target is itself is refused when it is run, not here.
    EXPECT_EQ(Describe({"d/b.wps", "./d/b.txt"}),
              "d/b.wps: the target is another source of this batch: not overwritten\n"
              "./d/b.txt -> ./d/b.txt\n");
    // Both spellings lead to d/b.wps, so one entry remains, under the first spelling, instead of a
    // clash over o/b.txt.
    EXPECT_EQ(Describe({"d/b.wps", "other/../d/sub/../b.wps"}, "o"), "d/b.wps -> o/b.txt\n");
}

TEST_F(Plan, AFolderThatCannotBeReadFails) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    fs::permissions("d/sub/deeper", fs::perms::none);
    const std::string plan = Describe({"d/sub"});
    // Restored before the checks, so that the tree can be listed and removed afterwards.
    fs::permissions("d/sub/deeper", fs::perms::owner_all);
    // The readable sibling is still planned: one closed folder costs only its own files.
    EXPECT_EQ(plan.substr(0, plan.find('\n') + 1), "d/sub/c.Wps -> d/sub/c.txt\n");
    EXPECT_NE(plan.find("d/sub/deeper: cannot read the folder: "), std::string::npos) << plan;
}

}  // namespace
