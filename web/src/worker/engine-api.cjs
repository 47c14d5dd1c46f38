// The engine module's API in JavaScript, for the page's worker and for Node: one run of
// the engine over a document's bytes (documentOpen), then every form written from that
// one result (qandor_web.cpp says what each of the module's calls does). Each text
// form's bytes are those that `qandor-extract --mode=MODE --encoding=ENCODING
// [--unicode]` writes for the same source. The forms are named as the module's Form
// names them: 'target', 'utf8', 'unicode8', 'unicode16', 'shown'.
'use strict';

// What qandorOpen returns, for each of the module's results (Opened).
const QANDOR_OPENED = 0;
const QANDOR_UNKNOWN_MODE = 1;
const QANDOR_OUT_OF_MEMORY = 2;
const QANDOR_OPEN_RESULTS = {opened: QANDOR_OPENED, unknownMode: QANDOR_UNKNOWN_MODE, outOfMemory: QANDOR_OUT_OF_MEMORY};

function openResult(engine, opened) {
    const name = Object.keys(QANDOR_OPEN_RESULTS).find(result => engine.Opened[result] === opened);
    if (name === undefined) throw new Error('the module gave an open result this API does not know');
    return QANDOR_OPEN_RESULTS[name];
}

// The module's Form named `form`; a name that is none of its values (the enum's own
// properties include 'name', 'length' and 'values') is refused.
function formOf(engine, form) {
    const value = Object.hasOwn(engine.Form, form) ? engine.Form[form] : undefined;
    if (!(value instanceof engine.Form)) throw new RangeError(`unknown form '${form}'`);
    return value;
}

// Rescues the `length` bytes at module address `at` with `mode` ('rescue', 'format',
// 'charset' or 'auto') and holds the result in the module. Returns QANDOR_OPENED,
// QANDOR_UNKNOWN_MODE or QANDOR_OUT_OF_MEMORY.
function qandorOpenAt(engine, at, length, mode) {
    return openResult(engine, engine.documentOpen(at, length, mode));
}

// The same for a Uint8Array, copied into the module for the call.
function qandorOpen(engine, bytes, mode) {
    const at = engine._malloc(Math.max(1, bytes.length));
    if (!at) return QANDOR_OUT_OF_MEMORY;
    try {
        engine.HEAPU8.set(bytes, at);
        return qandorOpenAt(engine, at, bytes.length, mode);
    } finally {
        engine._free(at);
    }
}

// Room for a source of `length` bytes in the module, to read a file straight into: its
// address; 0 when the memory could not be had or the engine refuses the length (1 GiB
// and more, below 0, not whole). qandorOpenSource rescues it.
function qandorSource(engine, length) {
    return engine.source(length);
}

// qandorOpenAt over the source in the room that qandorSource gave, which it frees.
function qandorOpenSource(engine, mode) {
    return openResult(engine, engine.documentOpenSource(mode));
}

// The held document's units (a Uint16Array), as a view of the module's memory: valid
// until the next call into the module. Null when no document is held.
function qandorUnits(engine) {
    return engine.documentUnits();
}

// The UTF-16 target: FF FE and the held document's units as they lie in the module's
// memory (UTF-16LE), copied once. Null when no document is held or memory ran out.
function qandorTarget(engine) {
    const units = qandorUnits(engine);
    if (!units) return null;
    let bytes;
    try {
        bytes = new Uint8Array(2 + 2 * units.length);
    } catch (error) {
        if (error instanceof RangeError) return null;  // the array's memory could not be had
        throw error;
    }
    bytes[0] = 0xFF;
    bytes[1] = 0xFE;
    bytes.set(new Uint8Array(units.buffer, units.byteOffset, units.byteLength), 2);
    return bytes;
}

// One form of the held document: its bytes in a buffer of their own. Null when no
// document is held or memory ran out.
function qandorOutput(engine, form) {
    if (form === 'target') return qandorTarget(engine);
    const bytes = engine.documentOutput(formOf(engine, form));
    return bytes ? bytes.slice() : null;
}

// The report of the held document written as `form`: the command line's --json object,
// with "source": `source`. Null when no document is held.
function qandorReport(engine, source, form) {
    return JSON.parse(engine.documentReport(source, formOf(engine, form)));
}

