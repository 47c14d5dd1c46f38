// qandor.html in a real browser (Debian's chromium, headless), opened from file://:
// the text shows vertically in the Mongolian font, the downloads and the .zip hold the
// command line's targets, bad files get their message, the keyboard alone does it all,
// and the page asks for nothing outside its own file.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdirSync, readFileSync, openSync, ftruncateSync, closeSync, copyFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {chromium} from 'playwright-core';
import {unzipSync} from 'fflate';
import {makeSamples, runCli, workDir} from './samples.mjs';

const PAGE_URL = pathToFileURL(process.env.QANDOR_PAGE).href;
const FONT = '/usr/share/fonts/truetype/noto/NotoSansMongolian-Regular.ttf';
const dir = join(workDir(), 'page');
const samples = makeSamples(join(dir, 'samples'));
const requests = [];
let browser;

before(async () => {
    browser = await chromium.launch({executablePath: process.env.QANDOR_CHROMIUM || '/usr/bin/chromium',
                                     args: ['--no-sandbox']});
});
after(async () => { await browser?.close(); });

async function openPage(locale = 'zh-CN', viewport = {width: 1100, height: 760}) {
    const context = await browser.newContext({locale, viewport, acceptDownloads: true});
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

const card = (page, name) => page.locator('article.document', {has: page.locator('h3', {hasText: name})});
async function waitDone(page, name) {
    await card(page, name).locator('.status', {hasText: /提取成功!|Rescued\./}).waitFor({timeout: 60000});
}
// The text on show once its page has been converted.
async function shownText(page, scope) {
    const text = scope.locator('.mongolian:not([aria-busy])');
    await text.waitFor({timeout: 60000});
    return text.evaluate(element => element.textContent);
}
async function downloadBytes(page, click) {
    const [download] = await Promise.all([page.waitForEvent('download'), click()]);
    return {name: download.suggestedFilename(), bytes: readFileSync(await download.path())};
}

test('a picked document: vertical Mongolian in the font, and each download is the command line\'s target', async () => {
    const page = await openPage();
    await page.setInputFiles('#file-input', samples.intact);
    await waitDone(page, 'intact.wps');
    const shown = await shownText(page, card(page, 'intact.wps'));
    const text = card(page, 'intact.wps').locator('.mongolian');

    const style = await text.evaluate(element => {
        const s = getComputedStyle(element);
        return {writingMode: s.writingMode, fontFamily: s.fontFamily,
                sideways: element.scrollWidth > element.clientWidth,
                fontLoaded: document.fonts.check('20px "Qandor Noto Sans Mongolian"', '\u182E\u1823\u1829')};
    });
    assert.equal(style.writingMode, 'vertical-lr');
    assert.match(style.fontFamily, /^"Qandor Noto Sans Mongolian"/);
    assert.ok(style.sideways, 'a long text scrolls sideways');
    assert.ok(style.fontLoaded);

    // The text shown is the beginning of the command line's Unicode Mongolian, with a
    // line break for each paragraph end.
    const unicode = cliTarget(samples.intact, {mode: 'auto', encoding: 'utf-8', unicode: true})
        .toString('utf8').replace(/\r\n/g, '\n');
    assert.ok(shown.length > 1000 && unicode.startsWith(shown));
    assert.ok(shown.includes('\n'));

    // The browser draws the Mongolian letters with the inlined font (its own account of
    // the fonts used for the element), and that font has a glyph for every one of them.
    const cdp = await page.context().newCDPSession(page);
    const {root} = await cdp.send('DOM.getDocument', {depth: -1});
    const {nodeIds} = await cdp.send('DOM.querySelectorAll', {nodeId: root.nodeId, selector: '.mongolian'});
    await cdp.send('CSS.enable');
    const {fonts} = await cdp.send('CSS.getPlatformFontsForNode', {nodeId: nodeIds[0]});
    const mongolian = fonts.find(font => font.familyName === 'Noto Sans Mongolian');
    assert.ok(mongolian && mongolian.isCustomFont, JSON.stringify(fonts));
    const letters = [...new Set(shown.match(/[\u1800-\u18AF]/g))];
    const lettersInShown = shown.match(/[\u1800-\u18AF]/g).length;
    assert.ok(mongolian.glyphCount >= lettersInShown * 0.5, `${mongolian.glyphCount} of ${lettersInShown}`);
    const words = shown.match(/[\u1800-\u18AF\u200C\u200D\u202F]+/g).slice(0, 400).join(' ');
    const shaped = execFileSync('hb-shape', ['--no-glyph-names', '--no-positions', '--no-clusters',
                                             `--text=${words}`, FONT]).toString();
    assert.ok(letters.length > 20);
    assert.doesNotMatch(shaped, /(^\[|\|)0(\||\])/, 'no .notdef glyph');

    // The downloads.
    const downloads = card(page, 'intact.wps').locator('.downloads');
    for (const [part, name, options] of [
        ['target', 'intact.txt', {mode: 'auto', encoding: 'utf-16', unicode: false}],
        ['utf8', 'intact.utf8.txt', {mode: 'auto', encoding: 'utf-8', unicode: false}],
        ['unicode8', 'intact.unicode.txt', {mode: 'auto', encoding: 'utf-8', unicode: true}],
    ]) {
        const got = await downloadBytes(page, () => downloads.locator(`[data-part="${part}"]`).click());
        assert.equal(got.name, name);
        assert.ok(got.bytes.equals(cliTarget(samples.intact, options)), `${part} differs`);
    }

    // Copy: the whole text in Unicode Mongolian.
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await downloads.locator('[data-part="copy"]').click();
    await card(page, 'intact.wps').locator('.status', {hasText: '已复制。'}).waitFor();
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied, cliTarget(samples.intact, {mode: 'auto', encoding: 'utf-8', unicode: true}).toString('utf8'));

    // The report, and the other mode from the mode list.
    await card(page, 'intact.wps').getByLabel('报告').check();
    assert.match(await card(page, 'intact.wps').locator('.report').innerText(), /通用格式[\s\S]*文本框, 表格, 正文/);
    await page.getByLabel('字符集范围').check();
    await waitDone(page, 'intact.wps');
    const charset = await downloadBytes(page, () => downloads.locator('[data-part="target"]').click());
    assert.ok(charset.bytes.equals(cliTarget(samples.intact, {mode: 'charset', encoding: 'utf-16', unicode: false})));
    await page.context().close();
});

