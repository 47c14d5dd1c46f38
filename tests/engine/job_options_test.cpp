// The job with its options: auto mode, the target's encoding, the conversion to Unicode
// Mongolian, and the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <tuple>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "dialog_job.h"
#include "qandor/job.h"
#include "qandor/lossless_utf8.h"
#include "qandor/target_standing.h"
#include "temp_dir.h"
#include "text/menksoft_to_unicode.h"
#include "text/target_encoding.h"
#include "wps_fixture.h"

using namespace qandor;

namespace fs = std::filesystem;

namespace {

// Only the text region, holding "Hi".
const char* const kTextDocument = "zeros:16 \"[WPSText]\" 1 zeros:8 1 F 2 'H' 'i' 0 \"PageInfo\" zeros:64";
// No region: format mode hands back the raw units 0041 D800 E234 000D 0000 0042.
const char* const kNoRegionDocument = "<41 00 00 D8 34 E2 0D 00 00 00 42>";
// The text region holds "Hi", behind 40 ASCII units "a" that only character-range mode
// keeps: format mode decodes 2 text units, character-range mode keeps those 40 and the
// 3 it keeps of kTextDocument.
const char* const kLittleTextDocument =
    "<61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 "
    "61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00 "
    "61 00 61 00 61 00 61 00 61 00 61 00 61 00 61 00> zeros:16 \"[WPSText]\" 1 zeros:8 1 F 2 'H' 'i' 0 "
    "\"PageInfo\" zeros:64";

std::u16string Path(const fs::path& path) { return JobPath(path); }

// Gives each test its own folder with one source path and one target path. Neither file exists
// until a test or a job writes it. PlainTarget and TargetOf both write to the same target and
// return its bytes, so a later run cannot change a result already taken.
class JobWithOptions : public testing::Test {
protected:
    ExtractionRequest Request() const { return {Path(source), Path(target)}; }
    // The target that the plain job, the dialog's, writes.
    std::vector<std::uint8_t> PlainTarget(bool format, bool charRange) const {
        RunDialogJob(Request(), format, charRange);
        return ReadBytes(target);
    }
    // The target of a mode with the default options otherwise.
    std::vector<std::uint8_t> TargetOf(ExtractionMode mode) const {
        JobOptions options;
        options.mode = mode;
        JobReport report;
        RunExtraction(Request(), options, report);
        return ReadBytes(target);
    }

    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order of their declaration.
    TempDir dir;
    fs::path source = dir / "doc.wps";
    fs::path target = dir / "doc.txt";
};

// One row of the mode table: the document and chosen mode going in, the reported mode and regions
// coming out, and the mode whose target has to be matched byte for byte.
struct ModeCase {
    const char* name;
    const char* document;
    ExtractionMode choice;  // the options' mode
    ModeUsed mode;
    // No value means that format mode did not run. A value with all flags false means that it ran
    // and found no region.
    std::optional<FormatRegions> regions;
    // The mode whose own target this one writes; None: the byte-order mark alone.
    ExtractionMode sameAs;
};

// GoogleTest finds this function through the argument's type and prints the case's name instead of
// the raw bytes of the struct.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class Modes : public JobWithOptions, public testing::WithParamInterface<ModeCase> {};

TEST_P(Modes, ReportTellsTheModeAndWhatFormatModeFound) {
    const ModeCase& c = GetParam();
    const std::vector<std::uint8_t> document = Fixture(c.document);
    WriteBytes(source, document);
    // Taken before the run under test, because TargetOf writes to the same target path. The
    // default encoding is UTF-16 little-endian, so the empty result of mode None is still the two
    // bytes of the mark.
    const std::vector<std::uint8_t> expected =
        c.sameAs != ExtractionMode::None ? TargetOf(c.sameAs) : std::vector<std::uint8_t>{0xFF, 0xFE};

    JobOptions options;
    options.mode = c.choice;
    JobReport report;
    const ExtractionOutcome outcome = RunExtraction(Request(), options, report);

    EXPECT_EQ(outcome.kind, OutcomeKind::Result);
    EXPECT_EQ(ReadBytes(target), expected);
    EXPECT_EQ(report.mode, c.mode);
    EXPECT_EQ(report.regions, c.regions);
    // Two bytes a unit, less one for the byte-order mark. The 11 bytes of kNoRegionDocument give 6
    // raw units in format mode, so the target has 14 bytes and 14 / 2 - 1 = 6.
    EXPECT_EQ(report.units, static_cast<std::int32_t>(expected.size() / 2 - 1));
    EXPECT_EQ(report.sourceLength, static_cast<std::int64_t>(document.size()));
    // Holds for kNoRegionDocument too, although it contains the lone surrogate D800: a UTF-16
    // target takes the unit as it is, and replacement belongs to UTF-8.
    EXPECT_EQ(report.replacedUnits, 0);
    EXPECT_EQ(report.convertedUnits, 0);
    // The rescue counts are present exactly when rescue mode gave the text, so a caller can test
    // for them instead of reading zeros.
    EXPECT_EQ(report.rescue.has_value(), c.mode == ModeUsed::Rescue);
}

// Where the choice and sameAs are the same mode, the bytes are compared with a second run of that
// mode, so such a row mainly pins the report. The Auto rows and the row for both boxes compare two
// different choices and so pin which mode's text ends up in the target.
INSTANTIATE_TEST_SUITE_P(
    Options, Modes,
    testing::Values(ModeCase{"FormatFindsText", kTextDocument, ExtractionMode::Format, ModeUsed::Format,
                             FormatRegions{false, false, true}, ExtractionMode::Format},
                    ModeCase{"FormatFindsNothing", kNoRegionDocument, ExtractionMode::Format, ModeUsed::Format,
                             FormatRegions{}, ExtractionMode::Format},
                    ModeCase{"CharRange", kNoRegionDocument, ExtractionMode::CharRange, ModeUsed::CharRange,
                             std::nullopt, ExtractionMode::CharRange},
                    // The dialog's two boxes: character-range mode's units replace format mode's.
                    ModeCase{"FormatThenCharRangeGivesTheCharRangeTarget", kTextDocument,
                             ExtractionMode::FormatThenCharRange, ModeUsed::CharRange,
                             FormatRegions{false, false, true}, ExtractionMode::CharRange},
                    ModeCase{"AutoIsRescue", kLittleTextDocument, ExtractionMode::Auto, ModeUsed::Rescue,
                             FormatRegions{false, false, true}, ExtractionMode::Rescue},
                    ModeCase{"AutoIsRescueWhereNoRegionIsFound", kNoRegionDocument, ExtractionMode::Auto,
                             ModeUsed::Rescue, FormatRegions{}, ExtractionMode::Rescue},
                    ModeCase{"AutoOnAnEmptySource", "", ExtractionMode::Auto, ModeUsed::Rescue, FormatRegions{},
                             ExtractionMode::Rescue},
                    ModeCase{"NoModeSelected", kTextDocument, ExtractionMode::None, ModeUsed::None, std::nullopt,
                             ExtractionMode::None}),
    [](const testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// Runs one job with plain ASCII text and one with a lone surrogate. Both use the same report
// object, so the second run also has to replace the counts of the first.
TEST_F(JobWithOptions, Utf8TargetHasNoByteOrderMarkAndReplacesLoneSurrogates) {
    JobOptions options;
    options.encoding = TargetEncoding::Utf8;
    JobReport report;

    WriteBytes(source, Fixture(kTextDocument));
    RunExtraction(Request(), options, report);
    const std::string text = "\n" + std::string(63, '=') + "\nMenk WPS2002 Text:\n Hi";
    EXPECT_EQ(ReadBytes(target), std::vector<std::uint8_t>(text.begin(), text.end()));
    // 65 units of banner, 20 of title and 2 of text. The count is in UTF-16 units and not in
    // bytes; for ASCII text the two agree.
    EXPECT_EQ(report.units, 87);
    EXPECT_EQ(report.replacedUnits, 0);

    WriteBytes(source, Fixture(kNoRegionDocument));
    RunExtraction(Request(), options, report);
    // D800 has no partner and becomes U+FFFD, EF BF BD. E234 becomes EE 88 B4, and the other four
    // units take one byte each, the zero included. Ten bytes thus stand for six units, and the
    // count of units stays that of the text before encoding.
    EXPECT_EQ(ReadBytes(target), Fixture("<41 EF BF BD EE 88 B4 0D 00 42>"));
    EXPECT_EQ(report.units, 6);
    EXPECT_EQ(report.replacedUnits, 1);
}

// Out of memory comes after the byte-order mark is written and before the source is
// read: a UTF-16 target keeps the mark alone, a UTF-8 target stays empty.
TEST_F(JobWithOptions, OutOfMemoryLeavesWhatWasWrittenBeforeTheSourceWasRead) {
    { std::ofstream(source, std::ios::trunc); }
    // Extends the empty file to 2^30 bytes without the test having to write them. The stream above
    // sits in a block of its own so that it is closed by now.
    fs::resize_file(source, std::uintmax_t{1} << 30);
    for (const auto& [encoding, content] :
         {std::pair{TargetEncoding::Utf16LittleEndian, std::vector<std::uint8_t>{0xFF, 0xFE}},
          std::pair{TargetEncoding::Utf8, std::vector<std::uint8_t>{}}}) {
        // Old content has to be there: an empty UTF-8 target then proves that the job truncated
        // the file, and not merely that it wrote nothing.
        WriteBytes(target, {1, 2, 3});
        JobOptions options;
        options.encoding = encoding;
        JobReport report;
        EXPECT_THROW(RunExtraction(Request(), options, report), std::bad_alloc);
        EXPECT_EQ(ReadBytes(target), content);
    }
}

// A document without a region whose raw units are Menksoft words between ASCII, spaces,
// emoji and ornamental birgas (whose conversion is a surrogate pair): several of the
// pieces in which the job converts, with words across the places where a piece could end.
std::vector<std::uint8_t> MenksoftRawDocument() {
    // A fixed seed gives the same document in each run. The C++ standard fixes the output of
    // mt19937 but not that of the distributions, which is why the ranges below are made with the
    // remainder operator.
    std::mt19937 rng(2002);
    std::vector<std::uint8_t> bytes;
    // Appends one unit with its low byte first, the order in which the raw bytes are read back as
    // units.
    const auto put = [&bytes](char16_t unit) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    };
    // Gives at least 614400 bytes, or 307200 units. The size is tested between words, so the last
    // word may run a little past it, and the length stays even. Each unit's high byte is 00, D8,
    // DE, E2 or E3, so a region marker made of letters and digits cannot arise by chance.
    while (bytes.size() < 600 * 1024) {
        const std::uint32_t letters = 1 + rng() % 7;
        // Both ends of the range can occur: the remainder runs from 0 to 235, giving E264 to E34F.
        for (std::uint32_t i = 0; i < letters; ++i) put(static_cast<char16_t>(0xE264 + rng() % (0xE34F - 0xE264 + 1)));
        switch (rng() % 6) {
            case 0:
                put(u' ');
                put(u'a');
                put(u'b');
                put(u' ');
                break;
            case 1:
                // The two halves of U+1F600, put down together. A piece that ended between them
                // would split the pair.
                put(0xD83D);
                put(0xDE00);
                break;
            case 2:
                put(static_cast<char16_t>(0xE23F + rng() % 4));
                put(0xE262);
                break;
            case 3: put(0xE263); break;
            default: put(0xE262); break;
        }
    }
    return bytes;
}

TEST_F(JobWithOptions, ConvertsToUnicodeMongolianInEitherEncoding) {
    WriteBytes(source, MenksoftRawDocument());
    const std::vector<std::uint8_t> plain = PlainTarget(true, false);
    std::u16string units(plain.size() / 2 - 1, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(plain[2 + 2 * i] | plain[3 + 2 * i] << 8);
    }
    const MenksoftConversion converted = ConvertMenksoftToUnicodeCounted(units);
    ASSERT_GT(converted.glyphsConverted, units.size() / 2);
    ASSERT_GT(converted.text.size(), units.size());

    std::vector<std::uint8_t> utf16 = {0xFF, 0xFE};
    for (char16_t unit : converted.text) {
        utf16.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        utf16.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    std::string utf8(converted.text.size() * kMaxUtf8BytesPerUnit, '\0');
    std::int64_t replaced = 0;
    utf8.resize(EncodeUtf8(converted.text, utf8.data(), replaced));
    ASSERT_EQ(replaced, 0);

    for (const auto& [encoding, expected] :
         {std::pair{TargetEncoding::Utf16LittleEndian, utf16},
          std::pair{TargetEncoding::Utf8, std::vector<std::uint8_t>(utf8.begin(), utf8.end())}}) {
        JobOptions options;
        options.encoding = encoding;
        options.unicode = UnicodeSpelling::Current;
        JobReport report;
        EXPECT_EQ(RunExtraction(Request(), options, report).kind, OutcomeKind::Result);
        const std::vector<std::uint8_t> target = ReadBytes(this->target);
        EXPECT_TRUE(target == expected) << "the target differs; sizes " << target.size() << " and " << expected.size();
        EXPECT_EQ(report.units, static_cast<std::int32_t>(units.size()));
        EXPECT_EQ(report.convertedUnits, static_cast<std::int64_t>(converted.glyphsConverted));
        EXPECT_EQ(report.replacedUnits, 0);
    }
}

TEST(DialogMode, TheTwoBoxesMakeOneMode) {
    EXPECT_EQ(ModeForDialog(true, false), ExtractionMode::Format);
    EXPECT_EQ(ModeForDialog(false, true), ExtractionMode::CharRange);
    EXPECT_EQ(ModeForDialog(true, true), ExtractionMode::FormatThenCharRange);
    EXPECT_EQ(ModeForDialog(false, false), ExtractionMode::None);
}

TEST_F(JobWithOptions, TheDialogsBoxesGiveTheTargetsOfTheirModes) {
    WriteBytes(source, Fixture(kTextDocument));
    EXPECT_EQ(PlainTarget(true, false), TargetOf(ExtractionMode::Format));
    EXPECT_EQ(PlainTarget(false, true), TargetOf(ExtractionMode::CharRange));
    // Without this difference the two checks above would still pass if the boxes were swapped.
    EXPECT_NE(PlainTarget(true, false), PlainTarget(false, true));
}

// The batch's way of writing: a new file beside the target, renamed over it at the end.
class WholeTarget : public JobWithOptions {
protected:
    JobOptions Options() const {
        JobOptions options;
        options.replaceTargetWhole = true;
        // The token is made from the fixture's flag. A test that wants a stop sets the flag before
        // it calls Options, and sets it back to 0 for the runs that follow.
        options.stop = StopToken(stopFlag);
        return options;
    }
    std::atomic<int> stopFlag{0};
    // The names in the folder: the source and the target, never a leftover.
    std::vector<std::string> Names() const { return FileNames(dir.path()); }
};

TEST_F(WholeTarget, WritesTheSameBytesAndLeavesNoOtherFile) {
    WriteBytes(source, Fixture(kTextDocument));
    const std::vector<std::uint8_t> plain = PlainTarget(true, false);
    // PlainTarget has just left the expected bytes in the target. Overwriting them makes sure that
    // the comparison below sees what this run wrote.
    WriteBytes(target, {1, 2, 3});
    JobReport report;
    EXPECT_EQ(RunExtraction(Request(), Options(), report).kind, OutcomeKind::Result);
    EXPECT_EQ(ReadBytes(target), plain);
    EXPECT_EQ(Names(), (std::vector<std::string>{"doc.txt", "doc.wps"}));
}

// Covers a failure that is thrown and two that come back as an Alert. Where the target exists, its
// three old bytes must survive, and no half-made new file may stay in the folder.
TEST_F(WholeTarget, AFailedRunLeavesTheTargetAsItWas) {
    WriteBytes(target, {1, 2, 3});
    {
        // Out of memory, after the new file was made.
        { std::ofstream(source, std::ios::trunc); }
        fs::resize_file(source, std::uintmax_t{1} << 30);
        JobReport report;
        EXPECT_THROW(RunExtraction(Request(), Options(), report), std::bad_alloc);
        EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_EQ(Names(), (std::vector<std::string>{"doc.txt", "doc.wps"}));
    }
    {
        // A stop asked for before the text was written.
        WriteBytes(source, Fixture(kTextDocument));
        stopFlag = 2;
        JobReport report;
        const ExtractionOutcome outcome = RunExtraction(Request(), Options(), report);
        // Cleared at once, or the next block would end because of the stop instead of the missing
        // folder.
        stopFlag = 0;
        EXPECT_EQ(outcome.kind, OutcomeKind::Alert);
        EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_EQ(Names(), (std::vector<std::string>{"doc.txt", "doc.wps"}));
    }
    {
        // A target in a folder that does not exist: the system's reason is reported.
        JobReport report;
        const ExtractionOutcome outcome =
            RunExtraction({Path(source), Path(dir / "missing" / "doc.txt")}, Options(), report);
        EXPECT_EQ(outcome.kind, OutcomeKind::Alert);
        EXPECT_FALSE(report.failureReason.empty());
        EXPECT_EQ(Names(), (std::vector<std::string>{"doc.txt", "doc.wps"}));
    }
}

// A file that appears at the target's name while the document is extracted: replaced
// only where the options allow it, otherwise kept and told apart from other failures.
TEST_F(WholeTarget, AFileThatAppearsMeanwhileIsReplacedOnlyWhenAllowed) {
    WriteBytes(source, Fixture(kTextDocument));
    const std::vector<std::uint8_t> plain = PlainTarget(true, false);
    const std::vector<std::uint8_t> notes = {'n', 'o', 't', 'e', 's'};
    for (const bool replace : {false, true}) {
        // Frees the name before each round: PlainTarget made the file before the first one, and
        // the first round leaves its notes there.
        fs::remove(target);
        JobOptions options = Options();
        options.replaceExistingTarget = replace;
        // Stands in for another program that creates the file after extraction and before the
        // rename. It writes in both rounds, so the only difference between them is the permission
        // to replace.
        options.beforeReplace = [&] { WriteBytes(target, notes); };
        JobReport report;
        const ExtractionOutcome outcome = RunExtraction(Request(), options, report);
        EXPECT_EQ(outcome.kind, replace ? OutcomeKind::Result : OutcomeKind::Alert) << replace;
        EXPECT_EQ(report.targetProblem, replace ? TargetProblem::None : TargetProblem::Appeared) << replace;
        // Without permission the other program's notes stay and the new text is given up. In
        // either case the folder listing below shows that the temporary file is gone.
        EXPECT_EQ(ReadBytes(target), replace ? plain : notes) << replace;
        EXPECT_EQ(Names(), (std::vector<std::string>{"doc.txt", "doc.wps"})) << replace;
    }
}

// A target name near the longest a name may be (255 bytes) leaves no room for the
// longer name of the new file: the shorter one is taken. What the one-file form writes,
// the batch's way writes too.
TEST_F(WholeTarget, ANameNearTheLongestIsWrittenAll) {
    WriteBytes(source, Fixture(kTextDocument));
    const std::vector<std::uint8_t> plain = PlainTarget(true, false);
    for (const std::size_t length : {239u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".txt";
        const ExtractionOutcome inPlace = RunDialogJob({Path(source), Path(dir / name)}, true, false);
        if (inPlace.kind != OutcomeKind::Result) {
            GTEST_SKIP() << "the system refuses this path in the one-file form too (a path past MAX_PATH)";
        }
        fs::remove(dir / name);
        JobReport report;
        const ExtractionOutcome outcome = RunExtraction({Path(source), Path(dir / name)}, Options(), report);
        EXPECT_EQ(outcome.kind, OutcomeKind::Result) << length << ": " << LosslessUtf8FromUtf16(report.failureReason);
        EXPECT_EQ(ReadBytes(dir / name), plain) << length;
        EXPECT_EQ(Names(), (std::vector<std::string>{"doc.txt", "doc.wps", name})) << length;
        fs::remove(dir / name);
    }
}

TEST_F(WholeTarget, AReplacedTargetKeepsItsPermissionBits) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits; Windows keeps the target's attributes through ReplaceFileW";
#else
    WriteBytes(source, Fixture(kTextDocument));
    // The mask can only be read by setting it, so it is set and put back at once. It belongs to
    // the whole process, and a changed mask would affect the files of later tests.
    const mode_t mask = ::umask(0022);
    ::umask(mask);
    // A new target: the usual mode under the umask.
    JobReport report;
    ASSERT_EQ(RunExtraction(Request(), Options(), report).kind, OutcomeKind::Result);
    // With a mask of 0022, for example, 0666 becomes 0644.
    EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0666 & ~mask));
    // None of the three is 0644, so under the common mask 0022 a target that merely got a new
    // file's mode would be noticed. Each round replaces the file that the round before left.
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0604)}) {
        fs::permissions(target, mode);
        ASSERT_EQ(RunExtraction(Request(), Options(), report).kind, OutcomeKind::Result);
        EXPECT_EQ(fs::status(target).permissions(), mode);
    }
