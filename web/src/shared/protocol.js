// The messages between the page and its workers: each kind and its fields, named here
// once. A sender builds a message with toWorker or fromWorker, which refuse a kind or a
// field the protocol does not name; a receiver hands its messages to one handler a kind
// (handlePageMessages, handleWorkerMessages), and a handler for a kind the protocol does not name
// is refused when the receiver is set up. The worker script is one for both workers
// (the engine worker and the viewer worker, each taking its own kinds) and for the
// deflaters, which take `port` alone.

// The page to its workers.
const TO_WORKER = {
    // A document to rescue: its File, its name for the reports, the mode's name, the
    // download kinds to write (shared/download-kinds.js) and the page's language.
    rescue: ['id', 'file', 'name', 'mode', 'kinds', 'language'],
    // The .zip of these entries ({path: bytes}).
    zip: ['id', 'entries'],
    // The deflaters asked for: channels to them, or why one failed.
    deflaters: ['ports', 'failed'],
    // The viewer worker: a page of the text to convert to Unicode Mongolian, the whole
    // text (its units and where each page begins) to find in, and a find.
    convert: ['id', 'page', 'generation', 'units'],
    load: ['id', 'generation', 'units', 'pages'],
    find: ['id', 'generation', 'query', 'from', 'step'],
    // A deflater: the channel its pieces come on from the engine worker.
    port: ['port'],
};

// The workers to the page.
const FROM_WORKER = {
    progress: ['id', 'fraction'],
    // The text's pages, the first one converted, and the reports that decide what the
    // document's card says.
    text: ['id', 'reports', 'pages', 'firstPage'],
    // One download's bytes (null: out of memory for it) and its report.
    part: ['id', 'key', 'bytes', 'report'],
    done: ['id'],
    // The work for `id` (for the viewer worker, its page and generation) failed.
    failed: ['id', 'page', 'generation', 'outOfMemory', 'error'],
    zip: ['id', 'bytes'],
    // The engine worker asks for this many deflaters (page/workers.js starts them).
    deflaters: ['count'],
    converted: ['id', 'page', 'generation', 'units'],
    found: ['id', 'generation', 'query', 'page'],
};

// The name a deflater is started with: it runs no engine, only deflates pieces.
export const DEFLATER_NAME = 'qandor-deflater';

function build(protocol, kind, fields) {
    const named = protocol[kind];
    if (!named) throw new Error(`no message of kind '${kind}'`);
    for (const field of Object.keys(fields)) {
        if (!named.includes(field)) throw new Error(`a '${kind}' message has no field '${field}'`);
    }
    return {type: kind, ...fields};
}

export const toWorker = (kind, fields = {}) => build(TO_WORKER, kind, fields);
export const fromWorker = (kind, fields = {}) => build(FROM_WORKER, kind, fields);

function receiver(protocol, handlers) {
    for (const kind of Object.keys(handlers)) {
        if (!protocol[kind]) throw new Error(`no message of kind '${kind}' to handle`);
    }
    return message => {
        const handler = message && Object.hasOwn(handlers, message.type) ? handlers[message.type] : null;
        return handler ? handler(message) : undefined;
    };
}

// A function that hands each message from the page to its kind's handler (the worker's
// side), and the page's side of it; a kind with no handler is let go.
export const handlePageMessages = handlers => receiver(TO_WORKER, handlers);
export const handleWorkerMessages = handlers => receiver(FROM_WORKER, handlers);
