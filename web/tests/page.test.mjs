// qandor.html in a real browser (Debian's chromium, headless), opened from file://: the
// text shows vertically in the page's fonts, the downloads and the .zip hold the command
// line's targets, every file gets a truthful status, the keyboard alone does it all with
// the focus kept in place, documents can be removed (and their memory comes back), long
// texts can be paged and searched, the four languages work, axe-core finds nothing, and
// the page asks for nothing outside its own file.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdirSync, readFileSync, openSync, ftruncateSync, closeSync, copyFileSync, writeFileSync, existsSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {createRequire} from 'node:module';
import {pathToFileURL} from 'node:url';
import {chromium} from 'playwright-core';
import {unzipSync} from 'fflate';
import {makeSamples, runCli, workDir, DOCUMENT_TABLE, zipEntries} from './samples.mjs';
import {TEXTS_EN} from '../src/page/texts/en.js';
import {TEXTS_ZH} from '../src/page/texts/zh.js';
import {TEXTS_MN_MONG} from '../src/page/texts/mn-Mong.js';
import {TEXTS_MN_CYRL} from '../src/page/texts/mn-Cyrl.js';
import {findMatches} from '../src/shared/find-text.js';

const PAGE_URL = pathToFileURL(process.env.QANDOR_PAGE).href;
const FONT = join(dirname(process.env.QANDOR_PAGE), 'qandor-mongolian.ttf');
const MARKS_FONT = join(dirname(process.env.QANDOR_PAGE), 'qandor-marks.otf');
const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const dir = join(workDir(), 'page');
const samples = makeSamples(join(dir, 'samples'));
const requests = [];
let browser;

// The languages: the browser's locale that chooses each, and its table.
const LANGUAGES = [
    {locale: 'mn-CN', code: 'mn-Mong', texts: TEXTS_MN_MONG, shot: 'mn-Mong'},
    {locale: 'mn-MN', code: 'mn-Cyrl', texts: TEXTS_MN_CYRL, shot: 'mn-Cyrl'},
    {locale: 'zh-CN', code: 'zh-CN', texts: TEXTS_ZH, shot: 'zh'},
    {locale: 'en-US', code: 'en', texts: TEXTS_EN, shot: 'en'},
];

before(async () => {
    browser = await chromium.launch({executablePath: process.env.QANDOR_CHROMIUM || '/usr/bin/chromium',
                                     args: ['--no-sandbox']});
});
after(async () => { await browser?.close(); });

async function openPage(locale = 'en-US', viewport = {width: 1100, height: 760}) {
    const context = await browser.newContext({locale, viewport, acceptDownloads: true,
                                              hasTouch: viewport.width < 500});
    const page = await context.newPage();
    page.on('request', request => requests.push(request.url()));
    page.on('pageerror', error => { throw error; });
    await page.goto(PAGE_URL);
    return page;
}

function cliTarget(source, options) {
    const name = `${options.mode}-${options.encoding}-${options.unicode ? 'u' : 'p'}.txt`;
    const result = runCli(source, join(dir, name), options);
    assert.equal(result.status, 0, result.stderr);
    return result.bytes;
}
const cliUnicodeText = source => cliTarget(source, {mode: 'rescue', encoding: 'utf-8', unicode: true})
    .toString('utf8').replace(/\r\n/g, '\n');

const card = (page, name) => page.locator('article.document', {has: page.locator('h3', {hasText: name})});
async function waitDone(page, name) {
    await card(page, name).and(page.locator('[data-status=done], [data-status=failed]')).waitFor({timeout: 120000});
}
// The text on show once its page has been converted.
async function shownText(scope) {
    const text = scope.locator('.mongolian:not([aria-busy])');
    await text.waitFor({timeout: 60000});
    return text.evaluate(element => element.textContent);
}
async function downloadBytes(page, click) {
    const [download] = await Promise.all([page.waitForEvent('download'), click()]);
    return {name: download.suggestedFilename(), bytes: readFileSync(await download.path())};
}
// hb-shape's glyph ids for `text` in `font`; 0 is .notdef.
function glyphIds(text, font) {
    const out = execFileSync('hb-shape', ['--no-glyph-names', '--no-positions', '--no-clusters',
                                          `--text=${text}`, font]).toString();
    return out.trim().replace(/^\[|\]$/g, '').split('|').map(Number);
}
async function tabTo(page, predicate, what) {
    for (let i = 0; i < 60; i++) {
        await page.keyboard.press('Tab');
        if (await page.evaluate(predicate)) return;
    }
    throw new Error(`Tab never reached ${what}`);
}
async function axeViolations(page) {
    await page.evaluate(AXE);
    const result = await page.evaluate(() => window.axe.run(document, {resultTypes: ['violations']}));
    return result.violations.map(v => `${v.id} (${v.impact}): ${v.nodes.map(n => n.target.join(' ')).join(', ')}`);
}

