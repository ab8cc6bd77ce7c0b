import { writeSeeds } from './fixture_seeds.mjs';

writeSeeds(process.argv[2], (name) => name.endsWith('.xlsx') || name.endsWith('.xlsm'));