// The held document as an editable document, `kind` 'docx' or 'odt', titled `title`,
// its heading in the page's `language` (a code of languages.js; traditional Mongolian
// for any other): its parts in order, [{name, bytes, compress}], the bytes copied out.
// Null when no document is held or memory ran out.
// `stream`, when given (qandorPieceStream), gets the main part's bytes as the module
// makes them, and that part's `streamed` tells how many it got; its bytes are then
// copied out only from `offset` on (what the pieces not started want), the rest having
// gone to the deflaters. Every other part has `streamed` and `offset` 0.
function qandorParts(engine, kind, title, language = 'mn-Mong', stream = null) {
    const held = engine.documentParts(kind, title, language, stream ? stream.take : null);
    if (!held) return null;
    const parts = held.map(({name, bytes, compress, streamed}) => {
        const offset = stream && streamed > 0 ? stream.neededFrom(streamed) : 0;
        return {name, bytes: bytes.slice(offset), compress, streamed, offset};
    });
    engine.documentPartsRelease();  // the parts' memory back at once
    return parts;
}

function qandorClose(engine) {
    engine.documentClose();
}

// Every time stamp of a package: the DOS epoch, 1980-01-01 00:00 (fflate writes the
// local time's fields), so that the same document gives the same bytes.
const QANDOR_PACKAGE_TIME = new Date(1980, 0, 1, 0, 0, 0);

// The parts as a ZIP package (.docx, .odt) by fflate, in their order, each deflated at
// level 1 or stored as the part asks (the .odt's mimetype, first and stored).
function qandorPackage(fflate, parts) {
    const entries = {};
    for (const part of parts) entries[part.name] = [part.bytes, {level: part.compress ? 1 : 0}];
    return fflate.zipSync(entries, {mtime: QANDOR_PACKAGE_TIME});
}

// A large part is deflated in pieces, each primed with the bytes before it and ended on
// a byte (zlib's sync flush), so that the pieces can be deflated at once on several
// workers and joined into one deflate stream: the command line's scheme, whose sizes the
// module tells (qandor/document_parts.h). The scheme: {pieceBytes, dictionaryBytes}.
function qandorDeflateScheme(engine) {
    return {pieceBytes: engine.deflatePieceBytes, dictionaryBytes: engine.deflateDictionaryBytes};
}

// The pieces of a part's bytes: {data, dictionary, last}, views of the bytes.
function qandorPieces({pieceBytes, dictionaryBytes}, bytes) {
    const pieces = [];
    for (let at = 0; at === 0 || at < bytes.length; at += pieceBytes) {
        const end = Math.min(at + pieceBytes, bytes.length);
        pieces.push({data: bytes.subarray(at, end), dictionary: bytes.subarray(Math.max(0, at - dictionaryBytes), at),
                     last: end === bytes.length});
    }
    return pieces;
}

// The whole pieces of a part handed to `deflatePiece` (a piece -> a promise, as
// qandorPackageInPieces asks) while the part is still being made, so that they deflate
// meanwhile: `take` is given each stretch of the part's bytes that follows the last (a
// view, copied here) and hands on every piece that has bytes after it, which is then
// not the part's last. Each piece handed on lies in a buffer of its own, its dictionary
// and then its data, which its deflater may take (transfer). `started` holds the
// promises of the pieces handed on, in order: the first pieces of the part, as
// qandorPieces cuts it once it is whole. `take` never throws (the module calls it in
// the middle of its work): a failure ends the handing on, and the pieces not started
// are deflated once the part is whole. `neededFrom(streamed)`: where in the part the
// bytes that the pieces not started want begin, the module having handed on
// `streamed` bytes (0 unless every piece started lies within them).
function qandorPieceStream({pieceBytes, dictionaryBytes}, deflatePiece) {
    const started = [];
    // The next piece's dictionary; the piece being filled behind it, and its bytes so far.
    let dictionary = new Uint8Array(0);
    let buffer = null;
    let filled = 0;
    let failed = false;
    function handOn() {
        const data = buffer.subarray(dictionary.length);
        const piece = {data, dictionary: buffer.subarray(0, dictionary.length), last: false};
        dictionary = data.slice(Math.max(0, pieceBytes - dictionaryBytes));
        buffer = null;
        started.push(deflatePiece(piece));
    }
    function take(stretch) {
        if (failed) return;
        try {
            for (let at = 0; at < stretch.length;) {
                if (buffer && filled === pieceBytes) handOn();
                if (!buffer) {
                    buffer = new Uint8Array(dictionary.length + pieceBytes);
                    buffer.set(dictionary);
                    filled = 0;
                }
                const count = Math.min(pieceBytes - filled, stretch.length - at);
                buffer.set(stretch.subarray(at, at + count), dictionary.length + filled);
                filled += count;
                at += count;
            }
        } catch {
            failed = true;
            buffer = null;
        }
    }
    function neededFrom(streamed) {
        const startedBytes = started.length * pieceBytes;
        return started.length && startedBytes < streamed ? startedBytes - Math.min(startedBytes, dictionaryBytes) : 0;
    }
    return {take, started, neededFrom};
}

