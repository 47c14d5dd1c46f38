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

// Builds a sample document from a seed and a size, optionally joins it with further documents and
// damages the result, then writes the bytes to the output path. ParseArguments turns the command
// line into an Options value, which main passes on unchanged. Content is generated first and the
// document built from it; Bundled then runs before ApplyDamage, so damage falls on the whole
// bundle. An empty optional carries failure up from the parsers and the damage functions, and main
// turns it into an exit status. Amounts for --damage are checked only when the damage is applied,
// but still before any file is opened for writing.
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
    "                        lost[:CLUSTERS]    cut out CLUSTERS 4 KiB clusters, never the\n"
    "                                           first (default 2)\n"
    "                        crosslink[:CLUSTERS]\n"
    "                                           overwrite CLUSTERS clusters, never the first,\n"
    "                                           with clusters of the document of the next\n"
    "                                           seed (default 1)\n"
    "                        sectors[:COUNT]    fill COUNT 512-byte sectors with 00, F6 or E5,\n"
    "                                           as unreadable sectors read back (default 8)\n"
    "                        chkdsk[:CLUSTER]   keep the whole clusters from CLUSTER on, the\n"
    "                                           first lost, as chkdsk saves FILE0001.CHK\n"
    "                                           (default: from the seed, in the first quarter)\n"
    "                        interleave         interleave runs of 1 to 3 clusters with those\n"
    "                                           of the document of the next seed\n"
    "                        lf-crlf            write every 0A as 0D 0A (a text-mode transfer)\n"
    "                        cr-crlf            write every 0D not followed by 0A as 0D 0A\n"
    "                        utf8               read as Windows-1252, saved as UTF-8 with a\n"
    "                                           byte-order mark (a text editor)\n"
    "                        gbk-utf8           read as GBK, saved as UTF-8\n"
    "                        7bit               clear every byte's high bit\n"
    "                      KIND[:AMOUNT]+KIND[:AMOUNT] applies two, in that order\n"
    "  --bundle KIND       several documents in one file, the first of the seed and the\n"
    "                      others of the seeds after it, all of the size (damage, if any,\n"
    "                      applies to the whole file):\n"
    "                        append[:DOCUMENTS] the documents one after the other (default 2)\n"
    "                        zip[:DOCUMENTS]    a zip archive storing them uncompressed as\n"
    "                                           doc1.wps, doc2.wps, ... (default 2)\n"
    "                        disk[:DOCUMENTS]   a FAT-like disk image of 4 KiB clusters\n"
    "                                           holding them among other files: a program,\n"
    "                                           a plain text file and an index of small\n"
    "                                           32-bit numbers (default 2 or 3, from the seed)\n"
    "  --expected FILE     also write FILE: the UTF-16LE target (with byte-order mark)\n"
    "                      that qandor-extract --mode=format must produce for the intact\n"
    "                      document; not together with --damage or --bundle\n"
    "  --quiet             print nothing (otherwise one summary line on stdout)\n"
    "  --help              show this text\n"
    "\n"
    "Exit status: 0 written, 1 a file could not be written, 2 bad usage.\n";

// The values are the process exit statuses promised at the end of kUsage, so the two must change
// together. A --help run also ends with kWritten.
enum ExitCode { kWritten = 0, kWriteFailed = 1, kBadUsage = 2 };

// The sizes the engine can take stay below 1 GiB.
constexpr std::uint64_t kMaxSize = std::uint64_t{1} << 30;

// ApplyOneDamage handles the kinds up to Junk itself and hands those from Lost on to
// ApplyFileDamage through its default case. A new kind needs a name in ParseOneDamage and a case
// in one of those two switches.
enum class Damage {
    None,
    Truncate,
    Flip,
    Zero,
    Move,
    Repeat,
    Junk,
    Lost,
    CrossLink,
    Sectors,
    Chkdsk,
    Interleave,
    LfToCrLf,
    CrToCrLf,
    Utf8,
    GbkUtf8,
    SevenBit
};

// The order matters: main uses the numeric value as an index into kBundleNames, so a new kind
// needs its words at the same position there.
enum class Bundle { None, Append, Zip, Disk };