test('a picked document: vertical Mongolian in the fonts, the recommended download first, each download the command line\'s target', async () => {
    const page = await openPage('zh-CN');
    assert.equal(await page.evaluate(() => document.querySelector('input[name=mode]:checked').value), 'rescue');
    await page.setInputFiles('#file-input', samples.intact);
    await waitDone(page, 'intact.wps');
    const doc = card(page, 'intact.wps');
    const shown = await shownText(doc);
    const style = await doc.locator('.mongolian').evaluate(element => {
        const s = getComputedStyle(element);
        return {writingMode: s.writingMode, fontFamily: s.fontFamily,
                sideways: element.scrollWidth > element.clientWidth,
                fontLoaded: document.fonts.check('20px "Qandor Noto Sans Mongolian"', '\u182E\u1823\u1829'),
                marksLoaded: document.fonts.check('20px "Qandor Vertical Marks"', '\uFE10\uFE32\u00B7')};
    });
    assert.equal(style.writingMode, 'vertical-lr');
    assert.match(style.fontFamily, /^"Qandor Noto Sans Mongolian", "Qandor Vertical Marks"/);
    assert.ok(style.sideways, 'a long text scrolls sideways');
    assert.ok(style.fontLoaded && style.marksLoaded);
    // The text shown is the beginning of the command line's Unicode Mongolian.
    assert.ok(shown.length > 1000 && cliUnicodeText(samples.intact).startsWith(shown));

    // The browser draws the Mongolian letters with the inlined font.
    const cdp = await page.context().newCDPSession(page);
    const {root} = await cdp.send('DOM.getDocument', {depth: -1});
    const {nodeIds} = await cdp.send('DOM.querySelectorAll', {nodeId: root.nodeId, selector: '.mongolian'});
    await cdp.send('CSS.enable');
    const {fonts} = await cdp.send('CSS.getPlatformFontsForNode', {nodeId: nodeIds[0]});
    const mongolian = fonts.find(font => font.familyName === 'Noto Sans Mongolian');
    assert.ok(mongolian && mongolian.isCustomFont, JSON.stringify(fonts));

    // The downloads: the editable document first, marked recommended, then the other
    // one and the Unicode text; the glyph-code files after a line that says what they
    // are for.
    const downloads = doc.locator('.downloads');
    const parts = await downloads.locator('button[data-part]').evaluateAll(bs => bs.map(b => b.dataset.part));
    assert.deepEqual(parts, ['docx', 'odt', 'unicode8', 'copy', 'target', 'utf8']);
    assert.match(await downloads.locator('[data-part=docx]').innerText(), /Word 文档 \(\.docx\)\s*推荐/);
    assert.equal(await downloads.locator('.badge').count(), 1);
    assert.match(await downloads.locator('.glyph-note').innerText(), /蒙科立字体和旧软件/);
    // The editable documents: ZIP packages of the expected parts, the .odt's mimetype
    // first and stored.
    for (const {kind, first, holds} of DOCUMENT_TABLE) {
        const got = await downloadBytes(page, () => downloads.locator(`[data-part="${kind}"]`).click());
        assert.equal(got.name, `intact.${kind}`);
        const entries = zipEntries(got.bytes);
        assert.equal(entries[0].name, first, kind);
        if (kind === 'odt') assert.equal(entries[0].method, 0, 'the mimetype is stored');
        const unzipped = unzipSync(new Uint8Array(got.bytes));
        assert.deepEqual(Object.keys(unzipped), entries.map(e => e.name), `${kind}: every entry read back`);
        for (const part of holds) assert.ok(unzipped[part] && unzipped[part].length > 0, `${kind}: ${part}`);
        if (kind === 'odt') assert.equal(Buffer.from(unzipped.mimetype).toString(), 'application/vnd.oasis.opendocument.text');
    }
    for (const [part, name, options] of [
        ['unicode8', 'intact.unicode.txt', {mode: 'rescue', encoding: 'utf-8', unicode: true}],
        ['target', 'intact.txt', {mode: 'rescue', encoding: 'utf-16', unicode: false}],
        ['utf8', 'intact.utf8.txt', {mode: 'rescue', encoding: 'utf-8', unicode: false}],
    ]) {
        const got = await downloadBytes(page, () => downloads.locator(`[data-part="${part}"]`).click());
        assert.equal(got.name, name);
        assert.ok(got.bytes.equals(cliTarget(samples.intact, options)), `${part} differs`);
    }

    // Copy: the whole text in Unicode Mongolian; a second copy replaces the note.
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await downloads.locator('[data-part="copy"]').click();
    await downloads.locator('[data-part="copy"]').click();
    await doc.locator('.note', {hasText: '已复制。'}).waitFor();
    assert.equal(await doc.locator('.note').innerText(), '已复制。');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied, cliTarget(samples.intact, {mode: 'rescue', encoding: 'utf-8', unicode: true}).toString('utf8'));

    // The report, kept current: another mode re-runs the document and the report shows it.
    await doc.getByLabel('报告').check();
    assert.match(await doc.locator('.report').innerText(), /抢救[\s\S]*文本框, 表格, 正文/);
    await page.getByLabel('只用字符集范围').check();
    await doc.locator('.report', {hasText: /工作方式\s*字符集范围/}).waitFor({timeout: 60000});
    await waitDone(page, 'intact.wps');
    const charset = await downloadBytes(page, () => downloads.locator('[data-part="target"]').click());
    assert.ok(charset.bytes.equals(cliTarget(samples.intact, {mode: 'charset', encoding: 'utf-16', unicode: false})));
    await page.context().close();
});

test('every code point the conversion writes (the glyph table\'s forms) has a glyph in the page\'s fonts', () => {
    const [header, ...rows] = readFileSync(new URL('../../engine/core/text/menksoft/menksoft.tsv', import.meta.url), 'utf8')
        .split('\n').filter(Boolean).map(line => line.split('\t'));
    const columns = ['java_out_of_context', 'java_initial', 'java_medial', 'java_final'].map(c => header.indexOf(c));
    const points = new Set();
    for (const row of rows) for (const c of columns) for (const hex of row[c].split(' ').filter(Boolean)) points.add(parseInt(hex, 16));
    assert.ok(points.size > 80);
    const fromMarks = [];
    for (const point of points) {
        const text = String.fromCodePoint(point);
        if (!glyphIds(text, FONT).includes(0)) continue;
        assert.ok(!glyphIds(text, MARKS_FONT).includes(0), `U+${point.toString(16).toUpperCase()} has no glyph`);
        fromMarks.push(point);
    }
    // The marks the Mongolian font lacks, the vertical forms among them, come from the subset.
    for (const point of [0xFE14, 0xFE15, 0xFE16, 0xFE32, 0x00B7, 0x203B]) assert.ok(fromMarks.includes(point));
});