// One piece deflated by pako as zlib deflates it (pako is a port of zlib): raw, at the
// fastest level, primed with its dictionary, ended with a sync flush (an empty stored
// block, after which the next piece begins on a byte) or, the last, as the stream's end.
function qandorDeflatePiece(pako, {data, dictionary, last}) {
    const options = {level: 1, raw: true};
    if (dictionary.length) options.dictionary = dictionary;
    const deflater = new pako.Deflate(options);
    const chunks = [];
    deflater.onData = chunk => chunks.push(chunk);
    deflater.onEnd = () => {};
    deflater.push(data, last ? pako.constants.Z_FINISH : pako.constants.Z_SYNC_FLUSH);
    if (deflater.err) throw new Error(`deflate: ${deflater.msg}`);
    const bytes = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
    let filled = 0;
    for (const chunk of chunks) bytes.set(chunk, filled), filled += chunk.length;
    return bytes;
}

// The CRC-32 that ZIP keeps of each part (zlib's, the reflected polynomial 0xEDB88320),
// reckoned for each piece where it is deflated and joined here: so that the engine
// worker does not reckon it over the whole part once the part is made.
const QANDOR_CRC_POLYNOMIAL = 0xEDB88320;
const QANDOR_CRC_TABLE = (() => {
    const table = new Int32Array(256);
    for (let n = 0; n < 256; n++) {
        let c = n;
        for (let k = 0; k < 8; k++) c = c & 1 ? (c >>> 1) ^ QANDOR_CRC_POLYNOMIAL : c >>> 1;
        table[n] = c;
    }
    return table;
})();

