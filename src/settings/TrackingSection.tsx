import { useEffect, useState } from 'react';
import { loadSettings, saveSetting } from '../companyData';
import {
  addOption,
  deleteCategory,
  deleteOption,
  loadTracking,
  setCategoryName,
  updateOption,
  type TrackingCategory,
} from '../ledger';
import { errorText } from '../shell';
import { HelpDot, Switch, useQuery } from '../ui';

// Tracking: whether costs can be billed to customers, and the two tracking
// categories with their options.
export function TrackingSection({ onSaved }: { onSaved: (phrase: string) => void }) {
  const [reload, setReload] = useState(0);
  const state = useQuery(loadTracking, [reload], true);
  const [billable, setBillable] = useState<boolean | null>(null);
  const [billableError, setBillableError] = useState<string | null>(null);

  useEffect(() => {
    void loadSettings().then((settings) => setBillable(settings.billable_costs === '1'), () => setBillable(false));
  }, []);

  const changeBillable = async (on: boolean) => {
    setBillable(on);
    setBillableError(null);
    try {
      await saveSetting('billable_costs', on ? '1' : null);
      onSaved(on ? 'billable costs on' : 'billable costs off');
    } catch (e) {
      setBillable(!on);
      setBillableError(errorText(e));
    }
  };

  const changed = (phrase: string) => {
    setReload((n) => n + 1);
    onSaved(phrase);
  };

  return (
    <div className="tracking-section">
      <p>
        Tracking categories tag transaction lines so you can see the Profit &amp; Loss by location, department or anything
        else you track. Projects live under Sales → Projects.{' '}
        <HelpDot guide="tracking">How this works</HelpDot>
      </p>
      <section className="screen-card">
        <label className="check">
          <Switch label="Billable costs" checked={billable ?? false} disabled={billable === null} onChange={(on) => void changeBillable(on)} />
          Billable costs
        </label>
        <p className="hint">Lets expense and bill lines be billed to a customer. Lines tagged with a project can be billable either way.</p>
        {billableError && <p className="form-error">{billableError}</p>}
      </section>
      {([1, 2] as const).map((position) => (
        <CategoryGroup
          key={position}
          position={position}
          category={state.data?.find((c) => c.position === position) ?? null}
          onChanged={changed}
        />
      ))}
    </div>
  );
}

function CategoryGroup({ position, category, onChanged }: { position: 1 | 2; category: TrackingCategory | null; onChanged: (phrase: string) => void }) {
  const [name, setName] = useState(category?.name ?? '');
  const [option, setOption] = useState('');
  const [error, setError] = useState<string | null>(null);
  useEffect(() => setName(category?.name ?? ''), [category?.name]);

  const act = async (action: () => Promise<unknown>, phrase: string) => {
    setError(null);
    try {
      await action();
      onChanged(phrase);
    } catch (e) {
      setError(errorText(e));
    }
  };
  const trimmed = name.trim();
  return (
    <section className="screen-card tracking-group" aria-label={position === 1 ? 'First category' : 'Second category'}>
      <h3>{position === 1 ? 'First category' : 'Second category'}</h3>
      <div className="field-row">
        <label className="field">
          <span>Name</span>
          <input placeholder={position === 1 ? 'e.g. Location' : 'e.g. Department'} value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <div className="form-actions">
          <button
            type="button"
            className="secondary"
            disabled={trimmed === '' || trimmed === category?.name}
            onClick={() => void act(() => setCategoryName(position, name), `the ${trimmed} category`)}
          >
            {category ? 'Rename' : 'Add category'}
          </button>
          {category && (
            <button type="button" className="secondary" onClick={() => void act(() => deleteCategory(category.id), `removed ${category.name}`)}>
              Remove
            </button>
          )}
        </div>
      </div>
      {category && (
        <>
          {category.options.length > 0 && (
            <table className="tracking-options">
              <tbody>
                {category.options.map((o) => (
                  <tr key={o.id}>
                    <td>
                      {o.name}
                      {!o.is_active && <span className="badge tag">Off</span>}
                    </td>
                    <td className="num">
                      <button type="button" className="link-button" onClick={() => void act(() => updateOption(o.id, o.name, !o.is_active), o.name)}>
                        {o.is_active ? 'Turn off' : 'Turn on'}
                      </button>{' '}
                      <button type="button" className="link-button" onClick={() => void act(() => deleteOption(o.id), `deleted ${o.name}`)}>
                        Delete
                      </button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          <form
            className="field-row"
            onSubmit={(e) => {
              e.preventDefault();
              const added = option.trim();
              void act(async () => {
                await addOption(category.id, option);
                setOption('');
              }, added);
            }}
          >
            <label className="field">
              <span>{`New ${category.name.toLowerCase()}`}</span>
              <input placeholder="e.g. Downtown store" value={option} onChange={(e) => setOption(e.target.value)} />
            </label>
            <div className="form-actions">
              <button type="submit" className="secondary">
                Add
              </button>
            </div>
          </form>
        </>
      )}
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