test('four languages: chosen from the browser\'s, the same keys in each, remembered across reloads', async () => {
    const keys = Object.keys(TEXTS_EN).sort();
    for (const {texts} of LANGUAGES) assert.deepEqual(Object.keys(texts).sort(), keys);
    // The traditional script's texts: Mongolian letters, shaped with no .notdef.
    const mongolianRuns = Object.values(TEXTS_MN_MONG).flatMap(v => (typeof v === 'object' ? Object.values(v) : [v]))
        .map(v => (typeof v === 'function' ? v(2, 3) : v)).join(' ').match(/[\u1800-\u18AF\u202F]+/g);
    assert.ok(mongolianRuns.length > 100);
    assert.ok(!glyphIds(mongolianRuns.join(' '), FONT).includes(0));
    assert.doesNotMatch(Object.values(TEXTS_MN_CYRL).filter(v => typeof v === 'string').join(' '), /[\u1800-\u18AF]/);

    for (const {locale, code, texts} of LANGUAGES) {
        const page = await openPage(locale);
        const seen = await page.evaluate(() => ({
            lang: document.documentElement.lang, select: document.querySelector('#language').value,
            title: document.querySelector('h1').textContent,
            vertical: getComputedStyle(document.querySelector('.controls')).writingMode,
            controlsFit: document.querySelector('.controls').scrollWidth <= document.querySelector('.controls').clientWidth,
        }));
        assert.deepEqual(seen, {lang: code, select: code, title: texts.title,
                                vertical: code === 'mn-Mong' ? 'vertical-lr' : 'horizontal-tb', controlsFit: true}, locale);
        await page.context().close();
    }
    const page = await openPage('mn-CN');
    await page.locator('#language').focus();
    await page.locator('#language').selectOption('mn-Cyrl');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'language', 'the focus stays on the list');
    assert.equal(await page.locator('h1').innerText(), TEXTS_MN_CYRL.title);
    await page.reload();
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'mn-Cyrl');
    await page.context().close();
});

test('the status says what happened; nothing to download where nothing was found', async () => {
    const page = await openPage('en-US');
    const huge = join(dir, 'huge.wps');  // 1 GiB, sparse on disk
    const fd = openSync(huge, 'w');
    ftruncateSync(fd, 2 ** 30);
    closeSync(fd);
    // Every card that ever shows text, seen as the page changes: the first card chosen
    // (the picture) is the open one, and no text of it may show even for a moment.
    await page.evaluate(() => {
        window.textShownIn = new Set();
        new MutationObserver(() => {
            for (const text of document.querySelectorAll('article.document .mongolian')) {
                if (text.offsetParent && text.textContent) window.textShownIn.add(text.closest('article').querySelector('h3').textContent);
            }
        }).observe(document.body, {subtree: true, childList: true, characterData: true, attributes: true});
    });
    await page.setInputFiles('#file-input', [samples.png, samples.empty, samples.txt, samples['not-wps'], huge,
                                             samples['intact-small']]);
    for (const name of ['empty.wps', 'picture.png', 'notes.txt', 'not-wps.wps', 'huge.wps', 'intact-small.wps']) {
        await waitDone(page, name);
    }
    assert.deepEqual(await page.evaluate(() => [...window.textShownIn]), []);
    // Format mode finds no structure in them either, and takes some of their bytes for
    // text: whether any is a Menksoft glyph is known from the same run before anything
    // shows, with the picture's card open from the start.
    await page.locator('#clear-all').click();
    await page.getByLabel('Document structure only').check();
    await page.setInputFiles('#file-input', [samples.png, samples.txt, samples['not-wps'], samples.empty, samples['intact-small']]);
    for (const name of ['picture.png', 'notes.txt', 'not-wps.wps', 'intact-small.wps']) await waitDone(page, name);
    for (const name of ['picture.png', 'notes.txt', 'not-wps.wps']) {
        assert.equal(await card(page, name).locator('.messages').innerText(), TEXTS_EN.msgNoText, `${name}, format mode`);
    }
    assert.deepEqual(await page.evaluate(() => [...window.textShownIn]), []);
    // The watch sees text where there is some.
    await card(page, 'intact-small.wps').locator('.toggle').click();
    await shownText(card(page, 'intact-small.wps'));
    assert.deepEqual(await page.evaluate(() => [...window.textShownIn]), ['intact-small.wps']);
    // A folder with no .wps documents says so.
    const folder = join(dir, 'no-documents');
    mkdirSync(folder, {recursive: true});
    writeFileSync(join(folder, 'readme.txt'), 'nothing here');
    await page.setInputFiles('#folder-input', folder);
    assert.equal(await page.locator('#page-note').innerText(), TEXTS_EN.noWpsInFolder('no-documents'));
    // Switching the language keeps the documents and says it again.
    await page.locator('#language').selectOption('zh-CN');
    assert.equal(await card(page, 'empty.wps').locator('.messages').innerText(), TEXTS_ZH.msgEmpty);
    await page.context().close();
});

test('plain words in the main view, the numbers in the report; the mode help below the file choice', async () => {
    const page = await openPage('en-US');
    // Format mode writes the units that form no valid text as U+FFFD in UTF-8.
    await page.getByLabel('Document structure only').check();
    await page.setInputFiles('#file-input', samples.flipped);
    await waitDone(page, 'flipped.wps');
    const main = await card(page, 'flipped.wps').locator('.messages').innerText();
    assert.match(main, /Some characters could not be read/);
    assert.doesNotMatch(main, /UTF-16|U\+FFFD|units|character cells|3\/5/);
    await card(page, 'flipped.wps').getByLabel('Report').check();
    assert.match(await card(page, 'flipped.wps').locator('.report').innerText(), /UTF-16 units[\s\S]*U\+FFFD \(UTF-8\)\s*[1-9]/);
    const order = await page.evaluate(() => [...document.querySelectorAll('.controls > *')].map(e => e.id || e.className));
    assert.ok(order.indexOf('drop-zone') < order.indexOf('hint prose'), order.join());
    await page.context().close();
});

