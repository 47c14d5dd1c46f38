/*
 * Escapes UTF-8 byte by byte; multibyte sequences pass through unchecked, so the input must
 * already be valid.
 */
#include "document_parts/xml_text.h"

namespace qandor::xml {

void AppendUtf8Text(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            // Where char is signed, bytes from 0x80 up are negative; without the cast they would
            // be replaced as controls.
            default:
                // Controls XML cannot hold; the program's own strings have none.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                    out += "\xEF\xBF\xBD";
                } else {
                    out += c;
                }
        }
    }
}

}  // namespace qandor::xml
