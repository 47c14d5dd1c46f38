// qandor-extract --to=docx|odt as a user runs it: the kind by option and by the
// TARGET's name, the batch's extensions and reports, the usage errors; each file read
// back with libzip must hold exactly the parts MakeDocument makes of the same source.
#include <gtest/gtest.h>
#include <zip.h>

#include "cli_runner.h"
#include "qandor/document.h"
#include "qandor/document_parts.h"
#include "qandor/job.h"
#include "sample_document.h"
#include "temp_dir.h"
#include "wps_fixture.h"

namespace fs = std::filesystem;
using namespace qandor;

namespace {

// Hides the global RunCli by name, so the call inside needs the leading ::. The program runs in
// dir, which is why the tests can pass targets like a.bin and find them under dir.
CliRun RunCli(const TempDir& dir, std::vector<std::string> arguments) {
    return ::RunCli(QANDOR_EXTRACT_PATH, dir.path(), std::move(arguments));
}

// The entries of a ZIP file in their order, each with its bytes and whether it was
// deflated; nothing when libzip cannot read it as a ZIP.
struct ZipEntry {
    std::string name;
    std::string bytes;
    bool deflated = false;
    // Comparing two vectors of entries adds their number and order, so a part that is moved, or
    // stored where it should be deflated, fails a test.
    bool operator==(const ZipEntry&) const = default;
};

// Reads the caller's buffer without copying it, so file must outlive the archive; the entries
// returned hold copies. ZIP_CHECKCONS refuses a file whose directory and entry headers disagree.
std::optional<std::vector<ZipEntry>> ReadZip(const std::vector<std::uint8_t>& file) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(file.data(), file.size(), 0, &error);
    zip_t* archive = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        // zip_open_from_source takes over the source only when it succeeds. After a failed open it
        // is still ours to free; after a good one zip_discard releases it with the archive.
        if (source != nullptr) zip_source_free(source);
        return std::nullopt;
    }
    std::vector<ZipEntry> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, i, 0, &stat);
        ZipEntry entry{stat.name, std::string(stat.size, '\0'), stat.comp_method == ZIP_CM_DEFLATE};
        zip_file_t* data = zip_fopen_index(archive, i, 0);
        // A failed open is turned into -1, which no entry size equals, so it takes the same way
        // out as a short read.
        const zip_int64_t read = data == nullptr ? -1 : zip_fread(data, entry.bytes.data(), stat.size);
        if (data != nullptr) zip_fclose(data);
        if (read != static_cast<zip_int64_t>(stat.size)) {
            zip_discard(archive);
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
    }
    // The archive was only read, so it is dropped, not closed: there is nothing to write back. The
    // names stat pointed to go with it.
    zip_discard(archive);
    return entries;
}

std::vector<ZipEntry> ExpectedEntries(const std::vector<std::uint8_t>& source, ExtractionMode mode, TargetKind kind,
                                      const std::u16string& title,
                                      HeadingLanguage headings = HeadingLanguage::Mongolian) {
    const ExtractedDocument document = ExtractDocument(source, mode);
    const DocumentParts parts =
        MakeDocument(kind, document.units, document.sections, {title, "Qandor", QANDOR_VERSION_TEXT, headings});
    std::vector<ZipEntry> entries;
    for (const DocumentPart& part : parts.parts) entries.push_back({part.name, part.bytes, part.compress});
    return entries;
}

class Documents : public testing::Test {
protected:
    TempDir dir;
    // A damaged sample: recovered text beside the regions, and a table with entries.
    std::vector<std::uint8_t> sourceBytes =
        samples::Truncated(samples::MakeSampleDocument(5, 24 * 1024).bytes, 16 * 1024);
    // Uses dir, so it must stay declared after it: members are initialized in the order of their
    // declaration.
    std::string source = (dir / "doc.wps").string();
    void SetUp() override { WriteBytes(source, sourceBytes); }
};

