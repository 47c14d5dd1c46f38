// qandor-extract --batch as a user runs it, over folders of generated documents.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "cli_runner.h"
#include "dialog_job.h"
#include "qandor/job.h"
#include "qandor/lossless_utf8.h"
#include "temp_dir.h"
#include "wps_fixture.h"

using namespace qandor;

namespace fs = std::filesystem;

namespace {

// A document whose body text holds `text`.
std::vector<std::uint8_t> TextDocument(const std::string& text) {
    // The length goes in front of the letters, and each letter becomes a quoted item of its own.
    // "Hi" gives `2 'H' 'i'` between the fixed head and the end marker.
    std::string notation = "zeros:16 \"[WPSText]\" 1 zeros:8 1 F " + std::to_string(text.size());
    for (char letter : text) notation += std::string(" '") + letter + "'";
    return Fixture(notation + " 0 \"PageInfo\" zeros:64");
}

// The same, cut off before its end marker: format mode finds no region in it.
std::vector<std::uint8_t> DamagedDocument(const std::string& text) {
    std::vector<std::uint8_t> document = TextDocument(text);
    // The 72 bytes are the tail that TextDocument appends: 8 for "PageInfo" and 64 zeros. If that
    // tail changes, this number must change with it, or the marker survives and the document is no
    // longer damaged.
    document.resize(document.size() - 72);
    return document;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // The search resumes one character after the last hit, so overlapping matches count too: "aa"
    // is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Gives each case a fresh folder in which the program runs, so the cases can name their files by
// short relative paths and reports can be compared word for word. Expected target bytes come from
// the one-file job, not from literals, which ties the batch to that job's output.
class Batch : public testing::Test {
protected:
    // In format mode, whose reports the cases spell out, unless they choose a mode.
    CliRun Run(std::vector<std::string> arguments, const CliStreams& streams = {}) {
        // These go in front of the case's own arguments, so a later --mode, such as the
        // --mode=auto below, takes over from this one.
        arguments.insert(arguments.begin(), {"--mode=format", "--batch"});
        return RunCli(QANDOR_EXTRACT_PATH, dir.path(), std::move(arguments), streams);
    }
    // The target that the one-file job writes for the same document.
    std::vector<std::uint8_t> OneFileTarget(const fs::path& source, bool format) {
        // Every call writes this same file, so a result is returned as bytes before the next call
        // replaces it. It lies directly in the test folder, outside the subfolders that the
        // batches walk.
        const fs::path target = dir / "one-file.txt";
        RunDialogJob({Utf16FromLosslessUtf8(source.native()), Utf16FromLosslessUtf8(target.native())}, format, !format);
        return ReadBytes(target);
    }
    std::string Line(const std::string& out, const std::string& source) {
        // The closing quote is part of the search, so a path that merely begins with `source` does
        // not match. The result runs up to the newline without including it, and is empty if there
        // is no such record.
        const std::size_t at = out.find("{\"source\":\"" + source + "\"");
        return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
    }

    TempDir dir;
};

// A thousand documents in ten folders: every tenth damaged, one that cannot be read,
// one whose target exists already.
TEST_F(Batch, AThousandDocuments) {
    // 998 documents here, plus the FIFO and kept.wps below, make the thousand. The ending is upper
    // case for every third one, so the folder walk has to accept both spellings.
    for (int i = 0; i < 998; ++i) {
        const fs::path folder = dir / "archive" / std::to_string(i % 10);
        fs::create_directories(folder);
        const std::string text = "Doc" + std::to_string(i);
        WriteBytes(folder / (std::to_string(i) + (i % 3 == 0 ? ".WPS" : ".wps")),
                   i % 10 == 5 ? DamagedDocument(text) : TextDocument(text));
    }
    // A FIFO has a matching name but is no regular file. Opening one for reading normally waits
    // for a writer, so the batch has to turn it down instead of hanging on it.
    ASSERT_EQ(::mkfifo((dir / "archive/3/unreadable.wps").c_str(), 0600), 0);
    WriteBytes(dir / "archive/7/kept.wps", TextDocument("Kept"));
    WriteBytes(dir / "archive/7/kept.txt", {'o', 'l', 'd'});

    CliRun run = Run({"--json", "archive"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Count(run.out, "\n"), 1000u);
    // Damaged documents count as extracted as well, because format mode writes a file without
    // regions as raw bytes. Only the FIFO and kept.wps are missing from the 998.
    EXPECT_EQ(Count(run.out, "\"status\":\"extracted\",\"mode\":\"format\""), 998u);
    // Numbers ending in 5 are the damaged ones: 5, 15, up to 995, which is 100 documents, all in
    // folder 5.
    EXPECT_EQ(Count(run.out, "\"regions\":{\"textBox\":false,\"table\":false,\"text\":false}"), 100u);
    EXPECT_EQ(Line(run.out, "archive/3/unreadable.wps"),
              R"({"source":"archive/3/unreadable.wps","target":"archive/3/unreadable.txt",)"
              R"("status":"failed","mode":null,"regions":null,"units":0,"replaced":0,)"
              R"("message":"无法打开源文件 archive/3/unreadable.wps: Not a regular file"})");
    EXPECT_EQ(Line(run.out, "archive/7/kept.wps"),
              R"({"source":"archive/7/kept.wps","target":"archive/7/kept.txt","status":"skipped",)"
              R"("mode":null,"regions":null,"units":0,"replaced":0,)"
              R"x("message":"the target exists (--force overwrites it)"})x");
    EXPECT_EQ(ReadBytes(dir / "archive/7/kept.txt"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    // 0 is intact with an upper-case ending, 5 is damaged, and 997 is the last document, intact
    // with a lower-case ending.
    for (int i : {0, 5, 997}) {
        const fs::path source =
            dir / "archive" / std::to_string(i % 10) / (std::to_string(i) + (i % 3 == 0 ? ".WPS" : ".wps"));
        // replace_extension changes the path it is called on, so it works on a copy and `source`
        // stays usable for the one-file job.
        fs::path target = source;
        EXPECT_EQ(ReadBytes(target.replace_extension(".txt")), OneFileTarget(source, true)) << i;
    }

    // Auto mode (rescue mode), overwriting, and nothing that fails: exit 0.
    fs::remove(dir / "archive/3/unreadable.wps");
    // The first run left a target beside nearly every document, so without --force those would now
    // be skipped.
    run = Run({"--mode=auto", "--force", "archive"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.ends_with("\n999 extracted, 0 skipped, 0 failed\n")) << run.out.substr(run.out.size() - 200);
    EXPECT_EQ(Count(run.out, "rescue mode (regions: none;"), 100u);
    RunCli(QANDOR_EXTRACT_PATH, dir.path(), {"--mode=rescue", "archive/5/5.wps", "one-file.txt"});
    // This has to come before the next check, whose OneFileTarget call overwrites one-file.txt.
    EXPECT_EQ(ReadBytes(dir / "archive/5/5.txt"), ReadBytes(dir / "one-file.txt"));
    EXPECT_EQ(ReadBytes(dir / "archive/7/kept.txt"), OneFileTarget(dir / "archive/7/kept.wps", true));
}

TEST_F(Batch, FailuresNeverStopTheOthersAndAreListedLast) {
    fs::create_directory(dir / "d");
    { std::ofstream(dir / "d/a-huge.wps"); }
    // That is one byte over the limit, the smallest size that has to be refused.
    fs::resize_file(dir / "d/a-huge.wps", std::uintmax_t{1} << 30);  // past the longest a document may be
    fs::create_symlink("nowhere", dir / "d/b-gone.wps");             // a link: not followed
    WriteBytes(dir / "d/c-good.wps", TextDocument("Hi"));
    WriteBytes(dir / "d/c-good.txt", {});  // skipped: no failure

    CliRun run = Run({"d"});
    EXPECT_EQ(run.exitCode, 1);
    // a-huge.wps comes first by name but is printed last, so the report is grouped by outcome and
    // not by the order of the files.
    EXPECT_EQ(run.out,
              "Skipped:\n"
              "  d/b-gone.wps -> d/b-gone.txt: a link to a file: not followed (name its file to extract it)\n"
              "  d/c-good.wps -> d/c-good.txt: the target exists (--force overwrites it)\n"
              "Failed:\n"
              "  d/a-huge.wps: the source is too large: a document may be at most 1 GiB less one byte\n"
              "0 extracted, 2 skipped, 1 failed\n");

    run = Run({"d/c-good.wps"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              "Skipped:\n  d/c-good.wps -> d/c-good.txt: the target exists (--force overwrites it)\n"
              "0 extracted, 1 skipped, 0 failed\n");

    run = Run({"--force", "d"});
    EXPECT_EQ(run.exitCode, 1);
    // The text searched for runs on into "Skipped:", which proves that c-good.wps is the sole
    // entry under "Extracted:" and that this group comes first.
    EXPECT_NE(run.out.find("Extracted:\n  d/c-good.wps -> d/c-good.txt: format mode (regions: text), 87 units\n"
                           "Skipped:\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(ReadBytes(dir / "d/c-good.txt"), OneFileTarget(dir / "d/c-good.wps", true));
}

TEST_F(Batch, TargetsUnderOutFolder) {
    fs::create_directories(dir / "d/sub");
    WriteBytes(dir / "d/sub/a.wps", TextDocument("A"));
    WriteBytes(dir / "other.bin", TextDocument("B"));
    // A document found in a folder keeps its path below that folder, so d/sub/a.wps goes to
    // out/sub/a.txt without the "d". A file named directly goes straight into out, and is taken
    // even though it does not end in .wps.
    const CliRun run = Run({"--out", "out", "d", "other.bin"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(ReadBytes(dir / "out/sub/a.txt"), OneFileTarget(dir / "d/sub/a.wps", true));
    EXPECT_EQ(ReadBytes(dir / "out/other.txt"), OneFileTarget(dir / "other.bin", true));
    EXPECT_FALSE(fs::exists(dir / "d/sub/a.txt"));
}

TEST_F(Batch, ClashesAndTheSourceAsTargetFail) {
    fs::create_directory(dir / "d");
    WriteBytes(dir / "d/a.wps", TextDocument("A"));
    // Swapping the ending for .txt leaves this name unchanged, so the target would be the source.
    // That must fail with and without --force, and not pass as a mere existing target.
    WriteBytes(dir / "notes.txt", {0x41, 0x00});
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"notes.txt"}, {"--force", "notes.txt"}}) {
        const CliRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.out.find("Failed:\n  notes.txt: 源文件和目标文件不能相同!\n"), std::string::npos) << run.out;
        EXPECT_EQ(ReadBytes(dir / "notes.txt"), (std::vector<std::uint8_t>{0x41, 0x00}));
    }
    // The same document reached twice is one document.
    const CliRun run = Run({"d", "d/a.wps", "./d/../d/a.wps"});
    EXPECT_EQ(run.exitCode, 0);
    // The three spellings give one entry, shown under the first of them, and a total of 1.
    EXPECT_EQ(run.out,
              "Extracted:\n  d/a.wps -> d/a.txt: format mode (regions: text), 86 units\n"
              "1 extracted, 0 skipped, 0 failed\n");
}

TEST_F(Batch, Utf8TargetsCountTheUnitsReplaced) {
    fs::create_directory(dir / "d");
    // The units are 0041, D800, DC00 and DC00. The middle two form the pair for U+10000, and the
    // last has no partner, so 1 of 4 units is replaced. The file name is a byte that is not valid
    // UTF-8.
    WriteBytes(dir / "d/\xFF.wps", Fixture("<41 00 00 D8 00 DC 00 DC>"));
    CliRun run = Run({"--encoding=utf-8", "d"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              "Extracted:\n  d/\xFF.wps -> d/\xFF.txt: format mode, no region found: raw bytes, 4 units, "
              "1 replaced by U+FFFD\n1 extracted, 0 skipped, 0 failed\n");
    EXPECT_EQ(ReadBytes(dir / "d/\xFF.txt"), Fixture("<41 F0 90 80 80 EF BF BD>"));

    run = Run({"--json", "--encoding=utf-8", "--force", "d"});
    EXPECT_EQ(run.out, R"({"source":"d/\udcff.wps","target":"d/\udcff.txt","status":"extracted",)"
                       R"("mode":"format","regions":{"textBox":false,"table":false,"text":false},)"
                       R"("units":4,"replaced":1,"message":null})"
                       "\n");
}

TEST_F(Batch, ProgressOnlyOnATerminal) {
    fs::create_directory(dir / "d");
    WriteBytes(dir / "d/a.wps", TextDocument("A"));
    WriteBytes(dir / "d/b.wps", TextDocument("B"));
    CliStreams terminal;
    terminal.stderrTerminal = true;
    CliRun run = Run({"d"}, terminal);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err.rfind("\rfile 1 of 2, 0.0 of 0.0 MiB (0%)", 0), 0u) << run.err;
    // The two documents are of one size: half of the bytes are done before the second.
    EXPECT_NE(run.err.find("\rfile 2 of 2, 0.0 of 0.0 MiB (50%)"), std::string::npos) << run.err;
    // The carriage return and the erase-line sequence wipe the progress line, so nothing of it
    // stays on the terminal.
    EXPECT_TRUE(run.err.ends_with("\r\x1b[K")) << run.err;
    EXPECT_TRUE(run.out.ends_with("2 extracted, 0 skipped, 0 failed\n"));

    run = Run({"--force", "d"});
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.ends_with("2 extracted, 0 skipped, 0 failed\n"));
}

TEST_F(Batch, UsageErrorsExitTwo) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{}, {"--mode=fast", "d"}, {"--out"}}) {
        const CliRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 2);
        // The first line differs by case, so the comparison starts at its newline. It also proves
        // that the error takes one line, followed by nothing but the pointer to the help.
        EXPECT_EQ(run.err.substr(run.err.find('\n')), "\nTry 'qandor-extract --help' for more information.\n");
    }
}

// Rescue mode, the batch's default, finds no text in a file without regions or text
// cells: no target, a status of its own, and an exit status that is not success.
TEST_F(Batch, NoTextFoundIsNoSuccess) {
    fs::create_directory(dir / "d");
    WriteBytes(dir / "d/a.wps", TextDocument("A"));
    WriteBytes(dir / "d/b.wps", Fixture("<41 42 43>"));
    WriteBytes(dir / "d/c.wps", {});
    // Run would put --mode=format in front, so this calls the program without a mode to get the
    // default.
    const auto batch = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "--batch");
        return RunCli(QANDOR_EXTRACT_PATH, dir.path(), std::move(arguments));
    };
    CliRun run = batch({"d"});
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_EQ(run.out.substr(run.out.find("No text:")),
              "No text:\n  d/b.wps: no text found: not a WPS2002 document\n"
              "  d/c.wps: no text found: not a WPS2002 document\n"
              "1 extracted, 0 skipped, 0 failed, 2 with no text\n");
    EXPECT_TRUE(fs::exists(dir / "d/a.txt"));
    EXPECT_FALSE(fs::exists(dir / "d/b.txt"));
    EXPECT_FALSE(fs::exists(dir / "d/c.txt"));

