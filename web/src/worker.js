// The page's workers: one runs the engine module's job on each document and makes the
// .zip of several targets, another converts the page of text on show and finds words in
// the text, both off the page's thread. Loaded after the engine module
// (createQandorEngine), engine-api.cjs and fflate.
//
// Messages in:  {type: 'rescue', id, file, mode, kinds}  {type: 'zip', id, entries}
//               {type: 'convert', id, page, generation, units}
//               {type: 'load', id, generation, units, pages}  {type: 'find', id, generation, query, from, step}
// Messages out: {type: 'progress', id, fraction}  {type: 'part', id, key, report, bytes[, pages, firstPage]}
//               {type: 'done', id}  {type: 'failed', id, report | error}  {type: 'zip', id, bytes}
//               {type: 'converted', id, page, generation, units}  {type: 'found', id, generation, query, page}
'use strict';

// How each kind of download is made: the job's options for it. The target (the
// dialog's UTF-16 file) always comes first: it is also the text shown, a page at a time.
const QANDOR_PARTS = {
    target: {encoding: 'utf-16', unicode: false},
    unicode8: {encoding: 'utf-8', unicode: true},
    utf8: {encoding: 'utf-8', unicode: false},
};
const QANDOR_MOUNT = '/documents';
const QANDOR_STAGED = '/qandor-staged.wps';
// Sources up to this size are read from the File once, into the module's memory, for
// all the document's runs; larger ones are read by each run where they lie, so that the
// memory the job needs (about 5 x the source) stays all the module holds.
const QANDOR_STAGED_MOST = 256 * 1024 * 1024;

// The text is shown a page at a time, cut at a line end where one is near.
const QANDOR_PAGE_UNITS = 6000;
const QANDOR_PAGE_CUT_WINDOW = 2000;

let enginePromise = null;
function engine() {
    if (!enginePromise) enginePromise = createQandorEngine();
    return enginePromise;
}
// The module is compiled when the page opens, not when the first document comes.
engine().catch(() => { enginePromise = null; });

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

// The UTF-16LE units of a target behind its byte-order mark.
function targetUnits(bytes) {
    return new Uint16Array(bytes.buffer, bytes.byteOffset + 2, (bytes.byteLength - 2) >> 1);
}

// The File's bytes in the module's memory, read as the browser hands them out, and a
// file on the module's file system whose reads copy from there. Null when the File
// cannot be read so (it is then read through the File by the job, as a large one is).
async function stageSource(module, file, onRead) {
    if (file.size > QANDOR_STAGED_MOST) return null;
    const at = module._malloc(Math.max(1, file.size));
    if (!at) return null;
    let filled = 0;
    try {
        const reader = file.stream().getReader();
        for (;;) {
            const {done, value} = await reader.read();
            if (done) break;
            if (filled + value.length > file.size) throw new Error('the file grew');
            module.HEAPU8.set(value, at + filled);
            filled += value.length;
            onRead(filled / file.size);
        }
    } catch {
        filled = -1;
    }
    if (filled !== file.size) {
        module._free(at);
        return null;
    }
    const FS = module.FS;
    FS.writeFile(QANDOR_STAGED, new Uint8Array(0));
    const node = FS.lookupPath(QANDOR_STAGED).node;
    node.usedBytes = file.size;  // its length, as stat and a seek to the end see it
    node.stream_ops = Object.assign({}, node.stream_ops, {
        read(stream, buffer, offset, length, position) {
            const size = Math.max(0, Math.min(length, file.size - position));
            buffer.copyWithin(offset, at + position, at + position + size);
            return size;
        },
    });
    return {
        path: QANDOR_STAGED,
        release() {
            FS.unlink(QANDOR_STAGED);
            module._free(at);
        },
    };
}

// The bytes of a part, in a buffer of their own and of their size: the job's output is
// a view into a buffer that doubled as it filled, which is not handed on whole.
function trimmed(bytes) {
    return bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength ? bytes : bytes.slice();
}

