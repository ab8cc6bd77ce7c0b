import { useCallback, useEffect, useId, useRef, useState } from 'react';
import { AccountForm, AccountKeyLine, accountStatusOrSignedOut } from '../account';
import { openCompanyFile, reloadPage } from '../companyData';
import { currentCompany } from '../db';
import { fileSizeText } from '../format';
import { errorText } from '../shell';
import { COMPUTER_WORD, Dialog, FormError, guardNavigation } from '../ui';
import { acceptInvitation, accountKeyFingerprint, openShared, sharedCompanies, type Joined, type SharedCompany } from './commands';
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
  const [openPath, setOpenPath] = useState<string | null>(null);
  const [fingerprint, setFingerprint] = useState<string | null>(null);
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
    currentCompany().then(
      (company) => live && setOpenPath(company.path),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [loadList]);

  // Someone waiting for a company's key is asked for this computer's key by
  // whoever gives it: it shows here while they wait (once the key step is
  // done, so it is the key they will be given).
  const waitingForAccess = (joined !== null && !joined.ready) || (list ?? []).some((company) => !company.ready);
  useEffect(() => {
    if (!waitingForAccess || !keyStep.ready || signedIn !== true) return;
    let live = true;
    accountKeyFingerprint().then(
      (shown) => live && setFingerprint(shown),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [waitingForAccess, keyStep.ready, signedIn]);

  const running = opening !== null || joiningNow;

  // A company kept here already is switched to; any other is downloaded.
  const open = (company: SharedCompany) =>
    guardNavigation(() => {
      void (async () => {
        setError(null);
        setOpening(company.company_ref);
        try {
          let path = company.here;
          if (path === null) {
            await keyStep.ensure();
            path = await openShared(company.company_ref);
          }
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
                <SharedCompanyRow
                  key={company.company_ref}
                  company={company}
                  openHere={company.here !== null && company.here === openPath}
                  opening={opening === company.company_ref}
                  disabled={running || (company.here === null && (!company.ready || !keyStep.ready))}
                  onOpen={() => open(company)}
                />
              ))}
            </ul>
          )}
          {waitingForAccess && fingerprint && <AccountKeyLine fingerprint={fingerprint} />}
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

function companyNote(company: SharedCompany, openHere: boolean): string {
  if (openHere) return ` · open on this ${COMPUTER_WORD} now`;
  if (company.here !== null) return ` · already on this ${COMPUTER_WORD}`;
  if (!company.ready) return ' · waiting for its owner to finish sharing';
  return company.snapshot_size != null ? ` · ${fileSizeText(company.snapshot_size)}` : '';
}

interface SharedCompanyRowProps {
  company: SharedCompany;
  openHere: boolean; // the copy here is the company open now
  opening: boolean;
  disabled: boolean;
  onOpen: () => void;
}

// One company of the account's list: downloaded with Open, or, when this
// computer keeps a copy already, switched to (nothing to do when it is the
// one open now).
function SharedCompanyRow({ company, openHere, opening, disabled, onOpen }: SharedCompanyRowProps) {
  const here = company.here !== null;
  return (
    <li className="shared-company">
      <span>
        <strong>{company.name ?? 'Company'}</strong>
        <span className="muted">{companyNote(company, openHere)}</span>
      </span>
      {!openHere && (
        <button type="button" className="secondary" disabled={disabled} onClick={onOpen}>
          {here ? (opening ? 'Switching…' : 'Switch to it') : opening ? 'Downloading…' : 'Open'}
        </button>
      )}
    </li>
  );
}

function JoinedNote({ joined }: { joined: Joined }) {
  const company = joined.name ? joined.name.replace(/\.$/, '') : 'the company';
  return (
    <p className="joined-note" role="status">
      You've joined {company}.
      {joined.ready
        ? ` Click Open to download your copy to this ${COMPUTER_WORD}.`
        : ` Waiting for ${joined.inviter || 'the owner'} to give you access: they check your key with you first, so they'll ask what Wendrosil shows as your key (below, and in Settings → You → Wendrosil account). We'll email you at ${joined.email ?? 'your address'} when it's ready, and it will be here to open.`}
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
