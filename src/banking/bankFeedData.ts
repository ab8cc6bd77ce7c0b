// What the bank downloads dialog and the sync control read: the company's
// bank logins as this file keeps them, the account server's view of them,
// and the accounts of the books they can go to.
import { accountStatusOrSignedOut, companyRef, serverRequest } from '../account';
import { loadSettings } from '../companyData';
import { isBankOrCard, listBankConnections, loadAccounts, loadBankFeeds, saveBankFeedConnection, type AccountRow, type BankFeed, type BankFeedAccount, type ProcessorRun, type ServerConnection } from '../ledger';
import { errorText } from '../shell';

// The payment processor's downloads, given by the screens that know about
// it, so Sync and Download now bring its activity with the banks'.
export interface ProcessorSync {
  load: () => Promise<{ connected: boolean; syncedAt: string | null }>;
  download: () => Promise<ProcessorRun>;
}

export interface FeedsView {
  signedIn: boolean;
  twoStep: boolean;
  feeds: BankFeed[];
  feedAccounts: BankFeedAccount[];
  // The server's list, for reconnecting and balances; null when it couldn't be read.
  server: ServerConnection[] | null;
  serverError: string | null;
  accounts: AccountRow[];
  booksStart: string | null;
  processorConnected: boolean;
}

async function twoStepOn(): Promise<boolean> {
  const me = await serverRequest<{ user?: { two_factor?: boolean } }>('GET', '/api/me');
  return me?.user?.two_factor === true;
}

// Signed in, the server's logins are stored first (names refreshed, new
// bank accounts added), so the list below shows them.
export async function loadFeedsView(processor: ProcessorSync | null): Promise<FeedsView> {
  const status = await accountStatusOrSignedOut();
  let server: ServerConnection[] | null = null;
  let serverError: string | null = null;
  let twoStep = false;
  if (status.signed_in) {
    try {
      twoStep = await twoStepOn();
      server = await listBankConnections(await companyRef());
      for (const connection of server) await saveBankFeedConnection(connection);
    } catch (e) {
      serverError = errorText(e);
    }
  }
  const [{ feeds, feedAccounts }, accounts, settings, processorState] = await Promise.all([
    loadBankFeeds(),
    loadAccounts(),
    loadSettings(),
    processor ? processor.load().catch(() => ({ connected: false })) : { connected: false },
  ]);
  return {
    signedIn: status.signed_in,
    twoStep,
    feeds,
    feedAccounts,
    server,
    serverError,
    accounts: accounts.filter((a) => isBankOrCard(a)),
    booksStart: settings.books_start || null,
    processorConnected: processorState.connected,
  };
}

export const isLinked = (feed: BankFeed, feedAccounts: readonly BankFeedAccount[]) =>
  feedAccounts.some((a) => a.connection_id === feed.connection_id && a.account_id !== null);

// "A", "A and B", "A, B and C".
export function namesText(names: readonly string[]): string {
  if (names.length <= 1) return names.join('');
  return `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}`;
}
