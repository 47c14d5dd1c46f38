// The page: documents in, rescued text out. The engine runs in workers (worker.js); this
// thread lists the documents (queue.js), shows each one's card (card.js) with a page of
// text at a time (viewer.js), and hands out the downloads (downloads.js).
import {LANGUAGES, language, chooseLanguage, t, applyTexts} from './languages.js';
import {MODES, DEFAULT_MODE} from './modes.js';
import {DOWNLOAD_KINDS, DEFAULT_ZIP_KIND} from '../shared/download-kinds.js';
import {saveBytes} from './downloads.js';
import {documents, initQueue, addDocuments, removeDocument, clearDocuments, setMode, working, makeZip} from './queue.js';
import {createCard, updateCard, verdict} from './card.js';
import {initViewer, restartViewer} from './viewer.js';

const $ = selector => document.querySelector(selector);
let pageNote = null;  // a message about the last choice, e.g. a folder with no .wps files

function changed(doc) {
    if (doc.removed || !doc.card) return;
    updateCard(doc);
    updateResults();
    reveal(doc);
}

// Scrolls `element` into the window unless some of it shows there already.
function bringIntoView(element) {
    const r = element.getBoundingClientRect();
    if (r.top < innerHeight && r.bottom > 0 && r.left < innerWidth && r.right > 0) return;
    element.scrollIntoView({block: 'nearest', inline: 'nearest'});
}

// The card of the file just chosen comes into view when it is listed, and its text once
// that shows (the card grows then); a document with no text to show is done at once.
function reveal(doc) {
    if (!doc.reveal || !doc.open) return;
    const found = verdict(doc);
    if (doc.timing.textReady) {
        bringIntoView(doc.card.viewer.text);
        doc.reveal = false;
    } else if (found && !['text', 'noRegion'].includes(found)) {
        doc.reveal = false;
    }
}

function toggle(doc) {
    const open = !doc.open;
    for (const other of documents) {
        other.reveal = false;
        if (other.open && other !== doc) { other.open = false; changed(other); }
    }
    doc.open = open;
    changed(doc);
}

function remove(doc) {
    // The focus goes to the next card's remove button, or to the file button.
    const at = documents.indexOf(doc);
    const hadFocus = doc.card.card.contains(document.activeElement);
    removeDocument(doc);
    if (hadFocus) {
        const next = documents[Math.min(at, documents.length - 1)];
        (next ? next.card.remove : $('#pick-files')).focus();
    }
}

// The list of cards as the documents stand: new cards added, removed ones taken out,
// the rest kept (with the focus) in order.
function listChanged() {
    const box = $('#documents');
    const wanted = documents.map(doc => {
        if (!doc.card) createCard(doc, {toggle, remove, changed});
        return doc.card.card;
    });
    for (const card of [...box.children]) if (!wanted.includes(card)) card.remove();
    wanted.forEach((card, i) => { if (box.children[i] !== card) box.insertBefore(card, box.children[i] || null); });
    for (const doc of documents) { applyTexts(doc.card.card); updateCard(doc); }
    updateResults();
    const chosen = documents.find(doc => doc.reveal && doc.open);
    if (chosen) {
        bringIntoView(chosen.card.card);
        reveal(chosen);
    }
}

// The documents whose card offers downloads: "Download all" holds these alone.
const documentsWithText = () => documents.filter(doc => ['text', 'noRegion'].includes(verdict(doc)));

function updateResults() {
    $('#no-documents').hidden = documents.length > 0;
    $('#page-note').textContent = pageNote ? pageNote() : '';
    $('#page-note').hidden = !pageNote;
    $('#clear-all').hidden = documents.length === 0;
    const zip = $('#zip-all');
    const withText = documentsWithText();
    $('#zip-box').hidden = documents.length < 2;
    zip.disabled = withText.length < 1 || working();
}

function addFiles(entries, folderName) {
    pageNote = entries.length === 0 && folderName ? () => t('noWpsInFolder', folderName) : null;
    addDocuments(entries);
    updateResults();
}

