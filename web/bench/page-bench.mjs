// The page against a clean native command line, in the same mode (rescue, the page's
// default): for each source, the command line's whole-process time, measured in rounds
// of their own while no browser runs (one before the browser starts, after a settle, and
// one after it has closed, to show the baseline held), plain, with --unicode and for each
// of the five kinds the page offers; and, in headless chromium, the time from the file
// chosen to its text shown (the first document in a fresh page, and the same file
// again), to its .docx ready (against the native --to=docx), to all its downloads ready,
// the longest block of the page's thread, and the peak memory of the renderer that ran
// the page (its highest resident set, which holds the page, its workers and the engine
// module's WebAssembly memory).
//   node page-bench.mjs SOURCE.wps...   (QANDOR_CLI, QANDOR_PAGE set; QANDOR_BENCH_RUNS)
import {spawnSync} from 'node:child_process';
import {loadavg} from 'node:os';
import {existsSync, readFileSync, statSync} from 'node:fs';
import {basename} from 'node:path';
import {pathToFileURL} from 'node:url';
import {setTimeout as sleep} from 'node:timers/promises';
import {chromium} from 'playwright-core';

const sources = process.argv.slice(2);
const runs = Number(process.env.QANDOR_BENCH_RUNS || 5);
const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => loadavg().map(x => x.toFixed(1)).join(' ');
const loadBefore = load();

// One whole run of the command line, in seconds.
function cliSeconds(source, args, suffix = '.txt') {
    const start = process.hrtime.bigint();
    const run = spawnSync(process.env.QANDOR_CLI, [...args, '--', source, `${source}${suffix}`]);
    if (run.status !== 0) throw new Error(run.stderr.toString());
    return Number(process.hrtime.bigint() - start) / 1e9;
}

// The command line's runs: the text shown (plain and --unicode), and the five downloads
// the page makes (its UTF-16 target, UTF-8, Unicode text, .docx, .odt), each a process.
const NATIVE = {
    plain: [['--mode=rescue']],
    unicode: [['--mode=rescue', '--unicode']],
    kinds: [['--mode=rescue'], ['--mode=rescue', '--encoding=utf-8'],
            ['--mode=rescue', '--unicode', '--encoding=utf-8'],
            ['--mode=rescue', '--to=docx'], ['--mode=rescue', '--to=odt']],
    docx: [['--mode=rescue', '--to=docx']],
};
// A round of the command line alone: after a settle (the machine quiet of the last
// round's work), one run of each to warm the caches, then the median of `runs` runs of
// each; the kinds' medians added up.
async function nativeRound(source) {
    await sleep(2000);
    const round = {};
    for (const [name, list] of Object.entries(NATIVE)) {
        let total = 0;
        for (const [k, args] of list.entries()) {
            const suffix = `.${name}${k}${args.includes('--to=docx') ? '.docx' : args.includes('--to=odt') ? '.odt' : '.txt'}`;
            cliSeconds(source, args, suffix);
            const times = [];
            for (let i = 0; i < runs; i++) times.push(cliSeconds(source, args, suffix));
            total += median(times);
        }
        round[name] = total;
    }
    return round;
}

const nativeBefore = {};
for (const source of sources) nativeBefore[source] = await nativeRound(source);

const browser = await chromium.launch({executablePath: process.env.QANDOR_CHROMIUM || '/usr/bin/chromium',
                                       args: ['--no-sandbox']});

// The highest resident set of the browser's renderers (VmHWM, /proc), in bytes: the one
// that ran the page holds it.
async function rendererPeak() {
    const session = await browser.newBrowserCDPSession();
    const {processInfo} = await session.send('SystemInfo.getProcessInfo');
    await session.detach();
    let peak = 0;
    for (const {type, id} of processInfo) {
        if (type !== 'renderer' || !existsSync(`/proc/${id}/status`)) continue;
        const hwm = readFileSync(`/proc/${id}/status`, 'utf8').match(/^VmHWM:\s+(\d+) kB/m);
        if (hwm) peak = Math.max(peak, Number(hwm[1]) * 1024);
    }
    return peak;
}

