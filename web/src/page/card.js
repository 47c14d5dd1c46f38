// A document's card: its name, what happened to it in plain words, its text (viewer.js)
// or report, and its downloads. Built once (createCard) and updated in place
// (updateCard), so that the focus stays where it is as the document's parts arrive.
import {t} from './languages.js';
import {DOWNLOAD_KINDS} from '../shared/download-kinds.js';
import {downloadName, saveBytes} from './downloads.js';
import {createViewer, updateViewer, wholeGlyphText} from './viewer.js';

// What the rescue found, from the reports of the document's one run: 'empty' (no bytes
// at all), 'noText' (no unit rescued, or, with no document structure found, no Menksoft
// glyph among them: a PNG or a .txt has some bytes that pass for text), 'noRegion' (text
// from the bytes alone), 'text', 'failed', or null while it is not known yet. The worker
// sends every report this needs with the text, so no text shows before it is decided.
export function verdict(doc) {
    if (doc.status === 'failed') return 'failed';
    if (doc.timing.size === 0) return 'empty';
    const target = doc.reports.target;
    if (!target) return null;
    if (target.units === 0) return 'noText';
    if (target.mode === 'rescue' && target.fromRegions === 0 && target.recovered === 0) return 'noText';
    if (target.regions && Object.values(target.regions).some(Boolean)) return 'text';
    const unicode = doc.reports.unicode8;
    if (!unicode) return null;
    return unicode.converted === 0 ? 'noText' : 'noRegion';
}
const hasText = doc => ['text', 'noRegion'].includes(verdict(doc));

function element(tag, className, textKey) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (textKey) e.dataset.text = textKey;
    return e;
}

export function createCard(doc, actions) {
    const card = element('article', 'document');
    card.id = 'document-' + doc.id;
    card.setAttribute('aria-labelledby', card.id + '-name');

    const head = element('div', 'card-head');
    const name = element('h3');
    name.id = card.id + '-name';
    name.textContent = doc.path;
    const toggle = element('button', 'toggle');
    toggle.type = 'button';
    toggle.setAttribute('aria-controls', card.id + '-body');
    toggle.addEventListener('click', () => actions.toggle(doc));
    const remove = element('button', 'remove', 'remove');
    remove.type = 'button';
    remove.addEventListener('click', () => actions.remove(doc));
    head.append(name, toggle, remove);

    const status = element('div', 'status');
    status.setAttribute('role', 'status');
    const progress = element('progress');
    progress.max = 1;
    const progressLabel = element('span', 'progress-label');
    const progressBox = element('div', 'progress-box');
    progressBox.append(progress, ' ', progressLabel);
    const messages = element('div', 'messages');
    status.append(progressBox, messages);

    const body = element('div', 'card-body');
    body.id = card.id + '-body';
    const switcher = element('fieldset', 'views');
    switcher.append(element('legend', null, 'viewLabel'));
    const radios = {};
    for (const [view, key] of [['unicode', 'viewUnicode'], ['glyphs', 'viewGlyphs'], ['report', 'viewReport']]) {
        const label = element('label');
        const radio = element('input');
        radio.type = 'radio';
        radio.name = 'view-' + doc.id;
        radio.value = view;
        radio.addEventListener('change', () => { doc.view = view; actions.changed(doc); });
        label.append(radio, ' ', element('span', null, key));
        switcher.append(label);
        radios[view] = radio;
    }
    const viewer = createViewer(doc);
    const report = element('dl', 'report');
    body.append(switcher, viewer.box, report);

    const downloads = element('div', 'downloads');
    downloads.setAttribute('role', 'group');
    const buttons = {};
    const main = element('div', 'downloads-main');
    const glyphs = element('div', 'downloads-glyphs');
    glyphs.append(element('p', 'glyph-note', 'glyphNote'));
    for (const kind of DOWNLOAD_KINDS) {
        const b = element('button', kind.recommended ? 'recommended' : null);
        b.type = 'button';
        b.dataset.part = kind.key;
        b.append(element('span', null, kind.text));
        if (kind.recommended) b.append(' ', element('span', 'badge', 'recommended'));
        b.addEventListener('click', () => saveBytes(doc.parts[kind.key], downloadName(doc.path, kind.key)));
        (kind.group === 'glyphs' ? glyphs : main).append(b);
        buttons[kind.key] = b;
    }
    const copy = element('button', null, 'copy');
    copy.type = 'button';
    copy.dataset.part = 'copy';
    copy.addEventListener('click', () => copyText(doc, actions));
    main.append(copy);
    const note = element('p', 'note');
    note.setAttribute('role', 'status');
    downloads.append(main, glyphs);

    card.append(head, status, body, downloads, note);
    doc.card = {card, name, toggle, remove, progressBox, progress, progressLabel, messages, body, radios,
                viewer, report, downloads, buttons, copy, note};
    return card;
}

// In rescue mode, the share of the text found as character cells outside the document's
// regions, in whole percent: at least 1 when any was, at most 99 while any came from the
// regions; 0 when none was.
function shareOutsideStructure(report) {
    if (!report || report.mode !== 'rescue' || !report.recovered) return 0;
    const percent = Math.round(100 * report.recovered / (report.recovered + report.fromRegions));
    return Math.min(Math.max(percent, 1), report.fromRegions ? 99 : 100);
}

