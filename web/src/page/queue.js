// The documents on the page and the engine worker that rescues them, one at a time in
// the order chosen. Each document's state is one object (newDocument); `onChange(doc)`
// is told whenever it changes, `onListChange()` when documents come or go.
import {startWorker} from './workers.js';
import {DEFAULT_MODE} from './modes.js';
import {DOWNLOAD_KINDS} from '../shared/download-kinds.js';
import {zipEntries} from './downloads.js';
import {language} from './languages.js';
import {toWorker, handleWorkerMessages} from '../shared/protocol.js';

export const documents = [];
let nextId = 1;
let mode = DEFAULT_MODE;
let busy = null;          // the document the worker is rescuing
let worker = null;
let restartWanted = false; // a document was removed: end the worker once it is idle
const zipRequests = new Map();
const listeners = {onChange: () => {}, onListChange: () => {}, onRestart: () => {}};

// For the benchmark and the tests: when each document was chosen, when the worker's
// text arrived and when it showed; each run handed to the worker (path and mode); how often the worker was ended.
window.qandorTimings = [];
window.qandorRuns = [];
window.qandorWorkerRestarts = 0;

function newDocument(file, path) {
    const doc = {
        id: nextId++, file, path,
        mode: null,          // the mode of the parts below
        status: 'queued',    // queued | working | done | failed
        progress: 0,         // 0..1 while working
        parts: {},           // download kind -> bytes
        reports: {},         // download kind -> the job's report
        pages: null,         // where each page of the target begins (UTF-16 units)
        page: 0,
        generation: 0,       // one more at each run: late answers about an old run are dropped
        converted: null,     // {page, text}: the page on show in Unicode Mongolian
        view: 'unicode',     // unicode | glyphs | report
        open: false,         // the card shows its text
        reveal: false,       // just chosen: its card is brought into view once its text shows
        failure: null,
        find: {query: '', index: 0, note: null},
        note: null,          // the last "Copied." or its failure
        timing: {chosen: performance.now(), size: file.size},
    };
    window.qandorTimings.push(doc.timing);
    return doc;
}

export function initQueue(handlers) {
    Object.assign(listeners, handlers);
    worker = startWorker(onWorkerMessage, restartWorker);
}

// The same path chosen again replaces its document, in its place.
export function addDocuments(entries) {
    const added = [];
    for (const {file, path} of entries) {
        const doc = newDocument(file, path || file.name);
        const old = documents.findIndex(d => d.path === doc.path);
        if (old >= 0) {
            forget(documents[old]);
            documents[old] = doc;
        } else {
            documents.push(doc);
        }
        enqueue(doc);
        added.push(doc);
    }
    // The file just chosen is the one shown (the first of several): its card opens, the others close.
    if (added.length) {
        for (const doc of documents) doc.open = doc === added[0];
        added[0].reveal = true;
    }
    listeners.onListChange();
    pump();
    return added;
}

export function removeDocument(doc) {
    const at = documents.indexOf(doc);
    if (at < 0) return;
    documents.splice(at, 1);
    forget(doc);
    if (doc.open && documents.length) documents[Math.min(at, documents.length - 1)].open = true;
    listeners.onListChange();
    pump();
}

export function clearDocuments() {
    for (const doc of documents.splice(0)) forget(doc);
    listeners.onListChange();
    pump();
}

// A removed document's bytes are let go; the worker's memory is given back once it is idle
// (at once when it was working on this very document).
function forget(doc) {
    doc.parts = {};
    doc.reports = {};
    doc.converted = null;
    doc.file = null;
    doc.removed = true;
    restartWanted = true;
    if (busy === doc) {
        busy = null;
        restartWorker(null);
    }
}

export function setMode(name) {
    mode = name;
    // The listed documents again, in the new mode (pump() takes them).
    pump();
}

