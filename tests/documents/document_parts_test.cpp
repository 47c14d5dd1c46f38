// The .docx and .odt parts of rescued documents made up here: every part well-formed to
// expat, and read back through expat, the blocks each format holds (headings,
// paragraphs, table rows, framed text boxes) with the text as --unicode converts it.
#include <expat.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "document_parts/section_layout.h"
#include "document_parts/xml_text.h"
#include "format/format_mode.h"
#include "qandor/document_parts.h"
#include "text/menksoft_to_unicode.h"
#include "well_formed_xml.h"

namespace qandor {
namespace {

// Builds a mode's output the way the modes write it: banner, heading, text.
class DocumentBuilder {
public:
    // Offsets are taken before and after each append, so whole covers banner, heading and text,
    // while text starts behind the heading. With an empty heading no banner is written either, and
    // whole and text are the same range. The reference returned points into the vector and holds
    // only until the next Add.
    Section& Add(SectionKind kind, std::u16string_view heading, std::u16string_view text) {
        Section section;
        section.kind = kind;
        section.whole.begin = Here();
        if (!heading.empty()) {
            units += kSectionBanner;
            units += heading;
        }
        section.text.begin = Here();
        units += text;
        section.text.end = section.whole.end = Here();
        sections.push_back(section);
        return sections.back();
    }
    // Entries at the given units of the last section's text.
    void Entries(std::initializer_list<std::u16string_view> entries) {
        // Needs an Add before it, since it works on the last section. The offsets stored count
        // from the start of units, not from the start of the section's text.
        Section& section = sections.back();
        std::u16string_view text(units);
        // The search starts at the section's text, so an entry cannot match inside a heading or an
        // earlier section.
        std::size_t from = static_cast<std::size_t>(section.text.begin);
        for (std::u16string_view entry : entries) {
            const std::size_t at = text.find(entry, from);
            // A fatal assertion leaves only this function: the test goes on with the entries found
            // so far, already marked as failed.
            ASSERT_NE(at, std::u16string_view::npos);
            section.entries.push_back({static_cast<std::int32_t>(at), static_cast<std::int32_t>(at + entry.size())});
            // Going on behind the entry just found lets equal entries match one after the other;
            // it also means entries must be listed in the order of the text.
            from = at + entry.size();
        }
    }
    std::int32_t Here() const { return static_cast<std::int32_t>(units.size()); }

    std::u16string units;
    std::vector<Section> sections;
};

// Turns expected text into UTF-8 through the same xml::AppendText the parts are tested with, then
// takes its escaping back, because the text it is compared with has been through expat.
std::string Utf8(std::u16string_view text) {
    std::string out;
    xml::AppendText(out, text);
    // Read back by expat, the escapes are characters again.
    for (auto [escape, c] :
         {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}}) {
        // After a replacement at stands on the character put in, and ++at steps past it, so that
        // character is not part of another match in the same pass.
        for (std::size_t at = 0; (at = out.find(escape, at)) != std::string::npos; ++at)
            out.replace(at, strlen(escape), c);
    }
    return out;
}

// The blocks of a document read back with expat: "h:TEXT", "p:TEXT", "table", "cell",
// "/cell", "/table"; tabs and line breaks as \t and \n, kept spaces as spaces.
struct ReadBack {
    std::vector<std::string> blocks;
    // The key is the local names of element and attribute joined by "@", as in "lang@val".
    // Elements that share a local name share the key, so a check sees the last of them in the
    // part.
    std::map<std::string, std::string> attributes;  // local name -> last value seen
    std::string text;                               // character data of the current block
};

// Rebuilds the block list from expat's events. The docx flag picks the element names to listen
// for; the current paragraph's text gathers in result_.text and becomes a block when the paragraph
// closes. One reader serves one Read, because the result is moved out.
class BlockReader {
public:
    explicit BlockReader(bool docx) : docx_(docx) {}