function messagesOf(doc) {
    switch (verdict(doc)) {
        case 'failed': return doc.failure === 'outOfMemory' ? [t('msgOutOfMemory')] : [t('msgFailed') + doc.failure];
        case 'empty': return [t('msgEmpty')];
        case 'noText': return [t('msgNoText')];
        default: break;
    }
    const out = [];
    if (doc.status === 'done') out.push(t('done', doc.pages ? doc.pages.length : 1));
    if (verdict(doc) === 'noRegion') out.push(t('msgNoRegion'));
    const share = shareOutsideStructure(doc.reports.target);
    if (verdict(doc) === 'text' && share) out.push(t('msgOutside', share));
    if (doc.reports.utf8 && doc.reports.utf8.replaced > 0) out.push(t('msgDamaged'));
    return out;
}

// Replaces the children of `box` by one <p> per text, unless they are those already.
function setParagraphs(box, texts, className) {
    const now = [...box.children].map(p => p.textContent);
    if (now.length === texts.length && now.every((text, i) => text === texts[i])) return;
    box.textContent = '';
    for (const text of texts) {
        const p = element('p', className);
        p.textContent = text;
        box.append(p);
    }
}

function reportRows(doc) {
    const report = doc.reports.target;
    const rows = [];
    if (!report) return rows;
    rows.push([t('reportMode'), t('reportNames')[report.mode] || String(report.mode)]);
    if (report.regions) {
        const names = Object.keys(t('regionNames')).filter(k => report.regions[k]).map(k => t('regionNames')[k]);
        rows.push([t('reportRegions'), names.length ? names.join(', ') : t('none')]);
    }
    rows.push([t('reportUnits'), String(report.units)]);
    if (report.mode === 'rescue' && report.fromRegions !== undefined) {
        rows.push([t('reportFromRegions'), String(report.fromRegions)]);
        rows.push([t('reportRecovered'), String(report.recovered)]);
    }
    // Only where rescue mode told several documents apart in the one file.
    if (report.mode === 'rescue' && report.documents > 1) rows.push([t('reportDocuments'), String(report.documents)]);
    if (doc.reports.unicode8) rows.push([t('reportConverted'), String(doc.reports.unicode8.converted)]);
    if (doc.reports.utf8) rows.push([t('reportReplaced'), String(doc.reports.utf8.replaced)]);
    rows.push([t('reportSize'), String(report.sourceLength)]);
    return rows;
}

function updateReport(doc, list) {
    const rows = reportRows(doc);
    const key = JSON.stringify(rows);
    if (list.shownKey === key) return;
    list.shownKey = key;
    list.textContent = '';
    for (const [term, value] of rows) {
        const dt = element('dt');
        dt.textContent = term;
        const dd = element('dd');
        dd.textContent = value;
        list.append(dt, dd);
    }
}

export function updateCard(doc) {
    const c = doc.card;
    c.card.dataset.status = doc.status;
    c.card.dataset.verdict = verdict(doc) || '';
    const running = doc.status === 'queued' || doc.status === 'working';
    c.toggle.textContent = t(doc.open ? 'hideText' : 'showText');
    c.toggle.setAttribute('aria-expanded', String(doc.open));
    c.toggle.hidden = !hasText(doc) && !doc.reports.target;
    c.remove.setAttribute('aria-label', t('removeLabel', doc.path));

    c.progressBox.hidden = !running;
    c.progress.value = doc.status === 'working' ? doc.progress : 0;
    c.progress.setAttribute('aria-label', t('working'));
    c.progressLabel.textContent = t(doc.status === 'queued' ? 'queued' : doc.pages ? 'preparing' : 'working');
    setParagraphs(c.messages, messagesOf(doc), verdict(doc) === 'failed' ? 'message error' : 'message');

    const showBody = doc.open && (hasText(doc) || Boolean(doc.reports.target));
    c.body.hidden = !showBody;
    if (showBody) {
        // With no text to show, only the report.
        if (!hasText(doc)) doc.view = 'report';
        for (const [view, radio] of Object.entries(c.radios)) {
            radio.checked = doc.view === view;
            radio.disabled = view !== 'report' && !hasText(doc);
        }
        c.viewer.box.hidden = doc.view === 'report';
        c.report.hidden = doc.view !== 'report';
        if (doc.view === 'report') updateReport(doc, c.report);
        else updateViewer(doc, c.viewer);
    }

    const offer = hasText(doc);
    c.downloads.hidden = !offer;
    c.downloads.setAttribute('aria-label', t('downloadsLabel'));
    for (const [key, b] of Object.entries(c.buttons)) b.disabled = !doc.parts[key];
    c.copy.disabled = !doc.parts.unicode8;
    c.note.textContent = doc.note ? t(doc.note) : '';
}

async function copyText(doc, actions) {
    const text = doc.view === 'glyphs' ? wholeGlyphText(doc) : new TextDecoder('utf-8').decode(doc.parts.unicode8);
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
    // One note, replaced by the next.
    doc.note = ok ? 'copied' : 'copyFailed';
    actions.changed(doc);
}
