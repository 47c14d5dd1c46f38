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

async function rescue(message) {
    const {id, file, mode} = message;
    const module = await engine();
    const FS = module.FS;
    if (!FS.analyzePath(QANDOR_MOUNT).exists) FS.mkdir(QANDOR_MOUNT);
    // The file is read where it lies, through the browser's File: no copy of it is made
    // on the module's file system.
    FS.mount(module.WORKERFS, {blobs: [{name: 'source.wps', data: file}]}, QANDOR_MOUNT);
    try {
        for (let step = 0; step < QANDOR_PARTS.length; step++) {
            const part = QANDOR_PARTS[step];
            postMessage({type: 'progress', id, step, steps: QANDOR_PARTS.length});
            const {report, target} = qandorRescuePath(module, QANDOR_MOUNT + '/source.wps',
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
        FS.unmount(QANDOR_MOUNT);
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
