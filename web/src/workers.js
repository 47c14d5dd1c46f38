// The page's two workers, started from the worker source inlined in the page: the
// engine worker rescues documents and makes the .zip, the viewer worker converts the
// page of text on show and finds words. Ending a worker gives the engine module's memory
// back to the system; a new one starts in its place.

// The source as a blob URL, made once: encoding the engine's megabyte of source into a
// Blob holds up the page's thread for about 0.1 s, too long to pay at each restart.
let sourceUrl = null;

export function startWorker(onMessage, onError) {
    if (!sourceUrl) {
        const source = document.getElementById('qandor-worker-source').textContent;
        sourceUrl = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
    }
    const worker = new Worker(sourceUrl);
    worker.onmessage = event => onMessage(event.data);
    worker.onerror = event => {
        event.preventDefault();
        onError(String(event.message || 'worker error'));
    };
    return worker;
}
