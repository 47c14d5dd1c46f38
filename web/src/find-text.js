// Finding a word as a reader types it: the marks that only choose a letter's form or
// how it joins (the free variation selectors U+180B-U+180D and U+180F, the vowel
// separator U+180E, ZWNJ, ZWJ and the narrow no-break space U+202F before a suffix)
// are passed over, and letter case is not told apart. The conversion writes those
// marks where the glyphs call for them; a reader seldom types them. Used by the page
// (the matches on show) and by the viewer worker (the pages that hold a match), so both
// agree on what matches.
const FIND_PASSED_OVER = /[\u180B-\u180F\u200C\u200D\u202F]/;
// A variation selector after the match's last letter belongs to that letter.
const FIND_FORM_SELECTOR = /[\u180B-\u180D\u180F]/;

// `text` as finds compare it, and for each of its units the unit of `text` it came from.
export function foldForFind(text) {
    let folded = '';
    const from = [];
    for (let i = 0; i < text.length;) {
        const size = text.codePointAt(i) > 0xFFFF ? 2 : 1;
        const character = text.slice(i, i + size);
        if (!FIND_PASSED_OVER.test(character)) {
            const lower = character.toLowerCase();
            folded += lower;
            for (let k = 0; k < lower.length; k++) from.push(i);
        }
        i += size;
    }
    return {folded, from};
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
