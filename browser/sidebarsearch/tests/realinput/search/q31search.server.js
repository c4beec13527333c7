// The tests' own search server: notes its arguments, serves on the
// loopback address only to requests with the run's token, reports its
// port, then moves to a second port and reports that. A search answers
// the names holding the text asked for.
const vek = require('veknode-api');
const http = require('http');
const fs = require('fs');
const args = process.argv.slice(2);
fs.writeFileSync('args.json', JSON.stringify(args));
const token = args[4];
const names = ['cycle~', 'metro', 'recycle', 'counter'];
function serve(then) {
  const server = http.createServer((req, res) => {
    res.setHeader('Access-Control-Allow-Origin', '*');
    const url = new URL(req.url, 'http://127.0.0.1');
    res.statusCode = token && url.searchParams.get('token') === token ? 200 : 403;
    const q = url.searchParams.get('q');
    if (res.statusCode === 200 && url.pathname === '/search' && q)
      res.end(JSON.stringify(names.filter((n) => n.includes(q))));
    else
      res.end();
  });
  server.listen(0, '127.0.0.1', () => then(server.address().port));
}
serve((first) => {
  vek.outlet('port', first);
  setTimeout(() => serve((second) => {
    fs.writeFileSync('port.txt', String(second));
    vek.outlet('port', second);
  }), 4000);
});
