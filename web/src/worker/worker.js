// The page's workers: one runs the engine once on each document and writes every
// download from that one result, and makes the .zip of several; another converts the
// page of text on show and finds words in the text, both off the page's thread. The
// page starts deflaters for the engine worker from the same source (named DEFLATER_NAME,
// page/workers.js): they deflate the pieces of a large part of a .docx that come on
// their channel from the engine worker, and run no engine. The messages are those of
// shared/protocol.js.
import createQandorEngine from 'qandor-engine';
import * as fflate from 'fflate';
import * as pako from 'pako';
import {qandorOpenAt, qandorSource, qandorOpenSource, qandorUnits, qandorTarget, qandorOutput, qandorReport,
        qandorParts, qandorClose, qandorConvert, qandorPackage, qandorDeflateScheme, qandorPacksInPieces, qandorPackageInPieces,
        qandorPieceDeflated, qandorPieceStream, QANDOR_OPENED, QANDOR_OUT_OF_MEMORY} from './engine-api.cjs';
import {foldForFind} from '../shared/find-text.js';
import {TEXT_KIND, kindOf} from '../shared/download-kinds.js';
import {DEFLATER_NAME, fromWorker, handlePageMessages} from '../shared/protocol.js';

// The text is shown a page at a time, cut at a line end where one is near.
const QANDOR_PAGE_UNITS = 6000;
const QANDOR_PAGE_CUT_WINDOW = 2000;

let enginePromise = null;
function engine() {
    if (!enginePromise) enginePromise = createQandorEngine();
    return enginePromise;
}
// Memory the module touches when it starts, and the part of it that a first run reads.
const QANDOR_WARM_BYTES = 8 * 1024 * 1024;
const QANDOR_WARM_RUN_BYTES = 1024 * 1024;

// The module is compiled when the page opens, not when the first document comes, and
// warmed: a first document would otherwise run on code the browser has only just
// compiled and pay for touching the module's fresh memory (about 12 ms a MiB here). One
// run over a megabyte of zeros, and 8 MiB of the heap touched and given back to it for
// the first document's buffers. Then the deflaters are asked for (deflaters()), so that
// they start and warm while the page waits for a file, not while a large document's
// text is read and written (started then, they slowed it by about 40 ms here).
// A worker started to deflate pieces (qandorDeflatePiece) does nothing else.
const isDeflater = self.name === DEFLATER_NAME;

if (!isDeflater) engine().then(module => {
    const at = module._malloc(QANDOR_WARM_BYTES);
    if (!at) return;
    qandorOpenAt(module, at, QANDOR_WARM_RUN_BYTES, 'rescue');
    qandorOutput(module, 'target');
    qandorClose(module);
    module.HEAPU8.fill(1, at, at + QANDOR_WARM_BYTES);
    module._free(at);
    deflaters();
}).catch(() => { enginePromise = null; });

// Where each page of the text begins: after a line end near QANDOR_PAGE_UNITS units on,
// never inside a surrogate pair.
function pageStarts(text) {
    const starts = [0];
    let start = 0;
    while (text.length - start > QANDOR_PAGE_UNITS) {
        let cut = start + QANDOR_PAGE_UNITS;
        for (let i = cut; i > cut - QANDOR_PAGE_CUT_WINDOW; i--) {
            if (text[i - 1] === 0x0A) { cut = i; break; }
        }
        if (text[cut - 1] >= 0xD800 && text[cut - 1] < 0xDC00) cut--;
        starts.push(cut);
        start = cut;
    }
    return starts;
}

// The File's bytes read into the module's room for a source (qandorSource) as the
// browser hands them out; false when the memory could not be had or the engine refuses
// a source of its length.
async function readIntoModule(module, file, onRead) {
    const at = qandorSource(module, file.size);
    if (!at) return false;
    let filled = 0;
    try {
        const reader = file.stream().getReader();
        for (;;) {
            const {done, value} = await reader.read();
            if (done) break;
            if (filled + value.length > file.size) throw new Error('the file changed while it was read');
            module.HEAPU8.set(value, at + filled);
            filled += value.length;
            onRead(filled / file.size);
        }
        if (filled !== file.size) throw new Error('the file changed while it was read');
    } catch (error) {
        qandorClose(module);
        throw error;
    }
    return true;
}

