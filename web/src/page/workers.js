// The page's two workers, started from the worker source inlined in the page: the
// engine worker rescues documents and makes the .zip, the viewer worker converts the
// page of text on show and finds words. Ending a worker gives the engine module's memory
// back to the system; a new one starts in its place.
import {DEFLATER_NAME, toWorker, handleWorkerMessages} from '../shared/protocol.js';

// The source as a blob URL, made once: encoding the engine's megabyte of source into a
// Blob holds up the page's thread for about 0.1 s, too long to pay at each restart.
let sourceUrl = null;

export function startWorker(onMessage, onError) {
    if (!sourceUrl) {
        const source = document.getElementById('qandor-worker-source').textContent;
        sourceUrl = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
    }
    const worker = new Worker(sourceUrl);
    // The deflaters a worker asks for, started here (a page opened from disk has an
    // opaque origin, and a worker cannot start one from the page's blob URL), each given
    // a channel to the worker, and ended with it.
    let deflaters = [];
    const startDeflaters = handleWorkerMessages({deflaters: message => {
        if (!deflaters.length) {
            deflaters = Array.from({length: message.count}, () => new Worker(sourceUrl, {name: DEFLATER_NAME}));
            // One that fails (out of memory) fails the pieces still due; the next
            // large part asks for new ones.
            for (const deflater of deflaters) {
                deflater.onerror = failure => {
                    failure.preventDefault();
                    for (const other of deflaters) other.terminate();
                    deflaters = [];
                    worker.postMessage(toWorker('deflaters', {failed: String(failure.message || 'deflater error')}));
                };
            }
        }
        const ports = deflaters.map(deflater => {
            const channel = new MessageChannel();
            deflater.postMessage(toWorker('port', {port: channel.port2}), [channel.port2]);
            return channel.port1;
        });
        worker.postMessage(toWorker('deflaters', {ports}), ports);
        return true;
    }});
    worker.onmessage = event => {
        if (!startDeflaters(event.data)) onMessage(event.data);
    };
    const terminate = worker.terminate.bind(worker);
    worker.terminate = () => {
        for (const deflater of deflaters) deflater.terminate();
        deflaters = [];
        terminate();
    };
    worker.onerror = event => {
        event.preventDefault();
        onError(String(event.message || 'worker error'));
    };
    return worker;
}