    ReadBack Read(const std::string& xml) {
        // With namespaces on, expat hands over names as the namespace URI, the separator given
        // here (a space) and the local name; Local relies on that space.
        XML_Parser parser = XML_ParserCreateNS("UTF-8", ' ');
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Start, &End);
        XML_SetCharacterDataHandler(parser, &Characters);
        // The last argument says that this buffer is the whole document, so an unclosed element is
        // an error too. The check is not fatal: the parser is still freed and the blocks read
        // until then are returned.
        EXPECT_EQ(XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1), XML_STATUS_OK);
        XML_ParserFree(parser);
        return std::move(result_);
    }

private:
    static std::string Local(const XML_Char* name) {
        std::string_view full(name);
        // A name without a namespace has no space: find gives npos, npos + 1 wraps to 0, and the
        // whole name is kept. Attributes written without a prefix arrive that way.
        return std::string(full.substr(full.find(' ') + 1));
    }
    static void Start(void* self, const XML_Char* name, const XML_Char** attributes) {
        auto& r = *static_cast<BlockReader*>(self);
        const std::string local = Local(name);
        std::map<std::string, std::string> attrs;
        // Expat passes attributes as name, value, name, value, closed by a null pointer, hence the
        // step of two.
        for (int i = 0; attributes[i]; i += 2) attrs[Local(attributes[i])] = attributes[i + 1];
        for (auto& [k, v] : attrs) r.result_.attributes[local + "@" + k] = v;
        r.OnStart(local, attrs);
    }
    static void End(void* self, const XML_Char* name) { static_cast<BlockReader*>(self)->OnEnd(Local(name)); }
    static void Characters(void* self, const XML_Char* text, int length) {
        auto& r = *static_cast<BlockReader*>(self);
        // Expat may deliver one run of text in several calls, so the pieces are appended. Text
        // outside a text element, such as white space between tags, is dropped.
        if (r.inText_) r.result_.text.append(text, static_cast<std::size_t>(length));
    }

    void OnStart(const std::string& name, std::map<std::string, std::string>& attrs) {
        auto& blocks = result_.blocks;
        if (docx_) {
            // The style arrives inside the paragraph, after this start event, so heading_ is
            // cleared here; otherwise a plain paragraph behind a heading would count as a heading.
            // The comma keeps both steps under the one if.
            if (name == "p") heading_ = false, result_.text.clear();
            // A style without a val attribute gives an empty string here, and so no heading.
            if (name == "pStyle") heading_ = attrs["val"] == "Heading1";
            if (name == "t") inText_ = true;
            if (name == "tab") result_.text += '\t';
            if (name == "br") result_.text += '\n';
            if (name == "tbl") blocks.push_back("table");
            if (name == "tc") blocks.push_back("cell");
        } else {
            // In an .odt the characters stand directly in the paragraph or heading, so text is
            // taken from its start to its end, not per run as in a .docx.
            if (name == "p" || name == "h") inText_ = true, result_.text.clear();
            // A text:s without a count stands for one space; with c="2" two spaces are appended.
            if (name == "s") result_.text.append(attrs.count("c") ? std::stoul(attrs["c"]) : 1, ' ');
            if (name == "tab") result_.text += '\t';
            if (name == "line-break") result_.text += '\n';
            if (name == "table") blocks.push_back("table");
            if (name == "table-cell") blocks.push_back("cell");
        }
    }
    // A paragraph is pushed when it closes, with its text complete, so it lands between the "cell"
    // and "/cell" around it. In a .docx an empty paragraph is left out only directly behind
    // "/table"; one that opens a cell, as in TextBoxFramed, still gives "p:".
    void OnEnd(const std::string& name) {
        auto& blocks = result_.blocks;
        if (docx_) {
            if (name == "t") inText_ = false;
            // The empty paragraph that stands behind each table in a .docx.
            if (name == "p" && !(result_.text.empty() && !blocks.empty() && blocks.back() == "/table"))
                blocks.push_back((heading_ ? "h:" : "p:") + result_.text);
            if (name == "tbl") blocks.push_back("/table");
            if (name == "tc") blocks.push_back("/cell");
        } else {
            if (name == "p" || name == "h")
                inText_ = false, blocks.push_back((name == "h" ? "h:" : "p:") + result_.text);
            if (name == "table") blocks.push_back("/table");
            if (name == "table-cell") blocks.push_back("/cell");
        }
    }

    bool docx_;
    // Used for .docx only, where a heading is a paragraph with a style; an .odt has an element of
    // its own for it.
    bool heading_ = false;
    bool inText_ = false;
    ReadBack result_;
};

