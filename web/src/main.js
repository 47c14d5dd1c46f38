// The page: documents in, rescued text out. The engine runs in a worker (worker.js);
// this thread only lists the documents, shows a page of text at a time and hands out
// the downloads.
'use strict';

(function () {
    const $ = selector => document.querySelector(selector);
    const state = {
        lang: (navigator.languages || [navigator.language]).some(l => /^zh\b/i.test(l)) ? 'zh' : 'en',
        mode: QANDOR_DEFAULT_MODE,
        docs: [],
        nextId: 1,
        queue: [],
        busy: null,
        worker: null,
        viewer: null,  // converts the page of text on show
        zipRequests: new Map(),
    };
    // For the benchmark and the tests: when each document was chosen and when its text showed.
    window.qandorTimings = [];

    const t = key => QANDOR_TEXTS[state.lang][key];

    // ---- The worker ---------------------------------------------------------------

    function startWorker(role = 'engine') {
        const source = document.getElementById('qandor-worker-source').textContent;
        const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
        const worker = new Worker(url);
        URL.revokeObjectURL(url);
        worker.onmessage = event => (role === 'viewer' ? onViewerMessage : onWorkerMessage)(event.data);
        worker.onerror = event => {
            event.preventDefault();
            if (role === 'viewer') {
                state.viewer.terminate();
                state.viewer = startWorker('viewer');
            } else {
                restartWorker(String(event.message || 'worker error'));
            }
        };
        return worker;
    }

    function restartWorker(error) {
        state.worker.terminate();
        state.worker = startWorker();
        if (state.busy) {
            const doc = state.busy;
            state.busy = null;
            fail(doc, {error});
        }
        for (const [, request] of state.zipRequests) request.reject(new Error(error));
        state.zipRequests.clear();
        pump();
    }

    function onWorkerMessage(message) {
        if (message.type === 'zip') {
            const request = state.zipRequests.get(message.id);
            state.zipRequests.delete(message.id);
            if (request) request.resolve(message.bytes);
            return;
        }
        const doc = state.docs.find(d => d.id === message.id);
        if (!doc) return;
        if (message.type === 'progress') {
            doc.step = message.step;
            doc.steps = message.steps;
            renderStatus(doc);
        } else if (message.type === 'part') {
            doc.parts[message.key] = message.bytes;
            doc.reports[message.key] = message.report;
            if (message.key === 'target') {
                doc.pages = message.pages;
                doc.converted = {page: 0, text: decoder.decode(message.firstPage).replace(/\r\n/g, '\n')};
                renderDoc(doc);
                if (!doc.timing.textReady) doc.timing.textReady = performance.now();
            } else {
                renderDownloads(doc);
            }
        } else if (message.type === 'done') {
            doc.status = 'done';
            state.busy = null;
            renderStatus(doc);
            renderZip();
            pump();
        } else if (message.type === 'failed') {
            state.busy = null;
            fail(doc, message);
            pump();
        }
    }

    // The page of text on show, converted (or the conversion's failure, shown in its place).
    function onViewerMessage(message) {
        const doc = state.docs.find(d => d.id === message.id);
        if (!doc || message.page !== doc.page || message.generation !== doc.generation) return;
        const text = message.type === 'converted'
            ? decoder.decode(message.units).replace(/\r\n/g, '\n')
            : t('msgFailed') + message.error;
        doc.converted = {page: message.page, text};
        if (doc.view === 'unicode') renderDoc(doc);
        if (!doc.timing.textReady) doc.timing.textReady = performance.now();
    }

    function fail(doc, message) {
        doc.status = 'failed';
        doc.failure = message.report
            ? (message.report.outcome === 'outOfMemory' ? 'outOfMemory' : message.report.message)
            : message.error;
        renderDoc(doc);
        renderZip();
    }

    function pump() {
        // A document that was being rescued when the mode changed goes again, in the new mode.
        for (const doc of state.docs) {
            if (doc !== state.busy && doc.mode !== state.mode && !state.queue.includes(doc)) {
                enqueue(doc);
                renderDoc(doc);
            }
        }
        if (state.busy || state.queue.length === 0) return;
        const doc = state.queue.shift();
        state.busy = doc;
        doc.status = 'working';
        renderStatus(doc);
        state.worker.postMessage({type: 'rescue', id: doc.id, file: doc.file, mode: doc.mode});
    }

    function enqueue(doc) {
        doc.parts = {};
        doc.reports = {};
        doc.pages = null;
        doc.converted = null;
        doc.generation = (doc.generation || 0) + 1;
        doc.page = 0;
        doc.failure = null;
        doc.status = 'queued';
        doc.step = 0;
        doc.mode = state.mode;
        state.queue.push(doc);
    }

    // ---- Documents in -------------------------------------------------------------

    function addFiles(entries) {
        const chosen = performance.now();
        for (const {file, path} of entries) {
            const doc = {id: state.nextId++, file, path: path || file.name, view: 'unicode'};
            doc.timing = {chosen, size: file.size};
            window.qandorTimings.push(doc.timing);
            state.docs.push(doc);
            enqueue(doc);
            $('#documents').appendChild(createCard(doc));
            renderDoc(doc);
        }
        $('#no-documents').hidden = state.docs.length > 0;
        renderZip();
        pump();
    }

    function isWps(name) { return /\.wps$/i.test(name); }

    // Folders dropped on the page: their .wps files, in name order, at any depth.
    async function filesOfEntry(entry, into) {
        if (entry.isFile) {
            const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
            into.push({file, path: entry.fullPath.replace(/^\//, '')});
            return;
        }
        const reader = entry.createReader();
        const children = [];
        for (;;) {
            const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
            if (batch.length === 0) break;
            children.push(...batch);
        }
        children.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
        for (const child of children) {
            if (child.isDirectory || isWps(child.name)) await filesOfEntry(child, into);
        }
    }

    async function onDrop(event) {
        event.preventDefault();
        $('#drop-zone').classList.remove('over');
        const items = [...(event.dataTransfer.items || [])];
        const entries = items.map(i => (i.webkitGetAsEntry ? i.webkitGetAsEntry() : null));
        if (entries.length && entries.every(Boolean)) {
            const found = [];
            for (const entry of entries) await filesOfEntry(entry, found);
            addFiles(found);
        } else {
            addFiles([...event.dataTransfer.files].map(file => ({file})));
        }
    }

    // ---- Text and pages -----------------------------------------------------------

    // The UTF-16LE units behind the byte-order mark.
    function units(bytes) {
        return new Uint16Array(bytes.buffer, bytes.byteOffset + 2, (bytes.byteLength - 2) >> 1);
    }

    const decoder = new TextDecoder('utf-16le');
    function pageText(bytes, starts, page) {
        const text = units(bytes);
        const end = page + 1 < starts.length ? starts[page + 1] : text.length;
        return decoder.decode(text.subarray(starts[page], end)).replace(/\r\n/g, '\n');
    }

    // The page on show in Unicode Mongolian, from the viewer worker.
    function requestPage(doc) {
        const text = units(doc.parts.target);
        const end = doc.page + 1 < doc.pages.length ? doc.pages[doc.page + 1] : text.length;
        state.viewer.postMessage({type: 'convert', id: doc.id, page: doc.page, generation: doc.generation,
                                  units: text.slice(doc.pages[doc.page], end)});
    }

    // ---- Rendering ----------------------------------------------------------------

    function button(text, onClick, className) {
        const b = document.createElement('button');
        b.type = 'button';
        b.textContent = text;
        if (className) b.className = className;
        b.addEventListener('click', onClick);
        return b;
    }

    function createCard(doc) {
        const card = document.createElement('article');
        card.className = 'document';
        card.id = 'document-' + doc.id;
        card.setAttribute('aria-labelledby', card.id + '-name');
        doc.card = card;
        return card;
    }

    function targetName(path) {
        const name = path.split('/').pop();
        const dot = name.lastIndexOf('.');
        return (dot > 0 ? name.slice(0, dot) : name) + '.txt';
    }
    function targetPath(path) {
        const slash = path.lastIndexOf('/');
        return path.slice(0, slash + 1) + targetName(path);
    }

    function renderDoc(doc) {
        const card = doc.card;
        card.textContent = '';
        const heading = document.createElement('h3');
        heading.id = card.id + '-name';
        heading.textContent = doc.path;
        card.appendChild(heading);

        const status = document.createElement('div');
        status.className = 'status';
        status.setAttribute('role', 'status');
        card.appendChild(status);
        doc.statusElement = status;
        renderStatus(doc);

        if (doc.status === 'failed' || !doc.parts.target) return;

        const switcher = document.createElement('fieldset');
        switcher.className = 'views';
        const legend = document.createElement('legend');
        legend.textContent = t('viewLabel');
        switcher.appendChild(legend);
        for (const [view, key] of [['unicode', 'viewUnicode'], ['glyphs', 'viewGlyphs'], ['report', 'viewReport']]) {
            const label = document.createElement('label');
            const radio = document.createElement('input');
            radio.type = 'radio';
            radio.name = 'view-' + doc.id;
            radio.value = view;
            radio.checked = doc.view === view;
            radio.addEventListener('change', () => { doc.view = view; renderDoc(doc); });
            label.append(radio, ' ' + t(key));
            switcher.appendChild(label);
        }
        card.appendChild(switcher);

        const view = document.createElement('div');
        view.className = 'view';
        card.appendChild(view);
        if (doc.view === 'report') {
            view.appendChild(reportList(doc));
        } else {
            const starts = doc.pages;
            const text = document.createElement('div');
            text.className = doc.view === 'glyphs' ? 'glyphs' : 'mongolian';
            if (doc.view === 'unicode') text.lang = 'mn-Mong';
            text.tabIndex = 0;
            text.setAttribute('role', 'region');
            text.setAttribute('aria-label', `${doc.path}: ${t(doc.view === 'glyphs' ? 'viewGlyphs' : 'viewUnicode')}`);
            if (doc.view === 'glyphs') {
                text.textContent = pageText(doc.parts.target, starts, doc.page);
            } else if (doc.converted && doc.converted.page === doc.page) {
                text.textContent = doc.converted.text;
            } else {
                text.setAttribute('aria-busy', 'true');
                requestPage(doc);
            }
            view.appendChild(text);
            if (starts.length > 1) view.appendChild(pager(doc, starts.length));
        }

        const downloads = document.createElement('div');
        downloads.className = 'downloads';
        downloads.setAttribute('role', 'group');
        downloads.setAttribute('aria-label', t('downloadsLabel'));
        card.appendChild(downloads);
        doc.downloadsElement = downloads;
        renderDownloads(doc);
    }

    function pager(doc, count) {
        const nav = document.createElement('nav');
        nav.className = 'pager';
        nav.setAttribute('aria-label', doc.path);
        const previous = button(t('previous'), () => { doc.page--; renderDoc(doc); focusPager(doc, 'previous'); });
        previous.disabled = doc.page === 0;
        previous.dataset.role = 'previous';
        const where = document.createElement('span');
        where.textContent = t('page')(doc.page + 1, count);
        const next = button(t('next'), () => { doc.page++; renderDoc(doc); focusPager(doc, 'next'); });
        next.disabled = doc.page + 1 >= count;
        next.dataset.role = 'next';
        nav.append(previous, where, next);
        return nav;
    }
    function focusPager(doc, role) {
        const b = doc.card.querySelector(`.pager [data-role="${role}"]`);
        (b && !b.disabled ? b : doc.card.querySelector('.pager button:not([disabled])'))?.focus();
    }

    function reportList(doc) {
        const report = doc.reports.target;
        const list = document.createElement('dl');
        list.className = 'report';
        const add = (term, value) => {
            const dt = document.createElement('dt');
            dt.textContent = term;
            const dd = document.createElement('dd');
            dd.textContent = value;
            list.append(dt, dd);
        };
        let mode = t('modeUsed')[report.mode] || report.mode;
        if (report.mode === 'charset' && report.regions) {
            mode += Object.values(report.regions).some(Boolean)
                ? t('tookCharset')(report.formatUnits, report.charsetUnits) : t('fellBack');
        }
        add(t('reportMode'), mode);
        if (report.regions) {
            const names = Object.keys(t('regionNames')).filter(k => report.regions[k]).map(k => t('regionNames')[k]);
            add(t('reportRegions'), names.length ? names.join(', ') : t('none'));
        }
        add(t('reportUnits'), String(report.units));
        if (report.mode === 'rescue') {
            add(t('reportFromRegions'), String(report.fromRegions));
            add(t('reportRecovered'), String(report.recovered));
        }
        if (doc.reports.unicode8) add(t('reportConverted'), String(doc.reports.unicode8.converted));
        if (doc.reports.utf8) add(t('reportReplaced'), String(doc.reports.utf8.replaced));
        add(t('reportSize'), String(report.sourceLength));
        return list;
    }

    function messages(doc) {
        const out = [];
        if (doc.status === 'failed') {
            if (doc.failure === 'outOfMemory') out.push('Out of memory.', t('msgOutOfMemory'));
            else out.push(t('msgFailed') + doc.failure);
            return out;
        }
        if (doc.file.size === 0) { out.push(t('msgEmpty')); return out; }
        const report = doc.reports.target;
        if (!report) return out;
        if (report.regions && !Object.values(report.regions).some(Boolean)) {
            out.push(report.mode === 'charset' ? t('msgNoRegionAuto') : t('msgNoRegion'));
        } else if (report.units === 0) {
            out.push(t('msgNoText'));
        }
        if (doc.reports.utf8 && doc.reports.utf8.replaced > 0) out.push(t('msgReplaced')(doc.reports.utf8.replaced));
        return out;
    }

    function renderStatus(doc) {
        const status = doc.statusElement;
        if (!status) return;
        status.textContent = '';
        if (doc.status === 'queued' || doc.status === 'working') {
            const progress = document.createElement('progress');
            progress.max = doc.steps || 3;
            progress.value = doc.status === 'working' ? doc.step : 0;
            progress.setAttribute('aria-label', t('working'));
            const label = document.createElement('span');
            label.textContent = doc.parts.target ? t('preparing') : t('working');
            status.append(progress, ' ', label);
        } else if (doc.status === 'done') {
            status.textContent = t('done');
        }
        for (const text of messages(doc)) {
            const p = document.createElement('p');
            p.className = doc.status === 'failed' ? 'message error' : 'message';
            p.textContent = text;
            status.appendChild(p);
        }
    }

    function download(bytes, name) {
        const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
        const a = document.createElement('a');
        a.href = url;
        a.download = name;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
    }

    function renderDownloads(doc) {
        const box = doc.downloadsElement;
        if (!box || !box.isConnected) return;
        if (box.childElementCount > 0) {
            // Only enabled as the parts arrive: the focus stays where it is.
            for (const b of box.querySelectorAll('button')) {
                b.disabled = !doc.parts[b.dataset.part === 'copy' ? 'unicode8' : b.dataset.part];
            }
            return;
        }
        const base = targetName(doc.path).replace(/\.txt$/, '');
        for (const [key, label, name] of [
            ['target', 'downloadTarget', base + '.txt'],
            ['utf8', 'downloadUtf8', base + '.utf8.txt'],
            ['unicode8', 'downloadUnicode', base + '.unicode.txt'],
        ]) {
            const b = button(t(label), () => download(doc.parts[key], name));
            b.disabled = !doc.parts[key];
            b.dataset.part = key;
            box.appendChild(b);
        }
        const copy = button(t('copy'), () => copyText(doc));
        copy.dataset.part = 'copy';
        copy.disabled = !doc.parts.unicode8;
        box.appendChild(copy);
    }

    async function copyText(doc) {
        const text = doc.view === 'glyphs' ? decoder.decode(units(doc.parts.target))
                                           : new TextDecoder('utf-8').decode(doc.parts.unicode8);
        let ok = true;
        try {
            await navigator.clipboard.writeText(text);
        } catch {
            const area = document.createElement('textarea');
            area.value = text;
            document.body.appendChild(area);
            area.select();
            ok = document.execCommand('copy');
            area.remove();
        }
        const note = document.createElement('p');
        note.className = 'message';
        note.textContent = ok ? t('copied') : t('copyFailed');
        doc.statusElement.appendChild(note);
    }

    function renderZip() {
        const ready = state.docs.filter(d => d.parts.target);
        const zip = $('#zip-all');
        zip.hidden = state.docs.length < 2;
        zip.disabled = ready.length < 2 || state.docs.some(d => d.status === 'queued' || d.status === 'working');
    }

    async function downloadZip() {
        const entries = {};
        for (const doc of state.docs) {
            if (!doc.parts.target) continue;
            let name = targetPath(doc.path);
            for (let k = 2; name in entries; k++) name = targetPath(doc.path).replace(/\.txt$/, ` (${k}).txt`);
            entries[name] = doc.parts.target.slice();
        }
        const id = state.nextId++;
        const bytes = await new Promise((resolve, reject) => {
            state.zipRequests.set(id, {resolve, reject});
            state.worker.postMessage({type: 'zip', id, entries}, Object.values(entries).map(e => e.buffer));
        });
        download(bytes, t('zipName'));
    }

    function renderTexts() {
        document.documentElement.lang = state.lang === 'zh' ? 'zh-CN' : 'en';
        document.title = t('title');
        for (const element of document.querySelectorAll('[data-text]')) element.textContent = t(element.dataset.text);
        $('#language').setAttribute('aria-label', t('languageLabel'));
        for (const label of document.querySelectorAll('#modes label')) {
            const mode = QANDOR_MODES.find(m => m.name === label.dataset.mode);
            label.querySelector('span').textContent = mode[state.lang];
        }
        for (const doc of state.docs) renderDoc(doc);
    }

    function buildModes() {
        const box = $('#modes');
        for (const mode of QANDOR_MODES) {
            const label = document.createElement('label');
            label.dataset.mode = mode.name;
            const radio = document.createElement('input');
            radio.type = 'radio';
            radio.name = 'mode';
            radio.value = mode.name;
            radio.checked = mode.name === state.mode;
            radio.addEventListener('change', () => {
                state.mode = mode.name;
                // The listed documents again, in the new mode (pump() takes them).
                for (const doc of state.queue) doc.mode = state.mode;
                pump();
                renderZip();
            });
            label.append(radio, ' ', document.createElement('span'));
            box.appendChild(label);
        }
    }

    function init() {
        // The Mongolian font is decoded and checked when the page opens: on its first use
        // that work would hold up this thread just as the first text shows.
        if (document.fonts) document.fonts.load('16px "Qandor Noto Sans Mongolian"', '\u1820').catch(() => {});
        $('#notices-view').textContent = document.getElementById('qandor-notices').textContent;
        state.worker = startWorker();
        state.viewer = startWorker('viewer');
        buildModes();
        renderTexts();
        $('#language').addEventListener('click', () => {
            state.lang = state.lang === 'zh' ? 'en' : 'zh';
            renderTexts();
        });
        $('#pick-files').addEventListener('click', () => $('#file-input').click());
        $('#pick-folder').addEventListener('click', () => $('#folder-input').click());
        $('#file-input').addEventListener('change', event => {
            addFiles([...event.target.files].map(file => ({file})));
            event.target.value = '';
        });
        $('#folder-input').addEventListener('change', event => {
            const files = [...event.target.files].filter(f => isWps(f.name))
                .sort((a, b) => (a.webkitRelativePath < b.webkitRelativePath ? -1 : 1));
            addFiles(files.map(file => ({file, path: file.webkitRelativePath})));
            event.target.value = '';
        });
        $('#zip-all').addEventListener('click', downloadZip);
        const zone = $('#drop-zone');
        zone.addEventListener('dragover', event => { event.preventDefault(); zone.classList.add('over'); });
        zone.addEventListener('dragleave', () => zone.classList.remove('over'));
        zone.addEventListener('drop', onDrop);
        // A file dropped beside the zone is not opened by the browser in place of the page.
        window.addEventListener('dragover', event => event.preventDefault());
        window.addEventListener('drop', event => { if (!zone.contains(event.target)) onDrop(event); });
    }

    init();
})();
