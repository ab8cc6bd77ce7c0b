// Every generated fixture: each kind of workbook, and text that is none.
import { writeSeeds } from './fixture_seeds.mjs';

writeSeeds(process.argv[2]);