// The reference points into parts, which must outlive it. A part that is not there fails the test
// without stopping it, and the static empty string keeps the returned reference valid.
const std::string& PartBytes(const DocumentParts& parts, std::string_view name) {
    for (const DocumentPart& part : parts.parts)
        if (part.name == name) return part.bytes;
    ADD_FAILURE() << "no part " << name;
    static const std::string none;
    return none;
}

void ExpectWellFormed(const DocumentParts& parts) {
    for (const DocumentPart& part : parts.parts) {
        // This part is a bare media type string, not XML.
        if (part.name == "mimetype") continue;
        EXPECT_EQ(testing::XmlError(part.bytes), "") << part.name;
    }
}

// The title holds letters outside ASCII and the characters XML must escape, so the title checks
// below cover encoding and escaping together.
const DocumentProperties kProperties{u"d\u00E9j\u00E0 <vu> & \"x\".wps", "Qandor", "3.0.0"};

// One input with the blocks expected from it. The same list must come out of the .docx and the
// .odt; replaced is the number of units that cannot stand in XML and are exchanged.
struct LayoutCase {
    const char* name;
    std::function<void(DocumentBuilder&)> build;
    std::vector<std::string> blocks;
    std::int64_t replaced = 0;
};

// Menksoft glyphs: a word of three, as --unicode converts it.
const std::u16string kWord = u"\uE2F1\uE27A\uE2EB";
// Taken from the converter itself, so these cases test how text is laid out in blocks, not which
// glyph becomes which letter.
const std::string kWordUnicode = Utf8(ConvertMenksoftToUnicode(kWord));
const std::string kRecovered = "h:" + Utf8(RecoveredHeading(HeadingLanguage::Mongolian));

