// The pieces every printed document shares: the company block at the top,
// the message and the footer at the bottom, and the toolbar's e-mail action.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { logoHeight, logoImageUrl, type CompanyRecord } from '../companyData';
import { printPage } from '../output';
import { errorText } from '../shell';
import { emailDocumentPdf, emailResultText, documentEmail, type DocumentEmailInput } from './emails';

export type DocumentSettings = Readonly<Record<string, string | undefined>>;

const hasText = (text: string | null | undefined): text is string => !!text && text.trim() !== '';

// The logo shows only through an <img> of its own data URL (logoImageUrl
// ignores any other stored value), at the height the settings chose.
export function CompanyBlock({ company, settings }: { company: CompanyRecord; settings: DocumentSettings }) {
  const logo = logoImageUrl(settings.invoice_logo);
  const showName = !logo || settings.invoice_show_name !== '0';
  const contact = [company.email, company.phone].filter(hasText).join(' · ');
  return (
    <div className="company-block">
      {logo && (
        <img
          className="company-logo"
          src={logo}
          alt={company.name}
          style={{ height: logoHeight(settings.invoice_logo_size), maxHeight: 'none', width: 'auto', maxWidth: '100%' }}
        />
      )}
      {showName && <div className="company-name">{company.name}</div>}
      {hasText(company.address) && <div className="address">{company.address}</div>}
      {contact && <div>{contact}</div>}
    </div>
  );
}

export function MessageAndFooter({ message, footer }: { message?: string | null; footer?: string | null }) {
  return (
    <>
      {hasText(message) && (
        <div className="document-message">
          <div className="document-label">Message</div>
          <p>{message}</p>
        </div>
      )}
      {hasText(footer) && <footer className="document-footer">{footer}</footer>}
    </>
  );
}

// One labelled value in a document's head: "Date March 2, 2025".
export function DocumentField({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div>
      <span className="document-label">{label}</span> {children}
    </div>
  );
}

// Who the document is for, or where it goes: the name, "Attn: {contact}",
// the address and the e-mail, each when known.
export interface PartyBlockProps {
  className: string;
  label: string;
  name: string;
  contact?: string | null;
  address?: string | null;
  email?: string | null;
  // A last line, such as how the goods get there.
  note?: string | null;
}

export function PartyBlock({ className, label, name, contact, address, email, note }: PartyBlockProps) {
  return (
    <div className={className}>
      <div className="document-label">{label}</div>
      <div>{name}</div>
      {contact && <div>{`Attn: ${contact}`}</div>}
      {address && <div className="address">{address}</div>}
      {email && <div>{email}</div>}
      {note && <div>{note}</div>}
    </div>
  );
}

// A document line's first cell: the product's name above the description.
export function ItemCell({ productName, description }: { productName: string | null; description: string }) {
  return (
    <td>
      {productName && <div className="product-name">{productName}</div>}
      {description && <div className="address">{description}</div>}
    </td>
  );
}

export function DocumentArticle({ children }: { children: ReactNode }) {
  return <article className="printed-document">{children}</article>;
}

export interface EmailRequest {
  message: DocumentEmailInput;
  fileName: string;
  recipients: string[];
  more?: string[] | null;
}

// "Email" on a document page: the PDF of the page, then the message; the
// result line is the sentence shown beside the toolbar.
export function useDocumentEmail(prepare: () => Promise<EmailRequest>, afterSent?: (recipients: string) => Promise<void>) {
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<string | null>(null);
  const send = async () => {
    setBusy(true);
    setResult(null);
    try {
      const request = await prepare();
      const email = documentEmail(request.message);
      const to = request.recipients.length > 0 ? request.recipients.join(', ') : null;
      await emailDocumentPdf({ fileName: request.fileName, to, subject: email.subject, body: email.text, html: email.html, more: request.more ?? null });
      await afterSent?.(to ?? '');
      setResult(emailResultText(request.message.kind, to));
    } catch (error) {
      setResult(errorText(error));
    } finally {
      setBusy(false);
    }
  };
  return { busy, result, send };
}

// A page opened to be e-mailed sends itself once, shortly after its
// document has loaded.
export function useEmailOnOpen(email: unknown, loaded: boolean, send: () => Promise<void>) {
  const emailed = useRef(false);
  useEffect(() => {
    if (!email || !loaded || emailed.current) return;
    emailed.current = true;
    const timer = setTimeout(() => void send(), 300);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loaded, email]);
}

export interface DocumentToolbarProps {
  onBack: () => void;
  email: { busy: boolean; result: string | null; send: () => Promise<void> };
  printTitle: string;
  // Beside Back (before the e-mail result), and before Email.
  controls?: ReactNode;
  actions?: ReactNode;
  badge?: ReactNode;
}

// Back, the e-mail result, Email and "Print or save as PDF"; hidden in print.
export function DocumentToolbar({ onBack, email, printTitle, controls, actions, badge }: DocumentToolbarProps) {
  return (
    <div className="document-toolbar">
      <button type="button" onClick={onBack}>
        ← Back
      </button>
      {controls}
      {email.result && (
        <span className="muted" role="status">
          {email.result}
        </span>
      )}
      {badge}
      <span className="spacer" />
      {actions}
      <button type="button" disabled={email.busy} onClick={() => void email.send()}>
        {email.busy ? 'Making PDF…' : 'Email'}
      </button>
      <button type="button" className="primary" title="Print or save as PDF (⌘P)" onClick={() => void printPage(false, printTitle)}>
        Print or save as PDF
      </button>
    </div>
  );
}
