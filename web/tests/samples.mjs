// What the web tests share: the tools they run and the sample documents they make.
import {execFileSync, spawnSync} from 'node:child_process';
import {mkdirSync, writeFileSync, readFileSync, rmSync} from 'node:fs';
import {join} from 'node:path';

function required(name) {
    const value = process.env[name];
    if (!value) throw new Error(`${name} is not set (tools/web-tests.sh sets it)`);
    return value;
}

export const cli = () => required('QANDOR_CLI');
export const workDir = () => required('QANDOR_WEB_WORK');

// Makes the sample documents in `dir`; returns {name: path}. The names say what each is.
export function makeSamples(dir) {
    rmSync(dir, {recursive: true, force: true});
    mkdirSync(dir, {recursive: true});
    const make = required('QANDOR_MAKE_SAMPLE');
    const samples = {};
    const generated = [
        ['intact', ['--seed', '1']],
        ['intact-small', ['--seed', '7', '--size', '8K']],
        ['truncated', ['--seed', '2', '--damage', 'truncate']],
        ['flipped', ['--seed', '3', '--damage', 'flip:0.01']],
        ['zeroed', ['--seed', '4', '--damage', 'zero:16']],
    ];
    for (const [name, args] of generated) {
        const path = join(dir, `${name}.wps`);
        execFileSync(make, ['--quiet', ...args, path]);
        samples[name] = path;
    }
    // No WPS document at all: text and bytes with no region marker.
    samples['not-wps'] = join(dir, 'not-wps.wps');
    writeFileSync(samples['not-wps'], Buffer.from('PK\x03\x04 plain bytes, no document\r\n'.repeat(40), 'latin1'));
    // Files a person may pick by mistake: a picture and a plain text file.
    samples.png = join(dir, 'picture.png');
    writeFileSync(samples.png, Buffer.from(
        '89504e470d0a1a0a0000000d4948445200000001000000010806000000' +
        '1f15c4890000000d49444154789c6360000002000001e221bc330000000049454e44ae426082', 'hex'));
    samples.txt = join(dir, 'notes.txt');
    writeFileSync(samples.txt, 'Shopping list\r\nmilk, bread\r\n');
    samples.empty = join(dir, 'empty.wps');
    writeFileSync(samples.empty, '');
    return samples;
}

// The command line's target and texts for one source.
export function runCli(source, target, {mode, encoding, unicode}) {
    const args = [`--mode=${mode}`, `--encoding=${encoding}`];
    if (unicode) args.push('--unicode');
    const run = spawnSync(cli(), [...args, '--', source, target]);
    let bytes = null;
    try { bytes = readFileSync(target); } catch { /* none written */ }
    return {status: run.status, stdout: run.stdout.toString(), stderr: run.stderr.toString(), bytes};
}

export const OPTION_TABLE = [];
for (const mode of ['format', 'charset', 'auto', 'rescue']) {
    for (const encoding of ['utf-16', 'utf-8']) {
        for (const unicode of [false, true]) OPTION_TABLE.push({mode, encoding, unicode});
    }
}

// The editable documents the page and the module write: each package's first part and
// parts it must hold.
export const DOCUMENT_TABLE = [
    {kind: 'docx', first: '[Content_Types].xml', holds: ['[Content_Types].xml', '_rels/.rels', 'word/document.xml',
                                                        'word/styles.xml', 'docProps/core.xml']},
    {kind: 'odt', first: 'mimetype', holds: ['mimetype', 'content.xml', 'styles.xml', 'meta.xml', 'META-INF/manifest.xml']},
];

// The entries of a ZIP in stored order, from their local headers: name and compression
// method (0 stored, 8 deflated).
export function zipEntries(zip) {
    const view = Buffer.from(zip);
    const entries = [];
    for (let at = 0; at + 30 <= view.length && view.readUInt32LE(at) === 0x04034b50;) {
        const method = view.readUInt16LE(at + 8);
        const size = view.readUInt32LE(at + 18);
        const nameLength = view.readUInt16LE(at + 26);
        const extraLength = view.readUInt16LE(at + 28);
        entries.push({name: view.toString('latin1', at + 30, at + 30 + nameLength), method});
        at += 30 + nameLength + extraLength + size;
    }
    return entries;
}
