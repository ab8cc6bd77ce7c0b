// Banking's pages: the bank feed with its review, the bank rules and
// reconciling.
import { BankingPage, BankRulesPage, ReconcilePage } from '../../banking';
import { AccountListImport, categoryAccountsFromBankLines } from '../../imports';
import { payrollTaxFacts } from '../../payroll';
import { StripeSync, stripeDownloads } from '../../sales';
import { openReconcile } from './navState';
import type { PageTable } from './pageTypes';

export const BANKING_PAGES: PageTable = {
  banking: ({ state, frame }) => (
    <BankingPage
      place={state.bankingPlace}
      startHint={state.startHint}
      onPlace={(place) => frame.update((s) => ({ ...s, bankingPlace: place }))}
      onOpenTransaction={frame.openTransaction}
      onReconcile={(accountId) => frame.update((s) => openReconcile(s, accountId))}
      onOpenRegister={(accountId) => frame.openRegister(accountId, undefined, 'banking')}
      onRecordCredit={(accountId) => frame.openForm('card_credit', { accountId, returnTo: 'banking' })}
      onOpenRules={() => frame.navigateTo('bank-rules')}
      renderSync={(done, feedsVersion) => <StripeSync onDone={done} feedsVersion={feedsVersion} />}
      processor={stripeDownloads}
      payrollTaxes={payrollTaxFacts}
      addCategories={(lines, intro, onClose) => <AccountListImport planned={categoryAccountsFromBankLines(lines)} intro={intro} onClose={onClose} />}
    />
  ),
  'bank-rules': ({ frame }) => <BankRulesPage onBack={() => frame.navigateTo('banking')} />,
  reconcile: ({ state, frame }) => (
    <ReconcilePage
      accountId={state.reconcileAccountId}
      onAccountChange={(accountId) => frame.update((s) => ({ ...s, reconcileAccountId: accountId }))}
      onBack={() => frame.navigateTo('banking')}
      onOpenTransaction={frame.openTransaction}
    />
  ),
};
