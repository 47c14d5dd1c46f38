// Builds qandor.html: the page's HTML with its styles, the fonts (Noto Sans Mongolian,
// and a subset of Noto Sans CJK SC with the marks the Mongolian font lacks), the engine
// module (WebAssembly embedded), the worker and the page's script inlined, so that the
// one file works from disk with no network at all.
//   node web/build-page.mjs ENGINE.js OUTPUT.html
// Also writes OUTPUT's folder/qandor-mongolian.ttf and qandor-marks.otf, the two fonts as
// embedded, for the tests that shape with them.
import {readFileSync, writeFileSync, existsSync} from 'node:fs';
import {dirname, join, posix} from 'node:path';
import {fileURLToPath} from 'node:url';
import {execFileSync} from 'node:child_process';

const here = dirname(fileURLToPath(import.meta.url));
const [engineFile, outputFile] = process.argv.slice(2);
if (!engineFile || !outputFile) {
    console.error('usage: node build-page.mjs ENGINE.js OUTPUT.html');
    process.exit(2);
}
// Noto Sans Mongolian 3.002, which draws the conversion's spelling for today's fonts: the
// npm package's WOFF (pinned in package-lock.json; a complete font despite its name).
const FONT_SOURCE = process.env.QANDOR_MONGOLIAN_FONT_SOURCE ||
    join(here, 'node_modules', '@fontsource', 'noto-sans-mongolian', 'files', 'noto-sans-mongolian-mongolian-400-normal.woff');
const MARKS_SOURCE = process.env.QANDOR_MARKS_FONT_SOURCE || '/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc';
const MARKS_FONT_NUMBER = '2';  // Noto Sans CJK SC in the collection
const MENKSOFT_TABLE = join(here, '..', 'engine', 'text', 'menksoft', 'menksoft.tsv');

const source = name => readFileSync(join(here, 'src', name), 'utf8');
const fflate = readFileSync(join(here, 'node_modules', 'fflate', 'umd', 'index.js'), 'utf8');

// Inside <script>, "</script" would end the element and "<!--" changes how it is read;
// the worker's source is read back as text, so nothing may be escaped: refuse instead.
function scriptText(name, text) {
    if (/<\/script|<!--/i.test(text)) throw new Error(`${name} holds "</script" or "<!--"`);
    return text;
}

// The page's ES modules as one classic script: each module a function run once, in
// dependency order, whose exports the modules that import them destructure. Only the
// forms the page uses: `import {a, b} from './x.js';` and `export const|let|function|class`.
function bundle(entry) {
    const order = [];
    const seen = new Set();
    const imports = text => [...text.matchAll(/^import\s*\{([^}]*)\}\s*from\s*'([^']+)';\s*$/gm)];
    function visit(path) {
        if (seen.has(path)) return;
        seen.add(path);
        const text = source(path);
        for (const [, , from] of imports(text)) visit(posix.join(posix.dirname(path), from));
        order.push(path);
    }
    visit(entry);
    const parts = order.map(path => {
        let text = source(path);
        for (const [statement, names, from] of imports(text)) {
            const target = posix.join(posix.dirname(path), from);
            text = text.replace(statement, `const {${names.trim()}} = qandorModules[${JSON.stringify(target)}];`);
        }
        if (/^\s*import\b|^export\s+(default|\{|\*)/m.test(text)) throw new Error(`${path}: an import or export this bundler does not read`);
        const exported = [];
        text = text.replace(/^export\s+((?:async\s+)?(?:const|let|function|class)\s+)([A-Za-z_$][\w$]*)/gm,
                            (_, kind, name) => { exported.push(name); return kind + name; });
        return `qandorModules[${JSON.stringify(path)}] = (function () {\n'use strict';\n${text}\nreturn {${exported.join(', ')}};\n})();`;
    });
    return `(function () {\n'use strict';\nconst qandorModules = {};\n${parts.join('\n')}\n})();`;
}

// Every code point the conversion to Unicode can write: those of the glyph table's
// forms (alone, initial, medial, final), the columns the engine builds from.
function convertedCodePoints() {
    const [header, ...rows] = readFileSync(MENKSOFT_TABLE, 'utf8').split('\n').filter(Boolean).map(l => l.split('\t'));
    const columns = ['java_out_of_context', 'java_initial', 'java_medial', 'java_final'].map(c => header.indexOf(c));
    if (columns.includes(-1)) throw new Error(`${MENKSOFT_TABLE}: a form column is missing`);
    const points = new Set();
    for (const row of rows) {
        for (const c of columns) for (const hex of (row[c] || '').split(' ').filter(Boolean)) points.add(hex);
    }
    return [...points].sort();
}

