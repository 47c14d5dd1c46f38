// qandor-make-sample: writes a sample Menk WPS2002 document, intact or damaged, and
// optionally the target file that format mode must produce for the intact document.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "sample_document.h"

namespace {

using namespace qandor::samples;

// Printed to stdout for --help and to stderr after bad usage. The defaults it names are repeated
// text, not derived: they live in Options (seed 1, 64 * 1024 bytes) and in ApplyOneDamage (0.001,
// 8, 4), so a changed default has to be changed here as well.
constexpr char kUsage[] =
    "Usage: qandor-make-sample [OPTIONS] OUTPUT.wps\n"
    "\n"
    "Writes a sample Mongolian WPS Office 2002 document with text boxes, a table and\n"
    "body text, all made up from the seed. The same options give the same bytes.\n"
    "\n"
    "  --seed N            seed of the content and the filler bytes (default 1)\n"
    "  --size BYTES        approximate size; K, M or G suffix for KiB, MiB, GiB\n"
    "                      (default 64K; the body text grows to reach it)\n"
    "  --damage KIND[:AMOUNT]\n"
    "                      damage the document, from the same seed:\n"
    "                        truncate[:LENGTH]  keep the first LENGTH bytes\n"
    "                                           (default: a length from the seed,\n"
    "                                           past half of the document)\n"
    "                        flip[:FRACTION]    XOR this fraction of the bytes, at distinct\n"
    "                                           offsets, with nonzero values (default 0.001)\n"
    "                        zero[:SPANS]       zero SPANS spans of up to 1/100 of the size\n"
    "                                           each, at least 64 bytes (default 8)\n"
    "                        move[:SPANS]       cut out SPANS such spans, one after the\n"
    "                                           other, and put each back elsewhere (default 4)\n"
    "                        repeat[:SPANS]     write SPANS such spans twice (default 4)\n"
    "                        junk[:COUNT]       insert COUNT stretches of random bytes of up\n"
    "                                           to 1/100 of the size each (default 8)\n"
    "                      KIND[:AMOUNT]+KIND[:AMOUNT] applies two, in that order\n"
    "  --expected FILE     also write FILE: the UTF-16LE target (with byte-order mark)\n"
    "                      that qandor-extract --mode=format must produce for the intact\n"
    "                      document; not together with --damage\n"
    "  --quiet             print nothing (otherwise one summary line on stdout)\n"
    "  --help              show this text\n"
    "\n"
    "Exit status: 0 written, 1 a file could not be written, 2 bad usage.\n";

// An unscoped enum, so that main can return its values as int. Scripts see these numbers, and the
// last line of kUsage lists them.
enum ExitCode { kWritten = 0, kWriteFailed = 1, kBadUsage = 2 };

// The sizes the engine can take stay below 1 GiB.
constexpr std::uint64_t kMaxSize = std::uint64_t{1} << 30;

// None doubles as "not asked for": ApplyOneDamage leaves the bytes alone for it, and ApplyDamage
// stops after the first damage when the second is None.
enum class Damage { None, Truncate, Flip, Zero, Move, Repeat, Junk };

// The command line after parsing. The damage amounts stay as text, since their meaning depends on
// the kind (a length, a fraction or a count); ApplyOneDamage parses them, after the document has
// been built.
struct Options {
    std::uint64_t seed = 1;
    std::uint64_t size = 64 * 1024;
    Damage damage = Damage::None;
    std::string damageAmount;  // empty: the default amount
    // A second damage after the first (KIND+KIND); None when there is none.
    Damage secondDamage = Damage::None;
    std::string secondDamageAmount;
    // Empty when no expected file is wanted; main then writes the document alone.
    std::string expectedPath;
    std::string outputPath;
    bool quiet = false;
    bool help = false;
};

// Accepts decimal digits and nothing else. from_chars skips no spaces and takes no sign for an
// unsigned type, a value above 64 bits sets the error, and the check on the end pointer turns down
// trailing text such as "12x".
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
    return value;
}