test('several documents: one .zip whose entries are the command line\'s targets', async () => {
    const page = await openPage('en-US');
    const names = ['intact-small', 'truncated', 'zeroed', 'flipped'];
    await page.setInputFiles('#file-input', names.map(name => samples[name]));
    for (const name of names) await waitDone(page, `${name}.wps`);
    const zip = await downloadBytes(page, () => page.locator('#zip-all').click());
    assert.equal(zip.name, 'qandor-texts.zip');
    const entries = unzipSync(new Uint8Array(zip.bytes));
    assert.deepEqual(Object.keys(entries).sort(), names.map(name => `${name}.txt`).sort());
    for (const name of names) {
        const expected = cliTarget(samples[name], {mode: 'auto', encoding: 'utf-16', unicode: false});
        assert.ok(Buffer.from(entries[`${name}.txt`]).equals(expected), name);
    }
    // A damaged document says so.
    assert.match(await card(page, 'flipped.wps').locator('.status').innerText(), /damaged: \d+ units/);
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
    const entries = unzipSync(new Uint8Array((await downloadBytes(page, () => page.locator('#zip-all').click())).bytes));
    assert.deepEqual(Object.keys(entries).sort(), ['archive/b.txt', 'archive/sub/a.txt']);
    assert.ok(Buffer.from(entries['archive/sub/a.txt']).equals(
        cliTarget(samples.zeroed, {mode: 'auto', encoding: 'utf-16', unicode: false})));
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
    const unicode = cliTarget(samples['intact-small'], {mode: 'auto', encoding: 'utf-8', unicode: true})
        .toString('utf8').replace(/\r\n/g, '\n');
    const shown = await shownText(page, card(page, 'dropped.wps'));
    assert.ok(shown.length > 100 && unicode.startsWith(shown));
    await page.context().close();
});