// One run: a fresh page (in a context of its own, so that its renderer is new), opened and left a second (as a person takes to choose a file;
// the engine module compiles meanwhile), the file chosen, then the same file again (it
// takes the first one's place, and the worker is started anew to give its memory back).
async function pageRun(source) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(pathToFileURL(process.env.QANDOR_PAGE).href);
    // Every block of the page's thread of 50 ms or more (the browser's long tasks), from here on.
    await page.evaluate(() => {
        window.longTasks = [];
        new PerformanceObserver(list => window.longTasks.push(...list.getEntries().map(e => e.duration)))
            .observe({type: 'longtask'});
    });
    await page.waitForTimeout(1000);
    const timings = [];
    for (const k of [0, 1]) {
        await page.setInputFiles('#file-input', source);
        await page.waitForFunction(k => window.qandorTimings[k] && window.qandorTimings[k].textReady,
                                   k, {timeout: 600000, polling: 10});
        // The first document's .docx: the moment its download button is enabled.
        if (k === 0) {
            await page.waitForFunction(() => {
                const button = document.querySelector('article.document button[data-part=docx]');
                if (!button || button.disabled) return false;
                window.docxReady = window.docxReady || performance.now();
                return true;
            }, null, {timeout: 600000, polling: 10});
        }
        await page.locator('article.document[data-status=done]').waitFor({timeout: 600000});
        timings.push(await page.evaluate(k => {
            const t = window.qandorTimings[k];
            return {textReady: (t.textReady - t.chosen) / 1000, arrived: (t.textArrived - t.chosen) / 1000,
                    all: (performance.now() - t.chosen) / 1000, docx: (window.docxReady - t.chosen) / 1000};
        }, k));
    }
    const longest = await page.evaluate(() => Math.max(0, ...window.longTasks));
    const peak = await rendererPeak();
    await context.close();
    return {first: timings[0].textReady, arrived: timings[0].arrived, all: timings[0].all, docx: timings[0].docx,
            again: timings[1].textReady, longest, peak};
}

const results = [];
for (const source of sources) {
    const pages = [];
    for (let i = 0; i < runs; i++) pages.push(await pageRun(source));
    results.push({source, mib: statSync(source).size / 2 ** 20, native: nativeBefore[source],
                  first: median(pages.map(p => p.first)),
                  arrived: median(pages.map(p => p.arrived)), again: median(pages.map(p => p.again)), all: median(pages.map(p => p.all)),
                  docx: median(pages.map(p => p.docx)),
                  longest: Math.max(...pages.map(p => p.longest)), peak: median(pages.map(p => p.peak))});
}
await browser.close();
for (const r of results) r.nativeAfter = await nativeRound(r.source);

const s = x => `${x.toFixed(3)} s`;
const ratios = (x, r) => `${(x / r.native.plain).toFixed(2)}x plain, ${(x / r.native.unicode).toFixed(2)}x --unicode`;
console.log(`medians of ${runs} runs each; the command line alone, in rounds before the browser starts and ` +
            `after it closes; load average before: ${loadBefore}, after: ${load()} (1, 5, 15 min)`);
for (const r of results) {
    console.log(`\n${basename(r.source)}: ${r.mib.toFixed(1)} MiB`);
    console.log(`  native qandor-extract --mode=rescue, whole process:           ${s(r.native.plain)}  (after the browser: ${s(r.nativeAfter.plain)})`);
    console.log(`  native qandor-extract --mode=rescue --unicode, whole process: ${s(r.native.unicode)}  (after the browser: ${s(r.nativeAfter.unicode)})`);
    console.log(`  native, the five kinds the page offers, one process each:     ${s(r.native.kinds)}  (after the browser: ${s(r.nativeAfter.kinds)})`);
    console.log(`  page, first document: chosen -> text shown:                  ${s(r.first)}  (${ratios(r.first, r)})`);
    console.log(`    of which the worker (read, run, target, first page) until its text arrives: ${s(r.arrived)}`);
    console.log(`  page, the same file again: chosen -> text shown:             ${s(r.again)}  (${ratios(r.again, r)})`);
    console.log(`  native qandor-extract --mode=rescue --to=docx, whole process: ${s(r.native.docx)}  (after the browser: ${s(r.nativeAfter.docx)})`);
    console.log(`  page, first document: chosen -> .docx ready:                 ${s(r.docx)}  ` +
                `(${(r.docx / r.native.docx).toFixed(2)}x the native --to=docx)`);
    console.log(`  page, first document: chosen -> all five downloads ready:    ${s(r.all)}  ` +
                `(${(r.all / r.native.kinds).toFixed(2)}x the five kinds native)`);
    console.log(`  page, the renderer's peak resident memory:                  ${(r.peak / 2 ** 20).toFixed(0)} MiB  ` +
                `(${(r.peak / statSync(r.source).size).toFixed(1)}x the source)`);
    console.log(`  page thread, longest block: ${r.longest > 0 ? r.longest.toFixed(0) + ' ms' : 'none of 50 ms or more'}`);
}