// Everything the command line decides. The initial values are the defaults stated in kUsage, and
// ParseArguments overwrites only what was given.
struct Options {
    std::uint64_t seed = 1;
    std::uint64_t size = 64 * 1024;
    Damage damage = Damage::None;
    // Kept as text because its meaning depends on the kind: a fraction for flip, a whole number
    // for the others that take one. Empty can stand for the default because ParseOneDamage refuses
    // a colon with nothing after it.
    std::string damageAmount;  // empty: the default amount
    // A second damage after the first (KIND+KIND); None when there is none.
    Damage secondDamage = Damage::None;
    // Separate from damageAmount so that each half of KIND+KIND has its own amount or default;
    // zero:3+junk gives 3 spans and then the default 8 stretches.
    std::string secondDamageAmount;
    Bundle bundle = Bundle::None;
    // Zero is free to mean the default because ParseBundle refuses a given count of 0.
    std::uint64_t bundleDocuments = 0;  // 0: the default count
    // Empty when no expected target is wanted; main then writes the document alone.
    std::string expectedPath;
    std::string outputPath;
    bool quiet = false;
    bool help = false;
};

// Accepts plain decimal digits and nothing else: a sign, a space, trailing text or a value beyond
// 64 bits gives nothing. The end check is what refuses 12x, since from_chars by itself stops after
// 12 and reports success.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
    return value;
}

// Reads a whole number with an optional binary suffix, so 64K becomes 64 * 1024 = 65536. Since
// ParseNumber reads the rest, 1.5M is refused, and so is a lone K, which leaves no digits.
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
        // Without a suffix the scale is still 1 and the last character is a digit that must stay.
        if (scale != 1) text.remove_suffix(1);
    }
    const std::optional<std::uint64_t> number = ParseNumber(text);
    // Dividing the limit instead of multiplying the number keeps a huge number from wrapping round
    // to a small size. 2G fails because 2 > 1; 1G passes with exactly kMaxSize, and the caller's
    // own test excludes it.
    if (!number || *number > kMaxSize / scale) return {};
    return *number * scale;
}

// Takes a number from 0 to 1, both ends included. std::stod throws both for text that is no number
// and for one out of range, and either becomes an empty result.
std::optional<double> ParseFraction(const std::string& text) {
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        // stod stops at the first character it cannot use, so the used count catches 0.5x. The
        // range test is written as a negation so that NaN, for which both comparisons are false,
        // is refused as well.
        if (used != text.size() || !(value >= 0.0 && value <= 1.0)) return {};
        return value;
    } catch (const std::exception&) {
        return {};
    }
}

// Splits KIND[:AMOUNT] and sets the two outputs. The amount is not interpreted here: flip:abc
// passes and fails only when the damage is applied. An unknown kind or an empty amount after the
// colon returns false.
bool ParseOneDamage(std::string_view text, Damage& damage, std::string& amount) {
    const std::size_t colon = text.find(':');
    // With no colon the position is npos, and substr then takes the whole text as the kind.
    const std::string_view kind = text.substr(0, colon);
    if (colon != std::string_view::npos) {
        amount = std::string(text.substr(colon + 1));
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
    } else if (kind == "lost") {
        damage = Damage::Lost;
    } else if (kind == "crosslink") {
        damage = Damage::CrossLink;
    } else if (kind == "sectors") {
        damage = Damage::Sectors;
    } else if (kind == "chkdsk") {
        damage = Damage::Chkdsk;
    } else if (kind == "interleave" || kind == "lf-crlf" || kind == "cr-crlf" || kind == "utf8" || kind == "gbk-utf8" ||
               kind == "7bit") {
        if (!amount.empty()) return false;  // these take no amount
        damage = kind == "interleave" ? Damage::Interleave
                 : kind == "lf-crlf"  ? Damage::LfToCrLf
                 : kind == "cr-crlf"  ? Damage::CrToCrLf
                 : kind == "utf8"     ? Damage::Utf8
                 : kind == "gbk-utf8" ? Damage::GbkUtf8
                                      : Damage::SevenBit;
    } else {
        return false;
    }
    return true;
}

