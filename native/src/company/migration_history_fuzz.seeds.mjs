// Seed corpus of migration_history_fuzz: rows of a history table (see the
// target for the layout): a file with every script recorded, one with a
// changed script, one with an unknown version, and values of other types.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const folder = process.argv[2];
const row = (tag, version, checksum = Buffer.alloc(0)) => {
  const bytes = Buffer.alloc(9);
  bytes[0] = tag;
  bytes.writeBigInt64LE(BigInt(version), 1);
  return Buffer.concat([bytes, checksum]);
};
const realChecksum = (version) => row(63 << 2, version);
const all = [];
for (let version = 1; version <= 72; version += 1) all.push(realChecksum(version));
writeFileSync(join(folder, 'every-script'), Buffer.concat(all));
writeFileSync(join(folder, 'changed-script'), Buffer.concat([realChecksum(1), row(48 << 2, 2, Buffer.alloc(48, 7))]));
writeFileSync(join(folder, 'unknown-version'), row(0, 79));
writeFileSync(join(folder, 'other-types'), Buffer.concat([row(1, 3), row(2, 21), row(3, 0), row(5 << 2, -1, Buffer.from('abcde'))]));
