#include "command_line.h"

#include <algorithm>

#include "qandor/lossless_utf8.h"
#include "qandor/document_package.h"

using namespace qandor;

const bool kDocumentsBuilt = CanPackDocuments();

#ifdef QANDOR_DOCUMENTS
#define QANDOR_TO_OPTION_TEXT                                                                  \
    "  --to=text         write the text (the default)\n"                                       \
    "  --to=docx         write an editable Word document (.docx), --to=odt an OpenDocument\n"  \
    "                    Text (.odt): the text in Unicode Mongolian, laid out vertically,\n"   \
    "                    each table entry a table row; --encoding does not apply to them\n"    \
    "                    and --unicode is implied. A TARGET ending in \".docx\" or \".odt\"\n" \
    "                    (any letter case) chooses the kind when --to is not given; a\n"       \
    "                    --to wins over the TARGET's name\n"                                   \
    "  --to KIND         the same as --to=KIND\n"                                              \
    "  --heading-language=mn|mn-Cyrl|zh\n"                                                     \
    "                    the language of a document's one heading, over the text\n"            \
    "                    recovered outside its regions: traditional Mongolian (mn, the\n"      \
    "                    default), with Cyrillic Mongolian (mn-Cyrl) or Chinese (zh) beside\n"
#else
#define QANDOR_TO_OPTION_TEXT                                                   \
    "  --to=text         write the text (the default)\n"                        \
    "  --to=docx|odt     editable documents (.docx, .odt): not in this build\n" \
    "  --to KIND         the same as --to=KIND\n"
#endif

