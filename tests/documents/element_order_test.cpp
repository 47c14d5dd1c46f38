// Every element the .docx and .odt parts hold, checked against the order its parent's
// content model gives it: for WordprocessingML the sequences of ECMA-376 (transitional),
// for OpenDocument the 1.3 schema's structure of the elements used here. Each parent's
// children must be known to the table and stand in its order (repeats of one step, or of
// steps that share a rank, allowed); a parent the table does not know fails too.
#include <expat.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "qandor/document_parts.h"

namespace qandor {
namespace {

using Order = std::map<std::string, std::vector<std::string>>;  // parent -> its children's steps

// A step "a|b" lets a and b stand in any order among themselves (a choice repeated).
// Elements of the package parts whose models are xsd:all (core and extended
// properties) or plain repeats are listed as one step.
const Order kWordprocessingOrder = {
    {"w:document", {"w:background", "w:body"}},
    {"w:body", {"w:p|w:tbl", "w:sectPr"}},
    {"w:p", {"w:pPr", "w:r"}},
    {"w:pPr",
     {"w:pStyle",
      "w:keepNext",
      "w:keepLines",
      "w:pageBreakBefore",
      "w:framePr",
      "w:widowControl",
      "w:numPr",
      "w:suppressLineNumbers",
      "w:pBdr",
      "w:shd",
      "w:tabs",
      "w:suppressAutoHyphens",
      "w:kinsoku",
      "w:wordWrap",
      "w:overflowPunct",
      "w:topLinePunct",
      "w:autoSpaceDE",
      "w:autoSpaceDN",
      "w:bidi",
      "w:adjustRightInd",
      "w:snapToGrid",
      "w:spacing",
      "w:ind",
      "w:contextualSpacing",
      "w:mirrorIndents",
      "w:suppressOverlap",
      "w:jc",
      "w:textDirection",
      "w:textAlignment",
      "w:textboxTightWrap",
      "w:outlineLvl",
      "w:divId",
      "w:cnfStyle",
      "w:rPr",
      "w:sectPr",
      "w:pPrChange"}},
    {"w:r", {"w:rPr", "w:t|w:tab|w:br"}},
    {"w:t", {}},
    {"w:tab", {}},
    {"w:br", {}},
    {"w:tbl", {"w:tblPr", "w:tblGrid", "w:tr"}},
    {"w:tblPr",
     {"w:tblStyle", "w:tblpPr", "w:tblOverlap", "w:bidiVisual", "w:tblStyleRowBandSize", "w:tblStyleColBandSize",
      "w:tblW", "w:jc", "w:tblCellSpacing", "w:tblInd", "w:tblBorders", "w:shd", "w:tblLayout", "w:tblCellMar",
      "w:tblLook", "w:tblCaption", "w:tblDescription"}},
    {"w:tblBorders", {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}},
    {"w:tblCellMar", {"w:top", "w:left", "w:bottom", "w:right"}},
    {"w:tblGrid", {"w:gridCol"}},
    {"w:tr", {"w:tblPrEx", "w:trPr", "w:tc"}},
    {"w:tc", {"w:tcPr", "w:p|w:tbl"}},
    {"w:tcPr", {"w:cnfStyle", "w:tcW", "w:gridSpan"}},
    {"w:sectPr",
     {"w:headerReference|w:footerReference",
      "w:footnotePr",
      "w:endnotePr",
      "w:type",
      "w:pgSz",
      "w:pgMar",
      "w:paperSrc",
      "w:pgBorders",
      "w:lnNumType",
      "w:pgNumType",
      "w:cols",
      "w:formProt",
      "w:vAlign",
      "w:noEndnote",
      "w:titlePg",
      "w:textDirection",
      "w:bidi",
      "w:rtlGutter",
      "w:docGrid",
      "w:printerSettings"}},
    {"w:styles", {"w:docDefaults", "w:latentStyles", "w:style"}},
    {"w:docDefaults", {"w:rPrDefault", "w:pPrDefault"}},
    {"w:rPrDefault", {"w:rPr"}},
    {"w:pPrDefault", {"w:pPr"}},
    {"w:rPr",
     {"w:rStyle",
      "w:rFonts",
      "w:b",
      "w:bCs",
      "w:i",
      "w:iCs",
      "w:caps",
      "w:smallCaps",
      "w:strike",
      "w:dstrike",
      "w:outline",
      "w:shadow",
      "w:emboss",
      "w:imprint",
      "w:noProof",
      "w:snapToGrid",
      "w:vanish",
      "w:webHidden",
      "w:color",
      "w:spacing",
      "w:w",
      "w:kern",
      "w:position",
      "w:sz",
      "w:szCs",
      "w:highlight",
      "w:u",
      "w:effect",
      "w:bdr",
      "w:shd",
      "w:fitText",
      "w:vertAlign",
      "w:rtl",
      "w:cs",
      "w:em",
      "w:lang",
      "w:eastAsianLayout",
      "w:specVanish",
      "w:oMath"}},
    {"w:style", {"w:name",          "w:aliases",
                 "w:basedOn",       "w:next",
                 "w:link",          "w:autoRedefine",
                 "w:hidden",        "w:uiPriority",
                 "w:semiHidden",    "w:unhideWhenUsed",
                 "w:qFormat",       "w:locked",
                 "w:personal",      "w:personalCompose",
                 "w:personalReply", "w:rsid",
                 "w:pPr",           "w:rPr",
                 "w:tblPr",         "w:trPr",
                 "w:tcPr",          "w:tblStylePr"}},
    {"w:fonts", {"w:font"}},
    {"w:font", {"w:altName", "w:panose1", "w:charset", "w:family", "w:notTrueType", "w:pitch", "w:sig"}},
    {"w:settings",
     {"w:writeProtection",
      "w:view",
      "w:zoom",
      "w:removePersonalInformation",
      "w:removeDateAndTime",
      "w:doNotDisplayPageBoundaries",
      "w:displayBackgroundShape",
      "w:printPostScriptOverText",
      "w:printFractionalCharacterWidth",
      "w:printFormsData",
      "w:embedTrueTypeFonts",
      "w:embedSystemFonts",
      "w:saveSubsetFonts",
      "w:saveFormsData",
      "w:mirrorMargins",
      "w:alignBordersAndEdges",
      "w:bordersDoNotSurroundHeader",
      "w:bordersDoNotSurroundFooter",
      "w:gutterAtTop",
      "w:hideSpellingErrors",
      "w:hideGrammaticalErrors",
      "w:activeWritingStyle",
      "w:proofState",
      "w:formsDesign",
      "w:attachedTemplate",
      "w:linkStyles",
      "w:stylePaneFormatFilter",
      "w:stylePaneSortMethod",
      "w:documentType",
      "w:mailMerge",
      "w:revisionView",
      "w:trackRevisions",
      "w:doNotTrackMoves",
      "w:doNotTrackFormatting",
      "w:documentProtection",
      "w:autoFormatOverride",
      "w:styleLockTheme",
      "w:styleLockQFSet",
      "w:defaultTabStop",
      "w:autoHyphenation",
      "w:consecutiveHyphenLimit",
      "w:hyphenationZone",
      "w:doNotHyphenateCaps",
      "w:showEnvelope",
      "w:summaryLength",
      "w:clickAndTypeStyle",
      "w:defaultTableStyle",
      "w:evenAndOddHeaders",
      "w:bookFoldRevPrinting",
      "w:bookFoldPrinting",
      "w:bookFoldPrintingSheets",
      "w:drawingGridHorizontalSpacing",
      "w:drawingGridVerticalSpacing",
      "w:displayHorizontalDrawingGridEvery",
      "w:displayVerticalDrawingGridEvery",
      "w:doNotUseMarginsForDrawingGridOrigin",
      "w:drawingGridHorizontalOrigin",
      "w:drawingGridVerticalOrigin",
      "w:doNotShadeFormData",
      "w:noPunctuationKerning",
      "w:characterSpacingControl",
      "w:printTwoOnOne",
      "w:strictFirstAndLastChars",
      "w:noLineBreaksAfter",
      "w:noLineBreaksBefore",
      "w:savePreviewPicture",
      "w:doNotValidateAgainstSchema",
      "w:saveInvalidXml",
      "w:ignoreMixedContent",
      "w:alwaysShowPlaceholderText",
      "w:doNotDemarcateInvalidXml",
      "w:saveXmlDataOnly",
      "w:useXSLTWhenSaving",
      "w:saveThroughXslt",
      "w:showXMLTags",
      "w:alwaysMergeEmptyNamespace",
      "w:updateFields",
      "w:hdrShapeDefaults",
      "w:footnotePr",
      "w:endnotePr",
      "w:compat",
      "w:docVars",
      "w:rsids",
      "m:mathPr",
      "w:attachedSchema",
      "w:themeFontLang",
      "w:clrSchemeMapping"}},
    // The legacy switches first, then the named settings.
    {"w:compat", {"w:compatSetting"}},
    {"cp:coreProperties", {"dc:title|dc:language|dc:creator|cp:lastModifiedBy|dcterms:created|dcterms:modified"}},
    {"ep:Properties", {"ep:Application|ep:AppVersion|ep:Company|ep:DocSecurity"}},
    {"ct:Types", {"ct:Default|ct:Override"}},
    {"rel:Relationships", {"rel:Relationship"}},
};

// OpenDocument 1.3: office:document-content and -styles in their fixed order, the
// properties of a style before its text properties, a table's columns before its rows.
const Order kOpenDocumentOrder = {
    {"office:document-content", {"office:scripts", "office:font-face-decls", "office:automatic-styles", "office:body"}},
    {"office:document-styles",
     {"office:font-face-decls", "office:styles", "office:automatic-styles", "office:master-styles"}},
    {"office:document-meta", {"office:meta"}},
    {"office:meta", {"meta:generator|dc:title|dc:language|meta:initial-creator"}},
    {"office:font-face-decls", {"style:font-face"}},
    {"office:styles", {"style:default-style|style:style"}},
    {"office:automatic-styles", {"style:style|style:page-layout"}},
    {"office:master-styles", {"style:master-page"}},
    {"style:default-style", {"style:paragraph-properties", "style:text-properties"}},
    {"style:style",
     {"style:paragraph-properties", "style:text-properties", "style:table-properties", "style:table-column-properties",
      "style:table-cell-properties"}},
    {"style:page-layout", {"style:page-layout-properties"}},
    {"office:body", {"office:text"}},
    {"office:text", {"text:p|text:h|table:table"}},
    {"text:p", {"text:s|text:tab|text:line-break"}},
    {"text:h", {"text:s|text:tab|text:line-break"}},
    {"table:table", {"table:table-column", "table:table-row"}},
    {"table:table-row", {"table:table-cell"}},
    {"table:table-cell", {"text:p|text:h|table:table"}},
    {"manifest:manifest", {"manifest:file-entry"}},
};

// Maps a namespace URI to the prefix that the order tables are written with. Matching goes by URI,
// so a part may bind any prefix it likes, or a default namespace: a Types element under a plain
// xmlns of the content-types URI still looks up as "ct:Types". A namespace used in a table needs
// an entry here, otherwise its elements keep their full URI and match no step.
const std::map<std::string, std::string> kPrefixes = {
    {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", "w"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/math", "m"},
    {"http://schemas.openxmlformats.org/package/2006/metadata/core-properties", "cp"},
    {"http://purl.org/dc/elements/1.1/", "dc"},
    {"http://purl.org/dc/terms/", "dcterms"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties", "ep"},
    {"http://schemas.openxmlformats.org/package/2006/content-types", "ct"},
    {"http://schemas.openxmlformats.org/package/2006/relationships", "rel"},
    {"urn:oasis:names:tc:opendocument:xmlns:office:1.0", "office"},
    {"urn:oasis:names:tc:opendocument:xmlns:style:1.0", "style"},
    {"urn:oasis:names:tc:opendocument:xmlns:text:1.0", "text"},
    {"urn:oasis:names:tc:opendocument:xmlns:table:1.0", "table"},
    {"urn:oasis:names:tc:opendocument:xmlns:meta:1.0", "meta"},
    {"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0", "manifest"},
};

// Walks a part and collects each place where a child breaks its parent's order.
class OrderChecker {
public:
    // Keeps a reference and not a copy, so the table must outlive the checker; the two tables here
    // are constants at namespace scope.
    explicit OrderChecker(const Order& order) : order_(order) {}

    // Parses the part in one call and returns the faults in document order, empty when each child
    // stood in its place. Use a checker for one part only: the fault list is moved out at the end,
    // and a parse that stops early leaves elements on the stack, which a second run would take for
    // parents.
    std::vector<std::string> Check(const std::string& xml) {
        // With a namespace-aware parser and a space as separator, expat hands the handlers "URI
        // local" in place of the prefixed name, and just "local" for an element in no namespace.
        // Prefixed relies on this form.
        XML_Parser parser = XML_ParserCreateNS("UTF-8", ' ');
        // The handlers are static functions because expat is a C library, so the checker reaches
        // them through the user data pointer.
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Start, &End);
        // The last argument marks the buffer as the whole document, so a truncated part is an
        // error too. A non-fatal expectation is used since gtest's fatal assertions need a
        // function returning void; it also lets the parser be freed and the faults found so far be
        // returned.
        EXPECT_EQ(XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1), XML_STATUS_OK);
        XML_ParserFree(parser);
        // The explicit move matters because faults_ is a member, which a plain return would copy.
        return std::move(faults_);
    }

private:
    // One element whose end tag has not come yet. The rank is an index into the steps of this
    // element's own entry in the table, and it starts at -1 so that a first child of any step is
    // accepted.
    struct Open {
        std::string name;
        int rank = -1;  // of the last child seen
    };

