// A stand-in manager (which quits at once with FAKE_MODE "quits"): records its command line and every frame it gets
// (length bytes in hex, then the text) in $FAKE_RECORD, and answers the
// first launch's "start" with a frame without a type, a process status
// and a failure, the second launch's with a length past the bound, a
// later one's with a status. With FAKE_MODE "held" it answers every
// "start" with a status at once, the start a second later and listens on
// the child's control socket a second after that, recording what comes
// there in control.txt; after three messages it outlets "done".
const net = require('net');
const fs = require('fs');
const record = process.env.FAKE_RECORD;
const socket = process.argv[process.argv.indexOf('--socket') + 1];
const cmdline = fs.readFileSync('/proc/self/cmdline', 'utf8').split('\0').slice(0, -1);
fs.appendFileSync(`${record}/launches.txt`, `${JSON.stringify(cmdline)}\n`);
const launch = fs.readFileSync(`${record}/launches.txt`, 'utf8').trim().split('\n').length;
if (process.env.FAKE_MODE === 'quits') process.exit(1);

function frame(m) {
  const body = Buffer.from(JSON.stringify(m));
  const head = Buffer.alloc(4);
  head.writeUInt32BE(body.length);
  return Buffer.concat([head, body]);
}

function held(box, m) {
  box.write(frame({ type: 'status', uid: 'h1', status: 74, payload: { description: { held: 1 } } }));
  const control = `${record}/held.sock`;
  setTimeout(() => {
    box.write(frame({ type: 'start', uid: m.uid, status: 74,
      payload: { id: 'h_1', pid: process.pid, socketDescription: { control } } }));
  }, 1000);
  setTimeout(() => net.createServer((c) => {
    let got = Buffer.alloc(0), n = 0;
    c.on('error', () => {});
    c.on('data', (chunk) => {
      got = Buffer.concat([got, chunk]);
      while (got.length >= 4 && got.length >= 4 + got.readUInt32BE(0)) {
        const message = JSON.parse(got.subarray(4, 4 + got.readUInt32BE(0)).toString());
        got = got.subarray(4 + got.readUInt32BE(0));
        if (message.status !== undefined) continue; /* the box's answers */
        fs.appendFileSync(`${record}/control.txt`, `${message.type} ${JSON.stringify(message.payload.value)}\n`);
        if (++n === 3) c.write(frame({ type: 'outlet', uid: 'h2', payload: { value: 'done' } }));
      }
    });
  }).listen(control), 2000);
}

net.createServer((box) => {
  let pending = Buffer.alloc(0);
  box.on('error', () => {});
  box.on('data', (chunk) => {
    pending = Buffer.concat([pending, chunk]);
    while (pending.length >= 4 && pending.length >= 4 + pending.readUInt32BE(0)) {
      const n = pending.readUInt32BE(0);
      const text = pending.subarray(4, 4 + n).toString();
      fs.appendFileSync(`${record}/frames.txt`, `${launch} ${pending.subarray(0, 4).toString('hex')} ${text}\n`);
      pending = pending.subarray(4 + n);
      const m = JSON.parse(text);
      if (m.type !== 'start') continue;
      if (process.env.FAKE_MODE === 'held') {
        held(box, m);
      } else if (launch === 1) {
        box.write(frame({ uid: 'x1', payload: {} }));
        box.write(frame({ type: 'processStatus', uid: 'x2', status: 74, payload: { description: { fake: 1 } } }));
        box.write(frame({ type: 'start', uid: m.uid, status: -1, payload: { error: { message: 'refused' } } }));
      } else if (launch === 2) {
        box.write(Buffer.from([0xff, 0xff, 0xff, 0xff, 0x7b]));
      } else {
        box.write(frame({ type: 'status', uid: 'x3', status: 74, payload: { description: { fake: 3 } } }));
      }
    }
  });
}).listen(socket);
setInterval(() => { if (process.ppid === 1) process.exit(0); }, 200);