// Reads a number with an optional one-letter binary suffix, so "64K" gives 64 * 1024 = 65536. A
// suffix alone gives nothing, because the empty rest fails in ParseNumber.
std::optional<std::uint64_t> ParseSize(std::string_view text) {
    std::uint64_t scale = 1;
    if (!text.empty()) {
        switch (text.back()) {
            case 'K':
            case 'k': scale = std::uint64_t{1} << 10; break;
            case 'M':
            case 'm': scale = std::uint64_t{1} << 20; break;
            case 'G':
            case 'g': scale = std::uint64_t{1} << 30; break;
            default: break;
        }
        if (scale != 1) text.remove_suffix(1);
    }
    const std::optional<std::uint64_t> number = ParseNumber(text);
    // Dividing the limit instead of multiplying the number keeps the product from overflowing.
    // With K the largest number is 2^30 / 2^10 = 1048576, which gives exactly kMaxSize;
    // ParseArguments then refuses that value itself.
    if (!number || *number > kMaxSize / scale) return {};
    return *number * scale;
}

// Reports bad text as nothing, although std::stod throws when no number can be read or the value
// is out of range.
std::optional<double> ParseFraction(const std::string& text) {
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        // stod stops at the first character it cannot use, so the used length must cover the whole
        // text. The range test is written as a negation because comparisons with NaN are false:
        // "nan" is refused too.
        if (used != text.size() || !(value >= 0.0 && value <= 1.0)) return {};
        return value;
    } catch (const std::exception&) {
        return {};
    }
}

// Splits KIND[:AMOUNT] at the first colon. Only the kind is checked here, so "zero:abc" passes and
// is refused later in ApplyOneDamage. On false, the outputs may already be partly set and are not
// to be used.
bool ParseOneDamage(std::string_view text, Damage& damage, std::string& amount) {
    const std::size_t colon = text.find(':');
    // Without a colon, find gives npos and substr(0, npos) is the whole text.
    const std::string_view kind = text.substr(0, colon);
    if (colon != std::string_view::npos) {
        amount = std::string(text.substr(colon + 1));
        // "zero:" is an error, not a request for the default: an empty amount stands for "none
        // given" further on.
        if (amount.empty()) return false;
    }
    if (kind == "truncate") {
        damage = Damage::Truncate;
    } else if (kind == "flip") {
        damage = Damage::Flip;
    } else if (kind == "zero") {
        damage = Damage::Zero;
    } else if (kind == "move") {
        damage = Damage::Move;
    } else if (kind == "repeat") {
        damage = Damage::Repeat;
    } else if (kind == "junk") {
        damage = Damage::Junk;
    } else {
        return false;
    }
    return true;
}

// Splits at the first plus sign only, so at most two damages are possible: in "flip+zero+junk" the
// second part is "zero+junk", which is no known kind. Both parts must parse.
bool ParseDamage(std::string_view text, Options& options) {
    const std::size_t plus = text.find('+');
    if (plus == std::string_view::npos) return ParseOneDamage(text, options.damage, options.damageAmount);
    return ParseOneDamage(text.substr(0, plus), options.damage, options.damageAmount) &&
           ParseOneDamage(text.substr(plus + 1), options.secondDamage, options.secondDamageAmount);
}

// Options and the output path may come in any order. On nothing, `error` holds the message that
// main prints above the usage text.
std::optional<Options> ParseArguments(const std::vector<std::string>& arguments, std::string& error) {
    Options options;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        // A lone "-" and an empty argument count as paths here, not as options.
        if (argument.size() < 2 || argument[0] != '-') {
            paths.push_back(argument);
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            // Returns at once, before the checks at the end, so outputPath can be empty; main has
            // to test help before it uses any other field.
            options.help = true;
            return options;
        }
        if (argument == "--quiet") {
            options.quiet = true;
            continue;
        }
        // --name VALUE or --name=VALUE
        std::string value;
        const std::size_t equals = argument.find('=');
        // The "=" form wins, and only the first "=" separates, so a value may contain more of
        // them. Otherwise the next argument is consumed whatever it looks like: in "--seed
        // --quiet" the value is "--quiet", which then fails as a number.
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            error = argument + " needs a value";
            return std::nullopt;
        }
        if (argument == "--seed") {
            const std::optional<std::uint64_t> seed = ParseNumber(value);
            if (!seed) {
                error = "--seed takes a whole number, not '" + value + "'";
                return std::nullopt;
            }
            options.seed = *seed;
        } else if (argument == "--size") {
            const std::optional<std::uint64_t> size = ParseSize(value);
            // ParseSize lets the limit itself through ("1G"), hence the second comparison, which
            // keeps the size strictly below it.
            if (!size || *size >= kMaxSize) {
                error = "--size takes a number of bytes below 1G, not '" + value + "'";
                return std::nullopt;
            }
            options.size = *size;
        } else if (argument == "--damage") {
            if (!ParseDamage(value, options)) {
                error =
                    "--damage takes truncate[:LENGTH], flip[:FRACTION], zero[:SPANS], "
                    "move[:SPANS], repeat[:SPANS] or junk[:COUNT], or two of them joined by +, "
                    "not '" +
                    value + "'";
                return std::nullopt;
            }
        } else if (argument == "--expected") {
            options.expectedPath = value;
        } else {
            error = "unknown option " + argument;
            return std::nullopt;
        }
    }
    if (paths.size() != 1) {
        error = paths.empty() ? "no OUTPUT given" : "more than one OUTPUT given";
        return std::nullopt;
    }
    // Testing the first damage is enough, since ParseDamage never sets a second one without it.
    if (options.damage != Damage::None && !options.expectedPath.empty()) {
        error = "--expected describes the intact document; leave out --damage";
        return std::nullopt;
    }
    options.outputPath = paths.front();
    return options;
}