    // Turns expat's "URI local" into the name the tables use: the wordprocessingml main URI, a
    // space and "p" gives "w:p". A name without a space has no namespace and comes back as it is.
    // With an unlisted URI the URI itself takes the prefix's place, so the element matches no step
    // and the fault message shows which namespace it came from.
    static std::string Prefixed(const XML_Char* name) {
        const std::string full(name);
        const std::size_t space = full.find(' ');
        if (space == std::string::npos) return full;
        const auto prefix = kPrefixes.find(full.substr(0, space));
        return (prefix == kPrefixes.end() ? full.substr(0, space) : prefix->second) + ":" + full.substr(space + 1);
    }
    // Returns the index of the step that names the child, or -1 when none does. An empty step
    // list, as for w:t, therefore refuses every child element.
    static int RankIn(const std::vector<std::string>& steps, const std::string& child) {
        for (std::size_t r = 0; r < steps.size(); ++r) {
            std::size_t from = 0;
            const std::string& step = steps[r];
            while (from <= step.size()) {
                // When no bar is left, find gives npos, and the clip to the step's size makes the
                // last alternative end there. In "w:t|w:tab|w:br" the bars are at 3 and 9, then 14
                // is the end; from becomes 15 and the loop stops.
                const std::size_t bar = std::min(step.find('|', from), step.size());
                // Compares the whole alternative and not a beginning of it, so "w:t" does not
                // match "w:tab". All alternatives of one step return the same rank, which is what
                // lets them mix freely.
                if (step.compare(from, bar - from, child) == 0) return static_cast<int>(r);
                from = bar + 1;
            }
        }
        return -1;
    }
    // Runs at each start tag: judges the element against the parent on top of the stack, then
    // pushes it as the parent of what follows. Attributes are ignored.
    static void Start(void* self, const XML_Char* name, const XML_Char**) {
        auto& checker = *static_cast<OrderChecker*>(self);
        const std::string element = Prefixed(name);
        // The root has no parent, so its own name is not checked; only its children are.
        if (!checker.open_.empty()) {
            // This reference must not be used after the push at the end of the function, which may
            // reallocate the vector.
            Open& parent = checker.open_.back();
            const auto steps = checker.order_.find(parent.name);
            // Reported once for each child found there. An element missing from the table goes
            // unnoticed by this branch as long as it has no child elements.
            if (steps == checker.order_.end()) {
                checker.faults_.push_back("unknown parent " + parent.name);
            } else {
                const int rank = RankIn(steps->second, element);
                if (rank < 0) {
                    // The parent's rank stays as it was, so an unexpected child does not affect
                    // how its later siblings are judged.
                    checker.faults_.push_back(element + " not allowed in " + parent.name);
                } else if (rank < parent.rank) {
                    // The rank is not lowered here, so later siblings are still measured against
                    // the furthest step reached: w:sectPr, w:p, w:p in a w:body gives two faults,
                    // one for each paragraph.
                    checker.faults_.push_back(element + " out of order in " + parent.name);
                } else {
                    // An equal rank also comes here, which is how repeats such as several w:r in a
                    // w:p pass.
                    parent.rank = rank;
                }
            }
        }
        // Pushed even after a fault, because End pops once for every end tag and the stack would
        // otherwise lose its match with the document.
        checker.open_.push_back({element});
    }
    // Dropping the finished element brings its parent back to the top with the rank it had, so the
    // next sibling is compared with the right step.
    static void End(void* self, const XML_Char*) { static_cast<OrderChecker*>(self)->open_.pop_back(); }