test('bad files get their message on that document and the page keeps working', async () => {
    const page = await openPage();
    const huge = join(dir, 'huge.wps');  // 1 GiB, sparse on disk
    const fd = openSync(huge, 'w');
    ftruncateSync(fd, 2 ** 30);
    closeSync(fd);
    await page.setInputFiles('#file-input', [samples.empty, huge, samples['not-wps'], samples['intact-small']]);
    await waitDone(page, 'intact-small.wps');
    assert.match(await card(page, 'empty.wps').locator('.status').innerText(), /文件是空的/);
    const hugeStatus = await card(page, 'huge.wps').locator('.status').innerText();
    assert.match(hugeStatus, /^Out of memory\.$/m);
    assert.equal(await card(page, 'huge.wps').locator('.mongolian').count(), 0);
    assert.match(await card(page, 'not-wps.wps').locator('.status').innerText(), /通用格式找不到任何文本区域/);
    assert.ok((await shownText(page, card(page, 'intact-small.wps'))).length > 100);
    // Switching the language keeps the documents and their messages.
    await page.locator('#language').click();
    assert.match(await card(page, 'empty.wps').locator('.status').innerText(), /The file is empty/);
    await page.context().close();
});

test('the keyboard alone: choose the mode, pick a file, page through the text, download', async () => {
    const page = await openPage('en-US');
    async function tabTo(predicate, what) {
        for (let i = 0; i < 40; i++) {
            await page.keyboard.press('Tab');
            if (await page.evaluate(predicate)) return;
        }
        throw new Error(`Tab never reached ${what}`);
    }
    await tabTo(() => document.activeElement.name === 'mode', 'the mode list');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.evaluate(() => document.querySelector('input[name=mode]:checked').value), 'format');
    // Listening from the start, so that the browser hands the file chooser over for sure.
    const chooserOpened = page.waitForEvent('filechooser', {timeout: 60000});
    await tabTo(() => document.activeElement.id === 'pick-files', 'the file button');
    await page.keyboard.press('Enter');
    const chooser = await chooserOpened;
    await chooser.setFiles(samples.intact);
    await waitDone(page, 'intact.wps');
    const before = await shownText(page, page);
    await tabTo(() => document.activeElement.classList.contains('mongolian'), 'the text');
    await tabTo(() => document.activeElement.dataset.role === 'next', 'the next page button');
    await page.keyboard.press('Enter');
    const after = await shownText(page, page);
    assert.ok(after.length > 100 && after !== before);
    assert.match(await page.locator('.pager').innerText(), /Page 2 of \d+/);
    await tabTo(() => document.activeElement.dataset.part === 'target', 'the download button');
    const got = await downloadBytes(page, () => page.keyboard.press('Enter'));
    assert.ok(got.bytes.equals(cliTarget(samples.intact, {mode: 'format', encoding: 'utf-16', unicode: false})));
    await page.context().close();
});

test('a phone screen: the controls stack above the text, and only the text scrolls sideways', async () => {
    const page = await openPage('zh-CN', {width: 390, height: 800});
    await page.setInputFiles('#file-input', samples.intact);
    await waitDone(page, 'intact.wps');
    await shownText(page, page);
    const layout = await page.evaluate(() => {
        const text = document.querySelector('.mongolian');
        const controls = document.querySelector('.controls').getBoundingClientRect();
        const results = document.querySelector('.results').getBoundingClientRect();
        return {pageWidth: document.documentElement.scrollWidth, stacked: results.top >= controls.bottom,
                textScrolls: text.scrollWidth > text.clientWidth, textFits: text.getBoundingClientRect().right <= 390};
    });
    assert.deepEqual(layout, {pageWidth: 390, stacked: true, textScrolls: true, textFits: true});
    await page.context().close();
});

test('the screenshot: Chinese texts and a rescued document in vertical Mongolian', async t => {
    if (!process.env.QANDOR_SCREENSHOT) return t.skip('QANDOR_SCREENSHOT not set');
    const page = await openPage('zh-CN', {width: 1100, height: 720});
    await page.setInputFiles('#file-input', samples['intact']);
    await waitDone(page, 'intact.wps');
    await shownText(page, page);
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({path: process.env.QANDOR_SCREENSHOT});
    await page.context().close();
});

test('the page asked for nothing but its own file', () => {
    assert.ok(requests.length > 0);
    const outside = requests.filter(url => url !== PAGE_URL && !/^(data|blob):/.test(url));
    assert.deepEqual(outside, []);
});