std::vector<LayoutCase> LayoutCases() {
    return {
        {"BodyParagraphsWithoutTheBanner",
         [](DocumentBuilder& b) {
             // A CR LF ends a paragraph: the two in a row give one empty "p:", and the last one
             // opens no further paragraph.
             b.Add(SectionKind::BodyText, u"Menk WPS2002 Text:\n ", kWord + u" one\r\ntwo\r\n\r\nthree\r\n");
         },
         {"p:" + kWordUnicode + " one", "p:two", "p:", "p:three"}},
        {"TableEntries",
         [](DocumentBuilder& b) {
             b.Add(SectionKind::Table, u"Menk WPS2002 Table:\n ", u"a1\r\n" + kWord + u"\r\nb\r\nlast\r\n");
             // Each entry becomes a cell. The second holds a CR LF of its own and so gives two
             // paragraphs in one cell; the CR LF between entries gives none.
             b.Entries({u"a1", kWord + u"\r\nb", u"last"});
         },
         {"table", "cell", "p:a1", "/cell", "cell", "p:" + kWordUnicode, "p:b", "/cell", "cell", "p:last", "/cell",
          "/table"}},
        {"TextBoxFramed",
         [](DocumentBuilder& b) {
             // A box without entries is framed as a whole, as a table of one cell. Its leading CR
             // LF gives the empty first paragraph.
             b.Add(SectionKind::TextBox, u"Menk WPS2002 Text Box:\n ", u"\r\nbox\ttab\r\n");
             b.Add(SectionKind::BodyText, u"Menk WPS2002 Text:\n ", u"body");
         },
         {"table", "cell", "p:", "p:box\ttab", "/cell", "/table", "p:body"}},
        {"EachTextBoxAFrameBeforeTheBody",
         [](DocumentBuilder& b) {
             // The body is added first but expected last: the order comes from the kind of
             // section, not from its place in the list.
             b.Add(SectionKind::BodyText, u"Menk WPS2002 Text:\n ", u"body");
             b.Add(SectionKind::TextBox, u"Menk WPS2002 Text Box:\n ", u"\r\none\r\ntwo\r\nthree");
             b.Entries({u"\r\none\r\n", u"two\r\n", u"three"});
         },
         {"table", "cell", "p:", "p:one", "/cell", "/table", "table", "cell", "p:two", "/cell", "/table", "table",
          "cell", "p:three", "/cell", "/table", "p:body"}},
        {"RecoveredLastUnderOneHeading",
         [](DocumentBuilder& b) {
             b.Add(SectionKind::Recovered, u"Menk WPS2002 Recovered Text:\n ", u"r1");
             b.Add(SectionKind::BodyText, u"Menk WPS2002 Text:\n ", u"body");
             // Only a line break and a space: this section must leave no block behind, not even an
             // empty paragraph.
             b.Add(SectionKind::Recovered, u"Menk WPS2002 Recovered Text:\n ", u"\r\n ");
             b.Add(SectionKind::Recovered, u"Menk WPS2002 Recovered Text:\n ", u"r2\r\n");
         },
         {"p:body", kRecovered, "p:r1", "p:r2"}},
        {"NoRegion",
         [](DocumentBuilder& b) { b.Add(SectionKind::RawBytes, u"", u"raw\r\nbytes\nline\r"); },
         {"p:raw", "p:bytes\nline\n"}},
        {"InvalidCharacters",
         [](DocumentBuilder& b) {
             // Built from single units, since a plain literal would end at the zero. The zero, the
             // lone surrogate, U+FFFF and the escape character each become U+FFFD, which makes
             // four. The expected string is cut before "b" and "c" because they are hex digits and
             // would be read into the \x escape ahead of them.
             b.Add(SectionKind::Recovered, u"Menk WPS2002 Recovered Text:\n ",
                   std::u16string{u'a', 0, u'b', char16_t(0xD800), u'c', char16_t(0xFFFF), u'\x1B'});
         },
         {kRecovered,
          "p:a\xEF\xBF\xBD"
          "b\xEF\xBF\xBD"
          "c\xEF\xBF\xBD\xEF\xBF\xBD"},
         4},
        {"Spaces",
         [](DocumentBuilder& b) { b.Add(SectionKind::BodyText, u"", u" lead  two\t after tab \r\n"); },
         {"p: lead  two\t after tab "}},
        {"Escaping",
         [](DocumentBuilder& b) { b.Add(SectionKind::CharacterRange, u"", u"<w:t>&amp; \"q\" 'a' ]]> x  y"); },
         {"p:<w:t>&amp; \"q\" 'a' ]]> x  y"}},
    };
}

class DocumentLayoutTest : public ::testing::TestWithParam<std::tuple<LayoutCase, TargetKind>> {};

TEST_P(DocumentLayoutTest, PartsAreWellFormedAndHoldTheBlocks) {
    const auto& [c, kind] = GetParam();
    DocumentBuilder builder;
    c.build(builder);
    const DocumentParts parts = MakeDocument(kind, builder.units, builder.sections, kProperties);
    ExpectWellFormed(parts);
    const bool docx = kind == TargetKind::Docx;
    const ReadBack body = BlockReader(docx).Read(PartBytes(parts, docx ? "word/document.xml" : "content.xml"));
    EXPECT_EQ(body.blocks, c.blocks);
    EXPECT_EQ(parts.replacedUnits, c.replaced);
}

// Runs each case once per format. The names made here must be unique and hold only letters, digits
// and underscores, as GoogleTest asks; "Spaces" becomes "SpacesDocx" and "SpacesOdt".
INSTANTIATE_TEST_SUITE_P(Cases, DocumentLayoutTest,
                         ::testing::Combine(::testing::ValuesIn(LayoutCases()),
                                            ::testing::Values(TargetKind::Docx, TargetKind::Odt)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == TargetKind::Docx ? "Docx" : "Odt");
                         });