// fontTools' subsetter on `args`.
function subset(args) {
    const quiet = {stdio: ['ignore', 'ignore', 'inherit']};
    try {
        execFileSync('pyftsubset', args, quiet);
    } catch (error) {
        if (error.code !== 'ENOENT') throw error;
        // Debian's python3-fonttools brings the module without the pyftsubset command;
        // Debian's own python3, which has it, before any other on the PATH.
        const python = existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
        execFileSync(python, ['-m', 'fontTools.subset', ...args], quiet);
    }
}

// The marks font: the subset of Noto Sans CJK SC with every code point the conversion
// writes that it has (the Mongolian font comes first, so only those it lacks are drawn
// from here: among them the vertical brackets FE3D, FE3E, FE43, FE44 of E259-E25C), with
// its vertical forms.
function marksFont(into) {
    subset([MARKS_SOURCE, `--font-number=${MARKS_FONT_NUMBER}`, `--unicodes=${convertedCodePoints().join(',')}`,
            '--layout-features=vert,vrt2', '--no-hinting', '--desubroutinize', `--output-file=${into}`]);
    return readFileSync(into);
}

// The Mongolian font as TrueType: every character and layout feature of the WOFF kept
// (the shaping of Mongolian needs all of its substitutions), its hinting left out.
function mongolianFont(into) {
    subset([FONT_SOURCE, '--unicodes=*', '--layout-features=*', '--no-hinting', '--flavor=', `--output-file=${into}`]);
    return readFileSync(into);
}

const marksFile = join(dirname(outputFile), 'qandor-marks.otf');
const mongolianFile = join(dirname(outputFile), 'qandor-mongolian.ttf');
const fontFace = '@font-face {\n  font-family: "Qandor Noto Sans Mongolian";\n' +
    `  src: url(data:font/ttf;base64,${mongolianFont(mongolianFile).toString('base64')}) format("truetype");\n}\n` +
    '@font-face {\n  font-family: "Qandor Vertical Marks";\n' +
    `  src: url(data:font/otf;base64,${marksFont(marksFile).toString('base64')}) format("opentype");\n}`;
const worker = [
    readFileSync(engineFile, 'utf8'),
    source('worker/engine-api.cjs'),
    fflate,
    readFileSync(join(here, 'node_modules', 'pako', 'dist', 'pako_deflate.min.js'), 'utf8'),
    // The page's find rules, its module's exports as plain functions.
    source('shared/find-text.js').replace(/^export\s+/gm, ''),
    source('worker/worker.js'),
].map((text, i) => scriptText(`worker part ${i}`, text)).join('\n;\n');
const main = scriptText('page script', bundle('page/main.js'));

const notices = [
    readFileSync(join(here, 'src', 'page', 'font-license.txt'), 'utf8'),
    'fflate 0.8.2 (npm), in the page\'s worker: makes the .zip files.\n\n' +
        readFileSync(join(here, 'node_modules', 'fflate', 'LICENSE'), 'utf8'),
    'pako 2.1.0 (npm), in the page\'s worker: deflates the large part of a .docx in pieces\n' +
        '(a port of zlib, whose part is under the zlib License).\n\n' +
        readFileSync(join(here, 'node_modules', 'pako', 'LICENSE'), 'utf8'),
    'The engine module is compiled by Emscripten and holds its JavaScript runtime (MIT\n' +
        'License), parts of musl libc (MIT License) and of libc++ and libc++abi (Apache\n' +
        'License 2.0 with LLVM exceptions).\n',
].join('\n\n----------------------------------------------------------------------\n\n');

const pieces = {
    '/*QANDOR_NOTICES*/': scriptText('notices', notices),
    '/*QANDOR_FONT_FACE*/': fontFace,
    '/*QANDOR_STYLE*/': source('page/style.css'),
    '/*QANDOR_WORKER*/': worker,
    '/*QANDOR_MAIN*/': main,
};
let html = source('page/index.html');
for (const [mark, text] of Object.entries(pieces)) {
    if (html.split(mark).length !== 2) throw new Error(`index.html must hold ${mark} once`);
    html = html.replace(mark, () => text);
}
writeFileSync(outputFile, html);
console.log(`${outputFile}: ${(html.length / 1024).toFixed(0)} KiB`);