// The deflaters: up to 8, one core left to the engine worker (more than the command
// line's 4 threads: pako takes 30 to 130 ms for a piece; on 15 cores 8 gave the 64 MiB
// sample's .docx about 6 % sooner than 4 when the parts were all made before the first
// piece was deflated), asked of the page once the module is warm (channels to them,
// `ports`), or again when a document that may have a large part comes, or its first
// large part, after deflaters failed, and kept; the page ends them with this worker.
const QANDOR_MOST_DEFLATERS = 8;
let deflatersPromise = null;
let nextPiece = 0;
const piecesDue = new Map();  // piece id -> resolve

function deflaters() {
    if (!deflatersPromise) {
        const count = Math.max(1, Math.min(QANDOR_MOST_DEFLATERS, (navigator.hardwareConcurrency || 2) - 1));
        deflatersPromise = new Promise(resolve => { deflatersArrived = resolve; });
        postMessage(fromWorker('deflaters', {count}));
    }
    return deflatersPromise;
}
let deflatersArrived = null;

function takeDeflaters(ports) {
    for (const port of ports) {
        port.onmessage = event => {
            const {piece, bytes, crc, error} = event.data;
            const due = piecesDue.get(piece);
            piecesDue.delete(piece);
            if (due) due(bytes ? {bytes, crc} : {error});
        };
    }
    deflatersArrived(ports);
}

// A deflater failed: every piece still due fails, and new deflaters are asked for next time.
function deflatersFailed(error) {
    for (const due of piecesDue.values()) due({error});
    piecesDue.clear();
    deflatersPromise = null;
}

// A piece posted to one of `ports` at once (also from inside the module's work, which
// does not give the event loop a turn): a promise of its {bytes, crc}. A piece whose
// buffer is its own (`owned`, qandorPieceStream's) goes with it; another is copied.
function deflateOn(ports, piece, owned = false) {
    const id = nextPiece++;
    const data = owned ? piece.data : piece.data.slice();
    const dictionary = owned ? piece.dictionary : piece.dictionary.slice();
    const buffers = owned ? [data.buffer] : [data.buffer, dictionary.buffer];
    return new Promise(resolve => {
        piecesDue.set(id, resolve);
        ports[id % ports.length].postMessage({piece: id, data, dictionary, last: piece.last}, buffers);
    }).then(({bytes, crc, error}) => {
        if (!bytes) throw new Error(error);
        return {bytes, crc};
    });
}

// A piece deflated on a deflater, in turn.
async function deflateElsewhere(piece) {
    return deflateOn(await deflaters(), piece);
}

// Whether a document's .docx may have a main part longer than a piece: then the
// deflaters are asked for before its parts are made, so that the pieces go to them as
// the module makes them (the part holds more than a byte for each unit, but for the
// tool's banners left out). A smaller one whose part still grows past a piece is
// deflated in pieces once made.
function mayStreamPieces(module, units) {
    return units.length > qandorDeflateScheme(module).pieceBytes / 2;
}

// An editable document's parts as a ZIP: a large one deflated in pieces on the deflaters,
// those of `stream` (qandorPieceStream) started while the parts were made.
function packageParts(module, parts, stream = null) {
    const scheme = qandorDeflateScheme(module);
    return qandorPacksInPieces(scheme, parts) ? qandorPackageInPieces(scheme, fflate, parts, deflateElsewhere, stream)
                                              : qandorPackage(fflate, parts);
}

// A .docx's parts, its main part's pieces handed to the deflaters while it is made.
async function docxStreamed(module, name, language) {
    const ports = await deflaters();
    const stream = qandorPieceStream(qandorDeflateScheme(module), piece => deflateOn(ports, piece, true));
    const parts = qandorParts(module, 'docx', name, language, stream);
    if (!parts) {
        for (const deflated of stream.started) deflated.catch(() => {});
        return null;
    }
    return packageParts(module, parts, stream);
}