test('a file of two documents: the Report view counts them, as the command line does', async () => {
    const page = await openPage('en-US');
    const two = join(dir, 'two.wps');
    writeFileSync(two, Buffer.concat([readFileSync(samples['intact-small']), readFileSync(samples['intact-small'])]));
    await page.setInputFiles('#file-input', two);
    await waitDone(page, 'two.wps');
    await card(page, 'two.wps').getByLabel('Report').check();
    assert.match(await card(page, 'two.wps').locator('.report').innerText(), /Documents found in the file\s*2/);
    await page.setInputFiles('#file-input', samples['intact-small']);
    await waitDone(page, 'intact-small.wps');
    await card(page, 'intact-small.wps').getByLabel('Report').check();
    assert.doesNotMatch(await card(page, 'intact-small.wps').locator('.report').innerText(), /Documents found/);
    await page.context().close();
});

test('several documents: one open card at a time, and the .zip holds the kind chosen', async () => {
    const page = await openPage('en-US');
    const names = ['intact-small', 'truncated', 'zeroed', 'flipped'];
    const paths = names.map(name => samples[name]);
    await page.setInputFiles('#file-input', [...paths, ...paths.map((path, i) => {
        const copy = join(dir, `copy-${i}.wps`);
        copyFileSync(path, copy);
        return copy;
    })]);
    for (const name of names) await waitDone(page, `${name}.wps`);
    for (let i = 0; i < 4; i++) await waitDone(page, `copy-${i}.wps`);
    assert.equal(await page.locator('.card-body:visible').count(), 1);
    const height = await page.evaluate(() => document.documentElement.scrollHeight);
    // Six of them damaged, each card with two lines on what was found outside the structure.
    assert.ok(height < 3400, `eight documents: ${height} px`);
    // Unless another is chosen, the .zip holds the recommended kind: the .docx of each.
    assert.equal(await page.locator('#zip-kind').inputValue(), 'docx');
    const documents = unzipSync(new Uint8Array((await downloadBytes(page, () => page.locator('#zip-all').click())).bytes));
    assert.deepEqual(Object.keys(documents).sort(), [...names, 'copy-0', 'copy-1', 'copy-2', 'copy-3'].map(n => `${n}.docx`).sort());
    for (const [name, bytes] of Object.entries(documents)) {
        assert.ok(unzipSync(bytes)['word/document.xml'], `${name} is a .docx`);
    }
    for (const [kind, suffix, options] of [
        ['unicode8', '.unicode.txt', {mode: 'rescue', encoding: 'utf-8', unicode: true}],
        ['target', '.txt', {mode: 'rescue', encoding: 'utf-16', unicode: false}],
    ]) {
        await page.locator('#zip-kind').selectOption(kind);
        const zip = await downloadBytes(page, () => page.locator('#zip-all').click());
        assert.equal(zip.name, 'qandor-texts.zip');
        const entries = unzipSync(new Uint8Array(zip.bytes));
        assert.equal(Object.keys(entries).length, 8);
        for (const name of names) {
            assert.ok(Buffer.from(entries[`${name}${suffix}`]).equals(cliTarget(samples[name], options)), `${kind} ${name}`);
        }
    }
    await page.context().close();
});

test('a folder: its .wps documents at any depth, and the .zip keeps their paths', async () => {
    const tree = join(dir, 'archive');
    mkdirSync(join(tree, 'sub'), {recursive: true});
    copyFileSync(samples.intact, join(tree, 'b.WPS'));
    copyFileSync(samples.zeroed, join(tree, 'sub', 'a.wps'));
    writeFileSync(join(tree, 'notes.txt'), 'not a document');
    const page = await openPage('en-US');
    await page.setInputFiles('#folder-input', tree);
    await waitDone(page, 'archive/b.WPS');
    await waitDone(page, 'archive/sub/a.wps');
    assert.deepEqual(await page.locator('article.document h3').allInnerTexts(), ['archive/b.WPS', 'archive/sub/a.wps']);
    await page.locator('#zip-kind').selectOption('target');
    const entries = unzipSync(new Uint8Array((await downloadBytes(page, () => page.locator('#zip-all').click())).bytes));
    assert.deepEqual(Object.keys(entries).sort(), ['archive/b.txt', 'archive/sub/a.txt']);
    assert.ok(Buffer.from(entries['archive/sub/a.txt']).equals(
        cliTarget(samples.zeroed, {mode: 'rescue', encoding: 'utf-16', unicode: false})));
    await page.context().close();
});

test('a dropped document shows its text', async () => {
    const page = await openPage('en-US');
    const bytes = [...readFileSync(samples['intact-small'])];
    const dataTransfer = await page.evaluateHandle(bytes => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(bytes)], 'dropped.wps'));
        return transfer;
    }, bytes);
    await page.dispatchEvent('#drop-zone', 'drop', {dataTransfer});
    await waitDone(page, 'dropped.wps');
    const shown = await shownText(card(page, 'dropped.wps'));
    assert.ok(shown.length > 100 && cliUnicodeText(samples['intact-small']).startsWith(shown));
    await page.context().close();
});