TEST_F(Documents, OneDocumentByOptionOrByTheTargetsName) {
    // Target names differ because all cases share one folder. a.bin and b say nothing of the kind,
    // so only --to can choose; c.docx and d.ODT come without --to, so only the name can, in either
    // letter case.
    const struct {
        std::vector<std::string> options;
        std::string target;
        TargetKind kind;
    } cases[] = {
        {{"--to=docx"}, "a.bin", TargetKind::Docx},
        {{"--to", "odt"}, "b", TargetKind::Odt},
        {{}, "c.docx", TargetKind::Docx},
        {{}, "d.ODT", TargetKind::Odt},
        {{"--unicode"}, "e.Docx", TargetKind::Docx},  // implied for a document: no change
        {{"--to=odt"}, "f.docx", TargetKind::Odt},    // --to wins over the name
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--mode=rescue", source, c.target});
        const CliRun run = RunCli(dir, arguments);
        EXPECT_EQ(run.exitCode, 0) << c.target << run.err;
        EXPECT_NE(run.out.find(" units converted to Unicode\n"), std::string::npos) << run.out;
        const std::optional<std::vector<ZipEntry>> entries = ReadZip(ReadBytes(dir / c.target));
        ASSERT_TRUE(entries) << c.target;
        EXPECT_EQ(*entries, ExpectedEntries(sourceBytes, ExtractionMode::Rescue, c.kind, u"doc.wps")) << c.target;
    }
    // --to=text over a .docx name writes the text, as before.
    EXPECT_EQ(RunCli(dir, {"--to=text", "--mode=charset", source, "g.docx"}).exitCode, 0);
    // Same source and mode under a .txt name: equal bytes mean the .docx name had no effect.
    EXPECT_EQ(RunCli(dir, {"--mode=charset", source, "g.txt"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(dir / "g.docx"), ReadBytes(dir / "g.txt"));
}

// The heading over the recovered text in the language asked for, one run and a batch.
TEST_F(Documents, HeadingInTheLanguageAskedFor) {
    for (const auto& [name, language] :
         {std::pair{"zh", HeadingLanguage::MongolianAndChinese},
          std::pair{"mn-Cyrl", HeadingLanguage::MongolianAndCyrillic}, std::pair{"mn", HeadingLanguage::Mongolian}}) {
        const CliRun run = RunCli(dir, {"--heading-language", name, "--mode=rescue", source, "h.odt"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::optional<std::vector<ZipEntry>> entries = ReadZip(ReadBytes(dir / "h.odt"));
        ASSERT_TRUE(entries);
        EXPECT_EQ(*entries,
                  ExpectedEntries(sourceBytes, ExtractionMode::Rescue, TargetKind::Odt, u"doc.wps", language));
    }
    fs::create_directory(dir / "in");
    WriteBytes(dir / "in/x.wps", sourceBytes);
    EXPECT_EQ(RunCli(dir, {"--heading-language=zh", "--to=docx", "--batch", "in"}).exitCode, 0);
    const std::optional<std::vector<ZipEntry>> entries = ReadZip(ReadBytes(dir / "in/x.docx"));
    ASSERT_TRUE(entries);
    EXPECT_EQ(*entries, ExpectedEntries(sourceBytes, ExtractionMode::Rescue, TargetKind::Docx, u"x.wps",
                                        HeadingLanguage::MongolianAndChinese));
    // The heading is there to be chosen: the damaged sample has recovered text.
    EXPECT_NE(ExpectedEntries(sourceBytes, ExtractionMode::Rescue, TargetKind::Docx, u"x.wps"), *entries);
}

// A document of the one-file form is written whole or not at all: a run that fails
// leaves the old file as it was and no new file beside it; one that succeeds replaces it.
TEST_F(Documents, OneDocumentReplacesTheOldOneWholeOrNotAtAll) {
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    WriteBytes(dir / "old.docx", old);
    WriteBytes(dir / "huge.wps", {});
    fs::resize_file(dir / "huge.wps", std::uintmax_t{1} << 30);
    const CliRun failed = RunCli(dir, {(dir / "huge.wps").string(), "old.docx"});
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_EQ(failed.err, "the source is too large: a document may be at most 1 GiB less one byte\n");
    EXPECT_EQ(ReadBytes(dir / "old.docx"), old);
    fs::remove(dir / "huge.wps");
    EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"doc.wps", "old.docx"}));

    const CliRun run = RunCli(dir, {source, "old.docx"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::optional<std::vector<ZipEntry>> entries = ReadZip(ReadBytes(dir / "old.docx"));
    ASSERT_TRUE(entries);
    EXPECT_EQ(*entries, ExpectedEntries(sourceBytes, ExtractionMode::Rescue, TargetKind::Docx, u"doc.wps"));
    EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"doc.wps", "old.docx"}));
}

