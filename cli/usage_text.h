// What `qandor-extract --help` prints: the synopsis and option list from the option
// table (option_table.h) around the fixed description.
#pragma once

#include <string>

// The usage of a build that packs documents (.docx, .odt) or of one without them.
std::string UsageText(bool documentsBuilt);
