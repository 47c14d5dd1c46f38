// What the command line asks for, parsed from arguments already turned into UTF-16.
// Two forms: one extraction (SOURCE TARGET), or --batch over files and folders.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qandor/job.h"

struct CommandLine {
    bool showHelp = false;
    bool showVersion = false;  // --version
    // --mode; rescue mode by default, in both forms.
    qandor::ExtractionMode mode = qandor::ExtractionMode::Format;
    bool modeGiven = false;
    qandor::TargetEncoding encoding = qandor::TargetEncoding::Utf16LittleEndian;
    qandor::UnicodeConversion unicode;  // --unicode[=SPELLING]: Menksoft glyph codes to Unicode Mongolian
    bool encodingGiven = false;
    // --to, or for one extraction a TARGET ending in ".docx" or ".odt" (any letter
    // case) when --to is not given; an explicit --to wins over the TARGET's name.
    // Without --to, a TARGET named for another format (".pdf", ".doc", ...) is refused.
    qandor::TargetKind to = qandor::TargetKind::Text;
    bool toGiven = false;
    // --heading-language: of a document's heading over recovered text.
    qandor::HeadingLanguage headingLanguage = qandor::HeadingLanguage::Mongolian;

    // One extraction. A target of "-" is standard output.
    std::u16string source;
    std::u16string target;

    // --batch PATH...
    bool batch = false;
    std::vector<std::u16string> paths;
    std::optional<std::u16string> outFolder;  // --out DIR
    bool force = false;                       // overwrite existing targets
    bool eachDocument = false;                // a target for each document of a file that holds several
    bool json = false;                        // JSON lines instead of the summary
};

// Nothing when the arguments are not a valid use; `error` then says why.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::u16string>& arguments, std::string& error);

// Whether this build writes .docx and .odt (the ZIP packing, libzip, is linked).
extern const bool kDocumentsBuilt;

// The job that runs `mode` from source to target with the given encoding, converting
// the text to Unicode Mongolian when asked; or, for a document kind, that writes the
// .docx or .odt (the packing of this build, the program's version as the tool's).
qandor::ExtractionRequest RequestFor(const std::u16string& source, const std::u16string& target);
qandor::JobOptions OptionsFor(qandor::ExtractionMode mode, qandor::TargetEncoding encoding,
                              qandor::UnicodeConversion unicode, qandor::TargetKind to = qandor::TargetKind::Text);
