'use strict';
// The runtime every script runs under: the box connects to the control
// socket; outlet, post, getDict and setDict go to the box, inlet messages
// come from it. The manager passes the socket and the script:
//   node runtime.js <control socket> <script> [args...]
const net = require('net');
const Module = require('module');
const path = require('path');
const fs = require('fs');
const { encode, reader } = require('./frames');

const [control, script, ...args] = process.argv.slice(2);
let box = null, uids = 0;
const queue = [], waiting = new Map(), handlers = new Map();

function send(type, payload) {
  const uid = `${process.pid}_${++uids}`;
  const frame = encode({ type, uid, payload });
  if (box) box.write(frame); else queue.push(frame);
  return uid;
}

function request(type, payload) {
  return new Promise((resolve, reject) => {
    waiting.set(send(type, payload), { resolve, reject });
  });
}

function dispatch(value) {
  let selector, rest;
  if (typeof value === 'string') [selector, rest] = [value, []];
  else if (typeof value === 'number') [selector, rest] = ['number', [value]];
  else if (Array.isArray(value) && typeof value[0] === 'string') [selector, rest] = [value[0], value.slice(1)];
  else if (Array.isArray(value)) [selector, rest] = ['list', value];
  else [selector, rest] = ['dictionary', [value]];
  const fn = handlers.get(selector) || handlers.get('*');
  if (!fn) return;
  const result = fn === handlers.get(selector) ? fn(...rest) : fn(selector, ...rest);
  if (result && typeof result.catch === 'function') result.catch((e) => console.error(e));
}

function onMessage(m) {
  if (m.type === 'inlet' && m.status === undefined) {
    box.write(encode({ type: 'inlet', uid: m.uid, status: 74, payload: {} }));
    dispatch(m.payload ? m.payload.value : undefined);
    return;
  }
  const w = waiting.get(m.uid);
  if (!w) return;
  waiting.delete(m.uid);
  if (m.status === 74) w.resolve(m.payload ? m.payload.content : undefined);
  else w.reject(Object.assign(new Error(m.payload && m.payload.details), m.payload || {}));
}

const api = {
  outlet: (...values) => send('outlet', { value: values.length === 1 ? values[0] : values }),
  post: (value, level = 'info') => send('post', { value, level }),
  getDict: (name) => request('getDict', { name }),
  setDict: (name, content, merge = false) => request('setDict', { name, content, merge: merge ? 1 : 0 }),
  updateDict: (name, content) => request('setDict', { name, content, merge: 1 }),
  addHandler: (selector, fn) => { handlers.set(selector, fn); },
  addHandlers: (table) => { for (const k of Object.keys(table)) handlers.set(k, table[k]); },
  removeHandler: (selector) => { handlers.delete(selector); },
  VEK_ENV: process.env.N4V_VEKENV || 'vek',
};

const load = Module._load;
Module._load = function (request, parent, isMain) {
  if (request === 'veknode-api' || request === 'vek-api') return api;
  return load.call(this, request, parent, isMain);
};

process.on('exit', () => { try { fs.unlinkSync(control); } catch (e) { /* gone already */ } });
// a child outlives neither its manager nor the application
const parent = process.ppid;
setInterval(() => { if (process.ppid !== parent) process.exit(0); }, 200).unref();

const server = net.createServer((connection) => {
  if (box) { connection.destroy(); return; }
  box = connection;
  box.on('data', reader(onMessage, () => box.destroy()));
  box.on('error', () => {});
  box.on('close', () => { box = null; });
  for (const f of queue.splice(0)) box.write(f);
});
server.listen(control, () => {
  if (process.send) process.send({ listening: true });
  process.argv = [process.argv[0], script, ...args];
  try {
    require(path.resolve(script));
  } catch (e) {
    console.error(e && e.stack ? e.stack : String(e));
    process.exitCode = 1;
    setTimeout(() => process.exit(1), 50);
  }
});
