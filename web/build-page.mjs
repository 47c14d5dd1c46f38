// Builds qandor.html: the page's HTML with its styles, the Noto Sans Mongolian font,
// the engine module (WebAssembly embedded), the worker and the script inlined, so that
// the one file works from disk with no network at all.
//   node web/build-page.mjs ENGINE.js OUTPUT.html
import {readFileSync, writeFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const [engineFile, outputFile] = process.argv.slice(2);
if (!engineFile || !outputFile) {
    console.error('usage: node build-page.mjs ENGINE.js OUTPUT.html');
    process.exit(2);
}
const FONT = process.env.QANDOR_MONGOLIAN_FONT ||
    '/usr/share/fonts/truetype/noto/NotoSansMongolian-Regular.ttf';

const source = name => readFileSync(join(here, 'src', name), 'utf8');
const fflate = readFileSync(join(here, 'node_modules', 'fflate', 'umd', 'index.js'), 'utf8');

// Inside <script>, "</script" would end the element and "<!--" changes how it is read;
// the worker's source is read back as text, so nothing may be escaped: refuse instead.
function scriptText(name, text) {
    if (/<\/script|<!--/i.test(text)) throw new Error(`${name} holds "</script" or "<!--"`);
    return text;
}

const fontFace = '@font-face {\n  font-family: "Qandor Noto Sans Mongolian";\n' +
    `  src: url(data:font/ttf;base64,${readFileSync(FONT).toString('base64')}) format("truetype");\n}`;
const worker = [
    readFileSync(engineFile, 'utf8'),
    source('engine-api.cjs'),
    fflate,
    source('worker.js'),
].map((text, i) => scriptText(`worker part ${i}`, text)).join('\n;\n');
const main = [source('texts.js'), source('main.js')].map(text => scriptText('page script', text)).join('\n');

const notices = [
    readFileSync(join(here, 'src', 'font-license.txt'), 'utf8'),
    'fflate 0.8.2 (npm), in the page\'s worker: makes the .zip files.\n\n' +
        readFileSync(join(here, 'node_modules', 'fflate', 'LICENSE'), 'utf8'),
    'The engine module is compiled by Emscripten and holds its JavaScript runtime (MIT\n' +
        'License), parts of musl libc (MIT License) and of libc++ and libc++abi (Apache\n' +
        'License 2.0 with LLVM exceptions).\n',
].join('\n\n----------------------------------------------------------------------\n\n');

const pieces = {
    '/*QANDOR_NOTICES*/': scriptText('notices', notices),
    '/*QANDOR_FONT_FACE*/': fontFace,
    '/*QANDOR_STYLE*/': source('style.css'),
    '/*QANDOR_WORKER*/': worker,
    '/*QANDOR_MAIN*/': main,
};
let html = source('index.html');
for (const [mark, text] of Object.entries(pieces)) {
    if (html.split(mark).length !== 2) throw new Error(`index.html must hold ${mark} once`);
    html = html.replace(mark, () => text);
}
writeFileSync(outputFile, html);
console.log(`${outputFile}: ${(html.length / 1024).toFixed(0)} KiB`);
