// A stand-in manager (which quits at once with FAKE_MODE "quits"): records its command line and every frame it gets
// (length bytes in hex, then the text) in $FAKE_RECORD, and answers the
// first launch's "start" with a frame without a type, a process status
// and a failure, the second launch's with a length past the bound, a
// later one's with a status.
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
      if (launch === 1) {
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
