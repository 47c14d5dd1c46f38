// What a document can be downloaded as, in the order the page offers them, and how the
// worker writes each from the held document: `form`, a form of the engine module's
// output (qandorOutput, worker/engine-api.cjs), or `document`, an editable document's
// parts packed as a ZIP. `text` names its label in the page's texts; `recommended` marks
// what a person can open today (the editable document); `group: 'glyphs'` are the
// glyph-code files, for the Menksoft fonts and older software. A new kind is one more
// line here.
export const DOWNLOAD_KINDS = [
    {key: 'docx', document: 'docx', text: 'downloadDocx', suffix: '.docx', recommended: true},
    {key: 'odt', document: 'odt', text: 'downloadOdt', suffix: '.odt'},
    {key: 'unicode8', form: 'unicode8', text: 'downloadUnicode', suffix: '.unicode.txt'},
    {key: 'target', form: 'target', text: 'downloadTarget', suffix: '.txt', group: 'glyphs'},
    {key: 'utf8', form: 'utf8', text: 'downloadUtf8', suffix: '.utf8.txt', group: 'glyphs'},
];
// The kind whose bytes the page shows as the text (a page at a time): the worker sends
// it as soon as the text's first page is out, before the other kinds.
export const TEXT_KIND = 'target';
// The kind the .zip holds unless the reader chooses another: the first recommended one.
export const DEFAULT_ZIP_KIND = DOWNLOAD_KINDS.find(kind => kind.recommended).key;

export const kindOf = key => DOWNLOAD_KINDS.find(kind => kind.key === key);