// Splits KIND[:DOCUMENTS]. Unlike a damage amount, the count is checked at once and must be from 1
// to 16; without one, bundleDocuments is left alone and Bundled picks the number.
bool ParseBundle(std::string_view text, Options& options) {
    const std::size_t colon = text.find(':');
    const std::string_view kind = text.substr(0, colon);
    if (colon != std::string_view::npos) {
        const std::optional<std::uint64_t> count = ParseNumber(text.substr(colon + 1));
        if (!count || *count < 1 || *count > 16) return false;
        options.bundleDocuments = *count;
    }
    if (kind == "append") {
        options.bundle = Bundle::Append;
    } else if (kind == "zip") {
        options.bundle = Bundle::Zip;
    } else if (kind == "disk") {
        options.bundle = Bundle::Disk;
    } else {
        return false;
    }
    return true;
}

// Splits at the first plus only, so at most two kinds are possible: in zero+flip+junk the second
// half is flip+junk, which matches no kind. The second half is not looked at when the first fails.
bool ParseDamage(std::string_view text, Options& options) {
    const std::size_t plus = text.find('+');
    if (plus == std::string_view::npos) return ParseOneDamage(text, options.damage, options.damageAmount);
    return ParseOneDamage(text.substr(0, plus), options.damage, options.damageAmount) &&
           ParseOneDamage(text.substr(plus + 1), options.secondDamage, options.secondDamageAmount);
}

// Walks the arguments once, options and the output path in any order, and returns either a full
// Options or nothing with the reason in error. The tests that involve several options come after
// the loop, when all of them are known.
std::optional<Options> ParseArguments(const std::vector<std::string>& arguments, std::string& error) {
    Options options;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        // A single dash is too short to be an option and counts as a path.
        if (argument.size() < 2 || argument[0] != '-') {
            paths.push_back(argument);
            continue;
        }
        // Returns at once, so help needs no OUTPUT and nothing after it is checked. An error in an
        // earlier argument still wins.
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            return options;
        }
        if (argument == "--quiet") {
            options.quiet = true;
            continue;
        }
        // --name VALUE or --name=VALUE
        std::string value;
        // Only the first equals sign separates, so a value such as a path may contain more of
        // them. The name is cut down to the part before it, so that both spellings reach the same
        // comparisons below.
        const std::size_t equals = argument.find('=');
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
        } else if (i + 1 < arguments.size()) {
            // Steps the loop past the value. It is taken whatever it looks like, so --seed -5 is
            // reported as a bad number and not as an unknown option.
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
            // ParseSize lets exactly 1 GiB through; the limit itself is excluded here.
            if (!size || *size >= kMaxSize) {
                error = "--size takes a number of bytes below 1G, not '" + value + "'";
                return std::nullopt;
            }
            options.size = *size;
        } else if (argument == "--damage") {
            if (!ParseDamage(value, options)) {
                error =
                    "--damage takes truncate[:LENGTH], flip[:FRACTION], zero[:SPANS], "
                    "move[:SPANS], repeat[:SPANS], junk[:COUNT], lost[:CLUSTERS], crosslink[:CLUSTERS], "
                    "sectors[:COUNT], chkdsk[:CLUSTER], interleave, lf-crlf, cr-crlf, utf8, gbk-utf8 or 7bit, "
                    "or two of them joined by +, not '" +
                    value + "'";
                return std::nullopt;
            }
        } else if (argument == "--bundle") {
            if (!ParseBundle(value, options)) {
                error = "--bundle takes append, zip or disk, each with :DOCUMENTS from 1 to 16, not '" + value + "'";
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
    // The expected target belongs to one intact document, so it would not match a damaged or
    // bundled file. This waits until after the loop because the options may come in either order.
    if ((options.damage != Damage::None || options.bundle != Bundle::None) && !options.expectedPath.empty()) {
        error = "--expected describes the intact document; leave out --damage and --bundle";
        return std::nullopt;
    }
    options.outputPath = paths.front();
    return options;
}

// Writes the whole file in binary mode, so that no line end is translated. Any failure returns
// false, and a file already begun is left as it is.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; its result counts
    // because buffered bytes may fail only when they are flushed.
    return std::fclose(file) == 0 && written;
}