const char kUsage[] =
    "Usage: qandor-extract [--mode=format|charset|auto|rescue] [--encoding=E]\n"
    "                      [--unicode[=legacy]] [--to=text|docx|odt] SOURCE TARGET\n"
    "       qandor-extract [--mode=format|charset|auto|rescue] [--encoding=E]\n"
    "                      [--unicode[=legacy]] [--to=text|docx|odt] [--out DIR] [--force]\n"
    "                      [--each-document] [--json] --batch PATH...\n"
    "\n"
    "Rescues the text of a Mongolian WPS Office 2002 document (.wps) into TARGET,\n"
    "a UTF-16LE text file with a byte-order mark, or an editable document (--to).\n"
    "A TARGET of \"-\" is standard output, and the message then goes to stderr\n"
    "(./- names a file \"-\"); a document goes there as its binary file too, but\n"
    "never to a terminal. A TARGET whose name promises another format (.pdf, .doc,\n"
    ".rtf, .html, .wps, ...) is refused unless --to is given.\n"
    "\n"
    "With --batch, rescues every PATH: a file, whatever its name, or a folder, searched\n"
    "recursively for names ending in \".wps\" in any letter case. Each target is the\n"
    "source's path with its last extension replaced by \".txt\" (by \".docx\" or\n"
    "\".odt\" with --to). Existing targets are skipped; a failed file never stops the\n"
    "others. A summary follows on stdout.\n"
    "\n"
    "  --mode=format     find the text-box, table and body-text regions by their\n"
    "                    markers and decode them, as the dialog does by default\n"
    "  --mode=charset    keep every ASCII and Menksoft code unit at any offset\n"
    "  --mode=rescue     for damaged documents: the regions that format mode decodes\n"
    "                    and, in sections \"Recovered Text\" in file order, the text\n"
    "                    found as character cells everywhere else; an intact one\n"
    "                    gives exactly what format mode gives (the default). A file\n"
    "                    with no region and no text cell gets no target (exit 4)\n"
    "  --mode=auto       the same as --mode=rescue\n"
    "  --mode MODE       the same as --mode=MODE\n"
    "  --encoding=utf-16 UTF-16LE with byte-order mark, as the dialog writes (default)\n"
    "  --encoding=utf-8  UTF-8 without byte-order mark; units that are no valid UTF-16\n"
    "                    (lone surrogates from damaged bytes) become U+FFFD\n"
    "  --encoding E      the same as --encoding=E\n"
    "  --unicode         convert the Menksoft glyph codes (U+E234..U+E34F) of the text\n"
    "                    to standard Unicode Mongolian, which any Mongolian font shows;\n"
    "                    all other text is kept; the report counts the units converted;\n"
    "                    spelled for today's fonts (Noto Sans Mongolian 3), which then\n"
    "                    draw each glyph's shape (--unicode=current is the same)\n"
    "  --unicode=legacy  the same, spelled for older fonts (Noto Sans Mongolian 2)\n" QANDOR_TO_OPTION_TEXT
    "  --batch           extract every PATH, each target written whole or not at all\n"
    "  --out DIR         write the targets under DIR: a folder PATH's documents at\n"
    "                    their paths relative to it, a file PATH as DIR/name.txt\n"
    "  --force           overwrite existing targets (never a source of the batch, nor\n"
    "                    anything that is no regular file)\n"
    "  --each-document   in rescue mode, a file in which several documents are found\n"
    "                    gets a target for each instead of one: NAME.1.txt,\n"
    "                    NAME.2.txt, ... (.docx, .odt likewise), each holding the\n"
    "                    sections under that document's heading, the heading left out\n"
    "  --json            instead of the summary, one JSON object per file and line:\n"
    "                    source, target, status (extracted, skipped, failed or\n"
    "                    no-text), mode, regions, units, replaced,\n"
    "                    converted (with --unicode or a document only), fromRegions\n"
    "                    and recovered (in rescue mode only), message; and after the\n"
    "                    target, to (\"docx\" or \"odt\", for documents only)\n"
    "  --help            show this text\n"
    "  --version         show the version\n"
    "  --                end of options: the arguments after it are paths\n"
    "\n"
    "Options may stand before, between or after the paths; an argument that begins\n"
    "with \"-\" is an option until \"--\". On a terminal, --batch shows its progress\n"
    "on stderr. Ctrl+C (SIGINT), SIGTERM or SIGHUP stops a batch: the document in\n"
    "progress leaves no target, and the summary of what was done follows.\n"
    "\n"
    "Exit status: 0 extracted, 1 refused (the message is on stderr) or the report\n"
    "could not be written, 2 bad usage, 3 out of memory, 4 no text found (rescue\n"
    "mode; no target written). With --batch: 0 when no file failed (skipped files\n"
    "are no failure), 1 when any failed or the report could not be written, 2 bad\n"
    "usage, 4 when none failed but one or more held no text, 5 when the folders\n"
    "held no .wps document, 130 stopped by SIGINT, 143 by SIGTERM, 129 by SIGHUP.\n";

