#include "command_line.h"

#include <algorithm>
#include <bitset>

#include "option_table.h"
#include "qandor/document_package.h"
#include "qandor/lossless_utf8.h"

using namespace qandor;
using namespace cli;

// Whether this build packs documents: the documents' layer tells.
const bool kDocumentsBuilt = CanPackDocuments();

namespace {

// The option's values for a message: "format, charset, auto or rescue".
std::string Choices(const Option& option) {
    std::string text;
    for (std::size_t i = 0; i < option.values.size(); ++i) {
        if (i != 0) text += i + 1 == option.values.size() ? " or " : ", ";
        text += option.values[i];
    }
    return text;
}

bool SetMode(const Option& option, const std::u16string& name, CommandLine& line, std::string& error) {
    const std::optional<ExtractionMode> mode = ModeFromName(name);
    if (!mode) {
        error = "unknown mode '" + LosslessUtf8FromUtf16(name) + "' (" + Choices(option) + ")";
        return false;
    }
    line.mode = *mode;
    line.modeGiven = true;
    return true;
}

bool SetEncoding(const Option& option, const std::u16string& encoding, CommandLine& line, std::string& error) {
    const std::optional<TargetEncoding> chosen = EncodingFromName(encoding);
    if (!chosen) {
        error = "unknown encoding '" + LosslessUtf8FromUtf16(encoding) + "' (" + Choices(option) + ")";
        return false;
    }
    line.encoding = *chosen;
    line.encodingGiven = true;
    return true;
}

// --unicode, or --unicode=SPELLING.
bool SetUnicode(const Option& option, const std::optional<std::u16string>& name, CommandLine& line,
                std::string& error) {
    if (name) {
        const std::optional<UnicodeSpelling> spelling = UnicodeSpellingFromName(*name);
        if (!spelling) {
            error = "unknown spelling '" + LosslessUtf8FromUtf16(*name) + "' (" + Choices(option) + ")";
            return false;
        }
        line.unicode = *spelling;
    } else if (!line.unicode) {
        // --unicode alone: today's spelling, unless a --unicode=SPELLING came first.
        line.unicode = UnicodeSpelling::Current;
    }
    return true;
}

bool SetTargetKind(const Option& option, const std::u16string& name, CommandLine& line, std::string& error) {
    const std::optional<TargetKind> kind = ParseTargetKind(LosslessUtf8FromUtf16(name));
    if (!kind) {
        error = "unknown kind '" + LosslessUtf8FromUtf16(name) + "' for " + std::string(option.name) + " (" +
                Choices(option) + ")";
        return false;
    }
    line.to = *kind;
    line.toGiven = true;
    return true;
}

bool SetHeadingLanguage(const Option& option, const std::u16string& name, CommandLine& line, std::string& error) {
    const std::optional<HeadingLanguage> language = ParseHeadingLanguage(LosslessUtf8FromUtf16(name));
    if (!language) {
        error = "unknown language '" + LosslessUtf8FromUtf16(name) + "' for " + std::string(option.name) + " (" +
                Choices(option) + ")";
        return false;
    }
    line.headingLanguage = *language;
    return true;
}

// The tail must be given in lower case, since only the text's letters are lowered.
bool EndsWithNoCase(std::u16string_view text, std::u16string_view tail) {
    if (text.size() < tail.size()) return false;
    const std::u16string_view end = text.substr(text.size() - tail.size());
    // Lowers A to Z alone: "D" is 0x44, and adding 0x20 gives 0x64, "d".
    return std::equal(end.begin(), end.end(), tail.begin(),
                      [](char16_t a, char16_t b) { return (a >= u'A' && a <= u'Z' ? a + (u'a' - u'A') : a) == b; });
}

// The kind that a one-extraction TARGET's name asks for.
TargetKind KindOfTargetName(std::u16string_view target) {
    // Only the end of the name counts: "a.docx.txt" is a text target, and so is "-".
    if (EndsWithNoCase(target, u".docx")) return TargetKind::Docx;
    if (EndsWithNoCase(target, u".odt")) return TargetKind::Odt;
    return TargetKind::Text;
}

// Formats of documents, pages and sheets that a TARGET's name may promise: a text
// written there would be no such file. ".wps" also keeps a swapped SOURCE and TARGET
// from writing over the document.
constexpr std::u16string_view kOtherFormats[] = {
    u".doc", u".docm", u".dot", u".dotx", u".epub", u".htm", u".html",  u".odp", u".ods",  u".pdf",
    u".ppt", u".pptx", u".ps",  u".rtf",  u".wps",  u".wpt", u".xhtml", u".xls", u".xlsx",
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
    // Text goes with either encoding and is in every build, so the checks below concern documents
    // only.
    if (line.to == TargetKind::Text) return true;
    const std::string kind(TargetExtension(line.to));
    // Asked before the encoding: in a build without documents, dropping --encoding would not help
    // the user.
    if (!kDocumentsBuilt) {
        error = "--to=" + kind + ": the documents (.docx, .odt) are not in this build";
        return false;
    }
    // Refused rather than ignored, so that nobody expects an encoding that the document would not
    // have.
    if (line.encodingGiven) {
        error = "--encoding does not apply to --to=" + kind + " (a document holds Unicode Mongolian)";
        return false;
    }
    return true;
}

bool SetOutFolder(const Option& option, const std::u16string& folder, CommandLine& line, std::string& error) {
    if (folder.empty()) {
        error = std::string(option.name) + " needs a folder";
        return false;
    }
    line.outFolder = folder;
    return true;
}

// Whether `argument` begins with the option name `name` (ASCII).
bool BeginsWithName(std::u16string_view argument, std::string_view name) {
    return argument.size() >= name.size() &&
           std::equal(name.begin(), name.end(), argument.begin(), [](char a, char16_t b) { return char16_t(a) == b; });
}

// The option that an argument spells, and the value written after its "=", if any.
struct SpelledOption {
    const Option* option = nullptr;
    std::optional<std::u16string> value;
};

SpelledOption FindOption(std::u16string_view argument) {
    const auto is = [argument](std::string_view name) {
        return !name.empty() && argument.size() == name.size() && BeginsWithName(argument, name);
    };
    for (const Option& option : kOptions) {
        if (is(option.name) || is(option.alias)) return {&option, std::nullopt};
        const std::size_t length = option.name.size();
        if (option.valueForm != ValueForm::None && argument.size() > length && argument[length] == u'=' &&
            BeginsWithName(argument, option.name)) {
            return {&option, std::u16string(argument.substr(length + 1))};
        }
    }
    return {};
}

using GivenOptions = std::bitset<std::size(kOptions)>;

// The first option of the batch form only that was given, in the table's order.
const Option* BatchOnlyGiven(const GivenOptions& given) {
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
        if (kOptions[i].batchOnly && given[i]) return &kOptions[i];
    }
    return nullptr;
}

