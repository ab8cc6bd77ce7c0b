// Our ML-KEM-768 and hybrid seals (native/src/ml_kem, native/src/keys) checked
// against independent implementations: the noble libraries' ML-KEM-768,
// X25519, HKDF and XChaCha20-Poly1305. The native side answers through the
// native test programs' exchange mode (native/src/testing/seal_exchange.hpp),
// through the program of process tests, which every plain build of `make test`
// compiles, so it must be built first.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { xchacha20poly1305 } from '@noble/ciphers/chacha.js';
import { x25519 } from '@noble/curves/ed25519.js';
import { hkdf } from '@noble/hashes/hkdf.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { randomBytes } from '@noble/hashes/utils.js';
import { ml_kem768 } from '@noble/post-quantum/ml-kem.js';
import { beforeAll, describe, expect, it } from 'vitest';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const PROGRAM = join(ROOT, process.env.WENDROSIL_BUILD ?? 'build', 'wendrosil_process_tests');

// The seal's fixed label: sealing and opening must agree on it byte for byte.
const SEAL_LABEL = new TextEncoder().encode('Wendrosil seal v2: X25519 and ML-KEM-768 keys');
const HYBRID_MARKER = Uint8Array.of(0x57, 0x44, 0x52, 0x02); // "WDR", version 2

const hex = (bytes: Uint8Array) => Buffer.from(bytes).toString('hex');
const fromHex = (text: string) => new Uint8Array(Buffer.from(text, 'hex'));
const base64 = (bytes: Uint8Array) => Buffer.from(bytes).toString('base64');

