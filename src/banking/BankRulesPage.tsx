// The Bank rules page: the rules in the order they run, moved up and down,
// each opening the rule dialog.
import { useState } from 'react';
import { loadAccounts, loadPayees } from '../ledger';
import { errorText } from '../shell';
import { PageStatus, PinButton, Toast, useQuery } from '../ui';
import { RuleDialog } from './RuleDialog';
import { loadBankRules, moveBankRule, ruleSummary, type BankRule } from './rules';

export interface BankRulesPageProps {
  onBack: () => void;
}

const loadRulesPage = async () => {
  const [rules, accounts, payees] = await Promise.all([loadBankRules(), loadAccounts(), loadPayees()]);
  return { rules, accounts, payees };
};

export function BankRulesPage({ onBack }: BankRulesPageProps) {
  const [version, setVersion] = useState(0);
  const data = useQuery(loadRulesPage, [version], true);
  const [editing, setEditing] = useState<BankRule | 'new' | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const reload = () => setVersion((v) => v + 1);

  const move = async (id: number, delta: 1 | -1) => {
    setError(null);
    try {
      await moveBankRule(id, delta);
      reload();
    } catch (e) {
      setError(errorText(e));
    }
  };

  let body;
  if (data.status !== 'ok') body = <PageStatus state={data} />;
  else if (data.data.rules.length === 0)
    body = <p className="placeholder-line">No rules yet. Create one here, or use “Create rule” on a line in Banking → For review.</p>;
  else {
    const { rules, accounts, payees } = data.data;
    const nameOf = (list: readonly { id: number; name: string }[], id: number | null) => list.find((x) => x.id === id)?.name ?? '';
    body = (
      <table className="data-table rules-table">
        <thead>
          <tr>
            <th>Order</th>
            <th>Rule</th>
            <th>When</th>
            <th>Then</th>
            <th>Auto-add</th>
          </tr>
        </thead>
        <tbody>
          {rules.map((rule, k) => (
            <tr key={rule.id} className={`clickable${rule.is_active ? '' : ' inactive'}`} onClick={() => setEditing(rule)}>
              <td onClick={(e) => e.stopPropagation()}>
                <button type="button" className="icon-button" aria-label="Move up" title="Move up" disabled={k === 0} onClick={() => void move(rule.id, -1)}>↑</button>
                <button type="button" className="icon-button" aria-label="Move down" title="Move down" disabled={k === rules.length - 1} onClick={() => void move(rule.id, 1)}>↓</button>
              </td>
              <td>
                {rule.name}
                {!rule.is_active && <span className="tag">Inactive</span>}
                {rule.account_id !== null && <div className="muted">{`${nameOf(accounts, rule.account_id)} only`}</div>}
              </td>
              <td>{ruleSummary(rule)}</td>
              <td>{[nameOf(payees, rule.payee_id), nameOf(accounts, rule.category_id)].filter((x) => x).join(' · ')}</td>
              <td>{rule.auto_add ? 'Yes' : 'No'}</td>
            </tr>
          ))}
        </tbody>
      </table>
    );
  }

  return (
    <div className="bank-rules-page">
      <button type="button" className="link-button back-link" onClick={onBack}>← Banking</button>
      <div className="page-header">
        <h1 className="page-title">Bank rules</h1>
        <PinButton />
        <span className="spacer" />
        <button type="button" className="primary" onClick={() => setEditing('new')}>New rule</button>
      </div>
      <p className="intro">Rules fill in the payee and category for imported lines. They run top to bottom; the first match wins.</p>
      {error && <p className="form-error" role="alert">{error}</p>}
      {body}
      {editing && data.status === 'ok' && (
        <RuleDialog
          rule={editing === 'new' ? null : editing}
          accounts={data.data.accounts}
          payees={data.data.payees}
          onClose={(text) => {
            setEditing(null);
            if (text) {
              setMessage(text);
              reload();
            }
          }}
        />
      )}
      {message && <Toast message={message} onDismiss={() => setMessage(null)} />}
    </div>
  );
}
