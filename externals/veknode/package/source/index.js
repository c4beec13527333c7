'use strict';
// The process manager: one per application. Boxes connect to --socket and
// send framed JSON ("start", "stop", "status", "processStatus", "npm");
// each started script runs in its own node process under lib/runtime.js,
// whose standard output and error go to the two sockets the box listens on.
// The manager ends its children and itself when the application is gone.
const net = require('net');
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const { encode, reader } = require('./lib/frames');

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const socketPath = option('--socket');
const ppid = Number(option('--ppid', '0'));
const vekenv = option('--vekenv', 'vek');
const logFile = option('--log');
const runtime = path.join(__dirname, 'lib', 'runtime.js');
const children = new Map();
let serial = 0;

function log(text) {
  if (logFile) fs.appendFile(logFile, `${new Date().toISOString()} ${text}\n`, () => {});
}

function reply(box, m, status, payload) {
  if (!box.destroyed) box.write(encode({ type: m.type, uid: m.uid, status, payload }));
}

function notify(box, type, payload) {
  if (!box.destroyed) box.write(encode({ type, uid: `pm_${++serial}`, status: 74, payload }));
}

function failure(message) { return { error: { message } }; }

function outputSocket(where, stream, input) {
  const s = net.connect(where);
  s.on('error', () => {});
  s.on('connect', () => {
    s.write('veknode output\n');
    stream.pipe(s, { end: false });
    if (input) s.pipe(input);
  });
  return s;
}

function spawnChild(c, onListening) {
  const exe = c.start.executable || process.execPath;
  const args = [runtime, c.control, c.start.path, ...(c.start.args || []).map(String)];
  const child = spawn(exe, args, {
    cwd: path.dirname(c.start.path),
    stdio: ['pipe', 'pipe', 'pipe', 'ipc'],
    env: Object.assign({}, process.env, { N4V_VEKENV: vekenv }),
  });
  c.proc = child;
  const sd = c.start.socketDescription || {};
  if (sd.stdio) c.out = outputSocket(sd.stdio, child.stdout, child.stdin);
  if (sd.stderr) c.err = outputSocket(sd.stderr, child.stderr);
  child.on('message', (m) => { if (m && m.listening) onListening(child); });
  child.on('error', (e) => { log(`child ${c.id}: ${e.message}`); });
  child.on('exit', (code, signal) => exited(c, child, code, signal));
}

function exited(c, child, code, signal) {
  if (c.proc !== child) return;
  for (const s of [c.out, c.err]) if (s) s.end();
  fs.unlink(c.control, () => {});
  if (!c.listening) {
    children.delete(c.id);
    reply(c.box, c.startMessage, -1, failure(`script ended before it started (${signal || code})`));
    return;
  }
  const willRestart = !c.stopped && (c.relaunch || (c.start.restart && code !== 0));
  notify(c.box, 'terminated', { id: c.id, willRestart: willRestart ? 1 : 0, code, signal });
  if (!willRestart) {
    children.delete(c.id);
    if (c.watcher) c.watcher.close();
    return;
  }
  c.relaunch = false;
  notify(c.box, 'restarting', { id: c.id });
  spawnChild(c, (proc) => notify(c.box, 'restarted', { id: c.id, pid: proc.pid }));
}

function start(box, m) {
  const p = m.payload || {};
  if (typeof p.path !== 'string' || !fs.existsSync(p.path)) {
    reply(box, m, -1, failure(`no such script: ${p.path}`));
    return;
  }
  const id = `c${process.pid}_${++serial}`;
  const c = {
    id, box, start: p, startMessage: m, stopped: false, listening: false,
    control: `${socketPath.replace(/_pm$/, '')}_${serial}_ctl`,
  };
  children.set(id, c);
  spawnChild(c, (proc) => {
    c.listening = true;
    reply(box, m, 74, { id, pid: proc.pid, socketDescription: { control: c.control } });
  });
  if (p.watch) {
    c.watcher = fs.watch(p.path, () => {
      if (c.proc && !c.stopped && !c.relaunch) { c.relaunch = true; c.proc.kill(); }
    });
  }
}

function npm(box, m) {
  const p = m.payload || {};
  const exe = p.npmPath || path.join(path.dirname(p.executable || process.execPath), 'npm');
  // downloaded packages never run their install scripts unchecked
  const args = [...(p.args || []).map(String), '--ignore-scripts'];
  let output = '';
  const run = spawn(exe, args, { cwd: p.path, stdio: ['ignore', 'pipe', 'pipe'] });
  run.stdout.on('data', (d) => { output += d; });
  run.stderr.on('data', (d) => { output += d; });
  run.on('error', (e) => reply(box, m, -1, failure(`npm: ${e.message}`)));
  run.on('exit', (code) => {
    if (code === 0) reply(box, m, 74, { code, output });
    else reply(box, m, -1, failure(`npm exited with ${code}: ${output}`));
  });
}

function handle(box, m) {
  const p = m.payload || {};
  const c = p.id !== undefined ? children.get(p.id) : undefined;
  switch (m.type) {
    case 'start': return start(box, m);
    case 'stop':
      if (!c) return reply(box, m, -1, failure(`no process ${p.id}`));
      c.stopped = true;
      c.proc.kill();
      return reply(box, m, 74, { id: c.id });
    case 'status':
      return reply(box, m, 74, { description: { processes: children.size, node: process.version, vekenv } });
    case 'processStatus':
      if (!c) return reply(box, m, -1, failure(`no process ${p.id}`));
      return reply(box, m, 74, { id: c.id, description: { running: 1, id: c.id, pid: c.proc.pid } });
    case 'npm': return npm(box, m);
    default: return undefined;
  }
}

function shutdown() {
  for (const c of children.values()) { c.stopped = true; if (c.proc) c.proc.kill('SIGKILL'); }
  try { fs.unlinkSync(socketPath); } catch (e) { /* gone already */ }
  process.exit(0);
}

const server = net.createServer((box) => {
  box.on('data', reader((m) => handle(box, m), () => box.destroy()));
  box.on('error', () => {});
  box.on('close', () => {
    for (const c of children.values()) if (c.box === box) { c.stopped = true; c.proc.kill(); }
  });
});

try { fs.unlinkSync(socketPath); } catch (e) { /* none left over */ }
server.listen(socketPath, () => log(`listening on ${socketPath}`));
server.on('error', (e) => { log(e.message); process.exit(1); });
for (const sig of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(sig, shutdown);
setInterval(() => {
  let alive = process.ppid === ppid;
  if (alive && ppid) { try { process.kill(ppid, 0); } catch (e) { alive = false; } }
  if (!alive) shutdown();
}, 200);
