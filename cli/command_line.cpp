#include "command_line.h"

#include "lossless_utf8.h"

const char kUsage[] =
    "Usage: qandor-extract [--mode=format|charset] SOURCE TARGET\n"
    "\n"
    "Rescues the text of a Mongolian WPS Office 2002 document (.wps) into TARGET,\n"
    "a UTF-16LE text file with a byte-order mark.\n"
    "\n"
    "  --mode=format   find the text-box, table and body-text regions by their markers\n"
    "                  and decode them (the default)\n"
    "  --mode=charset  keep every ASCII and Menksoft code unit at any offset\n"
    "  --mode MODE     the same as --mode=MODE\n"
    "  --help          show this text\n"
    "  --              end of options: the next two arguments are paths\n"
    "\n"
    "Exit status: 0 extracted, 1 refused (the message is on stderr), 2 bad usage,\n"
    "3 out of memory.\n";

namespace {

bool SetMode(const std::u16string& mode, CommandLine& line, std::string& error) {
    if (mode == u"format") {
        line.formatMode = true;
    } else if (mode == u"charset") {
        line.formatMode = false;
    } else {
        error = "unknown mode '" + LosslessUtf8FromUtf16(mode) + "' (format or charset)";
        return false;
    }
    return true;
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(const std::vector<std::u16string>& arguments,
                                            std::string& error) {
    CommandLine line;
    std::vector<std::u16string> paths;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string& argument = arguments[i];
        // Options come before the paths; "" and "-" are paths, never options.
        const bool isOption = !optionsEnded && paths.empty() && argument.size() > 1 &&
                              argument[0] == u'-';
        if (!isOption) {
            paths.push_back(argument);
        } else if (argument == u"--") {
            optionsEnded = true;
        } else if (argument == u"--help" || argument == u"-h") {
            line.showHelp = true;
            return line;
        } else if (argument.starts_with(u"--mode=")) {
            if (!SetMode(argument.substr(7), line, error)) return std::nullopt;
        } else if (argument == u"--mode") {
            if (i + 1 >= arguments.size()) {
                error = "--mode needs a value (format or charset)";
                return std::nullopt;
            }
            if (!SetMode(arguments[++i], line, error)) return std::nullopt;
        } else {
            error = "unknown option '" + LosslessUtf8FromUtf16(argument) + "'";
            return std::nullopt;
        }
    }
    if (paths.size() != 2) {
        error = paths.size() < 2 ? "SOURCE and TARGET are needed" : "too many arguments";
        return std::nullopt;
    }
    line.source = paths[0];
    line.target = paths[1];
    return line;
}