test('the keyboard alone, and the focus stays where it is as the page changes', async () => {
    const page = await openPage('en-US');
    // Listening from the start, so that the browser hands the file chooser over for sure.
    const chooserOpened = page.waitForEvent('filechooser', {timeout: 60000});
    await tabTo(page, () => document.activeElement.id === 'pick-files', 'the file button');
    await page.keyboard.press('Enter');
    await (await chooserOpened).setFiles(samples.intact);
    await tabTo(page, () => document.activeElement.name === 'mode', 'the mode list');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.evaluate(() => document.querySelector('input[name=mode]:checked').value), 'format');
    await waitDone(page, 'intact.wps');
    const before = await shownText(page);
    await tabTo(page, () => document.activeElement.dataset.role === 'next', 'the next page button');
    await page.keyboard.press('Enter');
    await page.locator('.pager', {hasText: /Page 2 of \d+/}).waitFor();
    const after = await shownText(page);
    assert.ok(after.length > 100 && after !== before);
    assert.equal(await page.evaluate(() => document.activeElement.dataset.role), 'next', 'the focus stays on Next');
    // The view switch by arrow keys keeps the focus on it.
    await page.locator('input[name^=view-][value=unicode]').focus();
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.evaluate(() => document.activeElement.value), 'glyphs');
    assert.match(await page.locator('.glyphs').innerText(), /[\uE234-\uE34F]/);
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.evaluate(() => document.activeElement.value), 'report');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    await tabTo(page, () => document.activeElement.dataset.part === 'unicode8', 'the Unicode text download');
    const got = await downloadBytes(page, () => page.keyboard.press('Enter'));
    assert.ok(got.bytes.equals(cliTarget(samples.intact, {mode: 'format', encoding: 'utf-8', unicode: true})));
    // The footer's notices show a focus ring like the rest.
    await tabTo(page, () => document.activeElement.tagName === 'SUMMARY', 'the notices');
    assert.equal(await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle), 'solid');
    await page.context().close();
});

test('remove, replace and clear; a mode change re-runs only the documents listed', async () => {
    const page = await openPage('en-US');
    await page.setInputFiles('#file-input', [samples['intact-small'], samples.zeroed]);
    await waitDone(page, 'intact-small.wps');
    await waitDone(page, 'zeroed.wps');
    await card(page, 'intact-small.wps').getByRole('button', {name: 'Remove intact-small.wps'}).click();
    assert.deepEqual(await page.locator('article.document h3').allInnerTexts(), ['zeroed.wps']);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Remove zeroed.wps');
    // The same file again: its card replaced, not a second one.
    await page.setInputFiles('#file-input', samples.zeroed);
    await waitDone(page, 'zeroed.wps');
    assert.equal(await page.locator('article.document').count(), 1);
    const runs = await page.evaluate(() => window.qandorRuns.length);
    await page.getByLabel('Document structure only').check();
    await waitDone(page, 'zeroed.wps');
    await page.locator('article.document[data-status=done]').waitFor();
    assert.deepEqual(await page.evaluate(n => window.qandorRuns.slice(n), runs), [{path: 'zeroed.wps', mode: 'format'}]);
    await page.locator('#clear-all').click();
    assert.equal(await page.locator('article.document').count(), 0);
    assert.ok(await page.locator('#no-documents').isVisible());
    await page.context().close();
});

test('a long text: go to a page, find a word across pages, the wheel scrolls sideways', async () => {
    const page = await openPage('en-US');
    await page.setInputFiles('#file-input', samples.intact);
    await waitDone(page, 'intact.wps');
    const first = await shownText(page);
    const pages = Number((await page.locator('.pager .where').innerText()).match(/of (\d+)/)[1]);
    assert.ok(pages >= 3, `${pages} pages`);
    await page.locator('.page-number').fill('3');
    await page.locator('.page-number').press('Enter');
    await page.locator('.pager', {hasText: `Page 3 of ${pages}`}).waitFor();
    const third = await shownText(page);
    // A word of page 3 that page 1 does not hold, found from page 1.
    const word = third.match(/[\u1820-\u18AF\u180B-\u180F\u202F]{6,}/g).find(w => !first.includes(w));
    assert.ok(word);
    await page.locator('.pager [data-role=previous]').click();
    await page.locator('.pager [data-role=previous]').click();
    await page.locator('.find-query').fill(word);
    await page.locator('.find-query').press('Enter');
    await page.locator('.mongolian mark.current').waitFor({timeout: 60000});
    const found = await page.locator('.pager .where').innerText();
    assert.notEqual(found, `Page 1 of ${pages}`);
    assert.equal(await page.locator('.mongolian mark.current').innerText(), word);
    assert.match(await page.locator('.find-note').innerText(), /Match 1 of \d+ on this page/);
    await page.locator('[data-role=find-previous]').click();
    await page.locator('.mongolian mark.current').waitFor();
    // An unknown word: said so, the page stays.
    await page.locator('.find-query').fill('\u1820\u1821\u1822\u1823\u1824\u1825\u1826');
    await page.locator('[data-role=find-next]').click();
    await page.locator('.find-note', {hasText: 'Not found.'}).waitFor({timeout: 60000});
    // The wheel turns into sideways scrolling over the vertical text.
    const text = page.locator('.mongolian');
    await text.evaluate(element => { element.scrollLeft = 0; });
    await text.hover();
    await page.mouse.wheel(0, 400);
    await page.waitForFunction(() => document.querySelector('.mongolian').scrollLeft > 0);
    await page.context().close();
});

// The memory of the renderer process(es) that run the page: the resident set from /proc
// of each renderer the browser lists (CDP SystemInfo.getProcessInfo), which holds the
// page's heap, its workers' heaps and the engine module's WebAssembly memory.
async function rendererMemory(browserSession) {
    const {processInfo} = await browserSession.send('SystemInfo.getProcessInfo');
    let bytes = 0;
    for (const {type, id} of processInfo) {
        if (type !== 'renderer' || !existsSync(`/proc/${id}/smaps_rollup`)) continue;
        const rss = readFileSync(`/proc/${id}/smaps_rollup`, 'utf8').match(/^Rss:\s+(\d+) kB/m);
        bytes += Number(rss[1]) * 1024;
    }
    return bytes;
}