// Applies one option to the line (a Required one comes with its value); false with
// `error` where the value is none that the option takes.
bool Apply(const Option& option, const std::optional<std::u16string>& value, CommandLine& line, std::string& error) {
    switch (option.id) {
        case OptionId::Mode: return SetMode(option, *value, line, error);
        case OptionId::Encoding: return SetEncoding(option, *value, line, error);
        case OptionId::Unicode: return SetUnicode(option, value, line, error);
        case OptionId::To: return SetTargetKind(option, *value, line, error);
        case OptionId::HeadingLanguage: return SetHeadingLanguage(option, *value, line, error);
        case OptionId::Out: return SetOutFolder(option, *value, line, error);
        case OptionId::Batch: line.batch = true; return true;
        case OptionId::Force: line.force = true; return true;
        case OptionId::EachDocument: line.eachDocument = true; return true;
        case OptionId::Json: line.json = true; return true;
        case OptionId::Help: line.showHelp = true; return true;
        case OptionId::Version: line.showVersion = true; return true;
        case OptionId::EndOfOptions: return true;  // the parse ends the options
    }
    return true;
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(const std::vector<std::u16string>& arguments, std::string& error) {
    CommandLine line;
    std::vector<std::u16string> paths;
    bool optionsEnded = false;
    GivenOptions given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string& argument = arguments[i];
        // An argument that begins with "-" is an option wherever it stands, until "--";
        // "" and "-" are paths, never options.
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == u'-';
        if (!isOption) {
            paths.push_back(argument);
            continue;
        }
        SpelledOption spelled = FindOption(argument);
        if (spelled.option == nullptr) {
            error = "unknown option '" + LosslessUtf8FromUtf16(argument) + "'";
            return std::nullopt;
        }
        const Option& option = *spelled.option;
        if (option.valueForm == ValueForm::Required && !spelled.value) {
            if (i + 1 >= arguments.size()) {
                error = std::string(option.name) + " needs a value";
                return std::nullopt;
            }
            spelled.value = arguments[++i];
        }
        if (!Apply(option, spelled.value, line, error)) return std::nullopt;
        // The first of --help and --version ends the parse: what follows is not looked at.
        if (line.showHelp || line.showVersion) return line;
        if (option.id == OptionId::EndOfOptions) optionsEnded = true;
        given.set(static_cast<std::size_t>(&option - kOptions));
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
    if (const Option* option = BatchOnlyGiven(given)) {
        error = std::string(option->name) + " works with --batch only";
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

// Carries the two paths only; how to extract is kept apart in the JobOptions. ExtractPlannedFile
// builds its request here too.
ExtractionRequest RequestFor(const std::u16string& source, const std::u16string& target) {
    ExtractionRequest request;
    request.sourcePath = source;
    request.targetPath = target;
    return request;
}

JobOptions OptionsFor(ExtractionMode mode, TargetEncoding encoding, UnicodeConversion unicode, TargetKind to) {
    JobOptions options;
    options.mode = mode;
    options.encoding = encoding;
    options.unicode = unicode;
    options.target = to;
    // Rescue mode reads the whole file: where it finds nothing, no target is written.
    // Format and character-range modes write what they find, as the dialog does.
    options.refuseNoText = mode == ExtractionMode::Rescue || mode == ExtractionMode::Auto;
    options.toolVersion = QANDOR_VERSION;
    return options;
}