TEST_F(Documents, ToStandardOutputTheFileItself) {
    const fs::path out = dir / "out.docx";
    WriteBytes(out, {});  // stdout is appended to it
    const CliRun run =
        ::RunCli(QANDOR_EXTRACT_PATH, dir.path(), {"--mode=format", "--to=docx", source, "-"}, {.stdoutFile = out});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::optional<std::vector<ZipEntry>> entries = ReadZip(ReadBytes(out));
    ASSERT_TRUE(entries);
    EXPECT_EQ(*entries, ExpectedEntries(sourceBytes, ExtractionMode::Format, TargetKind::Docx, u"doc.wps"));
}

TEST_F(Documents, BatchTargetsTakeTheKindsExtensionAndReportsNameIt) {
    fs::create_directory(dir / "in");
    WriteBytes(dir / "in/x.wps", sourceBytes);
    WriteBytes(dir / "in/y.WPS", Fixture("zeros:8 2 'O' 'K' 9 zeros:72"));  // text cells, no region
    CliRun run = RunCli(dir, {"--to=docx", "--batch", "in"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir / "in/x.docx"));
    EXPECT_TRUE(fs::exists(dir / "in/y.docx"));
    EXPECT_FALSE(fs::exists(dir / "in/x.txt"));
    EXPECT_NE(run.out.find("  in/x.wps -> in/x.docx: docx, rescue mode ("), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" converted to Unicode\n"), std::string::npos) << run.out;
    const std::optional<std::vector<ZipEntry>> entries = ReadZip(ReadBytes(dir / "in/x.docx"));
    ASSERT_TRUE(entries);
    EXPECT_EQ(*entries, ExpectedEntries(sourceBytes, ExtractionMode::Rescue, TargetKind::Docx, u"x.wps"));

    run = RunCli(dir, {"--to=odt", "--json", "--out", "o", "--batch", "in/y.WPS"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find(",\"status\"")),
              "{\"source\":\"in/y.WPS\",\"target\":\"o/y.odt\",\"to\":\"odt\"");
    EXPECT_NE(run.out.find(",\"converted\":0,"), std::string::npos) << run.out;
    EXPECT_TRUE(ReadZip(ReadBytes(dir / "o/y.odt")));

    // Existing documents are skipped as text targets are.
    run = RunCli(dir, {"--to=docx", "--batch", "in"});
    EXPECT_NE(run.out.find("0 extracted, 2 skipped, 0 failed"), std::string::npos) << run.out;
}

// A file without text gets no document of nothing, in either form.
TEST_F(Documents, NoDocumentForAFileWithoutText) {
    WriteBytes(dir / "notes.wps", Fixture("<41 42 43>"));
    CliRun run = RunCli(dir, {"--to=docx", "--batch", "notes.wps"});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_NE(run.out.find("No text:\n  notes.wps: no text found: not a WPS2002 document\n"), std::string::npos)
        << run.out;
    run = RunCli(dir, {"notes.wps", "notes.odt"});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.err, "qandor-extract: notes.wps: no text found: not a WPS2002 document\n");
    EXPECT_FALSE(fs::exists(dir / "notes.docx"));
    EXPECT_FALSE(fs::exists(dir / "notes.odt"));
}

TEST_F(Documents, UsageErrors) {
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--to=pdf", source, "a"}, "unknown kind 'pdf' for --to (text, docx or odt)"},
        {{"--to"}, "--to needs a value"},
        {{"--heading-language=en", source, "a.odt"},
         "unknown language 'en' for --heading-language (mn, mn-Cyrl or zh)"},
        {{"--to=docx", "--encoding=utf-8", source, "a"}, "--encoding does not apply to --to=docx"},
        {{"--encoding", "utf-16", source, "a.odt"}, "--encoding does not apply to --to=odt"},
        {{"--to=odt", "--encoding=utf-8", "--batch", source}, "--encoding does not apply to --to=odt"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(dir, c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_EQ(run.err.rfind("qandor-extract: " + c.message, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_FALSE(fs::exists(dir / "a.odt"));
}

// A job asked for a document where nothing packs one (a build without libzip): an
// Alert that says why, and no target left behind.
}  // namespace