test('a 64 MiB document: the bar moves from the start, its .docx the command line\'s, and its memory comes back once it is removed', async () => {
    const big = join(dir, 'big-64M.wps');
    if (!existsSync(big)) execFileSync(process.env.QANDOR_MAKE_SAMPLE, ['--quiet', '--seed', '1', '--size', '64M', big]);
    const page = await openPage('en-US');
    const browserSession = await browser.newBrowserCDPSession();
    const pageSession = await page.context().newCDPSession(page);
    const settle = async () => {
        await pageSession.send('HeapProfiler.collectGarbage');
        await page.waitForTimeout(1500);
        await pageSession.send('HeapProfiler.collectGarbage');
    };
    await page.evaluate(() => new Promise(resolve => setTimeout(resolve, 1000)));
    await settle();
    const before = await rendererMemory(browserSession);

    await page.setInputFiles('#file-input', big);
    // The bar's value before the text shows: it moves while the file is read.
    const progress = await page.evaluate(() => new Promise(resolve => {
        const seen = [];
        const look = () => {
            const bar = document.querySelector('article.document progress');
            if (bar && bar.offsetParent) seen.push(bar.value);
            if (document.querySelector('.mongolian:not([aria-busy])')) resolve(seen); else setTimeout(look, 20);
        };
        look();
    }));
    await waitDone(page, 'big-64M.wps');
    assert.equal(await card(page, 'big-64M.wps').getAttribute('data-status'), 'done');
    // Its .docx, its large part deflated in pieces on the deflaters: the command line's
    // parts, every CRC-32 right, the part deflated to the command line's size.
    const docx = await downloadBytes(page, () => card(page, 'big-64M.wps').locator('[data-part=docx]').click());
    const nativeDocx = join(dir, 'big-64M.docx');
    execFileSync(process.env.QANDOR_CLI, ['--mode=rescue', '--to=docx', '--', big, nativeDocx], {stdio: 'ignore'});
    const pageParts = unzipSync(docx.bytes);
    const nativeParts = unzipSync(readFileSync(nativeDocx));
    assert.deepEqual(Object.keys(pageParts), Object.keys(nativeParts));
    for (const name of Object.keys(nativeParts)) assert.ok(Buffer.from(pageParts[name]).equals(Buffer.from(nativeParts[name])), name);
    const sizes = zip => execFileSync('python3', ['-c', 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); ' +
        'assert z.testzip() is None; print(z.getinfo("word/document.xml").compress_size)', zip]).toString();
    const pageDocx = join(dir, 'big-64M.page.docx');
    writeFileSync(pageDocx, docx.bytes);
    assert.equal(sizes(pageDocx), sizes(nativeDocx));
    const pages = Number((await page.locator('.pager .where').innerText()).match(/of (\d+)/)[1]);
    const loaded = await rendererMemory(browserSession);
    await card(page, 'big-64M.wps').locator('.remove').click();
    await page.waitForFunction(() => window.qandorWorkerRestarts > 0);
    await settle();
    const after = await rendererMemory(browserSession);
    const MiB = n => (n / 2 ** 20).toFixed(0);
    const figures = `renderer memory: ${MiB(before)} MiB before, ${MiB(loaded)} MiB with the document (${pages} pages), ` +
        `${MiB(after)} MiB after it was removed`;
    console.log(figures);
    writeFileSync(join(dir, 'memory.txt'), figures + '\n');
    assert.ok(progress.some(value => value > 0 && value < 1), `the bar's values before the text: ${progress.join(' ')}`);
    assert.ok(loaded - before > 100 * 2 ** 20, figures);
    assert.ok(after - before < 50 * 2 ** 20, figures);
    await page.context().close();
});

test('a phone screen: the controls stack above the text, only the text scrolls sideways, the pager wraps', async () => {
    const page = await openPage('en-US', {width: 390, height: 800});
    assert.equal(await page.locator('#drop-zone p').innerText(), TEXTS_EN.dropPhone);
    await page.setInputFiles('#file-input', samples.intact);
    await waitDone(page, 'intact.wps');
    await shownText(page);
    const layout = await page.evaluate(() => {
        const text = document.querySelector('.mongolian');
        const controls = document.querySelector('.controls').getBoundingClientRect();
        const results = document.querySelector('.results').getBoundingClientRect();
        const pager = [...document.querySelectorAll('.pager > *')].map(e => e.getBoundingClientRect());
        return {pageWidth: document.documentElement.scrollWidth, stacked: results.top >= controls.bottom,
                textScrolls: text.scrollWidth > text.clientWidth, textFits: text.getBoundingClientRect().right <= 390,
                pagerFits: pager.every(r => r.left >= 0 && r.right <= 390),
                buttonsShareALine: pager[0].top === pager[2].top, pageNumberAbove: pager[1].bottom <= pager[0].top};
    });
    assert.deepEqual(layout, {pageWidth: 390, stacked: true, textScrolls: true, textFits: true, pagerFits: true,
                              buttonsShareALine: true, pageNumberAbove: true});
    await page.context().close();
});

test('axe-core finds no violation, on the opened page and with documents shown, in every language', async () => {
    for (const {locale} of LANGUAGES) {
        const page = await openPage(locale);
        assert.deepEqual(await axeViolations(page), [], `${locale}, opened`);
        await page.setInputFiles('#file-input', [samples['intact-small'], samples.empty, samples.flipped]);
        for (const name of ['intact-small.wps', 'empty.wps', 'flipped.wps']) await waitDone(page, name);
        await shownText(page);
        assert.deepEqual(await axeViolations(page), [], `${locale}, with documents`);
        await page.context().close();
    }
});

// Whether the element's box lies within the window, at least in part.
const inView = locator => locator.evaluate(element => {
    const r = element.getBoundingClientRect();
    return r.width > 0 && r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth;
});

