// The compound files among the fixtures: sound ones, one out of order, damaged ones.
import { writeSeeds } from './fixture_seeds.mjs';

writeSeeds(process.argv[2], (name) => name.endsWith('.xls'));