// True only when all bytes went out and the file closed without error. An existing file is
// replaced, and a failed write can leave a partial one behind.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // because buffered bytes may only reach the disk, and fail, at that moment.
    return std::fclose(file) == 0 && written;
}

// Applies one damage; returns a few words on what was done, or nothing for bad amounts.
std::optional<std::string> ApplyOneDamage(Damage damage, const std::string& damageAmount, std::uint64_t seed,
                                          std::vector<std::uint8_t>& bytes) {
    struct {
        std::string damageAmount;
        std::uint64_t seed;
    } const options{damageAmount, seed};
    switch (damage) {
        case Damage::None: return std::string();
        case Damage::Truncate: {
            std::uint64_t length = 0;
            if (options.damageAmount.empty()) {
                // A length chosen from the seed in the second half of the document, so
                // that the regions in front of the cut survive.
                const std::uint64_t half = bytes.size() / 2;
                // The multiplication wraps at 64 bits and scatters nearby seeds. For 65536 bytes
                // the length falls in 32768..65535, so at least one byte is cut; seed 0 gives
                // exactly half. The zero test avoids a modulo by zero for an empty document.
                length = half + (bytes.size() - half == 0
                                     ? 0
                                     : (options.seed * 0x9E3779B97F4A7C15ull >> 11) % (bytes.size() - half));
            } else {
                const std::optional<std::uint64_t> given = ParseNumber(options.damageAmount);
                if (!given) return std::nullopt;
                length = *given;
            }
            bytes = Truncated(bytes, static_cast<std::size_t>(length));
            return "; truncated to " + std::to_string(bytes.size()) + " bytes";
        }
        case Damage::Flip: {
            double fraction = 0.001;
            if (!options.damageAmount.empty()) {
                const std::optional<double> given = ParseFraction(options.damageAmount);
                if (!given) return std::nullopt;
                fraction = *given;
            }
            const std::size_t before = bytes.size();
            bytes = WithFlippedBytes(bytes, fraction, options.seed);
            // Calculated from the fraction rather than counted: 0.001 of 65536 bytes is 65.536,
            // reported as 66.
            return "; " + std::to_string(std::llround(fraction * static_cast<double>(before))) + " bytes flipped";
        }
        case Damage::Zero: {
            std::uint64_t count = 8;
            if (!options.damageAmount.empty()) {
                const std::optional<std::uint64_t> given = ParseNumber(options.damageAmount);
                if (!given || *given > 1000000) return std::nullopt;
                count = *given;
            }
            // One hundredth of the current size, but no less than 64: 65536 bytes give 655, while
            // 5000 bytes give 50 and so 64.
            const std::size_t maxLength = std::max<std::size_t>(64, bytes.size() / 100);
            const std::vector<Span> spans =
                ChooseSpans(bytes.size(), static_cast<std::size_t>(count), maxLength, options.seed);
            bytes = WithZeroedSpans(bytes, spans);
            // Tells how many spans ChooseSpans returned, which need not be taken for the number
            // asked for.
            return "; " + std::to_string(spans.size()) + " spans zeroed";
        }
        case Damage::Move:
        case Damage::Repeat:
        case Damage::Junk: {
            std::uint64_t count = damage == Damage::Junk ? 8 : 4;
            if (!options.damageAmount.empty()) {
                const std::optional<std::uint64_t> given = ParseNumber(options.damageAmount);
                if (!given || *given > 100000) return std::nullopt;
                count = *given;
            }
            const std::size_t maxLength = std::max<std::size_t>(64, bytes.size() / 100);
            // Junk needs no spans chosen beforehand, so it is handled and returned before the part
            // that moving and repeating share.
            if (damage == Damage::Junk) {
                bytes = WithInsertedJunk(bytes, static_cast<std::size_t>(count), maxLength, options.seed);
                return "; " + std::to_string(count) + " junk stretches inserted";
            }
            const std::vector<Span> spans =
                ChooseSpans(bytes.size(), static_cast<std::size_t>(count), maxLength, options.seed);
            bytes =
                damage == Damage::Move ? WithMovedSpans(bytes, spans, options.seed) : WithRepeatedSpans(bytes, spans);
            return "; " + std::to_string(spans.size()) + (damage == Damage::Move ? " spans moved" : " spans repeated");
        }
    }
    // Every enumerator returns inside the switch; this line serves a value outside them.
    return std::nullopt;
}