    const Order& order_;
    // The path from the root to the current element, innermost last.
    std::vector<Open> open_;
    std::vector<std::string> faults_;
};

// A document with every block the layout writes: text boxes, a table, the body, a
// heading over recovered text, tabs and line breaks.
struct Sample {
    // The text of all sections laid end to end; the section ranges are offsets into it, in UTF-16
    // units.
    std::u16string units;
    std::vector<Section> sections;
    Sample() {
        // Appends the text and a section that covers exactly it, so the sections follow each other
        // without gaps. The body text, for instance, runs from 24 to 42 and the recovered text
        // from 42 to 47.
        const auto add = [&](SectionKind kind, std::u16string_view text) -> Section& {
            Section section;
            section.kind = kind;
            // Has to be read before the text is appended, as the end is read after it.
            section.whole.begin = section.text.begin = static_cast<std::int32_t>(units.size());
            units += text;
            section.whole.end = section.text.end = static_cast<std::int32_t>(units.size());
            sections.push_back(section);
            // The reference holds only until the next call, since adding a section may reallocate
            // the vector; the entries are therefore filled in before another section is added.
            return sections.back();
        };
        Section& boxes = add(SectionKind::TextBox, u"\r\nbox one\r\nbox two");
        boxes.entries = {{0, 10}, {10, 17}};
        Section& table = add(SectionKind::Table, u"a\r\nb\tc");
        table.entries = {{17, 18}, {20, 23}};
        // This section and the next keep their entries empty; only the text boxes and the table
        // get a list.
        add(SectionKind::BodyText, u"body\r\nline\nbreak\r\n");
        add(SectionKind::Recovered, u"found");
    }
};

// Makes the sample in both formats and with two heading languages, and holds each XML part to the
// table of its format.
TEST(ElementOrder, EveryPartFollowsItsContentModel) {
    const Sample sample;
    for (TargetKind kind : {TargetKind::Docx, TargetKind::Odt}) {
        for (HeadingLanguage language : {HeadingLanguage::Mongolian, HeadingLanguage::MongolianAndChinese}) {
            const DocumentParts parts =
                MakeDocument(kind, sample.units, sample.sections, {u"t.wps", "Qandor", "3.1.0", language});
            // Without this, a result with no parts would skip the loop and pass.
            ASSERT_FALSE(parts.parts.empty());
            for (const DocumentPart& part : parts.parts) {
                // The mimetype part is a bare media type string and not XML, so the parser would
                // reject it.
                if (part.name == "mimetype") continue;
                const std::vector<std::string> faults =
                    OrderChecker(kind == TargetKind::Docx ? kWordprocessingOrder : kOpenDocumentOrder)
                        .Check(part.bytes);
                // The message names the part and prints all its faults, so one run shows
                // everything that is out of place.
                EXPECT_TRUE(faults.empty()) << part.name << ": " << ::testing::PrintToString(faults);
            }
        }
    }
}

// The checker itself catches a child out of its sequence and one it does not know.
TEST(ElementOrder, CheckerFindsFaults) {
    // Declared on the root of each snippet, since the names resolve through the namespace URI and
    // not through the letter w.
    const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    // w:r has rank 1 in w:p and w:pPr rank 0, so the second child falls behind the first.
    // Comparing the whole list also proves that nothing else is reported.
    EXPECT_EQ(OrderChecker(kWordprocessingOrder).Check("<w:p " + w + "><w:r/><w:pPr/></w:p>"),
              std::vector<std::string>{"w:pPr out of order in w:p"});
    // Two neighbouring steps near the end of a long list: w:tblCaption has rank 15 and w:tblLook
    // 14. A root of any name will do, as only children are judged.
    EXPECT_EQ(OrderChecker(kWordprocessingOrder).Check("<w:tblPr " + w + "><w:tblCaption/><w:tblLook/></w:tblPr>"),
              std::vector<std::string>{"w:tblLook out of order in w:tblPr"});
    // Here the late child is one alternative of a shared step: "w:p|w:tbl" is rank 0 and w:sectPr
    // rank 1.
    EXPECT_EQ(OrderChecker(kWordprocessingOrder).Check("<w:body " + w + "><w:sectPr/><w:p/></w:body>"),
              std::vector<std::string>{"w:p out of order in w:body"});
    // The namespace is known but the name is in no step, so RankIn gives -1 and the fault is about
    // the name and not the order.
    EXPECT_EQ(OrderChecker(kWordprocessingOrder).Check("<w:p " + w + "><w:bogus/></w:p>"),
              std::vector<std::string>{"w:bogus not allowed in w:p"});
}

}  // namespace
}  // namespace qandor
