// Office Open XML (WordprocessingML): the body in word/document.xml, the styles with
// the Mongolian font and language, the section laid out top to bottom with its lines
// running left to right (tbLrV), the settings of current Word (so that it opens the
// file without a compatibility mode), the title in docProps/core.xml and the tool in
// docProps/app.xml.
#include <algorithm>
#include <optional>
#include <string>

#include "document_parts/package_properties.h"
#include "document_parts/section_layout.h"
#include "document_parts/xml_text.h"
#include "qandor/document_parts.h"

namespace qandor {

namespace {

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The run and text that paragraph text is written into.
constexpr std::string_view kOpenRun = "<w:r><w:t xml:space=\"preserve\">";
// Must close exactly what kOpenRun opens: AppendRunText closes and reopens the run with this pair
// in the middle of a text.
constexpr std::string_view kCloseRun = "</w:t></w:r>";

// A table's borders: every edge and the lines between rows, a thin single line.
constexpr std::string_view kTableProperties =
    "<w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders>"
    "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
    "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
    "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
    "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
    "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
    "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
    "</w:tblBorders><w:tblLook w:val=\"0000\"/><w:tblCaption w:val=\"Table\"/></w:tblPr>"
    "<w:tblGrid><w:gridCol w:w=\"9638\"/></w:tblGrid>";

// A text box: one cell framed by a single border all round.
constexpr std::string_view kTextBoxTableProperties =
    "<w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders>"
    "<w:top w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"000000\"/>"
    "<w:left w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"000000\"/>"
    "<w:bottom w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"000000\"/>"
    "<w:right w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"000000\"/>"
    "</w:tblBorders><w:tblLook w:val=\"0000\"/><w:tblCaption w:val=\"TextBox\"/></w:tblPr>"
    "<w:tblGrid><w:gridCol w:w=\"9638\"/></w:tblGrid>";

// Writes the layout's blocks as WordprocessingML at the end of one string, which it shares with
// the streamer. It keeps no record of what is open, so the markup is well formed only if the calls
// come properly nested. The string, the count and the streamer are held by reference and must
// outlive it.
class DocxBody final : public LayoutWriter {
public:
    DocxBody(std::string& out, std::int64_t& replaced, PartStreamer& streamer)
        : out_(out), replaced_(replaced), streamer_(streamer) {}

    // A heading is a whole paragraph in one call, so it must not come between BeginParagraph and
    // EndParagraph. The style name has to match the styleId in StylesXml.
    void Heading(std::u16string_view text) override {
        out_ += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:outlineLvl w:val=\"0\"/></w:pPr>";
        out_ += kOpenRun;
        AppendRunText(text);
        out_ += kCloseRun;
        out_ += "</w:p>";
    }
    // Leaves a run and its text element open, so that any number of ParagraphText calls can add
    // bare text. EndParagraph closes them; a paragraph without text still gets one empty run.
    void BeginParagraph() override {
        out_ += "<w:p>";
        out_ += kOpenRun;
    }
    void ParagraphText(std::u16string_view text) override { AppendRunText(text); }
    void EndParagraph() override {
        out_ += kCloseRun;
        out_ += "</w:p>";
    }
    // A table's caption (tblCaption) tells a text box's frame from the table region.
    void BeginTable(TableRole role) override {
        out_ += "<w:tbl>";
        out_ += role == TableRole::TextBox ? kTextBoxTableProperties : kTableProperties;
    }
    // Row and cell open together because a row here has a single cell. The format wants a
    // paragraph in every cell, and nothing is added here to provide one: that rests on the caller
    // keeping LayoutWriter's rule. The width is in fiftieths of a percent, so 5000 is 100 percent.
    void BeginCell() override { out_ += "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"5000\" w:type=\"pct\"/></w:tcPr>"; }
    void EndCell() override { out_ += "</w:tc></w:tr>"; }
    // A paragraph behind each table keeps two tables apart and ends the body well.
    void EndTable() override { out_ += "</w:tbl><w:p/>"; }
    void PieceDone() override { streamer_.HandOn(); }

private:
    // Adds text inside the open run and adds the result of xml::AppendText to the replaced count.
    // For a unit passed to the callback, the run is closed, a run holding a tab or a line break is
    // written, and a new text run is opened. So a tab between "a" and "b" gives three runs: "a",
    // the tab, "b". The callback must leave a run open, as the text after it and the final
    // kCloseRun depend on that.
    void AppendRunText(std::u16string_view text) {
        replaced_ += xml::AppendText(out_, text, {.whitespace = true}, [this](char16_t unit) {
            out_ += kCloseRun;
            out_ += unit == u'\t' ? "<w:r><w:tab/></w:r>" : "<w:r><w:br/></w:r>";
            out_ += kOpenRun;
        });
    }