// Long text crosses the conversion's pieces: the paragraphs are still the --unicode
// text of the whole section cut at each CR LF, and the glyphs all counted.
TEST(DocumentParts, LongTextIsTheWholeConversionCutIntoParagraphs) {
    std::u16string text;
    for (int i = 0; text.size() < 300000; ++i) {
        text += kWord;
        // The first word is a paragraph alone (i = 0); after it a break follows each seventh word.
        // Such a paragraph takes 7 * 3 glyphs, 6 spaces and CR LF, 29 units.
        text += (i % 7 == 0) ? u"\r\n" : u" ";
    }
    DocumentBuilder builder;
    builder.Add(SectionKind::BodyText, u"Menk WPS2002 Text:\n ", text);
    const MenksoftConversion whole = ConvertMenksoftToUnicodeCounted(text);
    std::vector<std::string> expected;
    std::u16string_view rest(whole.text);
    while (!rest.empty()) {
        // Without a further CR LF find gives npos, and min takes the rest as the last paragraph.
        const std::size_t end = std::min(rest.find(u"\r\n"), rest.size());
        expected.push_back("p:" + Utf8(rest.substr(0, end)));
        // Skips the paragraph and its CR LF, but no further than the end. For "ab\r\ncd" it
        // removes 4 units, then min(2, 4) = 2, and the loop stops.
        rest.remove_prefix(std::min(rest.size(), end + 2));
    }
    for (TargetKind kind : {TargetKind::Docx, TargetKind::Odt}) {
        const DocumentParts parts = MakeDocument(kind, builder.units, builder.sections, kProperties);
        const bool docx = kind == TargetKind::Docx;
        EXPECT_EQ(BlockReader(docx).Read(PartBytes(parts, docx ? "word/document.xml" : "content.xml")).blocks,
                  expected);
        // Equal to the count of the conversion in one go, so no glyph is lost or counted twice
        // where pieces meet.
        EXPECT_EQ(parts.convertedUnits, static_cast<std::int64_t>(whole.glyphsConverted));
    }
}

TEST(DocumentParts, DocxIsVerticalMongolianWithTitleAndTool) {
    DocumentBuilder builder;
    builder.Add(SectionKind::BodyText, u"Menk WPS2002 Text:\n ", kWord);
    const DocumentParts parts = MakeDocx(builder.units, builder.sections, kProperties);
    std::vector<std::string> names;
    for (const DocumentPart& part : parts.parts) names.push_back(part.name);
    // The comparison covers the order of the parts as well as their names; a part added to the
    // .docx has to be entered here.
    EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                                               "word/_rels/document.xml.rels", "word/styles.xml", "word/settings.xml",
                                               "word/fontTable.xml", "docProps/core.xml", "docProps/app.xml"}));
    ExpectWellFormed(parts);
    EXPECT_EQ(BlockReader(true).Read(PartBytes(parts, "word/document.xml")).attributes["textDirection@val"], "tbLrV");
    const ReadBack styles = BlockReader(true).Read(PartBytes(parts, "word/styles.xml"));
    EXPECT_EQ(styles.attributes.at("lang@val"), "mn-Mong-CN");
    EXPECT_EQ(styles.attributes.at("rFonts@hAnsi"), "Mongolian Baiti");
    // Word counts outline levels from 0, so this is the top level, the same as "1" in the .odt
    // below.
    EXPECT_EQ(styles.attributes.at("outlineLvl@val"), "0");
    EXPECT_NE(
        PartBytes(parts, "docProps/core.xml").find("<dc:title>d\xC3\xA9j\xC3\xA0 &lt;vu&gt; &amp; &quot;x&quot;.wps<"),
        std::string::npos);
    EXPECT_NE(PartBytes(parts, "docProps/app.xml").find("<Application>Qandor 3.0.0</Application>"), std::string::npos);
    // The tool is the application, never the author.
    EXPECT_EQ(PartBytes(parts, "docProps/core.xml").find("creator"), std::string::npos);
    const ReadBack settings = BlockReader(true).Read(PartBytes(parts, "word/settings.xml"));
    // The map keeps the last compatSetting of the part, so both lines look at that one; a setting
    // written behind it would make them fail.
    EXPECT_EQ(settings.attributes.at("compatSetting@name"), "compatibilityMode");
    EXPECT_EQ(settings.attributes.at("compatSetting@val"), "15");
}