function qandorCrc32(bytes) {
    let c = -1;
    for (let i = 0; i < bytes.length; i++) c = QANDOR_CRC_TABLE[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
    return (c ^ -1) >>> 0;
}

// a(x) b(x) modulo the polynomial, both in the reflected form (zlib's multmodp).
function crcMultiply(a, b) {
    let product = 0;
    for (let m = 0x80000000; m; m >>>= 1) {
        if (a & m) product ^= b;
        b = b & 1 ? (b >>> 1) ^ QANDOR_CRC_POLYNOMIAL : b >>> 1;
    }
    return product >>> 0;
}

// The CRC-32 of two byte runs one after the other, from each run's CRC-32 and the
// second's length (zlib's crc32_combine): the first's CRC times x^(8 length).
function qandorCrc32Combine(first, second, secondLength) {
    let power = 0x40000000;  // x^1
    let shift = 0x80000000;  // x^0
    for (let n = secondLength * 8; n > 0; n = Math.floor(n / 2)) {
        if (n % 2) shift = crcMultiply(shift, power);
        power = crcMultiply(power, power);
    }
    return (crcMultiply(shift, first) ^ second) >>> 0;
}

// A piece deflated as qandorDeflatePiece deflates it, with the CRC-32 of its bytes:
// {bytes, crc}, what qandorPackageInPieces asks of each piece.
function qandorPieceDeflated(pako, piece) {
    return {bytes: qandorDeflatePiece(pako, piece), crc: qandorCrc32(piece.data)};
}

// Whether a package is made in pieces: a deflated part longer than one piece, and no
// stored part (fflate's streaming Zip gives every entry a data descriptor, which readers
// that stream a ZIP refuse on a stored entry: the .odt's mimetype).
function qandorPacksInPieces(scheme, parts) {
    return parts.every(part => part.compress) && parts.some(part => partLength(part) > scheme.pieceBytes);
}

// A part's length: its bytes, and those before them that it holds no more (`offset`).
function partLength(part) {
    return (part.offset || 0) + part.bytes.length;
}

// The parts as a ZIP package by fflate's streaming Zip, each part's deflated bytes given
// to it ready made: a large part's pieces from `deflatePiece` (a piece -> a promise of
// {bytes, crc}, its deflated bytes and the CRC-32 of its own, as qandorPieceDeflated
// gives them; all asked at once, so that they may be deflated in parallel), the part's
// CRC-32 joined from theirs; a small part deflated here as qandorPackage does, fflate
// reckoning its CRC-32.
// `stream`, when given, is the qandorPieceStream that the parts' main part (the one
// `streamed` into it) went through while it was made (qandorParts): its pieces already
// started are not asked again, and the part may hold only the bytes after them.
async function qandorPackageInPieces(scheme, fflate, parts, deflatePiece, stream = null) {
    const chunks = [];
    let failure = null;
    const zip = new fflate.Zip((error, chunk) => {
        if (error) failure = failure || error;
        else chunks.push(chunk);
    });
    const large = parts.map(part => partLength(part) > scheme.pieceBytes);
    // The started pieces lie within the bytes the module handed on (each has bytes after it).
    const streamedPart = parts.findIndex(part => part.streamed > 0);
    const started = stream ? stream.started : [];
    const taken = streamedPart >= 0 && large[streamedPart] &&
                  started.length * scheme.pieceBytes < parts[streamedPart].streamed ? started : [];
    if (taken !== started) for (const deflated of started) deflated.catch(() => {});
    const lacking = parts.find((part, k) => (part.offset || 0) !== (k === streamedPart && stream ? stream.neededFrom(part.streamed) : 0));
    if (lacking) throw new Error(`${lacking.name} lacks bytes that no piece started holds`);
    // Each piece's length, and its bytes or the promise of its deflate started meanwhile.
    const pending = parts.map((part, k) => {
        if (!large[k]) return null;
        const offset = part.offset || 0;
        const length = partLength(part);
        const pieces = [];
        for (let at = 0, n = 0; at < length; at += scheme.pieceBytes, n++) {
            const end = Math.min(at + scheme.pieceBytes, length);
            const last = end === length;
            if (k === streamedPart && n < taken.length) {
                pieces.push({length: end - at, last, deflated: taken[n]});
                continue;
            }
            const piece = {data: part.bytes.subarray(at - offset, end - offset),
                           dictionary: part.bytes.subarray(Math.max(0, at - scheme.dictionaryBytes) - offset, at - offset), last};
            pieces.push({length: end - at, last, deflated: deflatePiece(piece)});
        }
        return pieces;
    });
    try {
        for (const [k, part] of parts.entries()) {
            const entry = new fflate.ZipPassThrough(part.name);
            entry.compression = 8;
            entry.mtime = QANDOR_PACKAGE_TIME;
            // The part's bytes are pushed as they are; what goes into the ZIP is their deflate.
            let deflated = null;
            entry.process = (chunk, final) => entry.ondata(null, deflated, final);
            zip.add(entry);
            if (!large[k]) {
                deflated = fflate.deflateSync(part.bytes, {level: 1});
                entry.push(part.bytes, true);
                continue;
            }
            // What entry.push does, but for the CRC-32, which the pieces bring.
            let crc = 0;
            for (const {length, last, deflated: done} of pending[k]) {
                const result = await done;
                deflated = result.bytes;
                crc = qandorCrc32Combine(crc, result.crc, length);
                entry.size += length;
                if (last) entry.crc = crc;
                entry.process(null, last);
            }
        }
        zip.end();
    } finally {
        // A failed piece leaves the others running: their results are let go.
        for (const list of pending) for (const {deflated} of list || []) deflated.catch(() => {});
    }
    if (failure) throw failure;
    const zipped = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
    let filled = 0;
    for (const chunk of chunks) zipped.set(chunk, filled), filled += chunk.length;
    return zipped;
}

// Units of a rescued text (a Uint16Array) converted to Unicode Mongolian by the
// engine's conversion; returns the converted units (a Uint16Array of their own).
function qandorConvert(engine, units) {
    const input = engine._malloc(units.length * 2 + 2);
    if (!input) throw new Error('out of memory');
    try {
        engine.HEAPU16.set(units, input >> 1);
        return engine.convert(input, units.length).slice();
    } finally {
        engine._free(input);
    }
}

if (typeof module !== 'undefined') {
    module.exports = {QANDOR_OPENED, QANDOR_UNKNOWN_MODE, QANDOR_OUT_OF_MEMORY, qandorOpenAt, qandorOpen,
                      qandorSource, qandorOpenSource, qandorUnits, qandorTarget,
                      qandorOutput, qandorReport, qandorParts, qandorClose, qandorPackage, qandorConvert,
                      qandorDeflateScheme, qandorPieces, qandorPieceStream, qandorDeflatePiece, qandorPacksInPieces,
                      qandorPackageInPieces, qandorCrc32, qandorCrc32Combine, qandorPieceDeflated};
}