    std::string& out_;
    std::int64_t& replaced_;
    PartStreamer& streamer_;
};

// Builds the main part: the opening tags, the blocks that DocxBody writes, then the section
// properties, which the format wants last in the body. Gives no value when the layout ends without
// a count. By then result.replacedUnits may already have grown, because the body counts straight
// into it; the caller has to clear it.
std::optional<std::string> DocumentXml(std::u16string_view units, std::span<const Section> sections,
                                       const DocumentProperties& properties, const PieceGate& gate,
                                       DocumentParts& result) {
    std::string out;
    // A first guess that spares regrowth, not a limit: a unit takes at most 3 bytes in UTF-8, and
    // 4096 is left for markup. Escapes and many short paragraphs can need more, and the string
    // then grows.
    out.reserve(units.size() * 3 + 4096);
    out += kXmlDeclaration;
    out += "<w:document xmlns:w=\"";
    out += kMainNamespace;
    out += "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";
    // The streamer and the body both refer to this same string, so it has to stay the one being
    // written until the layout is done.
    PartStreamer streamer(out, gate);
    DocxBody body(out, result.replacedUnits, streamer);
    const std::optional<std::int64_t> converted =
        LayOutSections(units, sections, RecoveredHeading(properties.headings), body, gate);
    if (!converted) return std::nullopt;
    result.convertedUnits += *converted;
    result.streamedPart = "word/document.xml";
    // Read before the closing markup below is added, so that tail is not part of this count.
    result.streamedBytes = streamer.given();
    // A4, 2 cm margins; the lines run top to bottom and follow each other left to right.
    out +=
        "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
        "<w:pgMar w:top=\"1134\" w:right=\"1134\" w:bottom=\"1134\" w:left=\"1134\" w:header=\"567\" "
        "w:footer=\"567\" w:gutter=\"0\"/><w:textDirection w:val=\"tbLrV\"/></w:sectPr></w:body></w:document>";
    return out;
}

// The fonts and the language stand in the document defaults, so the body's runs need no properties
// of their own. Sizes are in half points: 24 is 12 pt for text, 32 is 16 pt for headings. The
// tables in the body name no style and so take their cell margins from the default table style,
// TableNormal. The font names go into attributes unescaped and must hold no XML special
// characters.
std::string StylesXml() {
    std::string out(kXmlDeclaration);
    out += "<w:styles xmlns:w=\"";
    out += kMainNamespace;
    out += "\"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"";
    out += package::kWindowsMongolianFont;
    out += "\" w:hAnsi=\"";
    out += package::kWindowsMongolianFont;
    out += "\" w:cs=\"";
    out += package::kWindowsMongolianFont;
    out += "\" w:eastAsia=\"";
    out += package::kLinuxMongolianFont;
    out +=
        "\"/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>"
        "<w:lang w:val=\"mn-Mong-CN\" w:eastAsia=\"mn-Mong-CN\" w:bidi=\"mn-Mong-CN\"/></w:rPr></w:rPrDefault>"
        "<w:pPrDefault><w:pPr><w:spacing w:after=\"120\"/></w:pPr></w:pPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/>"
        "</w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:uiPriority w:val=\"9\"/><w:qFormat/>"
        "<w:pPr><w:keepNext/><w:spacing w:before=\"240\" w:after=\"120\"/><w:outlineLvl w:val=\"0\"/></w:pPr>"
        "<w:rPr><w:b/><w:bCs/><w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/></w:rPr></w:style>"
        "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
        "<w:tblPr><w:tblCellMar><w:top w:w=\"57\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/>"
        "<w:bottom w:w=\"57\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr>"
        "</w:style></w:styles>";
    return out;
}

// Both fonts named, the Linux one as the other's alternative.
std::string FontTableXml() {
    // The names come from the same constants as in StylesXml, so the fonts declared here stay the
    // ones that the styles ask for.
    std::string out(kXmlDeclaration);
    out += "<w:fonts xmlns:w=\"";
    out += kMainNamespace;
    out += "\"><w:font w:name=\"";
    out += package::kWindowsMongolianFont;
    out += "\"><w:altName w:val=\"";
    out += package::kLinuxMongolianFont;
    out +=
        "\"/><w:charset w:val=\"00\"/><w:family w:val=\"auto\"/><w:pitch w:val=\"variable\"/></w:font><w:font "
        "w:name=\"";
    out += package::kLinuxMongolianFont;
    out += "\"><w:charset w:val=\"00\"/><w:family w:val=\"swiss\"/><w:pitch w:val=\"variable\"/></w:font></w:fonts>";
    return out;
}

// The title goes in as EscapedTitle returns it, with no further escaping here. The count is passed
// through, so that the title's replaced units can join those of the body.
std::string CorePropertiesXml(const DocumentProperties& properties, std::int64_t& replaced) {
    std::string out(kXmlDeclaration);
    out +=
        "<cp:coreProperties "
        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\">"
        "<dc:title>";
    out += package::EscapedTitle(properties, replaced);
    out += "</dc:title><dc:language>mn-Mong-CN</dc:language></cp:coreProperties>";
    return out;
}

// AppVersion takes the form major.minor, minor in four digits: "3.0.0" -> "3.0000".
std::string AppVersion(std::string_view version) {
    // Takes the digits whole or not at all: an empty string, more than `most` characters or any
    // non-digit gives an empty string. "4-rc" is therefore no number, not 4.
    const auto number = [](std::string_view digits, std::size_t most) {
        const bool valid = !digits.empty() && digits.size() <= most &&
                           digits.find_first_not_of("0123456789") == std::string_view::npos;
        return valid ? std::string(digits) : std::string();
    };
    // Without a dot, find gives npos, and min turns it into the length: the whole string is then
    // the major number.
    const std::size_t dot = std::min(version.find('.'), version.size());
    const std::string major = number(version.substr(0, dot), 2);
    // The start is clamped because substr throws beyond the end. For "7", dot is 1 and dot + 1
    // would be 2; clamped to 1, it leaves an empty rest, and the result is "7.0000".
    const std::string_view rest = version.substr(std::min(dot + 1, version.size()));
    // Ends at the second dot, so a patch number is dropped: "3.12.5" gives the minor "12" and in
    // the end "3.0012".
    const std::string minor = number(rest.substr(0, std::min(rest.find('.'), rest.size())), 4);
    // Also reached when the major number has more than two digits, as in "120.1". The minor number
    // is then ignored.
    if (major.empty()) return "1.0000";
    std::string appVersion = major;
    appVersion += '.';
    // An empty minor counts as one digit, for the single '0' added next: three zeros and one more
    // make "0000". The subtraction cannot wrap, since number lets at most four digits through.
    appVersion.append(4 - std::max<std::size_t>(minor.size(), 1), '0');
    appVersion += minor.empty() ? std::string(1, '0') : minor;
    return appVersion;
}

// The version needs no escaping, as AppVersion returns nothing but digits and one dot. The label
// is added just as ToolLabel returns it.
std::string AppPropertiesXml(const DocumentProperties& properties) {
    std::string out(kXmlDeclaration);
    out +=
        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
        "<Application>";
    out += package::ToolLabel(properties);
    out += "</Application><AppVersion>";
    out += AppVersion(properties.toolVersion);
    out += "</AppVersion></Properties>";
    return out;
}

// Gives the type of each part that MakeDocx adds. Relationship parts are covered by their
// extension; the others need an Override with the full name from the root, or they would count as
// plain application/xml. A new part needs its entry here, a relationship that leads to it and a
// place in MakeDocx.
constexpr std::string_view kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/word/settings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
    "<Override PartName=\"/word/fontTable.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" "
    "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "<Override PartName=\"/docProps/app.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/></Types>";

// Stored as _rels/.rels, so the targets are relative to the package root. A reader finds the main
// document through the officeDocument relationship, not through its file name.
constexpr std::string_view kPackageRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
    "Target=\"docProps/core.xml\"/>"
    "<Relationship Id=\"rId3\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
    "Target=\"docProps/app.xml\"/></Relationships>";

// Belongs to word/document.xml, so the targets are relative to word/: "styles.xml" means
// word/styles.xml. The body refers to none of these ids; they need only be unique within this
// list.
constexpr std::string_view kDocumentRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable\" "
    "Target=\"fontTable.xml\"/>"
    "<Relationship Id=\"rId3\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
    "Target=\"settings.xml\"/></Relationships>";

// compatibilityMode 15: Word 2013 and later, as current Word writes it.
constexpr std::string_view kSettings =
    "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:defaultTabStop w:val=\"720\"/><w:characterSpacingControl w:val=\"doNotCompress\"/>"
    "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
    "w:val=\"15\"/></w:compat></w:settings>";

// For the constant parts, which are stored without a declaration. The functions that build a part
// put it in themselves, and a second one would make the XML malformed.
std::string WithDeclaration(std::string_view xml) {
    std::string out(kXmlDeclaration);
    out += xml;
    return out;
}

}  // namespace

// Makes the body first, because it is the one step that can be stopped, and adds the fixed and
// small parts after it. A stopped result holds no parts.
DocumentParts MakeDocx(std::u16string_view units, std::span<const Section> sections,
                       const DocumentProperties& properties, const PieceGate& gate) {
    DocumentParts result;
    std::optional<std::string> document = DocumentXml(units, sections, properties, gate, result);
    if (!document) {
        result.stopped = true;
        // The body may have counted replaced units before it stopped; with no document to show for
        // them, both counts go back to zero.
        result.replacedUnits = result.convertedUnits = 0;
        return result;
    }
    // Runs only once the body is complete, and adds to the count that the body left.
    std::string core = CorePropertiesXml(properties, result.replacedUnits);
    result.parts.push_back({"[Content_Types].xml", WithDeclaration(kContentTypes)});
    result.parts.push_back({"_rels/.rels", WithDeclaration(kPackageRelationships)});
    // The name must stay equal to the streamedPart set in DocumentXml and to the names in the
    // content types and the package relationships.
    result.parts.push_back({"word/document.xml", std::move(*document)});
    result.parts.push_back({"word/_rels/document.xml.rels", WithDeclaration(kDocumentRelationships)});
    result.parts.push_back({"word/styles.xml", StylesXml()});
    result.parts.push_back({"word/settings.xml", WithDeclaration(kSettings)});
    result.parts.push_back({"word/fontTable.xml", FontTableXml()});
    result.parts.push_back({"docProps/core.xml", std::move(core)});
    result.parts.push_back({"docProps/app.xml", AppPropertiesXml(properties)});
    return result;
}

}  // namespace qandor
