// OpenDocument Text: the body in content.xml, the page laid out top to bottom with its
// lines running left to right (tb-lr) and the Mongolian font and language in
// styles.xml, the title and tool in meta.xml; the mimetype first, stored.
#include <optional>
#include <string>

#include "document_parts/package_properties.h"
#include "document_parts/section_layout.h"
#include "document_parts/xml_text.h"
#include "qandor/document_parts.h"

namespace qandor {

namespace {

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr std::string_view kMimeType = "application/vnd.oasis.opendocument.text";

constexpr std::string_view kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " office:version=\"1.3\"";

// One face with both Mongolian fonts, Windows' first, as a CSS font-family list
// (LibreOffice takes the second as the fallback), and one for Latin within Mongolian
// lines. LibreOffice 7.4 sets Latin (its Western script class) in vertical lines with
// the advances of the font named for it: where that font is missing or has no Latin,
// the substitute's glyphs overlap their neighbours. DejaVu Sans comes with LibreOffice
// on every system; its Latin is rotated with the line, as in Mongolian print.
std::string FontFaceDeclarations() {
    std::string out = "<office:font-face-decls><style:font-face style:name=\"Mongolian\" svg:font-family=\"'";
    out += package::kWindowsMongolianFont;
    out += "', '";
    out += package::kLinuxMongolianFont;
    out += "'\"/><style:font-face style:name=\"Latin\" svg:font-family=\"'DejaVu Sans'\"/></office:font-face-decls>";
    return out;
}

class OdtBody final : public LayoutWriter {
public:
    OdtBody(std::string& out, std::int64_t& replaced, PartStreamer& streamer)
        : out_(out), replaced_(replaced), streamer_(streamer) {}

    void Heading(std::u16string_view text) override {
        out_ += "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">";
        AppendParagraphText(text);
        out_ += "</text:h>";
    }
    void BeginParagraph() override { out_ += "<text:p text:style-name=\"Standard\">"; }
    void ParagraphText(std::u16string_view text) override { AppendParagraphText(text); }
    void EndParagraph() override { out_ += "</text:p>"; }
    // Text boxes and tables are numbered apart: TextBox1, TextBox2, ..., Table1.
    void BeginTable(TableRole role) override {
        out_ += "<table:table table:name=\"";
        out_ += role == TableRole::TextBox ? "TextBox" : "Table";
        out_ += std::to_string(role == TableRole::TextBox ? ++textBoxes_ : ++tables_);
        out_ += "\" table:style-name=\"Block\"><table:table-column table:style-name=\"BlockColumn\"/>";
    }
    void BeginCell() override {
        out_ += "<table:table-row><table:table-cell table:style-name=\"BlockCell\" office:value-type=\"string\">";
    }
    void EndCell() override { out_ += "</table:table-cell></table:table-row>"; }
    void EndTable() override { out_ += "</table:table>"; }
    void PieceDone() override { streamer_.HandOn(); }

private:
    // A space stands as itself behind a character; behind a space, an element or at the
    // paragraph's start (where OpenDocument would drop or merge it) it is text:s. What
    // was written last tells which: an element ends in '>' (an escaped '>' in ';').
    void AppendParagraphText(std::u16string_view text) {
        replaced_ += xml::AppendText(out_, text, {.whitespace = true, .space = true}, [this](char16_t unit) {
            if (unit == u' ') {
                out_ += out_.back() == '>' || out_.back() == ' ' ? "<text:s/>" : " ";
            } else {
                out_ += unit == u'\t' ? "<text:tab/>" : "<text:line-break/>";
            }
        });
    }

