// The options of qandor-extract, each defined once. The parser takes their names and
// values from here, the usage (--help) its synopsis and help lines; a test holds the man
// page, the bash completion and the README's synopsis to this table.
#pragma once

#include <span>
#include <string_view>

namespace cli {

// What the parser does with an option (command_line.cpp).
enum class OptionId {
    Mode,
    Encoding,
    Unicode,
    To,
    HeadingLanguage,
    Batch,
    Out,
    Force,
    EachDocument,
    Json,
    Help,
    Version,
    EndOfOptions,
};

// What follows an option's name.
enum class ValueForm {
    None,             // --force
    Required,         // --mode=V, or V as the next argument
    AfterEqualsOnly,  // --unicode alone, or --unicode=V: the argument after "--unicode" is a path
};

// The builds whose usage shows a help entry.
enum class ShownIn { EveryBuild, BuildsWithDocuments, BuildsWithoutDocuments };

// One entry of the usage's option list: "  " NAME FORM, padded, and the text.
struct HelpEntry {
    std::string_view form;  // what follows the name: "=format", " MODE", or nothing
    std::string_view text;  // its lines, each ended by "\n"
    ShownIn shownIn = ShownIn::EveryBuild;
};

struct Option {
    OptionId id;
    std::string_view name;
    std::string_view alias = {};  // another spelling of the option alone ("-h"), or empty
    ValueForm valueForm = ValueForm::None;
    // The values it takes, as messages, the man page and the completion list them; none
    // for a free value (a folder) or no value.
    std::span<const std::string_view> values = {};
    // Its item in the usage's synopsis lines, or empty where it stands in none.
    std::string_view synopsis = {};
    bool batchOnly = false;  // known to the --batch form only
    std::span<const HelpEntry> help = {};
};

inline constexpr std::string_view kModeValues[] = {"format", "charset", "auto", "rescue"};
inline constexpr std::string_view kEncodingValues[] = {"utf-16", "utf-8"};
inline constexpr std::string_view kSpellingValues[] = {"current", "legacy"};
inline constexpr std::string_view kKindValues[] = {"text", "docx", "odt"};
// The parse also takes the page's other tags of these languages, in any letter case
// (mn-Mong, mn-MN, zh-CN, ...: ParseHeadingLanguage); these are the ones it names.
inline constexpr std::string_view kLanguageValues[] = {"mn", "mn-Cyrl", "zh"};

inline constexpr HelpEntry kModeHelp[] = {
    {"=format",
     "find the text-box, table and body-text regions by their\n"
     "markers and decode them, as the dialog does by default\n"},
    {"=charset", "keep every ASCII and Menksoft code unit at any offset\n"},
    {"=rescue",
     "for damaged documents: the regions that format mode decodes\n"
     "and, in sections \"Recovered Text\" in file order, the text\n"
     "found as character cells everywhere else; an intact one\n"
     "gives exactly what format mode gives (the default). A file\n"
     "with no region and no text cell gets no target (exit 4)\n"},
    {"=auto", "the same as --mode=rescue\n"},
    {" MODE", "the same as --mode=MODE\n"},
};

inline constexpr HelpEntry kEncodingHelp[] = {
    {"=utf-16", "UTF-16LE with byte-order mark, as the dialog writes (default)\n"},
    {"=utf-8",
     "UTF-8 without byte-order mark; units that are no valid UTF-16\n"
     "(lone surrogates from damaged bytes) become U+FFFD\n"},
    {" E", "the same as --encoding=E\n"},
};

inline constexpr HelpEntry kUnicodeHelp[] = {
    {"",
     "convert the Menksoft glyph codes (U+E234..U+E34F) of the text\n"
     "to standard Unicode Mongolian, which any Mongolian font shows;\n"
     "all other text is kept; the report counts the units converted;\n"
     "spelled for today's fonts (Noto Sans Mongolian 3), which then\n"
     "draw each glyph's shape (--unicode=current is the same)\n"},
    {"=legacy", "the same, spelled for older fonts (Noto Sans Mongolian 2)\n"},
};

inline constexpr HelpEntry kToHelp[] = {
    {"=text", "write the text (the default)\n"},
    {"=docx",
     "write an editable Word document (.docx), --to=odt an OpenDocument\n"
     "Text (.odt): the text in Unicode Mongolian, laid out vertically,\n"
     "each table entry a table row; --encoding does not apply to them\n"
     "and --unicode is implied. A TARGET ending in \".docx\" or \".odt\"\n"
     "(any letter case) chooses the kind when --to is not given; a\n"
     "--to wins over the TARGET's name\n",
     ShownIn::BuildsWithDocuments},
    {"=docx|odt", "editable documents (.docx, .odt): not in this build\n", ShownIn::BuildsWithoutDocuments},
    {" KIND", "the same as --to=KIND\n"},
};

// A build without the documents takes the option too, and shows it not.
inline constexpr HelpEntry kHeadingLanguageHelp[] = {
    {"=mn|mn-Cyrl|zh",
     "the language of a document's one heading, over the text\n"
     "recovered outside its regions: traditional Mongolian (mn, the\n"
     "default), with Cyrillic Mongolian (mn-Cyrl) or Chinese (zh) beside\n",
     ShownIn::BuildsWithDocuments},
};

inline constexpr HelpEntry kBatchHelp[] = {{"", "extract every PATH, each target written whole or not at all\n"}};

inline constexpr HelpEntry kOutHelp[] = {
    {" DIR",
     "write the targets under DIR: a folder PATH's documents at\n"
     "their paths relative to it, a file PATH as DIR/name.txt\n"},
};

inline constexpr HelpEntry kForceHelp[] = {
    {"",
     "overwrite existing targets (never a source of the batch, nor\n"
     "anything that is no regular file)\n"},
};

inline constexpr HelpEntry kEachDocumentHelp[] = {
    {"",
     "in rescue mode, a file in which several documents are found\n"
     "gets a target for each instead of one: NAME.1.txt,\n"
     "NAME.2.txt, ... (.docx, .odt likewise), each holding the\n"
     "sections under that document's heading, the heading left out\n"},
};

inline constexpr HelpEntry kJsonHelp[] = {
    {"",
     "instead of the summary, one JSON object per file and line:\n"
     "source, target, status (extracted, skipped, failed or\n"
     "no-text), mode, regions, units, replaced,\n"
     "converted (with --unicode or a document only), fromRegions\n"
     "and recovered (in rescue mode only), message; and after the\n"
     "target, to (\"docx\" or \"odt\", for documents only)\n"},
};

inline constexpr HelpEntry kHelpHelp[] = {{"", "show this text\n"}};
inline constexpr HelpEntry kVersionHelp[] = {{"", "show the version\n"}};
inline constexpr HelpEntry kEndOfOptionsHelp[] = {{"", "end of options: the arguments after it are paths\n"}};

// In the order of the usage's option list and synopsis; the batch form's options in the
// order in which "works with --batch only" names the first one given.
inline constexpr Option kOptions[] = {
    {.id = OptionId::Mode,
     .name = "--mode",
     .valueForm = ValueForm::Required,
     .values = kModeValues,
     .synopsis = "[--mode=format|charset|auto|rescue]",
     .help = kModeHelp},
    {.id = OptionId::Encoding,
     .name = "--encoding",
     .valueForm = ValueForm::Required,
     .values = kEncodingValues,
     .synopsis = "[--encoding=E]",
     .help = kEncodingHelp},
    {.id = OptionId::Unicode,
     .name = "--unicode",
     .valueForm = ValueForm::AfterEqualsOnly,
     .values = kSpellingValues,
     .synopsis = "[--unicode[=legacy]]",
     .help = kUnicodeHelp},
    {.id = OptionId::To,
     .name = "--to",
     .valueForm = ValueForm::Required,
     .values = kKindValues,
     .synopsis = "[--to=text|docx|odt]",
     .help = kToHelp},
    {.id = OptionId::HeadingLanguage,
     .name = "--heading-language",
     .valueForm = ValueForm::Required,
     .values = kLanguageValues,
     .help = kHeadingLanguageHelp},
    // The batch form itself: its synopsis line ends in "--batch PATH...".
    {.id = OptionId::Batch, .name = "--batch", .help = kBatchHelp},
    {.id = OptionId::Out,
     .name = "--out",
     .valueForm = ValueForm::Required,
     .synopsis = "[--out DIR]",
     .batchOnly = true,
     .help = kOutHelp},
    {.id = OptionId::Force, .name = "--force", .synopsis = "[--force]", .batchOnly = true, .help = kForceHelp},
    {.id = OptionId::EachDocument,
     .name = "--each-document",
     .synopsis = "[--each-document]",
     .batchOnly = true,
     .help = kEachDocumentHelp},
    {.id = OptionId::Json, .name = "--json", .synopsis = "[--json]", .batchOnly = true, .help = kJsonHelp},
    {.id = OptionId::Help, .name = "--help", .alias = "-h", .help = kHelpHelp},
    {.id = OptionId::Version, .name = "--version", .help = kVersionHelp},
    {.id = OptionId::EndOfOptions, .name = "--", .help = kEndOfOptionsHelp},
};

}  // namespace cli
