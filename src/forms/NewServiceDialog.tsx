// The product editor opened to add a service where no form has the
// accounts at hand (the time entry dialog).
import { ProductDialog } from '../inventory';
import { loadAccounts } from '../ledger';
import { useQuery } from '../ui';

export function NewServiceDialog({ onClose }: { onClose: (id?: number) => void }) {
  const accounts = useQuery(loadAccounts, []);
  if (accounts.status !== 'ok') return null;
  return <ProductDialog product={null} initialKind="service" accounts={accounts.data} categories={[]} onClose={(_message, id) => onClose(id)} />;
}