#endif
}

// Compares files by identity and not by name, so that a batch does not write over one of its own
// sources through a second name.
TEST_F(WholeTarget, TargetStandingByIdentity) {
    WriteBytes(source, Fixture(kTextDocument));
    const FileIdentity self = *IdentityOfExistingFile(Path(source));
    const fs::path other = dir / "other.wps";
    WriteBytes(other, {1});
    const FileIdentity otherIdentity = *IdentityOfExistingFile(Path(other));
    // Holds the source under test as well. The check for the source itself must therefore come
    // before the check for the others, or it would be told as AnotherSource.
    const std::vector<FileIdentity> batch = {self, otherIdentity};
    EXPECT_EQ(InspectTarget(self, Path(target), batch), TargetStanding::Free);
    EXPECT_EQ(InspectTarget(self, Path(source), batch), TargetStanding::SourceItself);
    EXPECT_EQ(InspectTarget(self, Path(other), batch), TargetStanding::AnotherSource);
    // The same file without the batch: nothing marks it as a source, so it is just an existing
    // file.
    EXPECT_EQ(InspectTarget(self, Path(other)), TargetStanding::Existing);
    EXPECT_EQ(InspectTarget(self, Path(dir.path())), TargetStanding::NotAFile);
    fs::create_hard_link(other, dir / "hard.txt");
    // A hard link has a different path but the same identity, so a comparison of paths would miss
    // it.
    EXPECT_EQ(InspectTarget(self, Path(dir / "hard.txt"), batch), TargetStanding::AnotherSource);
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links and FIFOs need POSIX here";
#else
    // The link's content is relative and is resolved from the folder the link is in.
    fs::create_symlink("other.wps", dir / "link.txt");
    EXPECT_EQ(InspectTarget(self, Path(dir / "link.txt"), batch), TargetStanding::AnotherSource);
    fs::create_symlink("nowhere", dir / "dangling.txt");
    // Nothing lies behind the link, yet the name is taken, so it must not be told as Free.
    EXPECT_EQ(InspectTarget(self, Path(dir / "dangling.txt"), batch), TargetStanding::Existing);
    // Opening a FIFO can block until its other end is opened, so an inspection that opened it this
    // way would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    EXPECT_EQ(InspectTarget(self, Path(dir / "fifo.txt"), batch), TargetStanding::NotAFile);
#endif
}

}  // namespace

