// The engine module's API in JavaScript, for the page's worker and for Node: one
// document rescued by the engine's own job, on the module's file system. The target's
// bytes are those that `qandor-extract --mode=MODE --encoding=ENCODING [--unicode]`
// writes for the same source.
'use strict';

const QANDOR_TARGET_PATH = '/qandor-target.txt';
const QANDOR_SOURCE_PATH = '/qandor-source.wps';

// Runs the job on the file at sourcePath (in the module's file system).
// options: {mode: 'format' | 'charset' | 'auto' | ..., encoding: 'utf-16' | 'utf-8',
// unicode: boolean}. Returns {report, target}: the job's report (see qandor_web.cpp) and
// the target's bytes (null unless extracted).
function qandorRescuePath(engine, sourcePath, options) {
    const json = engine.ccall('qandor_rescue', 'string',
        ['string', 'string', 'string', 'string', 'number'],
        [sourcePath, QANDOR_TARGET_PATH, options.mode, options.encoding || 'utf-16',
         options.unicode ? 1 : 0]);
    const report = JSON.parse(json);
    let target = null;
    if (engine.FS.analyzePath(QANDOR_TARGET_PATH).exists) {
        if (report.outcome === 'extracted') target = engine.FS.readFile(QANDOR_TARGET_PATH);
        engine.FS.unlink(QANDOR_TARGET_PATH);
    }
    return {report, target};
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