TEST(DocumentParts, OdtIsVerticalMongolianWithTitleAndTool) {
    DocumentBuilder builder;
    builder.Add(SectionKind::BodyText, u"Menk WPS2002 Text:\n ", kWord);
    // The recovered section is there for its heading: body text alone gives no h element, and the
    // outline level below would have nothing to read.
    builder.Add(SectionKind::Recovered, u"Menk WPS2002 Recovered Text:\n ", kWord);
    const DocumentParts parts = MakeOdt(builder.units, builder.sections, kProperties);
    // Fatal, because parts[0] is read next.
    ASSERT_FALSE(parts.parts.empty());
    // OpenDocument wants this entry first and stored uncompressed, so that the file type can be
    // read from the raw bytes of the package.
    EXPECT_EQ(parts.parts[0].name, "mimetype");
    EXPECT_EQ(parts.parts[0].bytes, "application/vnd.oasis.opendocument.text");
    EXPECT_FALSE(parts.parts[0].compress);
    ExpectWellFormed(parts);
    const ReadBack styles = BlockReader(false).Read(PartBytes(parts, "styles.xml"));
    EXPECT_EQ(styles.attributes.at("page-layout-properties@writing-mode"), "tb-lr");
    EXPECT_EQ(styles.attributes.at("text-properties@language"), "mn");
    EXPECT_EQ(styles.attributes.at("text-properties@script"), "Mong");
    EXPECT_EQ(styles.attributes.at("text-properties@language-complex"), "mn");
    EXPECT_NE(PartBytes(parts, "styles.xml")
                  .find("<style:font-face style:name=\"Mongolian\" svg:font-family=\"'Mongolian Baiti', 'Noto Sans "
                        "Mongolian'\"/><style:font-face style:name=\"Latin\" svg:font-family=\"'DejaVu Sans'\"/>"),
              std::string::npos);
    EXPECT_EQ(styles.attributes.at("text-properties@font-name"), "Latin");
    // Mongolian counts as a complex script in OpenDocument, so its font stands in the complex
    // attribute, while the plain one names the font for Latin text.
    EXPECT_EQ(styles.attributes.at("text-properties@font-name-complex"), "Mongolian");
    const ReadBack content = BlockReader(false).Read(PartBytes(parts, "content.xml"));
    EXPECT_EQ(content.attributes.at("h@outline-level"), "1");
    const std::string& meta = PartBytes(parts, "meta.xml");
    EXPECT_NE(meta.find("<meta:generator>Qandor/3.0.0</meta:generator>"), std::string::npos);
    EXPECT_NE(meta.find("<dc:title>d\xC3\xA9j\xC3\xA0 &lt;vu&gt; &amp; &quot;x&quot;.wps<"), std::string::npos);
}

// OpenDocument merges spaces: a space behind a character stays one, the others are text:s.
TEST(DocumentParts, OdtKeepsSpacesItWouldMerge) {
    DocumentBuilder builder;
    builder.Add(SectionKind::BodyText, u"", u" a b  c\t d");
    const DocumentParts parts = MakeOdt(builder.units, builder.sections, kProperties);
    // Looks at the markup, since BlockReader turns text:s back into spaces and would hide the
    // difference. The leading space and the one behind the tab have no character before them and
    // become text:s; of the two behind "b" the first stays and the second is text:s.
    EXPECT_NE(PartBytes(parts, "content.xml").find("<text:s/>a b <text:s/>c<text:tab/><text:s/>d</text:p>"),
              std::string::npos);
}

TEST(TargetKind, ParsesItsThreeNames) {
    EXPECT_EQ(ParseTargetKind("text"), TargetKind::Text);
    EXPECT_EQ(ParseTargetKind("docx"), TargetKind::Docx);
    EXPECT_EQ(ParseTargetKind("odt"), TargetKind::Odt);
    // Names are matched by exact case, and an unknown or empty name gives no value rather than a
    // default.
    EXPECT_EQ(ParseTargetKind("DOCX"), std::nullopt);
    EXPECT_EQ(ParseTargetKind(""), std::nullopt);
    EXPECT_EQ(TargetExtension(TargetKind::Odt), "odt");
}

}  // namespace
}  // namespace qandor
