import { errorText } from '../shell';
import { openUrl } from './commands';
import { PRIVACY_URL, TERMS_URL } from './terms';
import './account.css';

export interface TermsCheckboxProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
}

// The links are buttons inside the label: a click on one opens its page and
// leaves the box as it was.
function openPage(url: string) {
  return () => {
    openUrl(url).catch((e: unknown) => window.alert(errorText(e)));
  };
}

// "I agree to the Terms of Service and Privacy Policy", each a link to the
// published page.
export function TermsCheckbox({ checked, onChange }: TermsCheckboxProps) {
  return (
    <label className="check terms-check">
      <input type="checkbox" checked={checked} onChange={(event) => onChange(event.target.checked)} />
      <span>
        I agree to the{' '}
        <button type="button" className="link-button" onClick={openPage(TERMS_URL)}>
          Terms of Service
        </button>{' '}
        and{' '}
        <button type="button" className="link-button" onClick={openPage(PRIVACY_URL)}>
          Privacy Policy
        </button>
      </span>
    </label>
  );
}