namespace {

bool SetMode(const std::u16string& name, CommandLine& line, std::string& error) {
    const std::optional<ExtractionMode> mode = ModeFromName(name);
    if (!mode) {
        error = "unknown mode '" + LosslessUtf8FromUtf16(name) + "' (" + std::string(kModeNames) + ")";
        return false;
    }
    line.mode = *mode;
    line.modeGiven = true;
    return true;
}

bool SetEncoding(const std::u16string& encoding, CommandLine& line, std::string& error) {
    const std::optional<TargetEncoding> chosen = EncodingFromName(encoding);
    if (!chosen) {
        error = "unknown encoding '" + LosslessUtf8FromUtf16(encoding) + "' (utf-16 or utf-8)";
        return false;
    }
    line.encoding = *chosen;
    line.encodingGiven = true;
    return true;
}

bool SetTargetKind(const std::u16string& name, CommandLine& line, std::string& error) {
    const std::optional<TargetKind> kind = ParseTargetKind(LosslessUtf8FromUtf16(name));
    if (!kind) {
        error = "unknown kind '" + LosslessUtf8FromUtf16(name) + "' for --to (text, docx or odt)";
        return false;
    }
    line.to = *kind;
    line.toGiven = true;
    return true;
}

bool SetHeadingLanguage(const std::u16string& name, CommandLine& line, std::string& error) {
    const std::optional<HeadingLanguage> language = ParseHeadingLanguage(LosslessUtf8FromUtf16(name));
    if (!language) {
        error = "unknown language '" + LosslessUtf8FromUtf16(name) + "' for --heading-language (mn, mn-Cyrl or zh)";
        return false;
    }
    line.headingLanguage = *language;
    return true;
}

bool EndsWithNoCase(std::u16string_view text, std::u16string_view tail) {
    if (text.size() < tail.size()) return false;
    const std::u16string_view end = text.substr(text.size() - tail.size());
    return std::equal(end.begin(), end.end(), tail.begin(),
                      [](char16_t a, char16_t b) { return (a >= u'A' && a <= u'Z' ? a + (u'a' - u'A') : a) == b; });
}

// The kind that a one-extraction TARGET's name asks for.
TargetKind KindOfTargetName(std::u16string_view target) {
    if (EndsWithNoCase(target, u".docx")) return TargetKind::Docx;
    if (EndsWithNoCase(target, u".odt")) return TargetKind::Odt;
    return TargetKind::Text;
}

// Formats of documents, pages and sheets that a TARGET's name may promise: a text
// written there would be no such file. ".wps" also keeps a swapped SOURCE and TARGET
// from writing over the document.
constexpr std::u16string_view kOtherFormats[] = {
    u".doc", u".docm", u".dot", u".dotx", u".epub", u".htm",  u".html", u".odp", u".ods", u".pdf",
    u".ppt", u".pptx", u".ps",  u".rtf",  u".wps",  u".wpt",  u".xhtml", u".xls", u".xlsx",
};

// The other format's extension that a one-extraction TARGET's name ends in, or empty.
std::u16string_view OtherFormatOfTargetName(std::u16string_view target) {
    for (const std::u16string_view extension : kOtherFormats) {
        if (EndsWithNoCase(target, extension)) return extension;
    }
    return {};
}

// The options that only text targets know, and documents in a build without them.
bool CheckTargetKind(const CommandLine& line, std::string& error) {
    if (line.to == TargetKind::Text) return true;
    const std::string kind(TargetExtension(line.to));
    if (!kDocumentsBuilt) {
        error = "--to=" + kind + ": the documents (.docx, .odt) are not in this build";
        return false;
    }
    if (line.encodingGiven) {
        error = "--encoding does not apply to --to=" + kind + " (a document holds Unicode Mongolian)";
        return false;
    }
    return true;
}

bool SetOutFolder(const std::u16string& folder, CommandLine& line, std::string& error) {
    if (folder.empty()) {
        error = "--out needs a folder";
        return false;
    }
    line.outFolder = folder;
    return true;
}

using Setter = bool (*)(const std::u16string&, CommandLine&, std::string&);

struct ValuedOption {
    std::u16string_view name;
    Setter set;
};

constexpr ValuedOption kValuedOptions[] = {
    {u"--mode", SetMode},
    {u"--encoding", SetEncoding},
    {u"--out", SetOutFolder},
    {u"--to", SetTargetKind},
    {u"--heading-language", SetHeadingLanguage},
};

// Options that only the batch form knows.
std::string BatchOnly(const CommandLine& line) {
    if (line.outFolder) return "--out";
    if (line.force) return "--force";
    if (line.eachDocument) return "--each-document";
    if (line.json) return "--json";
    return {};
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(const std::vector<std::u16string>& arguments, std::string& error) {
    CommandLine line;
    std::vector<std::u16string> paths;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string& argument = arguments[i];
        // An argument that begins with "-" is an option wherever it stands, until "--";
        // "" and "-" are paths, never options.
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == u'-';
        if (!isOption) {
            paths.push_back(argument);
            continue;
        }
        if (argument == u"--") {
            optionsEnded = true;
            continue;
        }
        if (argument == u"--help" || argument == u"-h") {
            line.showHelp = true;
            return line;
        }
        if (argument == u"--version") {
            line.showVersion = true;
            return line;
        }
        if (argument == u"--batch") {
            line.batch = true;
            continue;
        }
        if (argument == u"--force") {
            line.force = true;
            continue;
        }
        if (argument == u"--each-document") {
            line.eachDocument = true;
            continue;
        }
        if (argument == u"--json") {
            line.json = true;
            continue;
        }
        if (argument == u"--unicode") {
            line.unicode = true;
            continue;
        }
        if (argument.starts_with(u"--unicode=")) {
            const std::optional<UnicodeSpelling> spelling = UnicodeSpellingFromName(argument.substr(10));
            if (!spelling) {
                error = "unknown spelling '" + LosslessUtf8FromUtf16(argument.substr(10)) + "' (current or legacy)";
                return std::nullopt;
            }
            line.unicode = true;
            line.unicodeSpelling = *spelling;
            continue;
        }
        bool known = false;
        for (const ValuedOption& option : kValuedOptions) {
            const std::u16string name(option.name);
            if (argument.starts_with(name + u"=")) {
                if (!option.set(argument.substr(name.size() + 1), line, error)) return std::nullopt;
            } else if (argument == name) {
                if (i + 1 >= arguments.size()) {
                    error = LosslessUtf8FromUtf16(name) + " needs a value";
                    return std::nullopt;
                }
                if (!option.set(arguments[++i], line, error)) return std::nullopt;
            } else {
                continue;
            }
            known = true;
            break;
        }
        if (!known) {
            error = "unknown option '" + LosslessUtf8FromUtf16(argument) + "'";
            return std::nullopt;
        }
    }

    if (!line.modeGiven) line.mode = ExtractionMode::Rescue;
    if (line.batch) {
        if (paths.empty()) {
            error = "--batch needs at least one PATH";
            return std::nullopt;
        }
        line.paths = std::move(paths);
        if (!CheckTargetKind(line, error)) return std::nullopt;
        return line;
    }
    if (const std::string option = BatchOnly(line); !option.empty()) {
        error = option + " works with --batch only";
        return std::nullopt;
    }
    if (paths.size() != 2) {
        error = paths.size() < 2 ? "SOURCE and TARGET are needed" : "too many arguments";
        return std::nullopt;
    }
    line.source = paths[0];
    line.target = paths[1];
    if (!line.toGiven) {
        line.to = KindOfTargetName(line.target);
        if (const std::u16string_view other = OtherFormatOfTargetName(line.target); !other.empty()) {
            const std::string extension = LosslessUtf8FromUtf16(other);
            error = "the TARGET's name ends in " + extension + ", a format qandor-extract does not write: name a " +
                    ".txt, .docx or .odt TARGET, or give --to=text to write the text there anyway";
            return std::nullopt;
        }
    }
    if (!CheckTargetKind(line, error)) return std::nullopt;
    return line;
}

ExtractionRequest RequestFor(const std::u16string& source, const std::u16string& target) {
    ExtractionRequest request;
    request.sourcePath = source;
    request.targetPath = target;
    return request;
}

JobOptions OptionsFor(ExtractionMode mode, TargetEncoding encoding, bool convertToUnicode, TargetKind to) {
    JobOptions options;
    options.mode = mode;
    options.encoding = encoding;
    options.convertToUnicode = convertToUnicode;
    options.target = to;
    // Rescue mode reads the whole file: where it finds nothing, no target is written.
    // Format and character-range modes write what they find, as the dialog does.
    options.refuseNoText = mode == ExtractionMode::Rescue || mode == ExtractionMode::Auto;
    options.toolVersion = QANDOR_VERSION;
    return options;
}