// The document of the seed after the sample's, of the same size: the other file of a
// cross-link or an interleave.
std::vector<std::uint8_t> NextDocument(const Options& options) {
    // Built from the command line's own seed and size, also when a second damage runs with a
    // changed seed. In a bundle of two or more this equals the second document.
    return MakeSampleDocument(options.seed + 1, static_cast<std::size_t>(options.size)).bytes;
}

// The damage kinds that work in clusters, sectors or encodings; nothing for bad amounts.
std::optional<std::string> ApplyFileDamage(Damage damage, const std::string& amount, std::uint64_t seed,
                                           const Options& options, std::vector<std::uint8_t>& bytes) {
    // A given 0 and a missing amount both leave count at 0, so the cases below test amount.empty()
    // to choose the default: lost cuts 2 clusters, while lost:0 asks for none.
    std::uint64_t count = 0;
    if (!amount.empty()) {
        const std::optional<std::uint64_t> given = ParseNumber(amount);
        if (!given || *given > 1000000) return std::nullopt;
        count = *given;
    }
    // The bytes are moved out only after the amount has been accepted, so a bad amount leaves the
    // caller's vector untouched. The helpers take and return TrackedBytes; only the plain bytes go
    // back at the end.
    TrackedBytes file = Untracked(std::move(bytes));
    std::string done;
    switch (damage) {
        case Damage::Lost:
            file = WithLostClusters(std::move(file), amount.empty() ? 2 : count, seed);
            done = "; clusters lost";
            break;
        case Damage::CrossLink:
            file = WithCrossLinkedClusters(std::move(file), Untracked(NextDocument(options)),
                                           amount.empty() ? 1 : count, seed);
            done = "; clusters cross-linked";
            break;
        case Damage::Sectors:
            file = WithFilledSectors(std::move(file), amount.empty() ? 8 : count, std::nullopt, seed);
            done = "; sectors filled";
            break;
        case Damage::Chkdsk: {
            // By default from a cluster in the first quarter, at least the second.
            const std::size_t clusters = (file.bytes.size() + kClusterSize - 1) / kClusterSize;
            // The multiplication wraps at 64 bits and scatters neighbouring seeds. With 16
            // clusters the remainder is taken by 4, giving clusters 1 to 4; seed 1 gives 1 + 3 =
            // 4. Below 4 clusters the quarter is 0, and the max keeps the divisor at 1.
            const std::size_t first =
                amount.empty() ? 1 + (seed * 0x9E3779B97F4A7C15ull >> 11) % std::max<std::size_t>(1, clusters / 4)
                               : count;
            file = ChkdskRun(std::move(file), first, seed);
            // A given cluster 0 is reported as 1, in line with the rule that the first cluster is
            // lost.
            done = "; the clusters from cluster " + std::to_string(std::max<std::size_t>(first, 1)) + " on";
            break;
        }
        case Damage::Interleave:
            file = InterleavedClusters(std::move(file), Untracked(NextDocument(options)), seed);
            done = "; clusters interleaved with another document";
            break;
        case Damage::LfToCrLf:
        case Damage::CrToCrLf:
            file = WithLineEndsConverted(std::move(file), damage == Damage::LfToCrLf ? LineEndConversion::LfToCrLf
                                                                                     : LineEndConversion::CrToCrLf);
            done = "; line ends converted";
            break;
        case Damage::Utf8:
        case Damage::GbkUtf8:
            file = ReEncoded(std::move(file),
                             damage == Damage::Utf8 ? ReEncoding::Windows1252ToUtf8 : ReEncoding::GbkToUtf8);
            done = "; re-encoded as UTF-8";
            break;
        case Damage::SevenBit:
            file = SevenBit(std::move(file));
            done = "; high bits cleared";
            break;
        // ApplyOneDamage handles the remaining kinds itself and does not send them here. A kind
        // added to the enum but to neither switch would end here and be reported as a bad amount.
        default: return std::nullopt;
    }
    bytes = std::move(file.bytes);
    return done;
}