    std::string& out_;
    std::int64_t& replaced_;
    int tables_ = 0;
    int textBoxes_ = 0;
    PartStreamer& streamer_;
};

std::optional<std::string> ContentXml(std::u16string_view units, std::span<const Section> sections,
                                      const DocumentProperties& properties, const PieceGate& gate,
                                      DocumentParts& result) {
    std::string out;
    out.reserve(units.size() * 3 + 4096);
    out += kXmlDeclaration;
    out += "<office:document-content";
    out += kNamespaces;
    out += '>';
    out += FontFaceDeclarations();
    out +=
        "<office:automatic-styles>"
        "<style:style style:name=\"Block\" style:family=\"table\">"
        "<style:table-properties style:width=\"17cm\" table:align=\"margins\" fo:margin-top=\"0.2cm\" "
        "fo:margin-bottom=\"0.2cm\"/></style:style>"
        "<style:style style:name=\"BlockColumn\" style:family=\"table-column\">"
        "<style:table-column-properties style:column-width=\"17cm\"/></style:style>"
        "<style:style style:name=\"BlockCell\" style:family=\"table-cell\">"
        "<style:table-cell-properties fo:padding=\"0.1cm\" fo:border=\"0.5pt solid #000000\"/></style:style>"
        "</office:automatic-styles><office:body><office:text>";
    PartStreamer streamer(out, gate);
    OdtBody body(out, result.replacedUnits, streamer);
    const std::optional<std::int64_t> converted =
        LayOutSections(units, sections, RecoveredHeading(properties.headings), body, gate);
    if (!converted) return std::nullopt;
    result.convertedUnits += *converted;
    result.streamedPart = "content.xml";
    result.streamedBytes = streamer.given();
    out += "</office:text></office:body></office:document-content>";
    return out;
}

// Mongolian in Mongolian script, for every script class LibreOffice keeps apart (it
// counts Mongolian among the complex scripts); Latin in the Latin face.
constexpr std::string_view kMongolianTextProperties =
    "<style:text-properties style:font-name=\"Latin\" style:font-name-asian=\"Mongolian\" "
    "style:font-name-complex=\"Mongolian\" fo:font-size=\"12pt\" style:font-size-asian=\"12pt\" "
    "style:font-size-complex=\"12pt\" fo:language=\"mn\" fo:script=\"Mong\" fo:country=\"CN\" "
    "style:language-asian=\"mn\" style:script-asian=\"Mong\" style:country-asian=\"CN\" "
    "style:language-complex=\"mn\" style:script-complex=\"Mong\" style:country-complex=\"CN\"/>";

std::string StylesXml() {
    std::string out(kXmlDeclaration);
    out += "<office:document-styles";
    out += kNamespaces;
    out += '>';
    out += FontFaceDeclarations();
    out += "<office:styles><style:default-style style:family=\"paragraph\">";
    out += kMongolianTextProperties;
    out +=
        "</style:default-style>"
        "<style:style style:name=\"Standard\" style:family=\"paragraph\" style:class=\"text\">"
        "<style:paragraph-properties fo:margin-bottom=\"0.2cm\"/></style:style>"
        "<style:style style:name=\"Heading_20_1\" style:display-name=\"Heading 1\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Standard\" style:next-style-name=\"Standard\" style:default-outline-level=\"1\" "
        "style:class=\"text\"><style:paragraph-properties fo:margin-top=\"0.4cm\" fo:margin-bottom=\"0.2cm\" "
        "fo:keep-with-next=\"always\"/><style:text-properties fo:font-size=\"16pt\" fo:font-weight=\"bold\" "
        "style:font-size-asian=\"16pt\" style:font-weight-asian=\"bold\" style:font-size-complex=\"16pt\" "
        "style:font-weight-complex=\"bold\"/></style:style></office:styles>"
        "<office:automatic-styles><style:page-layout style:name=\"Page\">"
        "<style:page-layout-properties fo:page-width=\"21cm\" fo:page-height=\"29.7cm\" fo:margin-top=\"2cm\" "
        "fo:margin-bottom=\"2cm\" fo:margin-left=\"2cm\" fo:margin-right=\"2cm\" style:writing-mode=\"tb-lr\"/>"
        "</style:page-layout></office:automatic-styles>"
        "<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"Page\"/>"
        "</office:master-styles></office:document-styles>";
    return out;
}

std::string MetaXml(const DocumentProperties& properties, std::int64_t& replaced) {
    std::string out(kXmlDeclaration);
    out +=
        "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.3\"><office:meta><meta:generator>";
    xml::AppendUtf8Text(out, properties.toolName);
    if (!properties.toolVersion.empty()) {
        out += '/';
        xml::AppendUtf8Text(out, properties.toolVersion);
    }
    out += "</meta:generator><dc:title>";
    out += package::EscapedTitle(properties, replaced);
    out += "</dc:title><dc:language>mn-Mong-CN</dc:language></office:meta></office:document-meta>";
    return out;
}

constexpr std::string_view kManifest =
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.3\">"
    "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
    "</manifest:manifest>";

}  // namespace

DocumentParts MakeOdt(std::u16string_view units, std::span<const Section> sections,
                      const DocumentProperties& properties, const PieceGate& gate) {
    DocumentParts result;
    std::optional<std::string> content = ContentXml(units, sections, properties, gate, result);
    if (!content) {
        result.stopped = true;
        result.replacedUnits = result.convertedUnits = 0;
        return result;
    }
    std::string meta = MetaXml(properties, result.replacedUnits);
    std::string manifest(kXmlDeclaration);
    manifest += kManifest;
    result.parts.push_back({"mimetype", std::string(kMimeType), false});
    result.parts.push_back({"META-INF/manifest.xml", std::move(manifest)});
    result.parts.push_back({"content.xml", std::move(*content)});
    result.parts.push_back({"styles.xml", StylesXml()});
    result.parts.push_back({"meta.xml", std::move(meta)});
    return result;
}

}  // namespace qandor
