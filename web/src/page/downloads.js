// The downloads on the page: their names, saving one, and the .zip's entries. The kinds
// themselves are shared with the worker (shared/download-kinds.js).
import {kindOf} from '../shared/download-kinds.js';

// The download's name: the document's path (its folders kept, for the .zip) with the
// kind's suffix in place of the extension.
export function downloadPath(path, key) {
    const slash = path.lastIndexOf('/');
    const name = path.slice(slash + 1);
    const dot = name.lastIndexOf('.');
    return path.slice(0, slash + 1) + (dot > 0 ? name.slice(0, dot) : name) + kindOf(key).suffix;
}
export const downloadName = (path, key) => downloadPath(path, key).split('/').pop();

export function saveBytes(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// The .zip's entries for these documents: each one's part `key` under its path, a
// second document of the same path numbered. Copies, so that the worker may take them.
export function zipEntries(documents, key) {
    const entries = {};
    for (const doc of documents) {
        const bytes = doc.parts[key];
        if (!bytes) continue;
        const path = downloadPath(doc.path, key);
        let name = path;
        const suffix = kindOf(key).suffix;
        for (let k = 2; name in entries; k++) name = path.slice(0, -suffix.length) + ` (${k})` + suffix;
        entries[name] = bytes.slice();
    }
    return entries;
}
