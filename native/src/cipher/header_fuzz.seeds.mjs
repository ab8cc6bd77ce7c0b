// Seed corpus of header_fuzz: byte 0 even, then two lock-box slots' text split
// by a 0xFF byte (the harness frames them); byte 0 odd, then raw header bytes.
import { createHash } from 'node:crypto';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const folder = process.argv[2];
const unlock = (generation, extra = {}) => JSON.stringify({
  generation,
  unlock: {
    key_id: 'k-1f2e', check: 'Y2hlY2s=',
    holders: [{ kind: 'password', label: null, salt: 'c2FsdA==', wrapped: 'd3JhcHBlZA==' }, { kind: 'recovery', salt: 'cw==', wrapped: 'dw==' }],
    ...extra,
  },
});
const framed = (...slots) => Buffer.concat([Buffer.from([0]), Buffer.from(slots.join('\xff'), 'latin1')]);
writeFileSync(join(folder, 'one-slot'), framed(unlock(1)));
writeFileSync(join(folder, 'two-slots'), framed(unlock(3), unlock(4, { sync: 'c-77' })));
writeFileSync(join(folder, 'repeated-key'), framed('{"generation":1,"generation":2,"unlock":{"key_id":"a","check":"b"}}'));

// A whole header as the program writes it, given raw.
const header = Buffer.alloc(4096);
header.write('Wendrosil company file\n', 0, 'latin1');
const text = unlock(2);
header.write(`${text}\n${createHash('sha256').update(text).digest('hex')}`, 64, 'latin1');
writeFileSync(join(folder, 'raw-header'), Buffer.concat([Buffer.from([1]), header]));