    run = batch({"--json", "--out", "o", "d/b.wps"});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.out, R"({"source":"d/b.wps","target":null,"status":"no-text","mode":"rescue",)"
                       R"("regions":{"textBox":false,"table":false,"text":false},"units":0,"replaced":0,)"
                       R"("fromRegions":0,"recovered":0,"documents":0,"transfer":null,"textFound":false,)"
                       R"("message":"no text found: not a WPS2002 document"})"
                       "\n");
    EXPECT_FALSE(fs::exists(dir / "o"));  // the folder made for it is taken away again

    // A failure weighs more than a file without text.
    run = batch({"d/b.wps", "d/none.wps"});
    // d/none.wps does not exist and fails, so the status is 1 where d/b.wps alone gives 4.
    EXPECT_EQ(run.exitCode, 1);
    // The dialog's modes write what they find.
    run = batch({"--mode=format", "d/b.wps"});
    EXPECT_EQ(run.exitCode, 0);
    // Three bytes are half a unit short, so a zero byte follows them to fill the last UTF-16 unit
    // after the byte order mark.
    EXPECT_EQ(ReadBytes(dir / "d/b.txt"), Fixture("<FF FE 41 42 43 00>"));
}

TEST_F(Batch, FoldersWithoutDocumentsAreNoSuccess) {
    fs::create_directories(dir / "empty");
    fs::create_directories(dir / "other/deeper");
    WriteBytes(dir / "other/deeper/notes.txt", Fixture("<41 00>"));
    CliRun run = Run({"empty", "other"});
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(run.err,
              "qandor-extract: empty: no .wps documents found\nqandor-extract: other: no .wps documents found\n");
    EXPECT_EQ(run.out, "0 extracted, 0 skipped, 0 failed\n");
    run = Run({"--json", "empty"});
    EXPECT_EQ(run.exitCode, 5);
    // JSON output has one line per document and no totals, so a batch without documents prints
    // nothing on stdout.
    EXPECT_EQ(run.out, "");
    // One document anywhere in the batch is something found.
    WriteBytes(dir / "other/deeper/a.wps", TextDocument("A"));
    run = Run({"empty", "other"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The folder "empty" still holds nothing, yet it is no longer reported once another folder
    // yields a document.
    EXPECT_EQ(run.err, "");
}

}  // namespace
