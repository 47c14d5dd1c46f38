// The messages between the page and its workers (shared/protocol.js): a sender's kind or
// field that the protocol does not name is refused, as is a receiver's handler for such
// a kind; a receiver hands each message to its kind's handler and lets the others go.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {toWorker, fromWorker, handlePageMessages, handleWorkerMessages} from '../src/shared/protocol.js';

test('a message is built only of the kind and the fields the protocol names', () => {
    assert.deepEqual(toWorker('find', {id: 3, generation: 1, query: 'a', from: 2, step: -1}),
                     {type: 'find', id: 3, generation: 1, query: 'a', from: 2, step: -1});
    assert.deepEqual(fromWorker('done', {id: 7}), {type: 'done', id: 7});
    assert.throws(() => toWorker('find', {id: 3, querry: 'a'}), /'find' message has no field 'querry'/);
    assert.throws(() => fromWorker('text', {id: 1, firstpage: null}), /no field 'firstpage'/);
    assert.throws(() => toWorker('converted', {id: 1}), /no message of kind 'converted'/, 'a worker\'s kind, not the page\'s');
    assert.throws(() => fromWorker('rescue', {id: 1}), /no message of kind 'rescue'/);
});

test('a receiver: each kind to its handler, other kinds let go, a kind the protocol does not name refused', () => {
    const seen = [];
    const take = handleWorkerMessages({part: message => seen.push(message.key), done: () => 'done'});
    take(fromWorker('part', {id: 1, key: 'docx'}));
    assert.equal(take(fromWorker('done', {id: 1})), 'done');
    assert.equal(take(fromWorker('progress', {id: 1, fraction: 0.5})), undefined);
    for (const odd of [null, {}, {type: 'toString'}, {type: 'hasOwnProperty'}]) assert.equal(take(odd), undefined);
    assert.deepEqual(seen, ['docx']);
    assert.throws(() => handlePageMessages({rescue: () => {}, parts: () => {}}), /no message of kind 'parts' to handle/);
    assert.throws(() => handleWorkerMessages({rescue: () => {}}), /no message of kind 'rescue' to handle/);
});
