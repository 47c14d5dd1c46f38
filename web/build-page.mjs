// Builds qandor.html: the page's HTML with its styles, the fonts (Noto Sans Mongolian,
// and a subset of Noto Sans CJK SC with the marks the Mongolian font lacks), the engine
// module (WebAssembly embedded), the workers' script and the page's script, each bundled
// from its modules, inlined, so that the one file works from disk with no network at all.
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
const MENKSOFT_TABLE = join(here, '..', 'engine', 'core', 'text', 'menksoft', 'menksoft.tsv');

const source = name => readFileSync(join(here, 'src', name), 'utf8');

// Inside <script>, "</script" would end the element and "<!--" changes how it is read;
// the worker's source is read back as text, so nothing may be escaped: refuse instead.
function scriptText(name, text) {
    if (/<\/script|<!--/i.test(text)) throw new Error(`${name} holds "</script" or "<!--"`);
    return text;
}

// The scripts that the worker imports by name, which are no ES modules: the engine
// module (Emscripten's, MODULARIZE), fflate and pako (UMD). Each is run in a function of
// its own and defines itself through a `define` given to it (as for an AMD loader).
const SCRIPTS = {
    'qandor-engine': engineFile,
    'fflate': join(here, 'node_modules', 'fflate', 'umd', 'index.js'),
    'pako': join(here, 'node_modules', 'pako', 'dist', 'pako_deflate.min.js'),
};
const scriptSource = id => readFileSync(SCRIPTS[id], 'utf8');

// What a script defines, through the `define` that `run` is given.
const DEFINE_SCRIPT = `function qandorDefined(run) {
    let defined;
    const define = (needs, factory) => {
        if (typeof needs === 'function') [needs, factory] = [[], needs];
        const exports = {};
        const value = factory(...needs.map(need => (need === 'exports' ? exports : undefined)));
        defined = value === undefined ? exports : value;
    };
    define.amd = {};
    run(define);
    return defined;
}`;

// ES modules from `entry` on as one classic script: each module a function run once, in
// dependency order, whose exports the modules that import them destructure. Only the
// forms the sources use: `import {a, b} from 'x';`, `import * as a from 'x';` and, from a
// script or a CommonJS file, `import a from 'x';` (what it defines, its module.exports);
// `export const|let|function|class`. 'x' is a path relative to the module, a file of
// CommonJS when it ends in .cjs (run with `module` and `exports` of its own), or a name
// of SCRIPTS.
function bundle(entry) {
    const order = [];
    const seen = new Set();
    const imports = text => [...text.matchAll(/^import\s+(\{[^}]*\}|\*\s*as\s+[A-Za-z_$][\w$]*|[A-Za-z_$][\w$]*)\s+from\s*'([^']+)';\s*$/gm)];
    const target = (path, from) => (from.startsWith('.') ? posix.join(posix.dirname(path), from) : from);
    const isModule = id => !(id in SCRIPTS) && !id.endsWith('.cjs');
    function visit(id) {
        if (seen.has(id)) return;
        seen.add(id);
        if (isModule(id)) for (const [, , from] of imports(source(id))) visit(target(id, from));
        order.push(id);
    }
    visit(entry);
    const parts = order.map(id => {
        const key = JSON.stringify(id);
        if (id in SCRIPTS) return `qandorModules[${key}] = qandorDefined((function (define) {\n${scriptSource(id)}\n}));`;
        if (!isModule(id)) {
            return `qandorModules[${key}] = (function () {\nconst module = {exports: {}};\n` +
                   `(function (module, exports) {\n${source(id)}\n})(module, module.exports);\nreturn module.exports;\n})();`;
        }
        let text = source(id);
        for (const [statement, names, from] of imports(text)) {
            const to = target(id, from);
            if (/^[A-Za-z_$]/.test(names) && isModule(to)) throw new Error(`${id}: ${to} has no default export`);
            const binding = names.startsWith('*') ? names.replace(/^\*\s*as\s+/, '') : names.trim();
            text = text.replace(statement, () => `const ${binding} = qandorModules[${JSON.stringify(to)}];`);
        }
        if (/^\s*import\b|^export\s+(default|\{|\*)/m.test(text)) throw new Error(`${id}: an import or export this bundler does not read`);
        const exported = [];
        text = text.replace(/^export\s+((?:async\s+)?(?:const|let|function|class)\s+)([A-Za-z_$][\w$]*)/gm,
                            (_, kind, name) => { exported.push(name); return kind + name; });
        return `qandorModules[${key}] = (function () {\n'use strict';\n${text}\nreturn {${exported.join(', ')}};\n})();`;
    });
    const defineScript = order.some(id => id in SCRIPTS) ? DEFINE_SCRIPT + '\n' : '';
    return `(function () {\n${defineScript}const qandorModules = {};\n${parts.join('\n')}\n})();`;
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
const worker = scriptText('worker script', bundle('worker/worker.js'));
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
