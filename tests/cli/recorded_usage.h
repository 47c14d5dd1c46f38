// What `qandor-extract --help` printed, recorded from a build with the editable documents
// and from one without them (the Windows programs print the second): the usage text that
// the option table produces must stay these bytes.
#pragma once

// A build that packs .docx and .odt (libzip).
inline constexpr char kRecordedUsageWithDocuments[] =
    R"usage(Usage: qandor-extract [--mode=format|charset|auto|rescue] [--encoding=E]
                      [--unicode[=legacy]] [--to=text|docx|odt] SOURCE TARGET
       qandor-extract [--mode=format|charset|auto|rescue] [--encoding=E]
                      [--unicode[=legacy]] [--to=text|docx|odt] [--out DIR] [--force]
                      [--each-document] [--json] --batch PATH...

Rescues the text of a Mongolian WPS Office 2002 document (.wps) into TARGET,
a UTF-16LE text file with a byte-order mark, or an editable document (--to).
A TARGET of "-" is standard output, and the message then goes to stderr
(./- names a file "-"); a document goes there as its binary file too, but
never to a terminal. A TARGET whose name promises another format (.pdf, .doc,
.rtf, .html, .wps, ...) is refused unless --to is given.

With --batch, rescues every PATH: a file, whatever its name, or a folder, searched
recursively for names ending in ".wps" in any letter case. Each target is the
source's path with its last extension replaced by ".txt" (by ".docx" or
".odt" with --to). Existing targets are skipped; a failed file never stops the
others. A summary follows on stdout.

  --mode=format     find the text-box, table and body-text regions by their
                    markers and decode them, as the dialog does by default
  --mode=charset    keep every ASCII and Menksoft code unit at any offset
  --mode=rescue     for damaged documents: the regions that format mode decodes
                    and, in sections "Recovered Text" in file order, the text
                    found as character cells everywhere else; an intact one
                    gives exactly what format mode gives (the default). A file
                    with no region and no text cell gets no target (exit 4)
  --mode=auto       the same as --mode=rescue
  --mode MODE       the same as --mode=MODE
  --encoding=utf-16 UTF-16LE with byte-order mark, as the dialog writes (default)
  --encoding=utf-8  UTF-8 without byte-order mark; units that are no valid UTF-16
                    (lone surrogates from damaged bytes) become U+FFFD
  --encoding E      the same as --encoding=E
  --unicode         convert the Menksoft glyph codes (U+E234..U+E34F) of the text
                    to standard Unicode Mongolian, which any Mongolian font shows;
                    all other text is kept; the report counts the units converted;
                    spelled for today's fonts (Noto Sans Mongolian 3), which then
                    draw each glyph's shape (--unicode=current is the same)
  --unicode=legacy  the same, spelled for older fonts (Noto Sans Mongolian 2)
  --to=text         write the text (the default)
  --to=docx         write an editable Word document (.docx), --to=odt an OpenDocument
                    Text (.odt): the text in Unicode Mongolian, laid out vertically,
                    each table entry a table row; --encoding does not apply to them
                    and --unicode is implied. A TARGET ending in ".docx" or ".odt"
                    (any letter case) chooses the kind when --to is not given; a
                    --to wins over the TARGET's name
  --to KIND         the same as --to=KIND
  --heading-language=mn|mn-Cyrl|zh
                    the language of a document's one heading, over the text
                    recovered outside its regions: traditional Mongolian (mn, the
                    default), with Cyrillic Mongolian (mn-Cyrl) or Chinese (zh) beside
  --batch           extract every PATH, each target written whole or not at all
  --out DIR         write the targets under DIR: a folder PATH's documents at
                    their paths relative to it, a file PATH as DIR/name.txt
  --force           overwrite existing targets (never a source of the batch, nor
                    anything that is no regular file)
  --each-document   in rescue mode, a file in which several documents are found
                    gets a target for each instead of one: NAME.1.txt,
                    NAME.2.txt, ... (.docx, .odt likewise), each holding the
                    sections under that document's heading, the heading left out
  --json            instead of the summary, one JSON object per file and line:
                    source, target, status (extracted, skipped, failed or
                    no-text), mode, regions, units, replaced,
                    converted (with --unicode or a document only), fromRegions
                    and recovered (in rescue mode only), message; and after the
                    target, to ("docx" or "odt", for documents only)
  --help            show this text
  --version         show the version
  --                end of options: the arguments after it are paths

Options may stand before, between or after the paths; an argument that begins
with "-" is an option until "--". On a terminal, --batch shows its progress
on stderr. Ctrl+C (SIGINT), SIGTERM or SIGHUP stops a batch: the document in
progress leaves no target, and the summary of what was done follows.