test('the file just chosen is the one shown: its card opens and its text comes into view', async () => {
    const page = await openPage('en-US', {width: 390, height: 844});
    await page.setInputFiles('#file-input', samples['intact-small']);
    await waitDone(page, 'intact-small.wps');
    await shownText(card(page, 'intact-small.wps'));
    // Another file chosen while the first one is open: the new one is shown, the first closes.
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.setInputFiles('#file-input', samples.zeroed);
    await waitDone(page, 'zeroed.wps');
    const zeroed = card(page, 'zeroed.wps');
    const text = await shownText(zeroed);
    assert.ok(cliUnicodeText(samples.zeroed).startsWith(text) && text.length > 100);
    assert.equal(await zeroed.locator('.toggle').getAttribute('aria-expanded'), 'true');
    assert.equal(await card(page, 'intact-small.wps').locator('.toggle').getAttribute('aria-expanded'), 'false');
    await page.waitForFunction(() => document.querySelector('.mongolian:not([aria-busy])').getBoundingClientRect().top < innerHeight);
    assert.ok(await inView(zeroed.locator('.mongolian')), 'the text is in view');
    // Three at once: the first of them is shown.
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.setInputFiles('#file-input', [samples.truncated, samples.flipped, samples.intact]);
    for (const name of ['truncated.wps', 'flipped.wps', 'intact.wps']) await waitDone(page, name);
    const truncated = card(page, 'truncated.wps');
    assert.ok(cliUnicodeText(samples.truncated).startsWith(await shownText(truncated)));
    assert.deepEqual(await page.locator('.toggle[aria-expanded=true]').count(), 1);
    assert.equal(await page.locator('.card-body:visible').count(), 1);
    assert.ok(await inView(truncated.locator('.mongolian')), 'the first of the three is in view');
    // A card opened by hand stays the one shown while the others finish.
    await card(page, 'intact-small.wps').locator('.toggle').click();
    assert.equal(await card(page, 'intact-small.wps').locator('.toggle').getAttribute('aria-expanded'), 'true');
    assert.equal(await truncated.locator('.toggle').getAttribute('aria-expanded'), 'false');
    await page.context().close();
});

test('find passes over the form and joining marks and letter case, and marks the match as the text has it', () => {
    const text = 'ab\u180Bc\u202Fde Unicode \u1820\u180E\u1821\u180C x\uD835\uDC00y';
    for (const [query, wanted] of [
        ['abc', ['ab\u180Bc']],                    // a selector inside the match is part of it
        ['bcd', ['b\u180Bc\u202Fd']],              // and the suffix space
        ['UNICODE', ['Unicode']], ['unicode', ['Unicode']],
        ['\u1820\u1821', ['\u1820\u180E\u1821\u180C']],  // a selector after the last letter goes with it
        ['\u1820\u200D\u1821', ['\u1820\u180E\u1821\u180C']],  // one typed in the query is passed over too
        ['x\uD835\uDC00', ['x\uD835\uDC00']],     // a character beyond the BMP is whole
        ['\u180B\u202F', []], ['', []], ['zz', []],
    ]) {
        assert.deepEqual(findMatches(text, query).map(({start, end}) => text.slice(start, end)), wanted, JSON.stringify(query));
    }
    // One match after another, none inside the one before.
    assert.deepEqual(findMatches('aAaa', 'aa'), [{start: 0, end: 2}, {start: 2, end: 4}]);
});

test('find in the page: a word typed without its marks or in another case is found and highlighted as it stands', async () => {
    const page = await openPage('en-US');
    await page.setInputFiles('#file-input', samples.intact);
    await waitDone(page, 'intact.wps');
    const first = await shownText(page);
    // On this page: in any case, highlighted as the text writes it, the text itself unchanged.
    await page.locator('.find-query').fill('uNICODE');
    await page.locator('.find-query').press('Enter');
    await page.locator('.mongolian mark.current').waitFor({timeout: 60000});
    const marks = await page.locator('.mongolian mark').allInnerTexts();
    assert.ok(marks.length > 0 && marks.every(m => m === 'Unicode'), marks.join());
    assert.equal(await page.locator('.mongolian').evaluate(e => e.textContent), first);
    // On a later page, found by the worker: a word of page 3 that carries a mark, typed without it.
    await page.locator('.page-number').fill('3');
    await page.locator('.page-number').press('Enter');
    await page.locator('.pager', {hasText: /Page 3 of/}).waitFor();
    const third = await shownText(page);
    const plain = w => w.replace(/[\u180B-\u180F\u200C\u200D\u202F]/g, '');
    const word = third.match(/[\u1820-\u18AF][\u1820-\u18AF\u180B-\u180F\u202F]{5,}/g)
        .find(w => /[\u180B-\u180F\u202F]/.test(w) && !plain(first).includes(plain(w)));
    assert.ok(word, 'page 3 has a word with a mark that page 1 lacks');
    await page.locator('.page-number').fill('1');
    await page.locator('.page-number').press('Enter');
    await page.locator('.pager', {hasText: /Page 1 of/}).waitFor();
    await page.locator('.find-query').fill(plain(word));
    await page.locator('.find-query').press('Enter');
    await page.locator('.find-note', {hasText: /Match 1 of \d+ on this page/}).waitFor({timeout: 60000});
    assert.doesNotMatch(await page.locator('.pager .where').innerText(), /^Page 1 of/);
    const current = await page.locator('.mongolian mark.current').evaluate(e => e.textContent);
    assert.equal(plain(current), plain(word));
    assert.ok(/[\u180B-\u180F\u202F]/.test(current), 'the highlight holds the marks of the text');
    assert.ok((await shownText(page)).includes(current));
    await page.context().close();
});

// The share of a rescued document's text that the command line found outside its regions.
function shareOutside(source) {
    const run = spawnCli(['--json', '--batch', '--force', '--out', join(dir, 'share'), source]);
    const {fromRegions, recovered} = JSON.parse(run.split('\n')[0]);
    return Math.round(100 * recovered / (recovered + fromRegions));
}
const spawnCli = args => execFileSync(process.env.QANDOR_CLI, args).toString();