async function rescue(message) {
    const {id, file, mode} = message;
    const kinds = ['target', ...message.kinds.filter(kind => kind !== 'target' && QANDOR_PARTS[kind])];
    // Reading the file is one step, each run another; the bar moves as the file is read.
    const steps = kinds.length + 1;
    let lastSent = 0;
    const progress = fraction => {
        const now = Date.now();
        if (now - lastSent < 50 && fraction < 1) return;
        lastSent = now;
        postMessage({type: 'progress', id, fraction});
    };
    progress(0);
    const module = await engine();
    const FS = module.FS;
    let source = await stageSource(module, file, read => progress(read / steps));
    if (!source) {
        // Read where it lies, through the browser's File, by each run.
        if (!FS.analyzePath(QANDOR_MOUNT).exists) FS.mkdir(QANDOR_MOUNT);
        FS.mount(module.WORKERFS, {blobs: [{name: 'source.wps', data: file}]}, QANDOR_MOUNT);
        source = {path: QANDOR_MOUNT + '/source.wps', release: () => FS.unmount(QANDOR_MOUNT)};
    }
    try {
        for (let step = 0; step < kinds.length; step++) {
            const key = kinds[step];
            progress((step + 1) / steps);
            const {report, target} = qandorRescuePath(module, source.path, Object.assign({mode}, QANDOR_PARTS[key]));
            if (report.outcome !== 'extracted') {
                postMessage({type: 'failed', id, report});
                return;
            }
            const bytes = trimmed(target);
            const reply = {type: 'part', id, key, report, bytes};
            if (key === 'target') {
                // The pages, and the first one converted to Unicode Mongolian, so that the
                // text shows with no further round.
                const units = targetUnits(bytes);
                reply.pages = pageStarts(units);
                reply.firstPage = qandorConvert(module, units.subarray(0, reply.pages[1] || units.length));
            }
            postMessage(reply, [bytes.buffer]);
        }
        postMessage({type: 'done', id});
    } finally {
        source.release();
    }
}

// The text that finds look in: one document's target at a time, as the page sent it.
let loaded = null;

// The first page from `from` on (step 1) or back (step -1), around the end, whose text in
// Unicode Mongolian holds `query`; -1 when none does.
function findPage(module, query, from, step) {
    const {units, pages} = loaded;
    const decoder = new TextDecoder('utf-16le');
    for (let k = 0; k < pages.length; k++) {
        const page = (((from + k * step) % pages.length) + pages.length) % pages.length;
        const end = page + 1 < pages.length ? pages[page + 1] : units.length;
        const text = decoder.decode(qandorConvert(module, units.subarray(pages[page], end))).replace(/\r\n/g, '\n');
        if (text.includes(query)) return page;
    }
    return -1;
}

onmessage = async event => {
    const message = event.data;
    try {
        if (message.type === 'rescue') {
            await rescue(message);
        } else if (message.type === 'convert') {
            const units = qandorConvert(await engine(), message.units);
            postMessage({type: 'converted', id: message.id, page: message.page,
                         generation: message.generation, units}, [units.buffer]);
        } else if (message.type === 'load') {
            loaded = {id: message.id, generation: message.generation, units: message.units, pages: message.pages};
        } else if (message.type === 'find') {
            const current = loaded && loaded.id === message.id && loaded.generation === message.generation;
            const page = current ? findPage(await engine(), message.query, message.from, message.step) : -1;
            postMessage({type: 'found', id: message.id, generation: message.generation, query: message.query, page});
        } else if (message.type === 'zip') {
            const zipped = fflate.zipSync(message.entries, {level: 6});
            postMessage({type: 'zip', id: message.id, bytes: zipped}, [zipped.buffer]);
        }
    } catch (error) {
        // The module cannot be trusted after an abort (a failed allocation outside the
        // job, for one): the next document gets a fresh one.
        enginePromise = null;
        postMessage({type: 'failed', id: message.id, page: message.page, generation: message.generation,
                     error: String(error && error.message || error)});
    }
};
