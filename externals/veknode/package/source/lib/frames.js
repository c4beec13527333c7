'use strict';
// Frames of the bridge: 4 big-endian length bytes, then JSON text.
const MAX_FRAME = 64 * 1024 * 1024;

function encode(message) {
  const body = Buffer.from(JSON.stringify(message), 'utf8');
  const head = Buffer.alloc(4);
  head.writeUInt32BE(body.length, 0);
  return Buffer.concat([head, body]);
}

// Calls onMessage for each whole frame; onBad once for a length past the bound.
function reader(onMessage, onBad) {
  let pending = Buffer.alloc(0);
  return (chunk) => {
    pending = pending.length ? Buffer.concat([pending, chunk]) : chunk;
    while (pending.length >= 4) {
      const n = pending.readUInt32BE(0);
      if (n > MAX_FRAME) {
        pending = Buffer.alloc(0);
        onBad();
        return;
      }
      if (pending.length < 4 + n) return;
      const text = pending.subarray(4, 4 + n).toString('utf8');
      pending = pending.subarray(4 + n);
      let message;
      try { message = JSON.parse(text); } catch (e) { continue; }
      if (message && typeof message === 'object') onMessage(message);
    }
  };
}

module.exports = { encode, reader, MAX_FRAME };
