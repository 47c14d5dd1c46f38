// What the result box shows until the first extraction replaces it.
#pragma once

#include <string>

std::u16string HelpText();