// One download of the held document: {bytes, report}, bytes null when memory ran out.
async function writePart(module, key, name, language) {
    const how = kindOf(key);
    if (how.form) {
        const bytes = qandorOutput(module, how.form);
        return {bytes, report: bytes ? qandorReport(module, name, how.form) : null};
    }
    if (how.document === 'docx' && mayStreamPieces(module, qandorUnits(module))) {
        return {bytes: await docxStreamed(module, name, language), report: null};
    }
    const parts = qandorParts(module, how.document, name, language);
    return {bytes: parts ? await packageParts(module, parts) : null, report: null};
}

// Decides the document's status from its reports before any text shows: with no region
// found, whether any unit is a Menksoft glyph (a picture or a .txt has bytes that pass
// for text) is told by the Unicode text's count of converted units.
function needsUnicodeReport(report) {
    return report.units > 0 && !(report.regions && Object.values(report.regions).some(Boolean));
}

async function rescue(message) {
    const {id, file, name, mode, language} = message;
    const later = message.kinds.filter(key => key !== TEXT_KIND);
    // Reading the file is one step, the run another, each later download one more.
    const steps = later.length + 2;
    let lastSent = 0;
    const progress = fraction => {
        const now = Date.now();
        if (now - lastSent < 50 && fraction < 1) return;
        lastSent = now;
        postMessage(fromWorker('progress', {id, fraction}));
    };
    progress(0);
    const module = await engine();
    // No room for it, or a file the engine refuses (1 GiB and more), before it is read.
    if (!await readIntoModule(module, file, read => progress(read / steps))) {
        postMessage(fromWorker('failed', {id, outOfMemory: true}));
        return;
    }
    progress(1 / steps);
    const opened = qandorOpenSource(module, mode);
    if (opened !== QANDOR_OPENED) {
        postMessage(opened === QANDOR_OUT_OF_MEMORY ? fromWorker('failed', {id, outOfMemory: true})
                                                    : fromWorker('failed', {id, error: `unknown mode '${mode}'`}));
        return;
    }
    // The deflaters a .docx will want, asked for while the text is written when those
    // asked for at the start failed.
    if (later.includes('docx') && mayStreamPieces(module, qandorUnits(module))) deflaters();
    try {
        // The text first: its pages and the first one converted to Unicode Mongolian,
        // with the reports that decide what the card says; the target's bytes follow.
        const report = qandorReport(module, name, 'target');
        const reports = {[TEXT_KIND]: report};
        const early = {};
        if (needsUnicodeReport(report) && later.includes('unicode8')) {
            early.unicode8 = await writePart(module, 'unicode8', name);
            if (early.unicode8.report) reports.unicode8 = early.unicode8.report;
        }
        const units = qandorUnits(module);
        const pages = pageStarts(units);
        const firstPage = qandorConvert(module, units.slice(0, pages[1] || units.length));
        postMessage(fromWorker('text', {id, reports, pages, firstPage}), [firstPage.buffer]);
        const target = qandorTarget(module);
        if (!target) {
            postMessage(fromWorker('failed', {id, outOfMemory: true}));
            return;
        }
        postMessage(fromWorker('part', {id, key: TEXT_KIND, bytes: target, report}), [target.buffer]);
        for (let step = 0; step < later.length; step++) {
            const key = later[step];
            progress((step + 2) / steps);
            const {bytes, report} = early[key] || await writePart(module, key, name, language);
            postMessage(fromWorker('part', {id, key, bytes, report}), bytes ? [bytes.buffer] : []);
        }
        postMessage(fromWorker('done', {id}));
    } finally {
        qandorClose(module);
    }
}

// The text that finds look in: one document's target at a time, as the page sent it.
let loaded = null;

