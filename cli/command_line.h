// What the command line asks for, parsed from arguments already turned into UTF-16.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    bool showHelp = false;
    bool formatMode = true;  // --mode=format (the default) or --mode=charset
    std::u16string source;
    std::u16string target;
};

// Nothing when the arguments are not a valid use; `error` then says why.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::u16string>& arguments,
                                            std::string& error);

extern const char kUsage[];
