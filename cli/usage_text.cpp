/*
 * Assembles the help text in a fixed order: two wrapped synopsis lines, the description, the
 * option list, the closing notes. Synopsis and list are both drawn from kOptions in table order,
 * so an option added there appears in both without a change here, while the prose around them is
 * fixed. The build's document support decides only which help entries are listed; the rest is the
 * same for either build. Nothing is printed or kept between calls: each helper returns a string
 * that is appended to the result.
 */
#include "usage_text.h"

#include <string_view>
#include <vector>

#include "option_table.h"

using namespace cli;

namespace {

// The synopsis wraps where the usage's widest lines end.
constexpr std::size_t kSynopsisWidth = 86;
constexpr std::string_view kFirstSynopsis = "Usage: qandor-extract ";
// Exactly as long as kFirstSynopsis (22 characters), so the items of both forms begin in the same
// column.
constexpr std::string_view kOtherSynopsis = "       qandor-extract ";
// The option list: each entry's text begins in this column, below its name where the
// name and its form leave less than one space before it.
constexpr std::size_t kTextColumn = 20;
constexpr std::string_view kEntryIndent = "  ";

// The empty lines at its start and end set it apart from the synopsis above and the option list
// below.
constexpr std::string_view kDescription =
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
    "\n";

// Plain text that nothing here checks: a change to an exit status or a signal's handling has to be
// made in these lines too.
constexpr std::string_view kClosing =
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

// One synopsis line: the program, then the items, wrapped below the first.
std::string SynopsisLine(std::string_view start, const std::vector<std::string_view>& items) {
    std::string text(start);
    std::size_t lineStart = 0;
    bool first = true;
    for (const std::string_view item : items) {
        // The 1 is the space before the item. On a line of 70 characters an item of 15 still fits
        // (70 + 1 + 15 = 86), one of 16 wraps. An item is never broken, so one too wide for a line
        // of its own runs past the width.
        if (!first && text.size() - lineStart + 1 + item.size() > kSynopsisWidth) {
            text += "\n";
            // Taken after the line break and before the indent, so the indent counts towards the
            // new line's width.
            lineStart = text.size();
            text.append(start.size(), ' ');
        } else if (!first) {
            text += " ";
        }
        text += item;
        first = false;
    }
    return text + "\n";
}

// The two forms: one extraction, and the batch, which also takes the options known to it only.
std::string Synopsis() {
    std::vector<std::string_view> oneFile;
    std::vector<std::string_view> batch;
    for (const Option& option : kOptions) {
        // An option without a synopsis text is left out of both forms, but its help entries are
        // still listed.
        if (option.synopsis.empty()) continue;
        if (!option.batchOnly) oneFile.push_back(option.synopsis);
        batch.push_back(option.synopsis);
    }
    oneFile.insert(oneFile.end(), {"SOURCE", "TARGET"});
    batch.push_back("--batch PATH...");
    return SynopsisLine(kFirstSynopsis, oneFile) + SynopsisLine(kOtherSynopsis, batch);
}

bool Shown(const HelpEntry& entry, bool documentsBuilt) {
    switch (entry.shownIn) {
        case ShownIn::BuildsWithDocuments: return documentsBuilt;
        case ShownIn::BuildsWithoutDocuments: return !documentsBuilt;
        // Leaves the switch for the return of true below, which also keeps the function from
        // ending without a value.
        case ShownIn::EveryBuild: break;
    }
    return true;
}

std::string HelpLines(const Option& option, const HelpEntry& entry) {
    std::string text(kEntryIndent);
    text += option.name;
    text += entry.form;
    // With its indent, a name and form of 19 characters gets one space and the text beside it; at
    // 20 the text moves to the next line.
    if (text.size() < kTextColumn) {
        text.append(kTextColumn - text.size(), ' ');
    } else {
        text += "\n";
        text.append(kTextColumn, ' ');
    }
    // Every line after the first begins in the text's column too.
    for (std::size_t start = 0; start < entry.text.size();) {
        const std::size_t lineEnd = entry.text.find('\n', start);
        // The line break stays with its line, so a text that ends in one leaves no indented empty
        // line behind it. None is added where it is missing: the next entry would then go on in
        // the same line.
        const std::size_t end = lineEnd == std::string_view::npos ? entry.text.size() : lineEnd + 1;
        if (start != 0) text.append(kTextColumn, ' ');
        text += entry.text.substr(start, end - start);
        start = end;
    }
    return text;
}

}  // namespace

std::string UsageText(bool documentsBuilt) {
    std::string text = Synopsis();
    text += kDescription;
    for (const Option& option : kOptions) {
        for (const HelpEntry& entry : option.help) {
            if (Shown(entry, documentsBuilt)) text += HelpLines(option, entry);
        }
    }
    text += kClosing;
    return text;
}
