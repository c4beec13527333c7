// The page calls and what each gives: "r NAME pass" out of the box, or
// "r NAME FAIL what it gave".
function text(v) { return v === undefined ? 'undefined' : JSON.stringify(v); }
const queries = [
  ['getDict-nosuch', () => VekAPI.getDict('nosuch'), 'reject', '"unknown dictionary nosuch"'],
  ['setDict-d', () => VekAPI.setDict('d', {b: 2}), 'resolve', '{"b":2}'],
  ['getDict-after', () => VekAPI.getDict('d'), 'resolve', '{"b":2}'],
  ['setDict-number', () => VekAPI.setDict('d', 5), 'reject', '"setDict: bad arguments, needs name and dictionary value"'],
  ['setDict-nosuch', () => VekAPI.setDict('nosuch', {}), 'reject', '"unknown dictionary nosuch"'],
  ['updateDict', () => VekAPI.updateDict('d', 'b', 3), 'reject', '"updateDict not supported yet!"'],
  ['outlet-none', () => VekAPI.outlet(), 'reject', 'null'],
  ['outlet', () => VekAPI.outlet(1, 'x'), 'resolve', 'null'],
  ['outletBang', () => VekAPI.outletBang(), 'resolve', 'null'],
  ['post', () => VekAPI.post('a%d'), 'resolve', 'null'],
  ['post-two', () => VekAPI.post('s', 3), 'resolve', 'null'],
  ['error', () => VekAPI.error('it broke'), 'resolve', 'null'],
  ['warn', () => VekAPI.warn('take care'), 'resolve', 'null'],
  ['no-request', () => sendQuery('', false, []), 'reject', 'null'],
];
const throwing = [
  ['addHandler', () => VekAPI.addHandler('x'), 'bad arguments for addHandler call'],
  ['addHandlers', () => VekAPI.addHandlers(3), 'bad argument for addHandlers call'],
  ['removeHandler', () => VekAPI.removeHandler('x', 2), 'bad arguments for removeHandler call'],
  ['removeHandlers', () => VekAPI.removeHandlers(5), 'bad argument for removeHandlers call'],
  ['sendQuery', () => VekAPI.sendQuery(), 'sendQuery: unexpected argument'],
];
function report(prefix, name, ok, got) {
  return ok ? VekAPI.outlet('r', prefix + name, 'pass') : VekAPI.outlet('r', prefix + name, 'FAIL', got);
}
async function runCases(prefix, first) {
  for (const [name, call, how, want] of first.concat(queries)) {
    let got;
    try { got = 'resolve ' + text(await call()); } catch (e) { got = 'reject ' + text(e); }
    await report(prefix, name, got === how + ' ' + want, got);
  }
  for (const [name, call, want] of throwing) {
    let got = 'no error';
    try { call(); } catch (e) { got = e instanceof Error ? e.message : text(e); }
    await report(prefix, name, got === want, got);
  }
  const api = window.VekAPI;
  window.VekAPI = 5;
  await report(prefix, 'assign', window.VekAPI === api, typeof window.VekAPI);
  api.MESSAGE_TYPES.BANG = 'x';
  await report(prefix, 'constants', api.MESSAGE_TYPES.BANG === 'bang' && api.POST_LEVELS.WARN === 'warn'
    && Object.keys(api.MESSAGE_TYPES).join() === 'ALL,BANG,DICT,NUMBER,LIST', text(api.MESSAGE_TYPES));
  await VekAPI.outlet('done', prefix);
}
// every frame's handlers: "heard FRAME NAME values..."
function listen(frame) {
  function heard(name) {
    return function () {
      const values = Array.from(arguments).map(v => typeof v === 'object' ? 'obj:' + Object.entries(v).map(e => e.join('=')).join(',') : v);
      VekAPI.outlet.apply(null, ['heard', frame, name].concat(values));
    };
  }
  const foo = heard('foo');
  VekAPI.addHandler('foo', foo);
  VekAPI.addHandler('foo', foo);
  VekAPI.addHandlers({bar: heard('bar'), skipped: 3});
  VekAPI.addHandler('dictionary', heard('dictionary'));
  const gone = heard('gone');
  VekAPI.addHandler('gone', gone);
  VekAPI.addHandler('gone', heard('gone-kept'));
  VekAPI.removeHandler('gone', gone);
  VekAPI.addHandler('gone2', heard('gone2'));
  VekAPI.removeHandlers('gone2');
}
