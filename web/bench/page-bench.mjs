// The page against the native command line on one large generated document, in the
// same run: the command line's whole-process time, and in headless chromium the time
// from the file chosen to its text shown, with the longest block of the page's thread,
// and what the browser pays to touch fresh memory of the source's size.
//   node page-bench.mjs SOURCE.wps   (QANDOR_CLI, QANDOR_PAGE set; QANDOR_BENCH_RUNS)
import {spawnSync} from 'node:child_process';
import {statSync} from 'node:fs';
import {pathToFileURL} from 'node:url';
import {chromium} from 'playwright-core';

const source = process.argv[2];
const runs = Number(process.env.QANDOR_BENCH_RUNS || 3);
const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function cliSeconds(args) {
    const times = [];
    for (let i = 0; i < runs; i++) {
        const start = process.hrtime.bigint();
        const run = spawnSync(process.env.QANDOR_CLI, [...args, source, `${source}.txt`]);
        times.push(Number(process.hrtime.bigint() - start) / 1e9);
        if (run.status !== 0) throw new Error(run.stderr.toString());
    }
    return median(times);
}

const browser = await chromium.launch({executablePath: process.env.QANDOR_CHROMIUM || '/usr/bin/chromium',
                                       args: ['--no-sandbox']});
const pageRuns = [];
for (let i = 0; i < runs; i++) {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(process.env.QANDOR_PAGE).href);
    // Every block of the page's thread of 50 ms or more (the browser's long tasks), from here on.
    await page.evaluate(() => {
        window.longTasks = [];
        new PerformanceObserver(list => window.longTasks.push(...list.getEntries().map(e => e.duration)))
            .observe({type: 'longtask'});
    });
    // The first document, in a fresh page, then the same file again: it takes the first
    // one's place, and the worker is started anew to give the first one's memory back.
    const timings = [];
    for (const k of [0, 1]) {
        await page.setInputFiles('#file-input', source);
        await page.waitForFunction(k => window.qandorTimings[k] && window.qandorTimings[k].textReady,
                                   k, {timeout: 600000, polling: 100});
        await page.locator('article.document[data-status=done]').waitFor({timeout: 600000});
        timings.push(await page.evaluate(k => {
            const t = window.qandorTimings[k];
            return {textReady: (t.textReady - t.chosen) / 1000, all: (performance.now() - t.chosen) / 1000};
        }, k));
    }
    const longest = await page.evaluate(() => Math.max(0, ...window.longTasks));
    pageRuns.push({textReady: timings[0].textReady, all: timings[0].all, again: timings[1].textReady, longest});
    await page.close();
}
// What this machine's browser pays to touch memory it has not touched before (a fresh
// buffer of the source's size, filled twice): most of the first document's time is that.
const touch = await (async () => {
    const page = await browser.newPage();
    const times = await page.evaluate(size => {
        const bytes = new Uint8Array(size);
        const fill = value => { const start = performance.now(); bytes.fill(value); return performance.now() - start; };
        return [fill(1), fill(2)];
    }, statSync(source).size);
    await page.close();
    return times.map(ms => ms / 1000);
})();
await browser.close();

const cliPlain = cliSeconds(['--mode=rescue']);
const cliUnicode = cliSeconds(['--mode=rescue', '--unicode']);
const textReady = median(pageRuns.map(r => r.textReady));
const all = median(pageRuns.map(r => r.all));
const longest = Math.max(...pageRuns.map(r => r.longest));
const mib = statSync(source).size / 2 ** 20;
console.log(`source: ${mib.toFixed(1)} MiB, median of ${runs} runs each`);
console.log(`native qandor-extract --mode=rescue (whole process):           ${cliPlain.toFixed(3)} s`);
console.log(`native qandor-extract --mode=rescue --unicode (whole process): ${cliUnicode.toFixed(3)} s`);
console.log(`page, file chosen -> text shown:                              ${textReady.toFixed(3)} s` +
            `  (${(textReady / cliUnicode).toFixed(2)}x the --unicode run, ${(textReady / cliPlain).toFixed(2)}x the plain run)`);
const again = median(pageRuns.map(r => r.again));
console.log(`page, the same file again, chosen -> text shown:              ${again.toFixed(3)} s` +
            `  (${(again / cliUnicode).toFixed(2)}x the --unicode run, ${(again / cliPlain).toFixed(2)}x the plain run)`);
console.log(`page, file chosen -> all three downloads ready:               ${all.toFixed(3)} s`);
console.log(`browser, first touch of ${mib.toFixed(0)} MiB of fresh memory:           ${touch[0].toFixed(3)} s` +
            `  (the same memory again: ${touch[1].toFixed(3)} s)`);
console.log(`page thread, longest block: ${longest > 0 ? longest.toFixed(0) + ' ms' : 'none of 50 ms or more'}`);
