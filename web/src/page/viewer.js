// A document's text on the page: one page at a time, in Unicode Mongolian (converted by
// the viewer worker) or in glyph codes; going to a page, and finding a word (highlighted,
// the next and previous match, across pages). The DOM is built once per card and
// updated in place, so that the focus stays where it is.
import {startWorker} from './workers.js';
import {t} from './languages.js';
import {documents} from './queue.js';
import {findMatches} from '../shared/find-text.js';
import {toWorker, handleWorkerMessages} from '../shared/protocol.js';

let worker = null;
let loadedKey = null;   // the document (id:generation) whose text the worker holds for finds
let onChange = () => {};

export function initViewer(changed) {
    onChange = changed;
    worker = startWorker(onViewerMessage, restartViewer);
}

// A new worker in place of the old one, and with it the old one's memory given back.
export function restartViewer() {
    worker.terminate();
    worker = startWorker(onViewerMessage, restartViewer);
    loadedKey = null;
    for (const doc of documents) {
        if (doc.find.note === 'findSearching') doc.find.note = null;
        if (doc.open) onChange(doc);
    }
}

const decoder = new TextDecoder('utf-16le');
// The UTF-16LE units behind the byte-order mark.
function targetUnits(bytes) {
    return new Uint16Array(bytes.buffer, bytes.byteOffset + 2, (bytes.byteLength - 2) >> 1);
}
function pageUnits(doc, page) {
    const text = targetUnits(doc.parts.target);
    const end = page + 1 < doc.pages.length ? doc.pages[page + 1] : text.length;
    return text.subarray(doc.pages[page], end);
}
const glyphText = (doc, page) => decoder.decode(pageUnits(doc, page)).replace(/\r\n/g, '\n');
export const wholeGlyphText = doc => decoder.decode(targetUnits(doc.parts.target));

// Until the target's bytes arrive (just after the first page) only the first page shows.
function requestPage(doc) {
    if (!doc.parts.target) return;
    if (doc.requested === `${doc.generation}:${doc.page}`) return;
    doc.requested = `${doc.generation}:${doc.page}`;
    worker.postMessage(toWorker('convert', {id: doc.id, page: doc.page, generation: doc.generation,
                                            units: pageUnits(doc, doc.page).slice()}));
}

// A message about a document's text: `change` applied to the document while it is in the
// run the message is about; the card told when `change` took it.
function aboutText(change) {
    return message => {
        const doc = documents.find(d => d.id === message.id);
        if (!doc || message.generation !== doc.generation) return;
        if (change(doc, message) !== false) onChange(doc);
    };
}

// The page on show, converted or failed: kept while that page still shows.
const showPage = text => aboutText((doc, message) => {
    if (message.page !== doc.page) return false;
    doc.converted = {page: message.page, text: text(message)};
    return true;
});

const onViewerMessage = handleWorkerMessages({
    found: aboutText((doc, message) => {
        if (message.query !== doc.find.query) return false;
        if (message.page < 0) {
            doc.find.note = 'findNone';
        } else {
            doc.find.note = null;
            doc.page = message.page;
        }
        return true;
    }),
    converted: showPage(message => decoder.decode(message.units).replace(/\r\n/g, '\n')),
    failed: showPage(message => t('msgFailed') + message.error),
});

// Moves to the next (step 1) or previous (step -1) match, or the first for a new query
// (step 0): on this page while it has more, else on the nearest page that has one.
function findStep(doc, step) {
    const query = doc.find.query;
    if (!query || !doc.pages || !doc.parts.target) return;
    const shown = doc.converted && doc.converted.page === doc.page ? doc.converted.text : '';
    const hits = findMatches(shown, query).length;
    const index = step === 0 ? 0 : doc.find.index + step;
    if (hits && index >= 0 && index < hits && (step !== 0 || hits)) {
        doc.find.index = index;
        doc.find.note = null;
        onChange(doc);
        return;
    }
    if (doc.view !== 'unicode') doc.view = 'unicode';
    const key = `${doc.id}:${doc.generation}`;
    if (loadedKey !== key) {
        const units = targetUnits(doc.parts.target).slice();
        worker.postMessage(toWorker('load', {id: doc.id, generation: doc.generation, units, pages: doc.pages}),
                           [units.buffer]);
        loadedKey = key;
    }
    const direction = step < 0 ? -1 : 1;
    doc.find.index = direction < 0 ? -1 : 0;  // -1: the page's last match, once it shows
    doc.find.note = 'findSearching';
    worker.postMessage(toWorker('find', {id: doc.id, generation: doc.generation, query,
                                         from: doc.page + direction, step: direction}));
    onChange(doc);
}

function button(key, onClick) {
    const b = document.createElement('button');
    b.type = 'button';
    b.dataset.text = key;
    b.addEventListener('click', onClick);
    return b;
}
function labelled(key, input) {
    const label = document.createElement('label');
    const span = document.createElement('span');
    span.dataset.text = key;
    label.append(span, input);
    return label;
}

