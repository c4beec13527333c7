// Run in a veknode box whose left outlet goes back into the box: every
// outlet returns as an inlet message. Measures the round trip box -> child
// -> box ("inlet" answered by "outlet") against a bare node echo of the
// same frames over a local socket, then outlet messages per second with
// the box's defer off and on, and prints the figures. With overdrive off
// the main thread's scheduler poll runs at most once per event interval
// (2 ms from the end of its last run), which bounds the round trip; the
// last figures are taken with overdrive on (the scheduler on the timer
// thread, woken by the output's clock).
const vek = require('veknode-api');
const net = require('net');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');

const ROUNDS = 2000;
const FLOOD = 20000;
const ms = (a, b) => Number(b - a) / 1e6;
function pct(list, p) {
  const s = [...list].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(s.length * p))].toFixed(3);
}
let waiting = null;
vek.addHandler('pong', (i) => { if (waiting) waiting(i); });
const next = () => new Promise((resolve) => { waiting = resolve; });

async function throughMax(label) {
  let got = 0;
  let done;
  const all = new Promise((resolve) => { done = resolve; });
  vek.addHandler('flood', () => { if (++got === FLOOD) done(); });
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < FLOOD; i++) vek.outlet('flood', i);
  await all;
  const secs = ms(t0, process.hrtime.bigint()) / 1000;
  return `${label}: ${Math.round(FLOOD / secs)} outlet messages/s`;
}

async function bareEcho() {
  const sock = path.join(os.tmpdir(), `n4v-echo-${process.pid}.sock`);
  const server = spawn(process.execPath, ['-e', `
    const net = require('net');
    net.createServer((c) => c.pipe(c)).listen(process.argv[1], () => process.send('up'));`, sock],
  { stdio: ['ignore', 'inherit', 'inherit', 'ipc'] });
  await new Promise((resolve) => server.once('message', resolve));
  const c = net.connect(sock);
  await new Promise((resolve) => c.once('connect', resolve));
  const times = [];
  let pending = Buffer.alloc(0), resolveFrame;
  c.on('data', (d) => {
    pending = Buffer.concat([pending, d]);
    if (pending.length >= 4 && pending.length >= 4 + pending.readUInt32BE(0)) {
      pending = pending.subarray(4 + pending.readUInt32BE(0));
      resolveFrame();
    }
  });
  for (let i = 0; i < ROUNDS; i++) {
    const body = Buffer.from(JSON.stringify({ type: 'inlet', uid: `u${i}`, payload: { value: ['pong', i] } }));
    const head = Buffer.alloc(4);
    head.writeUInt32BE(body.length);
    const t0 = process.hrtime.bigint();
    const got = new Promise((resolve) => { resolveFrame = resolve; });
    c.write(Buffer.concat([head, body]));
    await got;
    times.push(ms(t0, process.hrtime.bigint()));
  }
  c.destroy();
  server.kill();
  return times;
}

async function rounds() {
  const box = [];
  for (let i = 0; i < ROUNDS; i++) {
    const t0 = process.hrtime.bigint();
    const got = next();
    vek.outlet('pong', i);
    await got;
    box.push(ms(t0, process.hrtime.bigint()));
  }
  return box;
}

async function main() {
  const box = await rounds();
  const bare = await bareEcho();
  const lines = [
    `node ${process.version}`,
    `round trip through the box: p50 ${pct(box, 0.5)} ms, p99 ${pct(box, 0.99)} ms`,
    `bare node echo over a local socket: p50 ${pct(bare, 0.5)} ms, p99 ${pct(bare, 0.99)} ms`,
    await throughMax('defer 0'),
  ];
  vek.outlet('defer', 1);
  const settled = next();
  vek.outlet('pong', -1);
  await settled;
  lines.push(await throughMax('defer 1'));
  const deferred = await rounds();
  lines.push(`round trip through the box, defer 1: p50 ${pct(deferred, 0.5)} ms, p99 ${pct(deferred, 0.99)} ms`);
  vek.outlet('defer', 0);
  vek.outlet('overdrive', 1);
  const driven = next();
  vek.outlet('pong', -1);
  await driven;
  const fast = await rounds();
  lines.push(`round trip through the box, overdrive on: p50 ${pct(fast, 0.5)} ms, p99 ${pct(fast, 0.99)} ms`);
  lines.push(await throughMax('defer 0, overdrive on'));
  for (const l of lines) console.log(`bench: ${l}`);
  setTimeout(() => vek.outlet('quitnow'), 300);
}
main();