function enqueue(doc) {
    doc.parts = {};
    doc.reports = {};
    doc.pages = null;
    doc.converted = null;
    doc.generation++;
    doc.page = 0;
    doc.failure = null;
    doc.progress = 0;
    doc.mode = mode;
    doc.find.index = 0;
    doc.find.note = null;
    // An empty file needs no run: there is nothing in it.
    doc.status = doc.file.size === 0 ? 'done' : 'queued';
}

function pump() {
    for (const doc of documents) {
        if (doc !== busy && doc.mode !== mode) {
            enqueue(doc);
            listeners.onChange(doc);
        }
    }
    if (busy) return;
    if (restartWanted && zipRequests.size === 0) {
        // With another document to rescue (the one removed chosen again, say), the module's
        // memory goes to it, grown already; with none, back to the system.
        if (documents.some(d => d.status === 'queued')) restartWanted = false;
        else restartWorker(null);
    }
    const doc = documents.find(d => d.status === 'queued');
    if (!doc) return;
    busy = doc;
    doc.status = 'working';
    window.qandorRuns.push({path: doc.path, mode: doc.mode});
    listeners.onChange(doc);
    worker.postMessage(toWorker('rescue', {id: doc.id, file: doc.file, name: doc.path.split('/').pop(), mode: doc.mode,
                                           kinds: DOWNLOAD_KINDS.map(kind => kind.key), language: language().code}));
}

// Ends the worker (its module's memory with it) and starts a new one. `error`: why it
// failed, told to the document it was working on; null when it is ended on purpose.
function restartWorker(error) {
    worker.terminate();
    worker = startWorker(onWorkerMessage, restartWorker);
    restartWanted = false;
    window.qandorWorkerRestarts++;
    listeners.onRestart();
    if (busy) {
        const doc = busy;
        busy = null;
        fail(doc, {error});
    }
    for (const [, request] of zipRequests) request.reject(new Error(error || 'stopped'));
    zipRequests.clear();
    if (error) pump();
}

function fail(doc, message) {
    doc.status = 'failed';
    doc.failure = message.outOfMemory ? 'outOfMemory' : message.error;
    listeners.onChange(doc);
}

// A message about the document being rescued: `change` applied to it (dropped when it is
// no longer the one), its card told, and the next document taken once it is done.
function aboutDocument(change) {
    return message => {
        const doc = busy && busy.id === message.id ? busy : null;
        if (!doc) return;
        change(doc, message);
        listeners.onChange(doc);
        if (!busy) pump();
    };
}

const onWorkerMessage = handleWorkerMessages({
    zip: message => {
        const request = zipRequests.get(message.id);
        zipRequests.delete(message.id);
        if (request) request.resolve(message.bytes);
        if (!busy) pump();
    },
    progress: aboutDocument((doc, message) => { doc.progress = message.fraction; }),
    // The text's pages and the first one, with the reports that decide what the card
    // says, all from the document's one run; the target's bytes (the text shown, a page
    // at a time) come next as a part.
    text: aboutDocument((doc, message) => {
        doc.timing.textArrived = performance.now();
        Object.assign(doc.reports, message.reports);
        doc.pages = message.pages;
        doc.converted = {page: 0, text: new TextDecoder('utf-16le').decode(message.firstPage).replace(/\r\n/g, '\n')};
    }),
    part: aboutDocument((doc, message) => {
        if (message.bytes) doc.parts[message.key] = message.bytes;
        if (message.report) doc.reports[message.key] = message.report;
    }),
    done: aboutDocument(doc => {
        doc.status = 'done';
        doc.progress = 1;
        busy = null;
    }),
    failed: aboutDocument((doc, message) => {
        busy = null;
        fail(doc, message);
    }),
});

export const working = () => documents.some(d => d.status === 'queued' || d.status === 'working');

// The .zip of the parts of kind `key` of `chosen` (documents listed here), made in the worker.
export function makeZip(key, chosen) {
    const entries = zipEntries(chosen, key);
    const id = nextId++;
    return new Promise((resolve, reject) => {
        zipRequests.set(id, {resolve, reject});
        worker.postMessage(toWorker('zip', {id, entries}), Object.values(entries).map(e => e.buffer));
    });
}
