// The transaction records as the back end's save_transaction reads them
// (camelCase keys): the ledger's own.
export type { ApplicationInput, SplitInput, TransactionInput } from '../ledger/types';
