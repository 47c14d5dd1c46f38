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

let enginePromise = null;
function engine() {
    if (!enginePromise) enginePromise = createQandorEngine();
    return enginePromise;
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
            postMessage({type: 'part', id, key: part.key, report, bytes: target}, [target.buffer]);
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
