import { useCallback, useEffect, useId, useRef, useState } from 'react';
import { AccountForm, accountStatusOrSignedOut } from '../account';
import { openCompanyFile, reloadPage } from '../companyData';
import { fileSizeText } from '../format';
import { errorText } from '../shell';
import { COMPUTER_WORD, Dialog, FormError, guardNavigation } from '../ui';
import { acceptInvitation, openShared, sharedCompanies, type Joined, type SharedCompany } from './commands';
import { useAccountKeyStep } from './useAccountKeyStep';
import './sync.css';

export interface OpenSharedDialogProps {
  onClose: () => void;
  // Opened to enter an invitation code: the code comes first, and the list
  // only once the code has been taken.
  joining?: boolean;
}

// Opens a company shared on the account, downloading this computer's own
// copy, or joins one with an invitation code.
export function OpenSharedDialog({ onClose, joining = false }: OpenSharedDialogProps) {
  const [signedIn, setSignedIn] = useState<boolean | null>(null);
  const [list, setList] = useState<SharedCompany[] | null>(null);
  const [looking, setLooking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [opening, setOpening] = useState<string | null>(null);
  const [code, setCode] = useState('');
  const [joiningNow, setJoiningNow] = useState(false);
  const [joined, setJoined] = useState<Joined | null>(null);
  const keyStep = useAccountKeyStep(signedIn === true);

  const loadList = useCallback(async () => {
    setLooking(true);
    try {
      setList(await sharedCompanies());
    } catch (e) {
      setError(errorText(e));
    } finally {
      setLooking(false);
    }
  }, []);

  useEffect(() => {
    let live = true;
    void accountStatusOrSignedOut().then((status) => {
      if (!live) return;
      setSignedIn(status.signed_in);
      if (status.signed_in) void loadList();
    });
    return () => {
      live = false;
    };
  }, [loadList]);

  const running = opening !== null || joiningNow;

  const open = (company: SharedCompany) =>
    guardNavigation(() => {
      void (async () => {
        setError(null);
        setOpening(company.company_ref);
        try {
          await keyStep.ensure();
          const path = await openShared(company.company_ref);
          await openCompanyFile(path);
          reloadPage();
        } catch (e) {
          setError(errorText(e));
          setOpening(null);
        }
      })();
    });

  const join = async () => {
    setError(null);
    setJoiningNow(true);
    try {
      await keyStep.ensure();
      setJoined(await acceptInvitation(code));
      setCode('');
      await loadList();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setJoiningNow(false);
    }
  };

  const title = joining ? 'Join with an invitation code' : 'Open a shared company';
  const showList = list !== null && list.length > 0 && (!joining || joined !== null);
  const codeForm = signedIn === true && (
    <CodeForm
      joining={joining}
      code={code}
      onCode={setCode}
      busy={joiningNow}
      disabled={running || !keyStep.ready}
      onJoin={() => void join()}
    />
  );
  return (
    <Dialog open onClose={onClose} className="dialog open-shared-dialog" saved={code.trim() === ''}>
      <h2 className="dialog-title">{title}</h2>
      {signedIn === false && (
        <>
          <p>
            Sign in to your Wendrosil account first, with the email address the invitation was sent to (or create an account with it).
          </p>
          <AccountForm
            compact
            onSignedIn={(status) => {
              if (!status.signed_in) return;
              setSignedIn(true);
              void loadList();
            }}
          />
        </>
      )}
      {signedIn === true && (
        <>
          {!joining && <p className="muted">Companies shared on your Wendrosil account. Opening one downloads its own copy to this {COMPUTER_WORD}.</p>}
          {keyStep.fields}
          <FormError text={error} />
          {looking && <p className="muted">Looking…</p>}
          {!looking && list !== null && list.length === 0 && !joining && (
            <p className="muted">
              None yet. On the {COMPUTER_WORD} that has the company, open Settings → People and choose “Share this company”; or, if you were
              invited, enter the code from the email below.
            </p>
          )}
          {joined && <JoinedNote joined={joined} />}
          {showList && (
            <ul className="shared-companies">
              {list.map((company) => (
                <li key={company.company_ref} className="shared-company">
                  <span>
                    <strong>{company.name ?? 'Company'}</strong>
                    <span className="muted">{companyNote(company)}</span>
                  </span>
                  <button
                    type="button"
                    className="secondary"
                    disabled={!company.ready || running || !keyStep.ready}
                    onClick={() => open(company)}
                  >
                    {opening === company.company_ref ? 'Downloading…' : 'Open'}
                  </button>
                </li>
              ))}
            </ul>
          )}
          {!joined && codeForm}
        </>
      )}
      <div className="dialog-buttons">
        <button type="button" className="secondary" data-dismiss onClick={onClose}>
          Close
        </button>
        {joining && signedIn === true && !joined && (
          <button type="submit" form="invitation-code-form" className="primary" disabled={code.trim() === '' || running || !keyStep.ready}>
            {joiningNow ? 'Joining…' : 'Join'}
          </button>
        )}
      </div>
    </Dialog>
  );
}

function companyNote(company: SharedCompany): string {
  if (!company.ready) return ' · waiting for its owner to finish sharing';
  return company.snapshot_size != null ? ` · ${fileSizeText(company.snapshot_size)}` : '';
}

function JoinedNote({ joined }: { joined: Joined }) {
  const company = joined.name ? joined.name.replace(/\.$/, '') : 'the company';
  return (
    <p className="joined-note" role="status">
      You've joined {company}.
      {joined.ready
        ? ` Click Open to download your copy to this ${COMPUTER_WORD}.`
        : ` Waiting for ${joined.inviter || 'the owner'} to finish sharing: it happens the next time their ${COMPUTER_WORD} is online with Wendrosil open. We'll email you at ${joined.email ?? 'your address'} when it's ready, and it will be here to open.`}
    </p>
  );
}

interface CodeFormProps {
  joining: boolean;
  code: string;
  onCode: (code: string) => void;
  busy: boolean;
  disabled: boolean;
  onJoin: () => void;
}

// The invitation code. It stays writable in read-only books: joining
// changes nothing in them.
function CodeForm({ joining, code, onCode, busy, disabled, onJoin }: CodeFormProps) {
  const id = useId();
  const field = useRef<HTMLInputElement>(null);
  // The form shows once the account has answered, after the dialog took the
  // focus: a join dialog then puts it here.
  useEffect(() => {
    if (joining) field.current?.focus();
  }, [joining]);
  return (
    <form
      id="invitation-code-form"
      className="always-writable invitation-code-form"
      onSubmit={(event) => {
        event.preventDefault();
        if (!disabled && code.trim() !== '') onJoin();
      }}
    >
      <label htmlFor={id} className="field-label">
        {joining ? 'Your invitation code' : 'Invited? Enter your invitation code'}
      </label>
      <div className="code-row">
        <input
          id={id}
          className="invitation-code"
          placeholder="ABCD-EFGH-JKLM"
          autoCapitalize="characters"
          autoComplete="off"
          spellCheck={false}
          ref={field}
          value={code}
          onChange={(event) => onCode(event.target.value)}
        />
        {!joining && (
          <button type="submit" className="secondary" disabled={disabled || code.trim() === ''}>
            {busy ? 'Joining…' : 'Join'}
          </button>
        )}
      </div>
    </form>
  );
}
