/*
 * Builds property strings already escaped for XML, so they go into a part as they are: a second
 * escaping would turn &amp; into &amp;amp;.
 */
#include "document_parts/package_properties.h"

#include "document_parts/xml_text.h"

namespace qandor::package {

std::string ToolLabel(const DocumentProperties& properties) {
    std::string label;
    xml::AppendUtf8Text(label, properties.toolName);
    // Without a version the label is the bare name, with no trailing space.
    if (!properties.toolVersion.empty()) {
        label += ' ';
        xml::AppendUtf8Text(label, properties.toolVersion);
    }
    return label;
}

std::string EscapedTitle(const DocumentProperties& properties, std::int64_t& replaced) {
    std::string title;
    replaced += xml::AppendText(title, properties.title);
    return title;
}

}  // namespace qandor::package
