// Finding a word as a reader types it: the marks that only choose a letter's form or
// how it joins (the free variation selectors U+180B-U+180D and U+180F, the vowel
// separator U+180E, ZWNJ, ZWJ and the narrow no-break space U+202F before a suffix)
// are passed over, and letter case is not told apart. The conversion writes those
// marks where the glyphs call for them; a reader seldom types them. Used by the page
// (the matches on show) and by the viewer worker (the pages that hold a match), so both
// agree on what matches.

// A variation selector after the match's last letter belongs to that letter.
const FIND_FORM_SELECTOR = /[\u180B-\u180D\u180F]/;
const passedOver = unit => (unit >= 0x180B && unit <= 0x180F) || unit === 0x200C || unit === 0x200D || unit === 0x202F;

// The last text folded: the page asks again for the page on show at each update.
let lastText = null;
let lastFold = null;

// `text` as finds compare it, and for each of its units the unit of `text` it came from.
// ASCII and the Mongolian block (which has no case) directly, anything else through
// toLowerCase, one code point at a time.
export function foldForFind(text) {
    if (text === lastText) return lastFold;
    const folded = new Uint16Array(2 * text.length);
    const from = new Int32Array(2 * text.length);
    let n = 0;
    for (let i = 0; i < text.length; i++) {
        const unit = text.charCodeAt(i);
        if (unit < 0x80) {
            folded[n] = unit >= 0x41 && unit <= 0x5A ? unit + 0x20 : unit;
            from[n++] = i;
        } else if (passedOver(unit)) {
            continue;
        } else if (unit >= 0x1800 && unit <= 0x18AF) {
            folded[n] = unit;
            from[n++] = i;
        } else {
            const pair = unit >= 0xD800 && unit < 0xDC00 && (text.charCodeAt(i + 1) & 0xFC00) === 0xDC00;
            const lower = text.slice(i, pair ? i + 2 : i + 1).toLowerCase();
            for (let k = 0; k < lower.length; k++) {
                folded[n] = lower.charCodeAt(k);
                from[n++] = i;
            }
            if (pair) i++;
        }
    }
    let string = '';
    for (let k = 0; k < n; k += 4096) string += String.fromCharCode.apply(null, folded.subarray(k, Math.min(n, k + 4096)));
    lastText = text;
    lastFold = {folded: string, from: from.subarray(0, n)};
    return lastFold;
}

// The matches of `query` in `text`, one after another without overlap: each {start, end}
// in `text`'s units, the marks inside the match and a selector after it included.
export function findMatches(text, query) {
    const wanted = foldForFind(query).folded;
    if (!wanted) return [];
    const {folded, from} = foldForFind(text);
    const at = [];
    for (let i = folded.indexOf(wanted); i >= 0; i = folded.indexOf(wanted, i + wanted.length)) {
        const last = from[i + wanted.length - 1];
        let end = last + (text.codePointAt(last) > 0xFFFF ? 2 : 1);
        while (end < text.length && FIND_FORM_SELECTOR.test(text[end])) end++;
        at.push({start: from[i], end});
    }
    return at;
}
