// Words the guides take from the system they run on.
import { COMPUTER_WORD, KEY_STORE_WORD } from '../../format';

// "computer" (a Mac says "Mac"), as the screens say it.
export const COMPUTER = COMPUTER_WORD;
export const KEY_STORE = KEY_STORE_WORD;
