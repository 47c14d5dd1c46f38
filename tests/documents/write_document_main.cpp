// qandor-write-document: the document writers' test driver until the command line
// writes documents itself. Runs format or rescue mode over SOURCE and writes TARGET as
// a .docx or .odt; prints the units replaced and converted.
//
//   qandor-write-document --mode=format|rescue --to=docx|odt SOURCE TARGET
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "format/format_mode.h"
#include "rescue/rescue_mode.h"
#include "stand_in_sections.h"
#include "zip_package.h"

using namespace qandor;

namespace {

// Exit code 2 marks a wrong call; failures while reading, packing or writing return 1.
int Usage() {
    std::fputs("usage: qandor-write-document --mode=format|rescue --to=docx|odt SOURCE TARGET\n", stderr);
    return 2;
}

// Gives the document's title: "a/b.wps" becomes "b.wps", and a path without a slash is kept whole.
// Each byte is widened to one unit.
std::u16string FileName(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return std::u16string(name.begin(), name.end());  // the samples' names are ASCII
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view mode = "format";
    // Optional because ParseTargetKind gives no value for an unknown name, which the check below
    // turns into the usage text. Without options the driver formats to .docx, and a repeated
    // option overrides the earlier one.
    std::optional<TargetKind> kind = TargetKind::Docx;
    std::vector<std::string_view> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--mode=")) {
            mode = arg.substr(7);
        } else if (arg.starts_with("--to=")) {
            kind = ParseTargetKind(arg.substr(5));
        } else {
            paths.push_back(arg);
        }
    }
    // The test for a value stands before the dereference and must stay there. Text is a valid
    // target kind but no document, so it is refused here.
    if (paths.size() != 2 || !kind || *kind == TargetKind::Text || (mode != "format" && mode != "rescue")) {
        return Usage();
    }

    std::ifstream in{std::string(paths[0]), std::ios::binary};
    std::vector<std::uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A source that can't be opened has its fail bit set without end of file and ends here.
    if (!in.eof() && !in) return 1;
    const std::size_t length = input.size();
    // The length is taken before the zeroed slack is added, so dataLength covers the file's own
    // bytes only.
    input.resize(length + kInputSlack, 0);
    std::vector<char16_t> output(2 * length);
    ScanState state;
    state.dataLength = static_cast<std::int32_t>(length);

    // The number of units the mode wrote. The output buffer is larger, two units for each input
    // byte, so later uses cut it to this count.
    std::int32_t count = 0;
    std::vector<Section> sections;
    // The modes record their findings differently, as a trace or as text stretches; both are
    // turned into the same section list, so the rest is shared.
    if (mode == "format") {
        FormatTrace trace;
        count = ExtractFormatTraced(input, state, output, trace);
        sections = testing::SectionsFromTrace({output.data(), static_cast<std::size_t>(count)}, trace);
    } else {
        FormatRegions found;
        RescueCounts counts;
        TextStretches texts;
        count = ExtractRescue(input, state, output, found, counts, texts);
        sections = testing::SectionsFromStretches({output.data(), static_cast<std::size_t>(count)}, texts);
    }

    const DocumentProperties properties{FileName(paths[0]), "Qandor", QANDOR_VERSION};
    const DocumentParts parts =
        MakeDocument(*kind, {output.data(), static_cast<std::size_t>(count)}, sections, properties);
    std::string error;
    const std::optional<std::string> zip = PackZip(parts.parts, error);
    if (!zip) {
        std::fprintf(stderr, "zip: %s\n", error.c_str());
        return 1;
    }
    // Opened only after packing has succeeded, because opening truncates: a failed pack leaves an
    // existing target as it was.
    std::ofstream out{std::string(paths[1]), std::ios::binary | std::ios::trunc};
    out.write(zip->data(), static_cast<std::streamsize>(zip->size()));
    // A failed open or write leaves the stream in a failed state, and flushing brings out errors
    // of buffered bytes, so this one check covers all three.
    if (!out.flush()) return 1;
    std::printf("replaced %lld converted %lld\n", static_cast<long long>(parts.replacedUnits),
                static_cast<long long>(parts.convertedUnits));
    return 0;
}
