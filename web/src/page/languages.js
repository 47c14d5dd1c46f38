// The page's languages: one table of texts each, the one the browser asks for at first,
// and the reader's choice kept across reloads.
import {TEXTS_EN} from './texts/en.js';
import {TEXTS_ZH} from './texts/zh.js';
import {TEXTS_MN_MONG} from './texts/mn-Mong.js';
import {TEXTS_MN_CYRL} from './texts/mn-Cyrl.js';

// In the order the language list shows them. `vertical`: the page's text blocks are
// laid out top to bottom, the columns left to right, as Mongolian script is read.
export const LANGUAGES = [
    {code: 'mn-Mong', texts: TEXTS_MN_MONG, vertical: true},
    {code: 'mn-Cyrl', texts: TEXTS_MN_CYRL, vertical: false},
    {code: 'zh-CN', texts: TEXTS_ZH, vertical: false},
    {code: 'en', texts: TEXTS_EN, vertical: false},
];
const STORAGE_KEY = 'qandor.language';

// mn-CN (Inner Mongolia) reads the traditional script, mn and mn-MN Cyrillic; any zh is
// Chinese; everything else English. The first of the browser's languages that matches.
function languageFor(browserLanguages) {
    for (const tag of browserLanguages) {
        const lower = String(tag).toLowerCase();
        if (/^mn-(cn|mong)\b/.test(lower)) return 'mn-Mong';
        if (/^mn(-mn|-cyrl)?\b/.test(lower)) return 'mn-Cyrl';
        if (/^zh\b/.test(lower)) return 'zh-CN';
        if (/^en\b/.test(lower)) return 'en';
    }
    return 'en';
}

function storedLanguage() {
    try {
        const code = localStorage.getItem(STORAGE_KEY);
        return LANGUAGES.some(l => l.code === code) ? code : null;
    } catch {
        return null;  // storage refused (some browsers on file://)
    }
}

let current = LANGUAGES.find(l => l.code ===
    (storedLanguage() || languageFor(navigator.languages || [navigator.language])));

export const language = () => current;

export function chooseLanguage(code) {
    current = LANGUAGES.find(l => l.code === code) || current;
    try { localStorage.setItem(STORAGE_KEY, current.code); } catch { /* not kept */ }
}

// A text of the current language; a function text is called with `args`.
export function t(key, ...args) {
    const text = current.texts[key];
    return typeof text === 'function' ? text(...args) : text;
}

// Every element under `root` marked data-text="KEY" gets that text.
export function applyTexts(root) {
    for (const element of root.querySelectorAll('[data-text]')) {
        const text = t(element.dataset.text);
        if (element.textContent !== text) element.textContent = text;
    }
}
