/*
 * Translates the blank-separated test notation into document bytes or UTF-16 units, and units back
 * into notation. Fixture and Units both split their input with Tokens, then pick a meaning by the
 * shape of each token, with a number as the last resort. Describe goes the other way, so that a
 * failed comparison reads like the expected line.
 */
#include "wps_fixture.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace {

// Shifts the lowest byte out first, so 0x1234 is stored as 34 12 00 00 whatever the byte order of
// the host.
void AppendCell(std::vector<std::uint8_t>& bytes, std::uint32_t cell) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(cell >> (8 * i)));
}

void AppendBytes(std::vector<std::uint8_t>& bytes, std::initializer_list<std::uint8_t> list) {
    bytes.insert(bytes.end(), list);
}

std::vector<std::string> Tokens(std::string_view notation) {
    std::vector<std::string> tokens;
    std::istringstream stream{std::string(notation)};
    std::string token;
    while (stream >> token) {
        // A <..> group may hold blanks: gather it whole.
        if (token.front() == '<') {
            while (token.back() != '>') {
                std::string more;
                if (!(stream >> more)) throw std::invalid_argument("unclosed <");
                // "<41 0E>" arrives as "<41" and "0E>" and is joined again with one blank.
                token += " " + more;
            }
        }
        tokens.push_back(token);
    }
    return tokens;
}

}  // namespace

std::vector<std::uint8_t> Fixture(std::string_view notation) {
    std::vector<std::uint8_t> bytes;
    for (const std::string& token : Tokens(notation)) {
        if (token == "T") {
            AppendBytes(bytes, {0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00});
        } else if (token == "P") {
            AppendCell(bytes, 13), AppendCell(bytes, 0);
        } else if (token == "F") {
            AppendCell(bytes, 0xFFFFFFFF);
        } else if (token == "Z") {
            AppendBytes(bytes, {0x50, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00});
        } else if (token == "R") {
            for (std::uint32_t cell : {2, 0, 0, 2, 0, 0}) AppendCell(bytes, cell);
        } else if (token.size() == 3 && token.front() == '\'' && token.back() == '\'') {
            // Without the cast through unsigned char, a byte above 0x7F could be sign-extended and
            // fill the upper three bytes of the cell.
            AppendCell(bytes, static_cast<unsigned char>(token[1]));
        } else if (token.front() == '"' && token.back() == '"' && token.size() >= 2) {
            bytes.insert(bytes.end(), token.begin() + 1, token.end() - 1);
        } else if (token.front() == '<') {
            // Drops both brackets, so "<41 0E>" is read as "41 0E" and gives the bytes 0x41 and
            // 0x0E.
            std::istringstream hex(token.substr(1, token.size() - 2));
            unsigned value = 0;
            while (hex >> std::hex >> value) bytes.push_back(static_cast<std::uint8_t>(value));
        } else if (token.starts_with("zeros:")) {
            bytes.resize(bytes.size() + std::stoul(token.substr(6)), 0);
        } else {
            // Base 0 accepts decimal and 0x numbers, but reads a leading zero as octal: "010" is
            // 8. A token that is no number makes stoul throw.
            AppendCell(bytes, static_cast<std::uint32_t>(std::stoul(token, nullptr, 0)));
        }
    }
    return bytes;
}

std::u16string Units(std::string_view notation) {
    std::u16string units;
    for (const std::string& token : Tokens(notation)) {
        if (token == "CR") {
            units += u'\r';
        } else if (token == "LF") {
            units += u'\n';
        } else if (token.size() == 1) {
            // A lone digit is a character here: "7" gives the unit 0x0037, not 0x0007.
            units += static_cast<char16_t>(token[0]);
        } else {
            units += static_cast<char16_t>(std::stoul(token, nullptr, 0));
        }
    }
    return units;
}

std::vector<std::uint8_t> WithSlack(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> buffer = bytes;
    buffer.resize(bytes.size() + 8, 0);
    return buffer;
}

std::string Describe(std::u16string_view units) {
    std::string text;
    for (char16_t unit : units) {
        if (!text.empty()) text += ' ';
        if (unit == u'\r') {
            text += "CR";
        } else if (unit == u'\n') {
            text += "LF";
        } else if (unit > 0x20 && unit < 0x7F) {
            // The blank is outside this range and prints as 0x0020, because a bare one would be
            // lost among the separators.
            text += static_cast<char>(unit);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(unit));
            text += hex;
        }
    }
    return text;
}