// The viewer's elements for one card: the find and go-to bar, the text, the pager.
export function createViewer(doc) {
    const box = document.createElement('div');
    box.className = 'viewer';

    const tools = document.createElement('div');
    tools.className = 'viewer-tools';
    const query = document.createElement('input');
    query.type = 'search';
    query.className = 'find-query';
    query.lang = 'mn-Mong';
    query.addEventListener('input', () => { doc.find.query = query.value; doc.find.note = null; onChange(doc); });
    query.addEventListener('keydown', event => {
        if (event.key === 'Enter') { event.preventDefault(); findStep(doc, event.shiftKey ? -1 : 1); }
    });
    const previousMatch = button('findPrevious', () => findStep(doc, -1));
    previousMatch.dataset.role = 'find-previous';
    const nextMatch = button('findNext', () => findStep(doc, 1));
    nextMatch.dataset.role = 'find-next';
    const findNote = document.createElement('span');
    findNote.className = 'find-note';
    findNote.setAttribute('role', 'status');
    const pageInput = document.createElement('input');
    pageInput.type = 'number';
    pageInput.min = '1';
    pageInput.className = 'page-number';
    const go = () => {
        const page = Math.min(Math.max(1, Math.round(Number(pageInput.value)) || 1), doc.pages.length) - 1;
        if (page !== doc.page) { doc.page = page; doc.find.index = 0; onChange(doc); }
    };
    pageInput.addEventListener('keydown', event => { if (event.key === 'Enter') { event.preventDefault(); go(); } });
    const goButton = button('go', go);
    goButton.dataset.role = 'go';
    const find = document.createElement('div');
    find.className = 'find';
    find.append(labelled('find', query), previousMatch, nextMatch, findNote);
    const goTo = document.createElement('div');
    goTo.className = 'go-to';
    goTo.append(labelled('goToPage', pageInput), goButton);
    tools.append(find, goTo);

    const text = document.createElement('div');
    text.tabIndex = 0;
    text.setAttribute('role', 'region');
    // The mouse wheel scrolls the vertical text sideways, where it runs.
    text.addEventListener('wheel', event => {
        if (!text.classList.contains('mongolian') || Math.abs(event.deltaX) >= Math.abs(event.deltaY)) return;
        if (text.scrollWidth <= text.clientWidth) return;
        const before = text.scrollLeft;
        text.scrollLeft += event.deltaMode === 1 ? event.deltaY * 24 : event.deltaY;
        if (text.scrollLeft !== before) event.preventDefault();
    }, {passive: false});

    const pager = document.createElement('nav');
    pager.className = 'pager';
    // A button that turns disabled loses the focus: it goes to the other one.
    const turn = (step, other) => () => {
        doc.page += step;
        doc.find.index = 0;
        onChange(doc);
        if (document.activeElement === document.body || document.activeElement.disabled) other().focus();
    };
    const previous = button('previous', turn(-1, () => next));
    previous.dataset.role = 'previous';
    const where = document.createElement('span');
    where.className = 'where';
    const next = button('next', turn(1, () => previous));
    next.dataset.role = 'next';
    pager.append(previous, where, next);

    box.append(tools, text, pager);
    return {box, tools, query, findNote, pageInput, text, pager, previous, next, where};
}

// Shows `text` in `element`, the matches of `query` marked and the `index`th the current
// one (scrolled into view); does nothing when all three are as shown already.
function showText(element, text, query, index) {
    const key = `${query}\u0000${index}`;
    if (element.shownText === text && element.shownKey === key) return;
    element.shownText = text;
    element.shownKey = key;
    const at = findMatches(text, query);
    if (at.length === 0) { element.textContent = text; return; }
    const fragment = document.createDocumentFragment();
    let from = 0;
    at.forEach(({start, end}, k) => {
        fragment.append(text.slice(from, start));
        // The match as it stands in the text, its marks included.
        const mark = document.createElement('mark');
        mark.textContent = text.slice(start, end);
        if (k === index) mark.className = 'current';
        fragment.append(mark);
        from = end;
    });
    fragment.append(text.slice(from));
    element.textContent = '';
    element.append(fragment);
    const current = element.querySelector('mark.current');
    if (current) current.scrollIntoView({block: 'nearest', inline: 'nearest'});
}

export function updateViewer(doc, v) {
    const count = doc.pages.length;
    const unicode = doc.view === 'unicode';
    v.text.className = unicode ? 'mongolian' : 'glyphs';
    if (unicode) v.text.lang = 'mn-Mong'; else v.text.removeAttribute('lang');
    v.text.setAttribute('aria-label', `${doc.path}: ${t(unicode ? 'viewUnicode' : 'viewGlyphs')}`);
    v.tools.hidden = false;
    v.findNote.textContent = doc.find.note ? t(doc.find.note) : '';
    if (unicode) {
        if (doc.converted && doc.converted.page === doc.page) {
            const hits = findMatches(doc.converted.text, doc.find.query).length;
            if (doc.find.index < 0 || doc.find.index >= hits) doc.find.index = Math.max(0, hits - 1);
            if (!doc.find.note && doc.find.query) {
                v.findNote.textContent = hits ? t('findCount', doc.find.index + 1, hits) : '';
            }
            v.text.removeAttribute('aria-busy');
            showText(v.text, doc.converted.text, doc.find.query, doc.find.index);
            if (!doc.timing.textReady) doc.timing.textReady = performance.now();
        } else {
            v.text.setAttribute('aria-busy', 'true');
            requestPage(doc);
        }
    } else if (doc.parts.target) {
        v.text.removeAttribute('aria-busy');
        showText(v.text, glyphText(doc, doc.page), '', 0);
    } else {
        v.text.setAttribute('aria-busy', 'true');
    }
    v.pager.hidden = count < 2;
    v.tools.querySelector('.go-to').hidden = count < 2;
    v.pager.setAttribute('aria-label', doc.path);
    v.previous.disabled = doc.page === 0;
    v.next.disabled = doc.page + 1 >= count;
    v.where.textContent = t('page', doc.page + 1, count);
    v.pageInput.max = String(count);
    if (document.activeElement !== v.pageInput) v.pageInput.value = String(doc.page + 1);
    if (v.query.value !== doc.find.query) v.query.value = doc.find.query;
}
