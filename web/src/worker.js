// The page's workers: one runs the engine module's job on each document and makes the
// .zip of several targets, another converts the page of text on show, both off the
// page's thread. Loaded after the engine module (createQandorEngine), engine-api.cjs
// and fflate.
'use strict';

// What each document yields, in this order: the dialog's target (also the text shown,
// a page at a time converted to Unicode Mongolian), then the other downloads.
const QANDOR_PARTS = [
    {key: 'target', encoding: 'utf-16', unicode: false},
    {key: 'utf8', encoding: 'utf-8', unicode: false},
    {key: 'unicode8', encoding: 'utf-8', unicode: true},
];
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
async function stageSource(module, file) {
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

async function rescue(message) {
    const {id, file, mode} = message;
    const module = await engine();
    const FS = module.FS;
    postMessage({type: 'progress', id, step: 0, steps: QANDOR_PARTS.length});
    let source = await stageSource(module, file);
    if (!source) {
        // Read where it lies, through the browser's File, by each run.
        if (!FS.analyzePath(QANDOR_MOUNT).exists) FS.mkdir(QANDOR_MOUNT);
        FS.mount(module.WORKERFS, {blobs: [{name: 'source.wps', data: file}]}, QANDOR_MOUNT);
        source = {path: QANDOR_MOUNT + '/source.wps', release: () => FS.unmount(QANDOR_MOUNT)};
    }
    try {
        for (let step = 0; step < QANDOR_PARTS.length; step++) {
            const part = QANDOR_PARTS[step];
            postMessage({type: 'progress', id, step, steps: QANDOR_PARTS.length});
            const {report, target} = qandorRescuePath(module, source.path,
                {mode, encoding: part.encoding, unicode: part.unicode});
            if (report.outcome !== 'extracted') {
                postMessage({type: 'failed', id, report});
                return;
            }
            const reply = {type: 'part', id, key: part.key, report, bytes: target};
            if (part.key === 'target') {
                // The pages, and the first one converted to Unicode Mongolian, so that the
                // text shows with no further round.
                const units = targetUnits(target);
                reply.pages = pageStarts(units);
                reply.firstPage = qandorConvert(module, units.subarray(0, reply.pages[1] || units.length));
            }
            postMessage(reply, [target.buffer]);
        }
        postMessage({type: 'done', id});
    } finally {
        source.release();
    }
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
