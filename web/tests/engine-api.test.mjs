// The engine module under Node against the native command line: one run over a
// document's bytes gives every text form the command line writes for the same source
// and options, the same report as its --json line, and the editable documents as
// well-formed parts (the command line's own parts where it writes documents).
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {createRequire} from 'node:module';
import {execFileSync, spawnSync} from 'node:child_process';
import {mkdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {unzipSync} from 'fflate';
import * as fflate from 'fflate';
import {cli, makeSamples, runCli, OPTION_TABLE, workDir, DOCUMENT_TABLE, zipEntries} from './samples.mjs';

const require = createRequire(import.meta.url);
const createQandorEngine = require(process.env.QANDOR_ENGINE_JS);
const api = require('../src/worker/engine-api.cjs');
const {qandorOpen, qandorOutput, qandorReport, qandorParts, qandorClose, qandorPackage, qandorConvert,
       qandorDeflatePiece, qandorPacksInPieces, qandorPackageInPieces} = api;
const pako = require('pako');

const dir = join(workDir(), 'engine-api');
const samples = makeSamples(join(dir, 'samples'));
const engine = await createQandorEngine();

// The form of the module's output that the command line's options write.
const formOf = ({encoding, unicode}) =>
    (encoding === 'utf-16' ? (unicode ? 'unicode16' : 'target') : (unicode ? 'unicode8' : 'utf8'));
const label = (name, o) => `${name} --mode=${o.mode} --encoding=${o.encoding}${o.unicode ? ' --unicode' : ''}`;

function open(name, mode) {
    assert.equal(qandorOpen(engine, readFileSync(samples[name]), mode), api.QANDOR_OPENED, `${name} ${mode}`);
}

// The command line's --json line for one source (a batch of one), its target kept.
// Exit status 4: rescue mode found no text, and wrote no target.
function cliJson(source, options, status = 0) {
    const out = join(dir, 'json');
    const args = [`--mode=${options.mode}`, `--encoding=${options.encoding}`, '--out', out, '--force', '--json'];
    if (options.unicode) args.push('--unicode');
    const run = spawnSync(cli(), [...args, '--batch', source]);
    assert.equal(run.status, status, run.stderr.toString());
    return JSON.parse(run.stdout.toString().trim());
}

test('one run per sample and mode: every form the command line\'s bytes, every report its --json line', () => {
    mkdirSync(join(dir, 'targets'), {recursive: true});
    let differentTargets = 0;
    for (const name of Object.keys(samples)) {
        const seen = new Set();
        for (const mode of ['format', 'charset', 'auto', 'rescue']) {
            open(name, mode);
            for (const options of OPTION_TABLE.filter(o => o.mode === mode)) {
                const what = label(name, options);
                const targetPath = join(dir, 'targets', `${name}.txt`);
                rmSync(targetPath, {force: true});
                const expected = runCli(samples[name], targetPath, options);
                if (expected.status === 4) {
                    // No region and no text cell: the command line writes no target; the
                    // page's report says the same in its figures.
                    assert.ok(['auto', 'rescue'].includes(mode), what);
                    assert.equal(expected.bytes, null, `${what}: no target`);
                    const report = qandorReport(engine, 'the source', formOf(options));
                    assert.deepEqual([report.mode, report.fromRegions, report.recovered,
                        Object.values(report.regions).some(Boolean)], ['rescue', 0, 0, false], what);
                    const line = cliJson(samples[name], options, 4);
                    assert.deepEqual([line.status, line.target, line.message],
                        ['no-text', null, 'no text found: not a WPS2002 document'], what);
                    continue;
                }
                assert.equal(expected.status, 0, `${what}: ${expected.stderr}`);
                const actual = qandorOutput(engine, formOf(options));
                assert.ok(Buffer.from(actual).equals(expected.bytes), `${what}: target bytes differ`);
                seen.add(Buffer.from(actual).toString('base64'));
                // The report: the command line's, but for where the target went.
                const report = qandorReport(engine, 'the source', formOf(options));
                const line = cliJson(samples[name], options);
                const {source, target, ...fields} = report;
                const {source: cliSource, target: cliTarget, ...cliFields} = line;
                assert.deepEqual([source, target], ['the source', null]);
                // The page counts converted units always, and gives the source's length.
                if (!options.unicode) delete fields.converted;
                assert.equal(fields.sourceLength, readFileSync(samples[name]).length, what);
                delete fields.sourceLength;
                assert.deepEqual(fields, cliFields, what);
            }
            // The text shown: the Unicode UTF-16 target behind its byte-order mark.
            assert.ok(Buffer.from(qandorOutput(engine, 'shown')).equals(
                Buffer.from(qandorOutput(engine, 'unicode16')).subarray(2)), `${name} ${mode}: the text shown`);
        }
        if (seen.size > 1) differentTargets++;
    }
    qandorClose(engine);
    // The table tells the options apart: most samples give different targets for them.
    assert.ok(differentTargets >= 5);
});

test('the report: the mode that produced the target, the regions and the units', () => {
    const run = (name, mode, form = 'target') => {
        open(name, mode);
        return qandorReport(engine, name, form);
    };
    const intact = run('intact', 'format');
    assert.deepEqual([intact.mode, intact.regions], ['format', {textBox: true, table: true, text: true}]);
    assert.equal(qandorOutput(engine, 'target').length, 2 + 2 * intact.units);
    // Auto mode is rescue mode: an intact document gives format mode's units, all from
    // its regions; a cut one adds what it recovers outside them.
    const rescued = run('intact', 'auto');
    assert.deepEqual([rescued.mode, rescued.units, rescued.recovered], ['rescue', intact.units, 0]);
    assert.ok(rescued.fromRegions > 0 && rescued.fromRegions < rescued.units);
    const cut = run('truncated', 'rescue');
    assert.ok(cut.recovered > 0);
    const charset = run('not-wps', 'charset');
    assert.deepEqual([charset.mode, charset.regions], ['charset', null]);
    assert.ok(run('intact', 'format', 'unicode8').converted > 0);
    // Lone surrogates from damaged bytes: U+FFFD in UTF-8, counted.
    const utf8 = run('flipped', 'format', 'utf8');
    const count = text => (text.match(/\uFFFD/g) || []).length;
    const replaced = count(Buffer.from(qandorOutput(engine, 'utf8')).toString('utf8')) -
        count(Buffer.from(qandorOutput(engine, 'target')).toString('utf16le'));
    assert.ok(utf8.replaced > 0);
    assert.equal(utf8.replaced, replaced);
    qandorClose(engine);
});

// The XML errors among `parts` ({label: bytes}) by expat, namespaces checked, through
// Debian's python3 (one run for all): {label: message} for each part that is not one
// well-formed XML document.
function xmlErrors(parts) {
    const folder = join(dir, 'xml');
    rmSync(folder, {recursive: true, force: true});
    mkdirSync(folder, {recursive: true});
    const files = Object.entries(parts).map(([label, bytes], k) => {
        writeFileSync(join(folder, String(k)), bytes);
        return [label, join(folder, String(k))];
    });
    const check = 'import sys, json, xml.parsers.expat as e\n' +
        'errors = {}\n' +
        'for label, path in json.loads(sys.stdin.read()):\n' +
        '    try: e.ParserCreate(namespace_separator=" ").Parse(open(path, "rb").read(), True)\n' +
        '    except e.ExpatError as x: errors[label] = str(x)\n' +
        'print(json.dumps(errors))';
    const run = spawnSync('python3', ['-c', check], {input: JSON.stringify(files)});
    assert.equal(run.status, 0, run.stderr.toString());
    return JSON.parse(run.stdout.toString());
}

test('the editable documents: well-formed parts in order, the .odt\'s mimetype first and stored, the same bytes again', () => {
    const xmlParts = {};
    for (const name of ['intact', 'truncated', 'flipped', 'not-wps']) {
        open(name, 'rescue');
        for (const {kind, first, holds} of DOCUMENT_TABLE) {
            const what = `${name} .${kind}`;
            const parts = qandorParts(engine, kind, `${name}.wps`);
            assert.ok(parts && parts.length >= 3, what);
            const zip = qandorPackage(fflate, parts);
            const entries = zipEntries(zip);
            assert.deepEqual(entries.map(e => e.name), parts.map(p => p.name), `${what}: the parts in order`);
            assert.equal(entries[0].name, first, what);
            for (const [k, entry] of entries.entries()) assert.equal(entry.method, parts[k].compress ? 8 : 0, entry.name);
            const unzipped = unzipSync(zip);
            for (const part of holds) assert.ok(unzipped[part], `${what}: ${part}`);
            for (const [entry, bytes] of Object.entries(unzipped)) {
                if (entry === 'mimetype') {
                    assert.equal(Buffer.from(bytes).toString(), 'application/vnd.oasis.opendocument.text');
                } else {
                    xmlParts[`${what}: ${entry}`] = bytes;
                }
            }
            // The title is the file name; the same document gives the same bytes.
            assert.ok(Object.values(unzipped).some(bytes => Buffer.from(bytes).includes(`${name}.wps`)), what);
            assert.ok(Buffer.from(qandorPackage(fflate, qandorParts(engine, kind, `${name}.wps`))).equals(zip), what);
        }
    }
    assert.ok(Object.keys(xmlParts).length >= 4 * 11);
    assert.deepEqual(xmlErrors(xmlParts), {});
    // The check tells: a part cut short is not well-formed.
    const cut = xmlErrors({cut: xmlParts['intact .odt: content.xml'].subarray(0, 500)});
    assert.match(cut.cut, /no element found|unclosed token/);
    assert.equal(qandorParts(engine, 'pdf', 'x'), null);
    qandorClose(engine);
    assert.equal(qandorParts(engine, 'docx', 'x'), null, 'no document held');
});

test('the editable documents: the heading in the page\'s language', () => {
    open('truncated', 'rescue');
    const content = language => Buffer.from(unzipSync(qandorPackage(fflate,
        qandorParts(engine, 'odt', 'truncated.wps', language)))['content.xml']).toString();
    const mongolian = '\u1830\u1821\u1837\u182d\u1826\u182d\u1821\u182d\u1830\u1821\u1828';
    assert.ok(content('mn-Mong').includes(mongolian), 'the damaged sample has recovered text under a heading');
    assert.ok(!content('mn-Mong').includes('Menk WPS2002'), 'no banner of the tool');
    assert.ok(content('zh-CN').includes(mongolian + ' \u182a\u1822\u1834\u1822\u182d / \u6062\u590d\u7684\u6587\u5b57'));
    assert.ok(content('mn-Cyrl').includes('\u0421\u044d\u0440\u0433\u044d\u044d\u0441\u044d\u043d'));
    assert.equal(content('en'), content('mn-Mong'), 'no English heading: the Mongolian one');
    qandorClose(engine);
});

test('the editable documents: part for part the command line\'s --to=docx|odt', t => {
    const help = spawnSync(cli(), ['--help']).stdout.toString();
    if (!help.includes('--to=')) {
        t.skip('this qandor-extract writes no documents (its --help names no --to=)');
        return;
    }
    for (const name of ['intact', 'zeroed', 'truncated']) {
        open(name, 'rescue');
        for (const {kind} of DOCUMENT_TABLE) {
            const target = join(dir, `${name}.${kind}`);
            const run = spawnSync(cli(), ['--mode=rescue', `--to=${kind}`, '--', samples[name], target]);
            assert.equal(run.status, 0, run.stderr.toString());
            const native = unzipSync(readFileSync(target));
            const page = unzipSync(qandorPackage(fflate, qandorParts(engine, kind, `${name}.wps`)));
            assert.deepEqual(Object.keys(page), Object.keys(native), `${name}.${kind}: the parts`);
            for (const part of Object.keys(native)) {
                assert.ok(Buffer.from(page[part]).equals(Buffer.from(native[part])), `${name}.${kind}: ${part} differs`);
            }
        }
    }
    qandorClose(engine);
});

// A ZIP's entries from its central directory: name, method, flags and deflated bytes.
function centralEntries(zip) {
    const view = Buffer.from(zip);
    let end = view.length - 22;
    while (view.readUInt32LE(end) !== 0x06054b50) end--;
    const entries = [];
    for (let at = view.readUInt32LE(end + 16), k = 0; k < view.readUInt16LE(end + 10); k++) {
        const nameLength = view.readUInt16LE(at + 28);
        const local = view.readUInt32LE(at + 42);
        const data = local + 30 + view.readUInt16LE(local + 26) + view.readUInt16LE(local + 28);
        entries.push({name: view.toString('latin1', at + 46, at + 46 + nameLength), method: view.readUInt16LE(at + 10),
                      flags: view.readUInt16LE(at + 8), bytes: view.subarray(data, data + view.readUInt32LE(at + 20))});
        at += 46 + nameLength + view.readUInt16LE(at + 30) + view.readUInt16LE(at + 32);
    }
    return entries;
}

test('pieces joined at byte boundaries: pako\'s sync flush makes one stream, fflate\'s flush does not', () => {
    // XML-like bytes of 3 MiB and a little: four pieces.
    const text = Buffer.from(Array.from({length: 90000}, (_, k) => `<w:p><w:r><w:t>${(k * 7919) % 100003}</w:t></w:r></w:p>`).join(''));
    assert.ok(text.length > 3 * 1024 * 1024);
    const pieces = api.qandorPieces(api.qandorDeflateScheme(engine), text);
    assert.deepEqual(pieces.map(p => [p.data.length, p.dictionary.length, p.last]),
                     [[1 << 20, 0, false], [1 << 20, 32768, false], [1 << 20, 32768, false], [text.length - 3 * (1 << 20), 32768, true]]);
    const joined = Buffer.concat(pieces.map(piece => qandorDeflatePiece(pako, piece)));
    assert.ok(Buffer.from(fflate.inflateSync(joined)).equals(text), 'pako pieces');
    assert.ok(Buffer.from(pako.inflateRaw(joined)).equals(text), 'pako pieces, read by zlib\'s own port');
    // fflate's flush keeps the last bits of a piece for its next chunk: a piece's bytes
    // stop short of a byte boundary, and the joined stream reads wrong or fails.
    const flushed = Buffer.concat(pieces.map(({data, dictionary, last}) => {
        const chunks = [];
        const deflater = new fflate.Deflate(dictionary.length ? {level: 1, dictionary} : {level: 1}, chunk => chunks.push(chunk));
        deflater.push(data, last);
        if (!last) deflater.flush();
        return Buffer.concat(chunks);
    }));
    let read = null;
    try { read = Buffer.from(fflate.inflateSync(flushed)); } catch { read = null; }
    assert.ok(!read || !read.equals(text), 'fflate pieces');
    assert.equal(api.qandorPieces(api.qandorDeflateScheme(engine), new Uint8Array(0)).length, 1, 'an empty part: one last piece');
});

test('a part\'s CRC-32 joined from its pieces\' is the CRC-32 of the whole', () => {
    assert.equal(api.qandorCrc32(Buffer.from('123456789')), 0xCBF43926, 'the check value');
    assert.equal(api.qandorCrc32(new Uint8Array(0)), 0);
    const bytes = new Uint8Array(70001).map((_, i) => (i * 2654435761) >>> 24);
    const whole = api.qandorCrc32(bytes);
    for (const cuts of [[0], [70001], [1], [35000, 35001], [65536, 65537, 69999], [10, 20000, 40000, 60000]]) {
        let crc = 0;
        let at = 0;
        for (const end of [...cuts, bytes.length]) {
            crc = api.qandorCrc32Combine(crc, api.qandorCrc32(bytes.subarray(at, end)), end - at);
            at = end;
        }
        assert.equal(crc, whole, `cut at ${cuts}`);
    }
});

test('a part handed on in stretches of any length: its whole pieces as the whole part gives them, the last kept back', () => {
    const scheme = {pieceBytes: 1000, dictionaryBytes: 300};
    const bytes = new Uint8Array(5000).map((_, i) => (i * 2654435761) >>> 24);
    for (const [length, stretches] of [[5000, [5000]], [5000, [1000, 1000, 3000]], [4999, [1, 999, 1, 3998]],
                                       [3001, [700, 700, 700, 901]], [999, [999]], [2000, [2000]]]) {
        const pieces = [];
        const stream = api.qandorPieceStream(scheme, piece => {
            pieces.push({data: piece.data.slice(), dictionary: piece.dictionary.slice(), last: piece.last});
            return Promise.resolve(piece);
        });
        let at = 0;
        for (const size of stretches) stream.take(bytes.subarray(at, at += size));
        assert.equal(at, length);
        const whole = api.qandorPieces(scheme, bytes.subarray(0, length)).slice(0, -1);
        assert.deepEqual(pieces, whole.map(({data, dictionary}) => ({data, dictionary, last: false})), `${stretches}`);
        assert.equal(stream.started.length, whole.length);
    }
});

test('a large .docx deflated in pieces: the command line\'s deflated bytes, a sound ZIP, a failed piece fails it', async t => {
    const source = join(dir, 'large.wps');
    execFileSync(process.env.QANDOR_MAKE_SAMPLE, ['--quiet', '--seed', '5', '--size', '4M', source]);
    assert.equal(qandorOpen(engine, readFileSync(source), 'rescue'), api.QANDOR_OPENED);
    const parts = qandorParts(engine, 'docx', 'large.wps');
    const scheme = api.qandorDeflateScheme(engine);
    assert.deepEqual(scheme, {pieceBytes: 1 << 20, dictionaryBytes: 32768}, 'the command line\'s pieces');
    assert.ok(qandorPacksInPieces(scheme, parts), 'word/document.xml is longer than a piece');
    assert.ok(!qandorPacksInPieces(scheme, qandorParts(engine, 'odt', 'large.wps')), 'the .odt has a stored part');
    qandorClose(engine);
    // The pieces come back last first, as workers may finish them.
    const asked = [];
    const zip = await qandorPackageInPieces(scheme, fflate, parts, piece => new Promise(resolve => {
        asked.push(piece);
        setTimeout(() => resolve(api.qandorPieceDeflated(pako, piece)), 40 - asked.length * 5);
    }));
    assert.ok(asked.length >= 3, `${asked.length} pieces`);
    const unzipped = unzipSync(zip);
    assert.deepEqual(Object.keys(unzipped), parts.map(p => p.name));
    for (const part of parts) assert.ok(Buffer.from(unzipped[part.name]).equals(Buffer.from(part.bytes)), part.name);
    // Python's zipfile reads it from its central directory and checks every CRC-32.
    const check = spawnSync('python3', ['-c', 'import sys, zipfile, io; ' +
        'z = zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read())); print(z.testzip()); print(len(z.read("word/document.xml")))'],
        {input: Buffer.from(zip)});
    assert.equal(check.status, 0, check.stderr.toString());
    assert.deepEqual(check.stdout.toString().split('\n').slice(0, 2), ['None', String(parts.find(p => p.name === 'word/document.xml').bytes.length)]);
    // Every part deflated as the command line deflates it: pako is zlib, the pieces the same.
    const help = spawnSync(cli(), ['--help']).stdout.toString();
    if (help.includes('--to=')) {
        const target = join(dir, 'large.docx');
        const run = spawnSync(cli(), ['--mode=rescue', '--to=docx', '--', source, target]);
        assert.equal(run.status, 0, run.stderr.toString());
        const native = new Map(centralEntries(readFileSync(target)).map(e => [e.name, e]));
        for (const entry of centralEntries(zip)) {
            assert.equal(entry.method, 8, entry.name);
            if (entry.name === 'word/document.xml') {
                assert.ok(entry.bytes.equals(native.get(entry.name).bytes), 'word/document.xml deflated as natively');
            }
        }
    } else {
        t.diagnostic('this qandor-extract writes no documents: the deflated bytes are not compared');
    }
    // One piece that fails fails the package.
    await assert.rejects(qandorPackageInPieces(scheme, fflate, parts, piece => piece.dictionary.length && piece.last
        ? Promise.reject(new Error('no memory')) : Promise.resolve(api.qandorPieceDeflated(pako, piece))), /no memory/);

    // The main part's pieces handed on while the module makes it: the pieces it starts
    // are those of the whole part, and the package is the same to the byte. A stream
    // whose deflater throws (at its second piece) stops handing on without failing the
    // module's work; the pieces not started are deflated once the part is whole.
    for (const throwsAt of [Infinity, 1]) {
        assert.equal(qandorOpen(engine, readFileSync(source), 'rescue'), api.QANDOR_OPENED);
        const copies = [];
        const stream = api.qandorPieceStream(scheme, piece => {
            if (copies.length === throwsAt) throw new Error('no memory');
            copies.push({data: piece.data.slice(), dictionary: piece.dictionary.slice(), last: piece.last});
            return Promise.resolve(api.qandorPieceDeflated(pako, piece));
        });
        const made = qandorParts(engine, 'docx', 'large.wps', 'mn-Mong', stream);
        qandorClose(engine);
        const main = made.find(part => part.name === 'word/document.xml');
        const full = parts.find(part => part.name === 'word/document.xml').bytes;
        assert.ok(main.streamed > scheme.pieceBytes && main.streamed <= full.length, `${main.streamed} bytes handed on`);
        assert.ok(made.every(part => part === main || (part.streamed === 0 && part.offset === 0)), 'only the main part is handed on');
        assert.equal(stream.started.length, Math.min(throwsAt, Math.ceil(main.streamed / scheme.pieceBytes) - 1));
        // Its bytes copied out from the last started piece's final 32 KiB on, the next one's dictionary.
        assert.equal(main.offset, stream.started.length * scheme.pieceBytes - scheme.dictionaryBytes);
        assert.ok(Buffer.from(main.bytes).equals(Buffer.from(full.subarray(main.offset))));
        const whole = api.qandorPieces(scheme, full);
        copies.forEach((piece, n) => assert.deepEqual(piece, {data: whole[n].data, dictionary: whole[n].dictionary, last: false},
                                                      `piece ${n}`));
        const asked = [];
        const streamed = await qandorPackageInPieces(scheme, fflate, made, piece => {
            asked.push(piece);
            return Promise.resolve(api.qandorPieceDeflated(pako, piece));
        }, stream);
        assert.equal(asked.length + stream.started.length, whole.length, 'no piece deflated twice');
        assert.ok(Buffer.from(streamed).equals(Buffer.from(zip)), `the same package (a throw at piece ${throwsAt})`);
        // Without the stream its pieces went through, the part's missing bytes are not deflated as zeros.
        if (throwsAt === 1) {
            await assert.rejects(qandorPackageInPieces(scheme, fflate, made, piece => Promise.resolve(api.qandorPieceDeflated(pako, piece))),
                                 /word\/document.xml lacks bytes/);
        }
    }
});

test('the conversion of the text on show: the command line\'s --unicode text, whole or a page at a time', () => {
    for (const name of ['intact', 'zeroed']) {
        open(name, 'rescue');
        const plain = qandorOutput(engine, 'target');
        const units = new Uint16Array(plain.buffer, plain.byteOffset + 2, (plain.length - 2) / 2);
        const expected = runCli(samples[name], join(dir, 'unicode.txt'), {mode: 'rescue', encoding: 'utf-16', unicode: true})
            .bytes.subarray(2);
        assert.ok(Buffer.from(qandorConvert(engine, units).buffer).equals(expected), name);
        // Pieces cut after line ends, converted one at a time, give the same text.
        const pieces = [];
        for (let start = 0; start < units.length;) {
            let end = Math.min(units.length, start + 3000);
            while (end < units.length && units[end - 1] !== 0x0A) end++;
            pieces.push(Buffer.from(qandorConvert(engine, units.subarray(start, end)).buffer));
            start = end;
        }
        assert.ok(pieces.length > 3);
        assert.ok(Buffer.concat(pieces).equals(expected), `${name} in pieces`);
    }
    assert.equal(qandorConvert(engine, new Uint16Array(0)).length, 0);
    qandorClose(engine);
});

test('a source read straight into the module: the same document as one copied in, the room freed by the run', () => {
    // Three bytes with no region after a large document: the last unit's high half is
    // zero, whatever the reused room held.
    const sources = [['intact', 'rescue'], ['zeroed', 'format'], ['empty', 'charset'], ['abc', 'format']];
    for (const [name, mode] of sources) {
        const bytes = name === 'abc' ? Buffer.from('abc') : readFileSync(samples[name]);
        assert.equal(qandorOpen(engine, bytes, mode), api.QANDOR_OPENED);
        const copied = qandorOutput(engine, 'utf8');
        const target = qandorOutput(engine, 'target');
        const at = api.qandorSource(engine, bytes.length);
        assert.ok(at, `${name}: room for the source`);
        engine.HEAPU8.set(bytes, at);
        assert.equal(api.qandorOpenSource(engine, mode), api.QANDOR_OPENED, name);
        assert.ok(Buffer.from(qandorOutput(engine, 'utf8')).equals(copied), `${name} ${mode}`);
        assert.ok(Buffer.from(qandorOutput(engine, 'target')).equals(target), `${name} ${mode}: the target`);
        if (name === 'abc') assert.deepEqual([...target], [0xFF, 0xFE, 0x61, 0x62, 0x63, 0x00]);
        // The run took the source: a second open has none to rescue.
        assert.equal(api.qandorOpenSource(engine, mode), api.QANDOR_OUT_OF_MEMORY, name);
        assert.equal(qandorOutput(engine, 'target'), null);
    }
    // Room the engine refuses: 1 GiB and more, below 0, and lengths that are no whole
    // number of bytes (a length past 4 GiB is not cut to a small one on its way in).
    for (const length of [2 ** 30, -1, 1.5, 2 ** 32 + 3, NaN]) assert.equal(api.qandorSource(engine, length), 0, String(length));
    qandorClose(engine);
});

test('an empty source, a mode it does not know, no document held, out of memory', () => {
    // An empty source: the command line's rescue mode finds no text and writes no
    // target; the module's report says so (no document, no text found), which is what
    // the page tells the person, and its units are the recovered heading alone.
    assert.equal(qandorOpen(engine, new Uint8Array(0), 'rescue'), api.QANDOR_OPENED);
    rmSync(join(dir, 'empty.txt'), {force: true});
    const noText = runCli(samples.empty, join(dir, 'empty.txt'), {mode: 'rescue', encoding: 'utf-16'});
    assert.deepEqual([noText.status, noText.bytes], [4, null]);
    const report = qandorReport(engine, 'empty.wps', 'target');
    assert.deepEqual([report.recovered, report.fromRegions, report.documents, report.textFound], [0, 0, 0, false]);
    const heading = Buffer.from(qandorOutput(engine, 'target')).toString('utf16le');
    assert.equal(heading, '\ufeff\n' + '='.repeat(63) + '\nMenk WPS2002 Recovered Text:\n ');
    assert.equal(report.units, heading.length - 1);
    // Format mode's target of it is the byte-order mark alone, as the command line's.
    assert.equal(qandorOpen(engine, new Uint8Array(0), 'format'), api.QANDOR_OPENED);
    const empty = runCli(samples.empty, join(dir, 'empty.txt'), {mode: 'format', encoding: 'utf-16'});
    assert.ok(Buffer.from(qandorOutput(engine, 'target')).equals(empty.bytes));
    assert.equal(qandorReport(engine, 'empty.wps', 'target').units, 0);

    assert.equal(qandorOpen(engine, readFileSync(samples.intact), 'guess'), api.QANDOR_UNKNOWN_MODE);
    assert.deepEqual([qandorOutput(engine, 'target'), qandorReport(engine, 'x', 'target')], [null, null]);
    // A form the module does not name is refused, not taken for another.
    open('intact-small', 'format');
    assert.throws(() => qandorOutput(engine, 'utf16'), /unknown form 'utf16'/);
    for (const odd of ['toString', 'name', 'values']) assert.throws(() => qandorReport(engine, 'x', odd), /unknown form/, odd);

    // 1 GiB of zeros in the module: refused for memory, as the command line refuses it.
    const at = engine._malloc(2 ** 30);
    assert.ok(at, 'the module can hold 1 GiB');
    try {
        assert.equal(api.qandorOpenAt(engine, at, 2 ** 30, 'rescue'), api.QANDOR_OUT_OF_MEMORY);
    } finally {
        engine._free(at);
    }
    assert.equal(qandorOutput(engine, 'target'), null);

    // The module keeps working after all of these.
    open('intact-small', 'format');
    assert.ok(qandorOutput(engine, 'target').length > 2);
    qandorClose(engine);
});