Exit status: 0 extracted, 1 refused (the message is on stderr) or the report
could not be written, 2 bad usage, 3 out of memory, 4 no text found (rescue
mode; no target written). With --batch: 0 when no file failed (skipped files
are no failure), 1 when any failed or the report could not be written, 2 bad
usage, 4 when none failed but one or more held no text, 5 when the folders
held no .wps document, 130 stopped by SIGINT, 143 by SIGTERM, 129 by SIGHUP.
)usage";

// A build without the documents.
inline constexpr char kRecordedUsageWithoutDocuments[] =
    R"usage(Usage: qandor-extract [--mode=format|charset|auto|rescue] [--encoding=E]
                      [--unicode[=legacy]] [--to=text|docx|odt] SOURCE TARGET
       qandor-extract [--mode=format|charset|auto|rescue] [--encoding=E]
                      [--unicode[=legacy]] [--to=text|docx|odt] [--out DIR] [--force]
                      [--each-document] [--json] --batch PATH...

Rescues the text of a Mongolian WPS Office 2002 document (.wps) into TARGET,
a UTF-16LE text file with a byte-order mark, or an editable document (--to).
A TARGET of "-" is standard output, and the message then goes to stderr
(./- names a file "-"); a document goes there as its binary file too, but
never to a terminal. A TARGET whose name promises another format (.pdf, .doc,
.rtf, .html, .wps, ...) is refused unless --to is given.

With --batch, rescues every PATH: a file, whatever its name, or a folder, searched
recursively for names ending in ".wps" in any letter case. Each target is the
source's path with its last extension replaced by ".txt" (by ".docx" or
".odt" with --to). Existing targets are skipped; a failed file never stops the
others. A summary follows on stdout.

  --mode=format     find the text-box, table and body-text regions by their
                    markers and decode them, as the dialog does by default
  --mode=charset    keep every ASCII and Menksoft code unit at any offset
  --mode=rescue     for damaged documents: the regions that format mode decodes
                    and, in sections "Recovered Text" in file order, the text
                    found as character cells everywhere else; an intact one
                    gives exactly what format mode gives (the default). A file
                    with no region and no text cell gets no target (exit 4)
  --mode=auto       the same as --mode=rescue
  --mode MODE       the same as --mode=MODE
  --encoding=utf-16 UTF-16LE with byte-order mark, as the dialog writes (default)
  --encoding=utf-8  UTF-8 without byte-order mark; units that are no valid UTF-16
                    (lone surrogates from damaged bytes) become U+FFFD
  --encoding E      the same as --encoding=E
  --unicode         convert the Menksoft glyph codes (U+E234..U+E34F) of the text
                    to standard Unicode Mongolian, which any Mongolian font shows;
                    all other text is kept; the report counts the units converted;
                    spelled for today's fonts (Noto Sans Mongolian 3), which then
                    draw each glyph's shape (--unicode=current is the same)
  --unicode=legacy  the same, spelled for older fonts (Noto Sans Mongolian 2)
  --to=text         write the text (the default)
  --to=docx|odt     editable documents (.docx, .odt): not in this build
  --to KIND         the same as --to=KIND
  --batch           extract every PATH, each target written whole or not at all
  --out DIR         write the targets under DIR: a folder PATH's documents at
                    their paths relative to it, a file PATH as DIR/name.txt
  --force           overwrite existing targets (never a source of the batch, nor
                    anything that is no regular file)
  --each-document   in rescue mode, a file in which several documents are found
                    gets a target for each instead of one: NAME.1.txt,
                    NAME.2.txt, ... (.docx, .odt likewise), each holding the
                    sections under that document's heading, the heading left out
  --json            instead of the summary, one JSON object per file and line:
                    source, target, status (extracted, skipped, failed or
                    no-text), mode, regions, units, replaced,
                    converted (with --unicode or a document only), fromRegions
                    and recovered (in rescue mode only), message; and after the
                    target, to ("docx" or "odt", for documents only)
  --help            show this text
  --version         show the version
  --                end of options: the arguments after it are paths

Options may stand before, between or after the paths; an argument that begins
with "-" is an option until "--". On a terminal, --batch shows its progress
on stderr. Ctrl+C (SIGINT), SIGTERM or SIGHUP stops a batch: the document in
progress leaves no target, and the summary of what was done follows.

Exit status: 0 extracted, 1 refused (the message is on stderr) or the report
could not be written, 2 bad usage, 3 out of memory, 4 no text found (rescue
mode; no target written). With --batch: 0 when no file failed (skipped files
are no failure), 1 when any failed or the report could not be written, 2 bad
usage, 4 when none failed but one or more held no text, 5 when the folders
held no .wps document, 130 stopped by SIGINT, 143 by SIGTERM, 129 by SIGHUP.
)usage";