namespace {

// With refuseNoText a source in which rescue mode finds nothing leaves no target,
// neither in place nor whole (no new file beside it), and an old one as it was; every
// other source gets the bytes it gets without the option.
TEST_F(WholeTarget, RefusingNoTextWritesNothingForNothing) {
    const struct {
        const char* name;
        const char* document;
        ExtractionMode mode;
        bool noText;
    } cases[] = {
        {"no cell at all, rescue mode", "<41 42 43>", ExtractionMode::Rescue, true},
        {"an empty file, auto mode", "", ExtractionMode::Auto, true},
        {"a few cells without a run length", "zeros:8 7 'A' 'B' 9 zeros:8 'x' zeros:72", ExtractionMode::Rescue, true},
        {"text cells without a region", "zeros:8 2 'O' 'K' 9 zeros:72", ExtractionMode::Rescue, false},
        {"an intact region", kTextDocument, ExtractionMode::Rescue, false},
        {"format mode writes raw bytes", "<41 42 43>", ExtractionMode::Format, false},
        {"character-range mode writes what it keeps", "<41 42 43>", ExtractionMode::CharRange, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(source, Fixture(c.document));
        JobOptions plain;
        plain.mode = c.mode;
        JobReport report;
        fs::remove(target);
        ASSERT_EQ(RunExtraction(Request(), plain, report).kind, OutcomeKind::Result);
        const std::vector<std::uint8_t> expected = ReadBytes(target);
        EXPECT_EQ(FoundNoText(report), c.noText);

        for (const bool whole : {false, true}) {
            JobOptions options = Options();
            options.mode = c.mode;
            options.replaceTargetWhole = whole;
            options.refuseNoText = true;
            const std::vector<std::uint8_t> old = {1, 2, 3};
            WriteBytes(target, old);
            const ExtractionOutcome outcome = RunExtraction(Request(), options, report);
            EXPECT_EQ(outcome.kind, c.noText ? OutcomeKind::NoText : OutcomeKind::Result);
            EXPECT_EQ(ReadBytes(target), c.noText ? old : expected);
            EXPECT_EQ(Names(), (std::vector<std::string>{"doc.txt", "doc.wps"}));
            fs::remove(target);
            if (c.noText) {
                EXPECT_EQ(RunExtraction(Request(), options, report).kind, OutcomeKind::NoText);
                EXPECT_EQ(Names(), (std::vector<std::string>{"doc.wps"}));
            }
        }
    }
}

// A body-text region of `runs` runs of 20 Menksoft cells, each behind its length and
// followed by a paragraph mark.
std::vector<std::uint8_t> BodyTextDocument(std::uint32_t runs) {
    std::vector<std::uint8_t> bytes(16, 0);
    const auto cell = [&](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    for (const char letter : std::string("[WPSText]")) bytes.push_back(static_cast<std::uint8_t>(letter));
    cell(1);
    bytes.insert(bytes.end(), 8, 0);
    cell(runs);
    cell(0xFFFFFFFF);
    for (std::uint32_t run = 0; run < runs; ++run) {
        cell(20);
        for (std::uint32_t i = 0; i < 20; ++i) cell(0xE234 + 7 * i);
        cell(0x0D);
        cell(0);
    }
    for (const char letter : std::string("PageInfo")) bytes.push_back(static_cast<std::uint8_t>(letter));
    bytes.insert(bytes.end(), 64, 0);
    return bytes;
}

// Where the byte-order mark waits for the text (a target written whole, or opened only
// after the rescue), the target holds the same bytes as where it is written first:
// with no text, with text that goes out in one write with the mark, and with more.
TEST_F(JobWithOptions, TheByteOrderMarkWaitingForTheTextChangesNoByte) {
    std::vector<std::vector<std::uint8_t>> sources = {
        {}, BodyTextDocument(0), BodyTextDocument(1), BodyTextDocument(90), BodyTextDocument(300)};
    for (std::size_t k = 0; k < sources.size(); ++k) {
        WriteBytes(source, sources[k]);
        for (const ExtractionMode mode : {ExtractionMode::Format, ExtractionMode::Rescue}) {
            for (const TargetEncoding encoding : {TargetEncoding::Utf16LittleEndian, TargetEncoding::Utf8}) {
                SCOPED_TRACE(testing::Message() << "source " << k << ", mode " << static_cast<int>(mode)
                                                << ", encoding " << static_cast<int>(encoding));
                JobOptions plain;
                plain.mode = mode;
                plain.encoding = encoding;
                JobReport report;
                fs::remove(target);
                ASSERT_EQ(RunExtraction(Request(), plain, report).kind, OutcomeKind::Result);
                const std::vector<std::uint8_t> expected = ReadBytes(target);
                if (k == 4) {
                    EXPECT_GT(expected.size(), 4096u);
                }
                for (const auto& [whole, refuseNoText] : {std::pair{true, false}, {false, true}, {true, true}}) {
                    JobOptions options = plain;
                    options.replaceTargetWhole = whole;
                    options.refuseNoText = refuseNoText;
                    fs::remove(target);
                    if (RunExtraction(Request(), options, report).kind == OutcomeKind::NoText) {
                        EXPECT_TRUE(refuseNoText);
                        continue;
                    }
                    EXPECT_EQ(ReadBytes(target), expected) << whole << refuseNoText;
                }
            }
        }
    }
}

TEST_F(JobWithOptions, RescueModeReportsUnitsFromRegionsAndRecovered) {
    JobOptions options;
    options.mode = ExtractionMode::Rescue;  // rescue mode takes no way out of its own
    options.encoding = TargetEncoding::Utf8;
    JobReport report;

    WriteBytes(source, Fixture(kTextDocument));
    RunExtraction(Request(), options, report);
    const std::string banner = "\n" + std::string(63, '=') + "\n";
    const std::string intact = banner + "Menk WPS2002 Text:\n Hi";
    EXPECT_EQ(ReadBytes(target), std::vector<std::uint8_t>(intact.begin(), intact.end()));
    EXPECT_EQ(report.mode, ModeUsed::Rescue);
    EXPECT_EQ(report.regions, (FormatRegions{false, false, true}));
    ASSERT_TRUE(report.rescue.has_value());
    // Counts the decoded text alone: 2 for "Hi", without the 85 units of the heading.
    EXPECT_EQ(report.rescue->regionUnits, 2);
    EXPECT_EQ(report.rescue->recoveredUnits, 0);

    // Cut short before "PageInfo": the run stands and is recovered.
    WriteBytes(source, Fixture("zeros:16 \"[WPSText]\" 1 zeros:8 1 F 2 'H' 'i' 0 zeros:64"));
    // The report is used again, so the region flag and the counts of the intact document must not
    // carry over.
    RunExtraction(Request(), options, report);
    const std::string cut = banner + "Menk WPS2002 Recovered Text:\n Hi";
    EXPECT_EQ(ReadBytes(target), std::vector<std::uint8_t>(cut.begin(), cut.end()));
    EXPECT_EQ(report.mode, ModeUsed::Rescue);
    EXPECT_EQ(report.regions, FormatRegions{});
    ASSERT_TRUE(report.rescue.has_value());
    EXPECT_EQ(report.rescue->regionUnits, 0);
    EXPECT_EQ(report.rescue->recoveredUnits, 2);
    // 65 units of banner, 30 of title and 2 of text, 97 in all. The text is ASCII, so its bytes
    // and units agree.
    EXPECT_EQ(report.units, static_cast<std::int32_t>(cut.size()));
}

}  // namespace