test('a damaged document\'s status says how much was found outside its structure, in every language', async () => {
    const percent = shareOutside(samples.zeroed);
    assert.ok(percent > 50 && percent < 100, `${percent}%`);
    for (const {locale, texts} of LANGUAGES) {
        const page = await openPage(locale);
        await page.setInputFiles('#file-input', [samples.zeroed, samples['intact-small']]);
        await waitDone(page, 'zeroed.wps');
        await waitDone(page, 'intact-small.wps');
        const isDone = said => Array.from({length: 50}, (_, n) => texts.done(n + 1)).includes(said);
        const said = await card(page, 'zeroed.wps').locator('.messages p').allInnerTexts();
        assert.equal(said.length, 2, `${locale}: ${said.join(' / ')}`);
        assert.ok(isDone(said[0]), said[0]);
        assert.equal(said[1], texts.msgOutside(percent), locale);
        assert.ok(said[1].includes(texts.viewReport), `${locale} names the Report view`);
        // An intact document says nothing of it.
        const intact = await card(page, 'intact-small.wps').locator('.messages p').allInnerTexts();
        assert.ok(intact.length === 1 && isDone(intact[0]), intact.join(' / '));
        await page.context().close();
    }
    // Format mode takes nothing from outside the regions, and says nothing of it.
    const page = await openPage('en-US');
    await page.getByLabel('Document structure only').check();
    await page.setInputFiles('#file-input', samples.zeroed);
    await waitDone(page, 'zeroed.wps');
    assert.doesNotMatch(await card(page, 'zeroed.wps').locator('.messages').innerText(), /outside/);
    await page.context().close();
});

test('"Download all" leaves out the documents that hold no text', async () => {
    const page = await openPage('en-US');
    await page.setInputFiles('#file-input', [samples['intact-small'], samples.png, samples.empty, samples['not-wps']]);
    for (const name of ['intact-small.wps', 'picture.png', 'empty.wps', 'not-wps.wps']) await waitDone(page, name);
    for (const kind of ['docx', 'target']) {
        await page.locator('#zip-kind').selectOption(kind);
        const entries = unzipSync(new Uint8Array((await downloadBytes(page, () => page.locator('#zip-all').click())).bytes));
        assert.deepEqual(Object.keys(entries), [kind === 'docx' ? 'intact-small.docx' : 'intact-small.txt'], kind);
    }
    await page.context().close();
});

test('on a phone nothing lies outside its box, in every language; the traditional script is vertical in every control', async () => {
    for (const {locale, code} of LANGUAGES) {
        const page = await openPage(locale, {width: 390, height: 844});
        await page.setInputFiles('#file-input', [samples.zeroed, samples['intact-small']]);
        for (const name of ['zeroed.wps', 'intact-small.wps']) await waitDone(page, name);
        await shownText(page);
        const seen = await page.evaluate(() => {
            const outside = [], badgeLines = [];
            const controls = 'button, select, input, legend, summary, label > span, .privacy, .find-note, .badge, .message';
            for (const e of document.querySelectorAll(controls)) {
                if (!e.getClientRects().length) continue;
                const r = e.getBoundingClientRect();
                const box = e.closest('.controls, .document, header, .results-head, footer').getBoundingClientRect();
                if (r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5) {
                    outside.push(`${e.tagName} ${e.dataset.text || e.className || e.type}`);
                }
            }
            for (const badge of document.querySelectorAll('.badge')) badgeLines.push(badge.getClientRects().length);
            const scrolls = [...document.querySelectorAll('.controls, .document, .viewer-tools')]
                .filter(e => e.scrollWidth > e.clientWidth).map(e => e.className);
            return {outside, scrolls, badgeLines: [...new Set(badgeLines)],
                    pageWidth: document.documentElement.scrollWidth};
        });
        if (code === 'mn-Mong') {
            const horizontal = await page.evaluate(() => [...document.querySelectorAll('button, select, input, legend, summary, label > span')]
                .filter(e => e.getClientRects().length && getComputedStyle(e).writingMode !== 'vertical-lr')
                .map(e => `${e.tagName} ${e.dataset.text || e.className || e.id || e.type}`));
            assert.deepEqual(horizontal, [], 'every control of the traditional script is vertical');
        }
        assert.deepEqual(seen, {outside: [], scrolls: [], badgeLines: [1], pageWidth: 390}, locale);
        await page.context().close();
    }
});

test('the screenshots: every language, desktop and phone, with a rescued document, and on a phone with a damaged one', async t => {
    const folder = process.env.QANDOR_SCREENSHOTS;
    if (!folder) return t.skip('QANDOR_SCREENSHOTS not set');
    for (const {locale, shot} of LANGUAGES) {
        for (const [suffix, viewport] of [['', {width: 1100, height: 760}], ['-phone', {width: 390, height: 844}]]) {
            const page = await openPage(locale, viewport);
            await page.setInputFiles('#file-input', samples.intact);
            await waitDone(page, 'intact.wps');
            await shownText(page);
            await page.evaluate(() => document.fonts.ready);
            await page.screenshot({path: join(folder, `page-${shot}${suffix}.png`), fullPage: false});
            await page.context().close();
        }
        // A damaged document on a phone: its card from the top, what its status says and its text.
        const page = await openPage(locale, {width: 390, height: 844});
        await page.setInputFiles('#file-input', samples.zeroed);
        await waitDone(page, 'zeroed.wps');
        await shownText(page);
        await page.evaluate(() => document.fonts.ready);
        await card(page, 'zeroed.wps').evaluate(element => element.scrollIntoView({block: 'start'}));
        await page.screenshot({path: join(folder, `page-${shot}-phone-damaged.png`), fullPage: false});
        await page.context().close();
    }
});

test('the page asked for nothing but its own file', () => {
    assert.ok(requests.length > 0);
    const outside = requests.filter(url => url !== PAGE_URL && !/^(data|blob):/.test(url));
    assert.deepEqual(outside, []);
});