// Applies one damage; returns a few words on what was done, or nothing for bad amounts.
std::optional<std::string> ApplyOneDamage(Damage damage, const std::string& damageAmount, std::uint64_t seed,
                                          const Options& sample, std::vector<std::uint8_t>& bytes) {
    // Holds the amount and seed of the damage being applied, which for a second damage differ from
    // those in sample. The cases below must read these; sample is only passed on, for building the
    // neighbouring document.
    struct {
        std::string damageAmount;
        std::uint64_t seed;
    } const options{damageAmount, seed};
    switch (damage) {
        // An empty text means success with nothing to tell, unlike an empty optional, which main
        // treats as a bad amount.
        case Damage::None: return std::string();
        case Damage::Truncate: {
            std::uint64_t length = 0;
            if (options.damageAmount.empty()) {
                // A length chosen from the seed in the second half of the document, so
                // that the regions in front of the cut survive.
                const std::uint64_t half = bytes.size() / 2;
                // The result lies between half and one less than the size: for 1001 bytes, half is
                // 500 and the remainder 0 to 500, so 500 to 1000 bytes are kept. Only an empty
                // input makes the difference 0, and the test then avoids a division by zero.
                length = half + (bytes.size() - half == 0
                                     ? 0
                                     : (options.seed * 0x9E3779B97F4A7C15ull >> 11) % (bytes.size() - half));
            } else {
                const std::optional<std::uint64_t> given = ParseNumber(options.damageAmount);
                if (!given) return std::nullopt;
                length = *given;
            }
            bytes = Truncated(bytes, static_cast<std::size_t>(length));
            // Reports the size after the cut, not the length asked for.
            return "; truncated to " + std::to_string(bytes.size()) + " bytes";
        }
        case Damage::Flip: {
            double fraction = 0.001;
            if (!options.damageAmount.empty()) {
                const std::optional<double> given = ParseFraction(options.damageAmount);
                if (!given) return std::nullopt;
                fraction = *given;
            }
            // Taken before bytes is replaced, because the summary works out its figure from the
            // fraction and this size: 0.001 of 65536 bytes is 65.536, shown as 66.
            const std::size_t before = bytes.size();
            bytes = WithFlippedBytes(bytes, fraction, options.seed);
            return "; " + std::to_string(std::llround(fraction * static_cast<double>(before))) + " bytes flipped";
        }
        case Damage::Zero: {
            std::uint64_t count = 8;
            if (!options.damageAmount.empty()) {
                const std::optional<std::uint64_t> given = ParseNumber(options.damageAmount);
                if (!given || *given > 1000000) return std::nullopt;
                count = *given;
            }
            // One hundredth of the size, but at least 64 bytes so that small files still get
            // noticeable spans: 65536 bytes give 655, and anything below 6500 bytes gives 64.
            const std::size_t maxLength = std::max<std::size_t>(64, bytes.size() / 100);
            const std::vector<Span> spans =
                ChooseSpans(bytes.size(), static_cast<std::size_t>(count), maxLength, options.seed);
            bytes = WithZeroedSpans(bytes, spans);
            // Counts the spans ChooseSpans returned, not the number requested.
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
            // Junk is inserted by count and length alone, so it needs no spans and returns before
            // they are chosen; its summary repeats the requested count.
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
        // Passes the original parameters on, with sample for the kinds that mix in another
        // document.
        default: return ApplyFileDamage(damage, damageAmount, seed, sample, bytes);
    }
}

// Applies the damage or the two; the second from another seed, so that two of a kind
// do not fall on the same bytes.
std::optional<std::string> ApplyDamage(const Options& options, std::vector<std::uint8_t>& bytes) {
    // Changes bytes in place, so the second damage works on the outcome of the first, with its
    // size and offsets; truncate+zero places its spans within what the cut left.
    std::optional<std::string> done =
        ApplyOneDamage(options.damage, options.damageAmount, options.seed, options, bytes);
    if (!done || options.secondDamage == Damage::None) return done;
    const std::optional<std::string> second =
        ApplyOneDamage(options.secondDamage, options.secondDamageAmount, options.seed ^ 0x5DEECE66Dull, options, bytes);
    // The bytes already carry the first damage here, but the empty result makes main stop before
    // it writes anything.
    if (!second) return std::nullopt;
    // Each part begins with its own semicolon, so plain joining gives a readable summary.
    return *done + *second;
}

// The documents of the bundle in one file: the sample's first, then those of the seeds
// after it.
std::vector<std::uint8_t> Bundled(const Options& options, std::vector<std::uint8_t> first) {
    // A given count wins. Otherwise a disk image holds 2 documents for an even seed and 3 for an
    // odd one, so the default seed 1 gives 3; the other kinds hold 2.
    const std::size_t count = options.bundleDocuments != 0     ? static_cast<std::size_t>(options.bundleDocuments)
                              : options.bundle == Bundle::Disk ? 2 + static_cast<std::size_t>(options.seed % 2)
                                                               : 2;
    std::vector<TrackedBytes> documents;
    std::vector<std::string> names;
    documents.push_back(Untracked(std::move(first)));
    // Starts at 1 because the first document is already in the list. Adding i to the seed makes
    // the documents differ while the same options still give the same bundle.
    for (std::size_t i = 1; i < count; ++i) {
        documents.push_back(
            Untracked(MakeSampleDocument(options.seed + i, static_cast<std::size_t>(options.size)).bytes));
    }
    // One name for each document, in the same order and counted from 1; only the zip archive uses
    // them.
    for (std::size_t i = 0; i < count; ++i) names.push_back("doc" + std::to_string(i + 1) + ".wps");
    switch (options.bundle) {
        case Bundle::Append: return Appended(documents).bytes;
        case Bundle::Zip: return StoredZip(documents, names).bytes;
        case Bundle::Disk: return DiskImage(documents, options.seed).bytes;
        case Bundle::None: break;
    }
    return std::move(documents.front().bytes);
}

}  // namespace