// Applies the damage or the two; the second from another seed, so that two of a kind
// do not fall on the same bytes.
std::optional<std::string> ApplyDamage(const Options& options, std::vector<std::uint8_t>& bytes) {
    // Without any damage this is an empty string, not nothing, so main goes on and its summary
    // line gains no extra words.
    std::optional<std::string> done = ApplyOneDamage(options.damage, options.damageAmount, options.seed, bytes);
    if (!done || options.secondDamage == Damage::None) return done;
    // Works on the bytes the first damage left, so sizes are measured anew: after a cut to 10000
    // bytes, "zero" uses spans of up to 100. If this one fails, `bytes` already carries the first
    // damage, and the caller must drop it.
    const std::optional<std::string> second =
        ApplyOneDamage(options.secondDamage, options.secondDamageAmount, options.seed ^ 0x5DEECE66Dull, bytes);
    if (!second) return std::nullopt;
    return *done + *second;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const std::optional<Options> options = ParseArguments(arguments, error);
    if (!options) {
        std::fprintf(stderr, "qandor-make-sample: %s\n\n%s", error.c_str(), kUsage);
        return kBadUsage;
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        return kWritten;
    }

    const SampleContent content = GenerateContent(options->seed, static_cast<std::size_t>(options->size));
    SampleDocument document = BuildDocument(content, options->seed);

    // Bad amounts surface only here, but still before any file is opened, so bad usage leaves no
    // output behind.
    const std::optional<std::string> damage = ApplyDamage(*options, document.bytes);
    if (!damage) {
        std::fprintf(stderr, "qandor-make-sample: bad amount '%s' for --damage\n\n%s", options->damageAmount.c_str(),
                     kUsage);
        return kBadUsage;
    }

    if (!WriteFile(options->outputPath, document.bytes)) {
        std::fprintf(stderr, "qandor-make-sample: cannot write %s\n", options->outputPath.c_str());
        return kWriteFailed;
    }
    // ExpectedTargetFile sees an undamaged document, because ParseArguments refuses --expected
    // together with --damage. When this write fails, the document itself has already been written.
    if (!options->expectedPath.empty() && !WriteFile(options->expectedPath, ExpectedTargetFile(document))) {
        std::fprintf(stderr, "qandor-make-sample: cannot write %s\n", options->expectedPath.c_str());
        return kWriteFailed;
    }

    if (!options->quiet) {
        // Counted from the generated content, so the units, like the other content counts in the
        // summary, describe the intact document, while the byte count is the size after damage.
        std::size_t bodyUnits = 0;
        for (const BodyBlock& block : content.body) {
            for (const BodyRun& run : block.runs) bodyUnits += run.units.size();
        }
        std::printf(
            "%s: %zu bytes, seed %llu, %zu text boxes, %zu table entries, "
            "%zu body blocks, %zu body units%s\n",
            options->outputPath.c_str(), document.bytes.size(), static_cast<unsigned long long>(options->seed),
            content.textBoxes.size(), content.tableEntries.size(), content.body.size(), bodyUnits, damage->c_str());
    }
    return kWritten;
}
