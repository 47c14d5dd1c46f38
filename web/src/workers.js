// The page's two workers, started from the worker source inlined in the page: the
// engine worker rescues documents and makes the .zip, the viewer worker converts the
// page of text on show and finds words. Ending a worker gives the engine module's memory
// back to the system; a new one starts in its place.
export function startWorker(onMessage, onError) {
    const source = document.getElementById('qandor-worker-source').textContent;
    const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
    const worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = event => onMessage(event.data);
    worker.onerror = event => {
        event.preventDefault();
        onError(String(event.message || 'worker error'));
    };
    return worker;
}