function concat(...parts: Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

// Known, varied bytes: a failure can be replayed.
function seedBytes(label: string, length = 32): Uint8Array {
  return sha256(new TextEncoder().encode(label)).subarray(0, length);
}

function hybridSealKey(x25519Shared: Uint8Array, mlKemShared: Uint8Array, ephemeralPublic: Uint8Array,
  recipientPublic: Uint8Array, ciphertext: Uint8Array, encapsulationKey: Uint8Array): Uint8Array {
  const info = concat(SEAL_LABEL, ephemeralPublic, recipientPublic, ciphertext, encapsulationKey);
  return hkdf(sha256, concat(mlKemShared, x25519Shared), new Uint8Array(32), info, 32);
}

function sealHybrid(recipientPublic: Uint8Array, encapsulationKey: Uint8Array, secret: Uint8Array): Uint8Array {
  const ephemeral = randomBytes(32);
  const ephemeralPublic = x25519.getPublicKey(ephemeral);
  const x25519Shared = x25519.getSharedSecret(ephemeral, recipientPublic);
  const { cipherText, sharedSecret } = ml_kem768.encapsulate(encapsulationKey);
  const key = hybridSealKey(x25519Shared, sharedSecret, ephemeralPublic, recipientPublic, cipherText, encapsulationKey);
  const nonce = randomBytes(24);
  return concat(HYBRID_MARKER, ephemeralPublic, cipherText, nonce, xchacha20poly1305(key, nonce).encrypt(secret));
}

function openHybrid(x25519Secret: Uint8Array, decapsulationKey: Uint8Array, sealed: Uint8Array): Uint8Array {
  expect(sealed.subarray(0, 4)).toEqual(HYBRID_MARKER);
  const ephemeralPublic = sealed.subarray(4, 36);
  const ciphertext = sealed.subarray(36, 1124);
  const key = hybridSealKey(x25519.getSharedSecret(x25519Secret, ephemeralPublic),
    ml_kem768.decapsulate(ciphertext, decapsulationKey), ephemeralPublic, x25519.getPublicKey(x25519Secret),
    ciphertext, decapsulationKey.subarray(1152, 2336));
  return xchacha20poly1305(key, sealed.subarray(1124, 1148)).decrypt(sealed.subarray(1148));
}

type Answer = {
  keyPairs: { encapsulationKey: string; decapsulationKey: string; ciphertext: string; sharedSecret: string }[];
  decapsulations: { sharedSecret: string | null }[];
  openings: { secret: string | null }[];
  seals: { sealed?: string; error?: string }[];
  sealKeys: { key: string }[];
};

function askNativeSide(request: object): Answer {
  if (!existsSync(PROGRAM)) {
    throw new Error(`${PROGRAM} is missing: build the native tests first (ninja -C build wendrosil_process_tests).`);
  }
  const run = spawnSync(PROGRAM, ['--seal-exchange'], {
    input: JSON.stringify(request), encoding: 'utf8', maxBuffer: 64 * 1024 * 1024,
  });
  if (run.status !== 0) throw new Error(`the native side failed: ${run.stderr}`);
  return JSON.parse(run.stdout) as Answer;
}

// Seeds of the ML-KEM key pairs: varied ones and the two extremes.
const seeds = [
  ...Array.from({ length: 6 }, (_, i) => ({ d: seedBytes(`d${i}`), z: seedBytes(`z${i}`), m: seedBytes(`m${i}`) })),
  { d: new Uint8Array(32), z: new Uint8Array(32), m: new Uint8Array(32) },
  { d: new Uint8Array(32).fill(255), z: new Uint8Array(32).fill(255), m: new Uint8Array(32).fill(255) },
];

// People the seals are made for, with noble's keys.
const recipients = Array.from({ length: 3 }, (_, i) => {
  const x25519Secret = seedBytes(`x25519 ${i}`);
  const { publicKey, secretKey } = ml_kem768.keygen(concat(seedBytes(`kem d ${i}`), seedBytes(`kem z ${i}`)));
  return { x25519Secret, x25519Public: x25519.getPublicKey(x25519Secret), encapsulationKey: publicKey, decapsulationKey: secretKey };
});
const secrets = recipients.map((_, i) => seedBytes(`secret ${i}`));

// Ciphertexts noble made, one of them tampered with (implicit rejection).
const nobleEncapsulations = recipients.map((recipient) => ml_kem768.encapsulate(recipient.encapsulationKey));
const tampered = Uint8Array.from(nobleEncapsulations[0].cipherText);
tampered[100] ^= 0x10;

const nobleSeals = recipients.map((recipient, i) =>
  sealHybrid(recipient.x25519Public, recipient.encapsulationKey, secrets[i]));

const sealKeyInputs = recipients.map((recipient, i) => ({
  x25519Shared: seedBytes(`x shared ${i}`), mlKemShared: seedBytes(`kem shared ${i}`),
  ephemeralPublic: seedBytes(`ephemeral ${i}`), recipientPublic: recipient.x25519Public,
  ciphertext: nobleEncapsulations[i].cipherText, encapsulationKey: recipient.encapsulationKey,
}));

describe('ML-KEM-768 and hybrid seals against the noble libraries', () => {
  let answer: Answer;
  beforeAll(() => {
    answer = askNativeSide({
      keyPairs: seeds.map(({ d, z, m }) => ({ d: hex(d), z: hex(z), m: hex(m) })),
      decapsulations: [
        ...recipients.map((recipient, i) => ({
          decapsulationKey: hex(recipient.decapsulationKey), ciphertext: hex(nobleEncapsulations[i].cipherText),
        })),
        { decapsulationKey: hex(recipients[0].decapsulationKey), ciphertext: hex(tampered) },
      ],
      openings: recipients.map((recipient, i) => ({
        x25519: hex(recipient.x25519Secret), pq: hex(recipient.decapsulationKey), sealed: hex(nobleSeals[i]),
      })),
      seals: recipients.map((recipient, i) => ({
        publicKey: base64(recipient.x25519Public), pqPublicKey: base64(recipient.encapsulationKey), secret: hex(secrets[i]),
      })),
      sealKeys: sealKeyInputs.map((input) => Object.fromEntries(
        Object.entries(input).map(([name, bytes]) => [name, hex(bytes)]))),
    });
  });

  it('makes the same keys, ciphertexts and shared secrets from the same seeds', () => {
    expect(answer.keyPairs).toHaveLength(seeds.length);
    seeds.forEach(({ d, z, m }, i) => {
      const { publicKey, secretKey } = ml_kem768.keygen(concat(d, z));
      const { cipherText, sharedSecret } = ml_kem768.encapsulate(publicKey, m);
      expect(answer.keyPairs[i]).toEqual({
        encapsulationKey: hex(publicKey), decapsulationKey: hex(secretKey),
        ciphertext: hex(cipherText), sharedSecret: hex(sharedSecret),
      });
    });
  });

  it("decapsulates the other side's ciphertexts to the same secrets, a rejected one included", () => {
    // noble opens the ciphertexts our side made to our keys...
    for (const pair of answer.keyPairs) {
      expect(hex(ml_kem768.decapsulate(fromHex(pair.ciphertext), fromHex(pair.decapsulationKey))))
        .toBe(pair.sharedSecret);
    }
    // ...and our side opens noble's.
    const expected = [
      ...nobleEncapsulations.map(({ sharedSecret }) => hex(sharedSecret)),
      hex(ml_kem768.decapsulate(tampered, recipients[0].decapsulationKey)),
    ];
    expect(answer.decapsulations.map(({ sharedSecret }) => sharedSecret)).toEqual(expected);
    expect(expected[3]).not.toBe(expected[0]);
  });

  it('opens hybrid seals made by noble, and noble opens the ones our side made', () => {
    expect(answer.openings.map(({ secret }) => secret)).toEqual(secrets.map(hex));
    answer.seals.forEach((seal, i) => {
      expect(seal.error).toBeUndefined();
      const sealed = fromHex(seal.sealed ?? '');
      expect(sealed).toHaveLength(1196);
      expect(hex(openHybrid(recipients[i].x25519Secret, recipients[i].decapsulationKey, sealed))).toBe(hex(secrets[i]));
    });
  });

  it('derives the same seal key from the same exchange', () => {
    expect(answer.sealKeys.map(({ key }) => key)).toEqual(sealKeyInputs.map((input) => hex(hybridSealKey(
      input.x25519Shared, input.mlKemShared, input.ephemeralPublic, input.recipientPublic, input.ciphertext,
      input.encapsulationKey))));
  });
});
