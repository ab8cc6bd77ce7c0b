// Home: what needs doing and how the business is going, on one screen. The
// page is kept alive and loads again each time it is shown and after every
// action, keeping the old figures on screen until the new ones arrive.
import { useState } from 'react';
import { saveSetting, usePrefs } from '../companyData';
import { today } from '../format';
import { errorText } from '../shell';
import { loadAccounts, type AccountRow } from '../ledger';
import { ContactsSetup } from '../imports';
import { confirmProductCost, loadProducts, markNoMaterialCost, openingStockTransaction, ProductEditor, StartingQuantitiesDialog, turnOnInventory, type ProductRow } from '../inventory';
import { occurrenceActions } from '../recurring';
import { usePeopleWaitingForAccess } from '../sync';
import { PageStatus, PinButton, Toast, useQuery, type ToastAction } from '../ui';
import '../ui/screens.css';
import { attentionGroups, type HomeAction } from './attention';
import { AttentionCard } from './AttentionCard';
import { CashFlowCard } from './CashFlowCard';
import { BalanceCards, MonthCard, type HomeDrill } from './FigureCards';
import { headingDate } from './figures';
import { loadHome } from './loadHome';
import { checklistShown, setupState, toggleSkipped, type SetupStepId, type SetupTarget } from './setup';
import { SetupChecklist } from './SetupChecklist';
import './home.css';

export interface HomePageProps {
  onOpenBills: () => void;
  onOpenInvoices: () => void;
  onOpenBanking: () => void;
  onOpenPayrollTaxes: () => void;
  onRemind: (invoiceId: number) => void;
  onSetup: (target: SetupTarget) => void;
  onAddContact: (role: 'customer' | 'vendor') => void;
  onMoveIn: () => void;
  onOpenTransaction: (id: number) => void;
  onOpenRecurring: () => void;
  onOpenProducts: () => void;
  onOpenSnapshot: () => void;
  onOpenPeople: () => void;
  onOpenUnbilledTime: () => void;
  onDrill: (drill: HomeDrill) => void;
}

interface HomeToast {
  text: string;
  action?: ToastAction;
  error?: boolean;
}

interface ProductEditing {
  product: ProductRow;
  accounts: AccountRow[];
  categories: string[];
}


export function HomePage(props: HomePageProps) {
  const { prefs } = usePrefs();
  const basis = prefs.reportBasis;
  const [reload, setReload] = useState(0);
  const [toast, setToast] = useState<HomeToast | null>(null);
  const [hidden, setHidden] = useState(false);
  const [editing, setEditing] = useState<ProductEditing | null>(null);
  const [startingStock, setStartingStock] = useState(false);
  const [addingContacts, setAddingContacts] = useState(false);
  const state = useQuery(() => loadHome(basis), [reload, basis], true);
  const waiting = usePeopleWaitingForAccess();
  const refresh = () => setReload((n) => n + 1);
  const failed = (e: unknown) => setToast({ text: errorText(e), error: true });
  const recurring = occurrenceActions(props.onOpenTransaction, refresh, setToast);

  // A write, then the figures again; a failure is one error toast.
  const write = (work: () => Promise<unknown>) => void work().then(refresh, failed);

  const editProduct = async (id: number) => {
    const [products, accounts] = await Promise.all([loadProducts(), loadAccounts()]);
    const product = products.find((p) => p.id === id);
    if (!product) return;
    const categories = [...new Set(products.map((p) => p.category).filter((c): c is string => !!c))].sort((a, b) => a.localeCompare(b));
    setEditing({ product, accounts, categories });
  };

  const run = (action: HomeAction) => {
    switch (action.kind) {
      case 'bills': return props.onOpenBills();
      case 'invoices': return props.onOpenInvoices();
      case 'banking': return props.onOpenBanking();
      case 'payroll-taxes': return props.onOpenPayrollTaxes();
      case 'time-report': return props.onOpenUnbilledTime();
      case 'recurring': return props.onOpenRecurring();
      case 'products': return props.onOpenProducts();
      case 'snapshot': return props.onOpenSnapshot();
      case 'people': return props.onOpenPeople();
      case 'open-transaction': return props.onOpenTransaction(action.id);
      case 'remind': return props.onRemind(action.id);
      case 'create': return void recurring.create(action.row);
      case 'skip': return void recurring.skip(action.row);
      case 'edit-product': return void editProduct(action.id).catch(failed);
      case 'no-material-cost': return write(() => markNoMaterialCost(action.id));
      case 'cost-still-right': return write(() => confirmProductCost(action.id));
    }
  };

  const skip = (id: SetupStepId) => {
    if (!state.data) return;
    const skipped = toggleSkipped(setupState(state.data.settings).skipped, id);
    write(() => saveSetting('setup_skipped', JSON.stringify(skipped)));
  };

  // The contacts step opens its dialog here; every other step goes elsewhere.
  const go = (target: SetupTarget) => (target === 'contacts' ? setAddingContacts(true) : props.onSetup(target));

  const skipContacts = () => {
    setAddingContacts(false);
    write(() => saveSetting('setup_contacts_skipped', '1'));
  };

  const hide = () => {
    setHidden(true);
    void saveSetting('setup_hidden', '1').catch(failed);
  };

  const trackInventory = async () => {
    try {
      const added = await turnOnInventory();
      setToast({ text: `Inventory tracking is on${added.length > 0 ? ` (added ${added.join(' and ')})` : ''}.` });
      if ((await openingStockTransaction()) === null) setStartingStock(true);
      refresh();
    } catch (e) {
      failed(e);
    }
  };

  const data = state.data;
  return (
    <div className="home-page">
      <div className="page-header">
        <h1 className="page-title">Home</h1>
        <PinButton />
        <span className="muted">{headingDate(data?.today ?? today())}</span>
      </div>
      {toast && <Toast message={toast.text} action={toast.action} error={toast.error} onDismiss={() => setToast(null)} />}
      <PageStatus state={state} />
      {data && (
        <>
          {!hidden && checklistShown(data.steps, data.settings) && (
            <SetupChecklist
              steps={data.steps}
              onGo={go}
              onMoveIn={props.onMoveIn}
              onSkip={skip}
              onTrackInventory={() => void trackInventory()}
              onHide={hide}
            />
          )}
          <AttentionCard groups={attentionGroups(data, waiting)} run={run} />
          <BalanceCards data={data} onDrill={props.onDrill} />
          <MonthCard data={data} onDrill={props.onDrill} />
          <CashFlowCard rows={data.cashFlow} pastMonths={data.pastMonths} today={data.today} />
        </>
      )}
      {editing && (
        <ProductEditor
          product={editing.product}
          accounts={editing.accounts}
          categories={editing.categories}
          onClose={(message) => {
            setEditing(null);
            if (message) setToast({ text: message });
            refresh();
          }}
        />
      )}
      {addingContacts && (
        <ContactsSetup
          onClose={(message) => {
            setAddingContacts(false);
            if (message) setToast({ text: message });
            refresh();
          }}
          onAddOne={(role) => {
            setAddingContacts(false);
            props.onAddContact(role);
          }}
          onSkip={skipContacts}
        />
      )}
      {startingStock && (
        <StartingQuantitiesDialog
          onClose={(message) => {
            setStartingStock(false);
            if (message) setToast({ text: message });
            refresh();
          }}
        />
      )}
    </div>
  );
}
