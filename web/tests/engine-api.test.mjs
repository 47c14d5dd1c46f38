// The engine module under Node against the native command line: the same source and
// options give the same target bytes, the same outcome text and the same report.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {createRequire} from 'node:module';
import {closeSync, mkdirSync, openSync, ftruncateSync, readFileSync} from 'node:fs';
import {join} from 'node:path';
import {makeSamples, runCli, OPTION_TABLE, workDir} from './samples.mjs';

const require = createRequire(import.meta.url);
const createQandorEngine = require(process.env.QANDOR_ENGINE_JS);
const {qandorRescueBytes, qandorRescuePath, qandorConvert} = require('../src/engine-api.cjs');

const dir = join(workDir(), 'engine-api');
const samples = makeSamples(join(dir, 'samples'));
const engine = await createQandorEngine();
const MODULE_TARGET = '/qandor-target.txt';

function label(name, options) {
    return `${name} --mode=${options.mode} --encoding=${options.encoding}${options.unicode ? ' --unicode' : ''}`;
}

test('every sample in every mode, encoding and conversion: the command line\'s bytes', () => {
    mkdirSync(join(dir, 'targets'), {recursive: true});
    let differentTargets = 0;
    for (const [name, source] of Object.entries(samples)) {
        const bytes = readFileSync(source);
        const seen = new Set();
        for (const options of OPTION_TABLE) {
            const what = label(name, options);
            const target = join(dir, 'targets', `${name}.txt`);
            const expected = runCli(source, target, options);
            assert.equal(expected.status, 0, `${what}: ${expected.stderr}`);
            const {report, target: actual} = qandorRescueBytes(engine, bytes, options);
            assert.equal(report.outcome, 'extracted', what);
            assert.ok(Buffer.from(actual).equals(expected.bytes), `${what}: target bytes differ`);
            // The outcome's text as the command line prints it, for the module's target path.
            let text = report.message + '\n';
            if (options.unicode) text += `${report.converted} units converted to Unicode\n`;
            assert.equal(text, expected.stdout.replace(target, MODULE_TARGET), what);
            seen.add(Buffer.from(actual).toString('base64'));
        }
        if (seen.size > 1) differentTargets++;
    }
    // The table tells the options apart: most samples give different targets for them.
    assert.ok(differentTargets >= 5);
});

test('the report: the mode that produced the target, the regions and the units', () => {
    const run = (name, mode, extra = {}) =>
        qandorRescueBytes(engine, readFileSync(samples[name]), {mode, encoding: 'utf-16', ...extra}).report;

    const intact = qandorRescueBytes(engine, readFileSync(samples.intact), {mode: 'format'});
    assert.deepEqual([intact.report.mode, intact.report.regions], ['format', {textBox: true, table: true, text: true}]);
    assert.equal(intact.target.length, 2 + 2 * intact.report.units);

    // Auto mode: format mode where it finds a region, character-range mode where it finds none.
    assert.equal(run('intact', 'auto').mode, 'format');
    const fallBack = run('not-wps', 'auto');
    assert.deepEqual([fallBack.mode, fallBack.regions], ['charset', {textBox: false, table: false, text: false}]);
    const charset = run('not-wps', 'charset');
    assert.deepEqual([charset.mode, charset.regions], ['charset', null]);

    // Rescue mode: an intact document gives format mode's units, all from its regions; a
    // cut one adds what it recovers outside them.
    const rescued = run('intact', 'rescue');
    assert.deepEqual([rescued.mode, rescued.units, rescued.recovered], ['rescue', intact.report.units, 0]);
    assert.ok(rescued.fromRegions > 0 && rescued.fromRegions < rescued.units);
    const cut = run('truncated', 'rescue');
    assert.equal(cut.mode, 'rescue');
    assert.ok(cut.recovered > 0);

    const converted = run('intact', 'format', {unicode: true});
    assert.ok(converted.converted > 0 && converted.converted <= converted.units);

    // Lone surrogates from damaged bytes: U+FFFD in UTF-8, counted.
    const flipped = readFileSync(samples.flipped);
    const utf8 = qandorRescueBytes(engine, flipped, {mode: 'format', encoding: 'utf-8'});
    const utf16 = qandorRescueBytes(engine, flipped, {mode: 'format', encoding: 'utf-16'});
    const count = text => (text.match(/\uFFFD/g) || []).length;
    const replaced = count(Buffer.from(utf8.target).toString('utf8')) -
        count(Buffer.from(utf16.target).toString('utf16le'));
    assert.ok(utf8.report.replaced > 0);
    assert.equal(utf8.report.replaced, replaced);
});

test('the conversion of the text on show: the command line\'s --unicode text, whole or a page at a time', () => {
    for (const name of ['intact', 'zeroed']) {
        const plain = qandorRescueBytes(engine, readFileSync(samples[name]), {mode: 'auto'}).target;
        const units = new Uint16Array(plain.buffer, plain.byteOffset + 2, (plain.length - 2) / 2);
        const expected = runCli(samples[name], join(dir, 'unicode.txt'), {mode: 'auto', encoding: 'utf-16', unicode: true})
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
});

test('refusals and out of memory: the command line\'s messages', () => {
    // A source that cannot be opened.
    const missing = qandorRescuePath(engine, '/no/such/document.wps', {mode: 'auto'});
    const cliMissing = runCli('/no/such/document.wps', join(dir, 'missing.txt'), {mode: 'auto', encoding: 'utf-16'});
    assert.equal(cliMissing.status, 1);
    assert.deepEqual([missing.report.outcome, missing.report.message + '\n', missing.target],
        ['refused', cliMissing.stderr, null]);

    // A source of 1 GiB, sparse on disk: refused for memory before anything is read.
    const big = join(dir, 'big');
    mkdirSync(big, {recursive: true});
    const fd = openSync(join(big, 'huge.wps'), 'w');
    ftruncateSync(fd, 2 ** 30);
    closeSync(fd);
    const cliBig = runCli(join(big, 'huge.wps'), join(dir, 'huge.txt'), {mode: 'auto', encoding: 'utf-16'});
    assert.deepEqual([cliBig.status, cliBig.stderr], [3, 'Out of memory.\n']);
    engine.FS.mkdir('/host');
    engine.FS.mount(engine.NODEFS, {root: big}, '/host');
    const huge = qandorRescuePath(engine, '/host/huge.wps', {mode: 'auto'});
    assert.deepEqual([huge.report.outcome, huge.report.message, huge.report.sourceLength, huge.target],
        ['outOfMemory', 'Out of memory.', -1, null]);

    // A mode the command line does not know.
    const unknown = qandorRescueBytes(engine, readFileSync(samples.intact), {mode: 'guess'});
    assert.equal(unknown.report.outcome, 'badUsage');
    assert.match(unknown.report.message, /unknown mode 'guess'/);

    // The module keeps working after all of these.
    const after = qandorRescueBytes(engine, readFileSync(samples['intact-small']), {mode: 'format'});
    assert.equal(after.report.outcome, 'extracted');
});
