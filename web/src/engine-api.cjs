// The engine module's API in JavaScript, for the page's worker and for Node: one
// document rescued by the engine's own job, on the module's file system. The target's
// bytes are those that `qandor-extract --mode=MODE --encoding=ENCODING [--unicode]`
// writes for the same source.
'use strict';

const QANDOR_TARGET_PATH = '/qandor-target.txt';
const QANDOR_SOURCE_PATH = '/qandor-source.wps';

// The target is a file on the module's file system whose writes are gathered in one
// buffer that doubles as it fills: the in-memory file system would grow it by an eighth
// at a time, copying it whole each time, and reading it back would copy it once more.
function collectingTarget(engine) {
    const FS = engine.FS;
    FS.writeFile(QANDOR_TARGET_PATH, new Uint8Array(0));
    const node = FS.lookupPath(QANDOR_TARGET_PATH).node;
    const sink = {bytes: new Uint8Array(0), length: 0};
    node.stream_ops = Object.assign({}, node.stream_ops, {
        write(stream, buffer, offset, length, position) {
            const end = position + length;
            if (end > sink.bytes.length) {
                const grown = new Uint8Array(Math.max(end, sink.bytes.length * 2));
                grown.set(sink.bytes.subarray(0, sink.length));
                sink.bytes = grown;
            }
            sink.bytes.set(buffer.subarray(offset, offset + length), position);
            sink.length = Math.max(sink.length, end);
            return length;
        },
    });
    return sink;
}

// Runs the job on the file at sourcePath (in the module's file system).
// options: {mode: 'format' | 'charset' | 'auto' | ..., encoding: 'utf-16' | 'utf-8',
// unicode: boolean}. Returns {report, target}: the job's report (see qandor_web.cpp) and
// the target's bytes (null unless extracted; a view that may not begin at the start of
// its buffer).
function qandorRescuePath(engine, sourcePath, options) {
    const sink = collectingTarget(engine);
    try {
        const json = engine.ccall('qandor_rescue', 'string',
            ['string', 'string', 'string', 'string', 'number'],
            [sourcePath, QANDOR_TARGET_PATH, options.mode, options.encoding || 'utf-16',
             options.unicode ? 1 : 0]);
        const report = JSON.parse(json);
        const target = report.outcome === 'extracted' ? sink.bytes.subarray(0, sink.length) : null;
        return {report, target};
    } finally {
        engine.FS.unlink(QANDOR_TARGET_PATH);
    }
}

// The same for a document's bytes (a Uint8Array), held on the in-memory file system
// for the run.
function qandorRescueBytes(engine, bytes, options) {
    engine.FS.writeFile(QANDOR_SOURCE_PATH, bytes);
    try {
        return qandorRescuePath(engine, QANDOR_SOURCE_PATH, options);
    } finally {
        engine.FS.unlink(QANDOR_SOURCE_PATH);
    }
}

// Units of a rescued text (a Uint16Array) converted to Unicode Mongolian by the
// engine's conversion; returns the converted units (a Uint16Array of their own).
function qandorConvert(engine, units) {
    const input = engine._malloc(units.length * 2 + 8);
    try {
        engine.HEAPU16.set(units, input >> 1);
        const lengthAt = input + units.length * 2 + (units.length & 1) * 2;
        const output = engine._qandor_convert(input, units.length, lengthAt);
        const length = engine.HEAP32[lengthAt >> 2];
        return engine.HEAPU16.slice(output >> 1, (output >> 1) + length);
    } finally {
        engine._free(input);
    }
}

if (typeof module !== 'undefined') {
    module.exports = {qandorRescuePath, qandorRescueBytes, qandorConvert};
}
