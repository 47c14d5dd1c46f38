// Whether bytes are one well-formed XML document, by expat: what the document writers'
// tests and fuzz target hold every part to.
#pragma once

#include <expat.h>

#include <string>
#include <string_view>

namespace qandor::testing {

// Empty when well-formed; expat's message and line otherwise.
inline std::string XmlError(std::string_view bytes) {
    XML_Parser parser = XML_ParserCreateNS("UTF-8", ' ');
    std::string error;
    if (XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_ERROR) {
        error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                std::to_string(XML_GetCurrentLineNumber(parser)) + " column " +
                std::to_string(XML_GetCurrentColumnNumber(parser));
    }
    XML_ParserFree(parser);
    return error;
}

}  // namespace qandor::testing
