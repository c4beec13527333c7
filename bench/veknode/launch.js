// Manager launch to "connected" (its socket takes a connection) against
// `node -e 0` run to its end, in the same run; medians of 15 of each.
//   node launch.js MANAGER_SCRIPT
const net = require('net');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');

const manager = process.argv[2];
const ms = (a) => Number(process.hrtime.bigint() - a) / 1e6;
const median = (l) => [...l].sort((a, b) => a - b)[Math.floor(l.length / 2)].toFixed(1);
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'n4v-bench-'));

function bare() {
  return new Promise((resolve) => {
    const t0 = process.hrtime.bigint();
    spawn(process.execPath, ['-e', '0']).on('exit', () => resolve(ms(t0)));
  });
}

function launch(i) {
  return new Promise((resolve) => {
    const sock = path.join(dir, `m${i}_pm`);
    const t0 = process.hrtime.bigint();
    const child = spawn(process.execPath, [manager, '--socket', sock, '--appdir', dir, '--ppid',
      String(process.pid), '--vekenv', 'vek'], { stdio: 'ignore' });
    const attempt = () => {
      const c = net.connect(sock);
      c.on('connect', () => { const t = ms(t0); c.destroy(); child.kill(); resolve(t); });
      c.on('error', () => setTimeout(attempt, 1));
    };
    attempt();
  });
}

(async () => {
  const a = [], b = [];
  for (let i = 0; i < 15; i++) { a.push(await launch(i)); b.push(await bare()); }
  console.log(`bench: manager launch to connected ${median(a)} ms, node -e 0 ${median(b)} ms (node ${process.version})`);
  fs.rmSync(dir, { recursive: true, force: true });
})();
