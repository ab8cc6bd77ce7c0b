// The sign-in form in a dialog, for screens that need an account for one
// step (sales tax, online payments, the coming-soon list). It closes when
// the user is signed in or gives up; the caller reads the status again.
import { Dialog } from '../ui';
import { AccountForm } from './AccountForm';

export interface SignInDialogProps {
  onClose: (signedIn: boolean) => void;
}

export function SignInDialog({ onClose }: SignInDialogProps) {
  return (
    <Dialog open onClose={() => onClose(false)} className="dialog sign-in-dialog">
      <h2 className="dialog-title">Sign in to your Wendrosil account</h2>
      <div className="dialog-body">
        <AccountForm compact onSignedIn={(status) => onClose(status.signed_in)} onCancel={() => onClose(false)} />
      </div>
    </Dialog>
  );
}