// The first page from `from` on (step 1) or back (step -1), around the end, whose text in
// Unicode Mongolian holds `query` as finds compare (find-text.js); -1 when none does.
function findPage(module, query, from, step) {
    const {units, pages} = loaded;
    const wanted = foldForFind(query).folded;
    if (!wanted) return -1;
    const decoder = new TextDecoder('utf-16le');
    for (let k = 0; k < pages.length; k++) {
        const page = (((from + k * step) % pages.length) + pages.length) % pages.length;
        const end = page + 1 < pages.length ? pages[page + 1] : units.length;
        const text = decoder.decode(qandorConvert(module, units.subarray(pages[page], end))).replace(/\r\n/g, '\n');
        if (foldForFind(text).folded.includes(wanted)) return page;
    }
    return -1;
}

// A deflater warms pako as it starts, on made-up XML of the main part's kind deflated
// as the pieces are (primed, sync flushed, the last finished): cold, a deflater's first
// piece of a MiB took 140 to 190 ms here against 50 ms warm, and the engine worker made
// the parts more slowly beside the deflaters' extra work. The bytes are let go.
const QANDOR_WARM_DEFLATE_BYTES = 256 * 1024;
const QANDOR_WARM_DEFLATE_RUNS = 4;

function warmDeflater() {
    const paragraph = '<w:p><w:r><w:t xml:space="preserve">\u182e\u1823\u1829\u182d\u1823\u182f ' +
                      '\u182a\u1822\u1834\u1822\u182d</w:t></w:r></w:p>';
    const dictionaryBytes = 32 * 1024;
    const text = new TextEncoder().encode(paragraph.repeat(Math.ceil((QANDOR_WARM_DEFLATE_BYTES + dictionaryBytes) / paragraph.length)));
    for (let run = 1; run <= QANDOR_WARM_DEFLATE_RUNS; run++) {
        qandorPieceDeflated(pako, {data: text.subarray(dictionaryBytes), dictionary: text.subarray(0, dictionaryBytes),
                                   last: run === QANDOR_WARM_DEFLATE_RUNS});
    }
}
if (isDeflater) warmDeflater();

// A deflater's work: each piece that comes on a channel from the engine worker,
// deflated and sent back on it with its CRC-32.
function deflatePiecesFrom(port) {
    port.onmessage = event => {
        const {piece, data, dictionary, last} = event.data;
        try {
            const {bytes, crc} = qandorPieceDeflated(pako, {data, dictionary, last});
            port.postMessage({piece, bytes, crc}, [bytes.buffer]);
        } catch (error) {
            port.postMessage({piece, bytes: null, error: String(error && error.message || error)});
        }
    };
}

// The engine worker's and the viewer worker's messages, each kind's work; a failure is
// told for the message's document (and page).
const takeMessage = handlePageMessages({
    deflaters: message => {
        if (message.ports) takeDeflaters(message.ports);
        else deflatersFailed(message.failed);
    },
    rescue,
    convert: async message => {
        const units = qandorConvert(await engine(), message.units);
        postMessage(fromWorker('converted', {id: message.id, page: message.page, generation: message.generation, units}),
                    [units.buffer]);
    },
    load: message => {
        loaded = {id: message.id, generation: message.generation, units: message.units, pages: message.pages};
    },
    find: async message => {
        const current = loaded && loaded.id === message.id && loaded.generation === message.generation;
        const page = current ? findPage(await engine(), message.query, message.from, message.step) : -1;
        postMessage(fromWorker('found', {id: message.id, generation: message.generation, query: message.query, page}));
    },
    zip: message => {
        const zipped = fflate.zipSync(message.entries, {level: 6});
        postMessage(fromWorker('zip', {id: message.id, bytes: zipped}), [zipped.buffer]);
    },
});

// A deflater takes the channel its pieces come on, and nothing else.
const takeDeflaterMessage = handlePageMessages({port: message => deflatePiecesFrom(message.port)});

self.onmessage = async event => {
    const message = event.data;
    if (isDeflater) {
        takeDeflaterMessage(message);
        return;
    }
    try {
        await takeMessage(message);
    } catch (error) {
        // The module cannot be trusted after an abort (a failed allocation outside the
        // job, for one): the next document gets a fresh one.
        enginePromise = null;
        postMessage(fromWorker('failed', {id: message.id, page: message.page, generation: message.generation,
                                          error: String(error && error.message || error)}));
    }
};
