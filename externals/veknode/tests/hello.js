// Outputs one of each kind, prints a line on each stream, asks for a
// dictionary that is not there, merges into and replaces one that is
// (d1, a dict box of the patcher), removes the script of another box,
// then asks for its state and ends.
const vek = require('veknode-api');
require('fs').rmSync('gone.js', { force: true });
vek.addHandler('dictionary', (d) => vek.post(`got ${JSON.stringify(d)}`));
const seq = [];
vek.addHandler('seq', (n) => { if (seq.push(n) === 3) vek.post(`seq ${seq.join(' ')}`); });
console.log('hello out');
console.error('hello err');
vek.outlet(1, 'x');
vek.outlet([[1, 2]]);
vek.outlet();
vek.getDict('nosuch').catch((e) => vek.post(`getDict ${e.code} ${e.details}`));
vek.setDict('d1', { a: 1 })
  .then(() => vek.setDict('d1', { b: 2 }, true))
  .then((c) => vek.post(`merged ${JSON.stringify(c)}`))
  .then(() => vek.setDict('d1', { c: 3 }))
  .then((c) => vek.post(`replaced ${JSON.stringify(c)}`));
setTimeout(() => vek.outlet('askrunning'), 500);
setTimeout(() => process.exit(0), 3000);