const isWps = name => /\.wps$/i.test(name);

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
        const folder = entries.find(e => e.isDirectory);
        addFiles(found, folder ? folder.name : null);
    } else {
        addFiles([...event.dataTransfer.files].map(file => ({file})));
    }
}

async function downloadZip() {
    const key = $('#zip-kind').value;
    saveBytes(await makeZip(key, documentsWithText()), t('zipName'));
}

function renderTexts() {
    const lang = language();
    document.documentElement.lang = lang.code;
    document.documentElement.classList.toggle('vertical', lang.vertical);
    document.title = t('title');
    applyTexts(document);
    for (const label of document.querySelectorAll('#modes label')) {
        label.querySelector('span').textContent = t('modes')[label.dataset.mode];
    }
    for (const option of $('#zip-kind').options) {
        option.textContent = t(DOWNLOAD_KINDS.find(kind => kind.key === option.value).text);
    }
    for (const doc of documents) updateCard(doc);
    updateResults();
}

function buildControls() {
    const box = $('#modes');
    for (const mode of MODES) {
        const label = document.createElement('label');
        label.dataset.mode = mode;
        const radio = document.createElement('input');
        radio.type = 'radio';
        radio.name = 'mode';
        radio.value = mode;
        radio.checked = mode === DEFAULT_MODE;
        radio.addEventListener('change', () => setMode(mode));
        label.append(radio, ' ', document.createElement('span'));
        box.appendChild(label);
    }
    const languages = $('#language');
    for (const lang of LANGUAGES) {
        const option = document.createElement('option');
        option.value = lang.code;
        option.lang = lang.code;
        option.textContent = lang.texts.languageName;
        languages.append(option);
    }
    languages.value = language().code;
    languages.addEventListener('change', () => { chooseLanguage(languages.value); renderTexts(); });
    const kinds = $('#zip-kind');
    for (const kind of DOWNLOAD_KINDS) {
        const option = document.createElement('option');
        option.value = kind.key;
        kinds.append(option);
    }
    kinds.value = DEFAULT_ZIP_KIND;
}

function init() {
    // The fonts are decoded and checked when the page opens: on their first use that
    // work would hold up this thread just as the first text shows.
    if (document.fonts) {
        document.fonts.load('16px "Qandor Noto Sans Mongolian"', '\u1820').catch(() => {});
        document.fonts.load('16px "Qandor Vertical Marks"', '\uFE10').catch(() => {});
    }
    $('#notices-view').textContent = document.getElementById('qandor-notices').textContent;
    initQueue({onChange: changed, onListChange: listChanged, onRestart: restartViewer});
    initViewer(changed);
    buildControls();
    renderTexts();
    $('#pick-files').addEventListener('click', () => $('#file-input').click());
    $('#pick-folder').addEventListener('click', () => $('#folder-input').click());
    $('#file-input').addEventListener('change', event => {
        addFiles([...event.target.files].map(file => ({file})));
        event.target.value = '';
    });
    $('#folder-input').addEventListener('change', event => {
        const all = [...event.target.files];
        const files = all.filter(f => isWps(f.name))
            .sort((a, b) => (a.webkitRelativePath < b.webkitRelativePath ? -1 : 1));
        const folder = all.length ? all[0].webkitRelativePath.split('/')[0] : '';
        addFiles(files.map(file => ({file, path: file.webkitRelativePath})), folder || '…');
        event.target.value = '';
    });
    $('#zip-all').addEventListener('click', downloadZip);
    $('#clear-all').addEventListener('click', () => { clearDocuments(); $('#pick-files').focus(); });
    const zone = $('#drop-zone');
    zone.addEventListener('dragover', event => { event.preventDefault(); zone.classList.add('over'); });
    zone.addEventListener('dragleave', () => zone.classList.remove('over'));
    zone.addEventListener('drop', onDrop);
    // A file dropped beside the zone is not opened by the browser in place of the page.
    window.addEventListener('dragover', event => event.preventDefault());
    window.addEventListener('drop', event => { if (!zone.contains(event.target)) onDrop(event); });
}

init();