// Every check that can end in bad usage comes before the first write, so a run refused for its
// arguments creates or overwrites no file.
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

    // The content is kept beside the document because the summary at the end counts its parts. The
    // size is below 1 GiB after parsing, so the cast loses nothing even where size_t has 32 bits.
    const SampleContent content = GenerateContent(options->seed, static_cast<std::size_t>(options->size));
    SampleDocument document = BuildDocument(content, options->seed);

    // Must come before ApplyDamage, whose default amounts and offsets depend on the size of the
    // whole file.
    if (options->bundle != Bundle::None) document.bytes = Bundled(*options, std::move(document.bytes));
    std::optional<std::string> damage = ApplyDamage(*options, document.bytes);
    if (damage && options->bundle != Bundle::None) {
        // Indexed by the value of Bundle, whose None is excluded by the test above. A zip with
        // zeroed spans reads "; documents in a zip archive; 8 spans zeroed"; without damage the
        // second part is empty.
        constexpr const char* kBundleNames[] = {"", "appended", "in a zip archive", "in a disk image"};
        *damage = std::string("; documents ") + kBundleNames[static_cast<int>(options->bundle)] + *damage;
    }
    if (!damage) {
        std::fprintf(stderr, "qandor-make-sample: bad amount '%s' for --damage\n\n%s", options->damageAmount.c_str(),
                     kUsage);
        return kBadUsage;
    }

    if (!WriteFile(options->outputPath, document.bytes)) {
        std::fprintf(stderr, "qandor-make-sample: cannot write %s\n", options->outputPath.c_str());
        return kWriteFailed;
    }
    // Reached with a path only for an intact single document, as ParseArguments refuses the other
    // combinations. If this write fails, the output file written just before remains.
    if (!options->expectedPath.empty() && !WriteFile(options->expectedPath, ExpectedTargetFile(document))) {
        std::fprintf(stderr, "qandor-make-sample: cannot write %s\n", options->expectedPath.c_str());
        return kWriteFailed;
    }

    if (!options->quiet) {
        // The counts come from the generated content, so for a bundle or a damaged file they
        // describe the first document as it was made, while the byte count is that of the file
        // written.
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
