// Document e-mails: the subject and both bodies of the message that carries an
// invoice, estimate, statement or purchase order as a PDF, and the road from
// the page to the user's e-mail app (save the page as a PDF, wait until the
// file is complete, open the message). Nothing is sent by the application.
import { invoke } from '../shell';

export type EmailKind = 'invoice' | 'estimate' | 'purchase_order' | 'statement';

export interface DocumentEmailInput {
  kind: EmailKind;
  estimateName?: string | null;
  reminder?: boolean;
  pastDue?: boolean;
  greetingName: string;
  number: string;
  amount: string; // as shown: "$1,234.56"
  date?: string | null; // as shown: "March 2, 2025"
  companyName: string;
  payUrl?: string | null;
  signature?: string | null;
}

export interface DocumentEmail {
  subject: string;
  sentence: string;
  html: string;
  text: string;
}

const LABELS: Readonly<Record<EmailKind, { amount: string; date: string }>> = {
  purchase_order: { amount: 'Total', date: 'Needed by' },
  estimate: { amount: 'Total', date: 'Good through' },
  invoice: { amount: 'Amount due', date: 'Due' },
  statement: { amount: 'Balance due', date: 'As of' },
};

function documentName(input: DocumentEmailInput): string {
  if (input.kind === 'purchase_order') return 'Purchase order';
  if (input.kind === 'estimate') return input.estimateName || 'Estimate';
  return input.kind === 'invoice' ? 'Invoice' : 'Statement';
}

function subjectOf(input: DocumentEmailInput, name: string): string {
  const from = `from ${input.companyName}`;
  if (input.kind === 'statement') return `Statement ${from}`;
  const subject = `${name} ${input.number} ${from}`;
  return input.kind === 'invoice' && input.reminder ? `Reminder: ${subject}` : subject;
}

// A pay link goes only on invoices, and only over https.
function payLinkOf(input: DocumentEmailInput): string | null {
  return input.kind === 'invoice' && input.payUrl?.startsWith('https://') ? input.payUrl : null;
}

function sentenceOf(input: DocumentEmailInput, name: string, payLink: string | null): string {
  const { number } = input;
  switch (input.kind) {
    case 'purchase_order':
      return `Purchase order ${number} is attached. Please confirm it, and let us know when to expect it.`;
    case 'estimate':
      return `${name} ${number} is attached. Please let us know if you'd like to go ahead.`;
    case 'statement':
      return input.date ? `Here's your statement as of ${input.date}. The PDF is attached.` : "Here's your statement. The PDF is attached.";
    case 'invoice':
      if (input.reminder) {
        const when = `${input.pastDue ? 'was' : 'is'} due${input.date ? ` on ${input.date}` : ''}`;
        return `A friendly reminder that invoice ${number} for ${input.amount} ${when}. The PDF is attached again for convenience.`;
      }
      if (input.amount === '$0.00') return `Invoice ${number} is attached. Nothing is due.`;
      if (payLink) return `Invoice ${number} is attached. You can pay it online with the link below.`;
      return `Invoice ${number} is attached. Please remit payment at your earliest convenience.`;
  }
}

function closingOf(input: DocumentEmailInput): string {
  const signature = (input.signature ?? '').trim();
  if (signature) return signature;
  const thanks = input.kind === 'purchase_order' ? 'Thank you,' : 'Thank you for your business!';
  return `${thanks}\n${input.companyName}`;
}

const escapeHtml = (text: string) =>
  text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

const FONT = "font-family: 'Helvetica Neue', Helvetica, Arial, sans-serif;";
const styled = (tag: string, style: string, inner: string, attributes = '') =>
  `<${tag}${attributes} style="${FONT} ${style}">${inner}</${tag}>`;

interface Parts {
  greeting: string;
  sentence: string;
  amountLabel: string;
  dateLabel: string;
  payLink: string | null;
  closing: string;
  footer: string;
}

function htmlBody(input: DocumentEmailInput, parts: Parts): string {
  const box = [
    styled('div', 'font-size: 12px; color: #7a7f7b; text-transform: uppercase; letter-spacing: 0.06em;', escapeHtml(parts.amountLabel)),
    styled('div', 'font-size: 26px; font-weight: bold;', escapeHtml(input.amount)),
    input.date ? styled('div', 'font-size: 13px; color: #7a7f7b;', `${escapeHtml(parts.dateLabel)} ${escapeHtml(input.date)}`) : '',
    parts.payLink
      ? styled('div', 'margin-top: 10px;', styled('a', 'font-size: 16px; font-weight: bold;', 'Pay now', ` href="${escapeHtml(parts.payLink)}"`))
      : '',
  ].join('');
  const body = [
    styled('p', 'margin: 0 0 14px 0;', `Hi ${escapeHtml(parts.greeting)},`),
    styled('p', 'margin: 0 0 18px 0;', escapeHtml(parts.sentence)),
    styled('div', 'width: 320px; border: 1px solid #c9cbc6; margin: 0 0 22px 0; padding: 14px 22px;', box),
    styled('p', 'margin: 0 0 26px 0;', escapeHtml(parts.closing).replace(/\n/g, '<br>')),
    styled('p', 'margin: 0; font-size: 11px; color: #9a9e9a;', escapeHtml(parts.footer)),
  ].join('');
  return (
    `<!DOCTYPE html><html><head><meta charset="utf-8"></head>` +
    styled('body', 'margin: 0; padding: 0; font-size: 15px; line-height: 1.5;', body) +
    '</html>'
  );
}

function textBody(input: DocumentEmailInput, parts: Parts): string {
  const dated = input.date ? ` (${parts.dateLabel.toLowerCase()} ${input.date})` : '';
  const lines = [`Hi ${parts.greeting},`, '', parts.sentence, '', `${parts.amountLabel}: ${input.amount}${dated}`];
  if (parts.payLink) lines.push(`Pay online: ${parts.payLink}`);
  lines.push('', parts.closing, '', parts.footer);
  return lines.join('\n');
}

export function documentEmail(input: DocumentEmailInput): DocumentEmail {
  const name = documentName(input);
  const payLink = payLinkOf(input);
  const parts: Parts = {
    greeting: input.greetingName || 'there',
    sentence: sentenceOf(input, name, payLink),
    amountLabel: LABELS[input.kind].amount,
    dateLabel: LABELS[input.kind].date,
    payLink,
    closing: closingOf(input),
    footer: `${name} prepared with Wendrosil`,
  };
  return { subject: subjectOf(input, name), sentence: parts.sentence, html: htmlBody(input, parts), text: textBody(input, parts) };
}

// The addresses in a payee's e-mail fields: each split at "," and ";",
// trimmed, repeats dropped whatever their letter case.
export function emailAddresses(texts: ReadonlyArray<string | null | undefined>): string[] {
  const addresses: string[] = [];
  const seen = new Set<string>();
  for (const text of texts)
    for (const part of (text ?? '').split(/[,;]/)) {
      const address = part.trim();
      if (address === '' || seen.has(address.toLowerCase())) continue;
      seen.add(address.toLowerCase());
      addresses.push(address);
    }
  return addresses;
}

export const PDF_NOT_MADE_TEXT = "Couldn't make the PDF. Try Print or save as PDF instead.";
const NO_WINDOW_TEXT = 'current webview is not a WebviewWindow';
export const PDF_CHECK_MS = 250;
export const PDF_CHECKS = 80;

const pause = (ms: number) => new Promise((done) => setTimeout(done, ms));

// Saves the page as a PDF and waits until its size is above 0 and the same
// twice running (up to 20 seconds); answers its path.
export async function savePagePdf(fileName: string): Promise<string> {
  let path: string;
  try {
    path = await invoke<string>('save_page_pdf', { fileName });
  } catch (error) {
    // Browser mode: no window to make a PDF from.
    throw error === NO_WINDOW_TEXT ? PDF_NOT_MADE_TEXT : error;
  }
  let last = -1;
  for (let check = 0; check < PDF_CHECKS; check++) {
    await pause(PDF_CHECK_MS);
    const size = await invoke<number>('file_size', { path });
    if (size > 0 && size === last) return path;
    last = size;
  }
  throw PDF_NOT_MADE_TEXT;
}

export interface EmailDocumentRequest {
  fileName: string;
  to: string | null; // addresses joined by ", "
  subject: string;
  body: string;
  html: string;
  more?: string[] | null; // further files: the document's attachments
}

// A header field's text on one line: a line break would let a name or a
// number typed with one start a header of its own ("Bcc: …") in the message.
export function headerText(text: string): string {
  return text.replace(/[\r\n]+/g, ' ');
}

// The PDF, then the message in the user's e-mail app. Answers the PDF's path.
export async function emailDocumentPdf(request: EmailDocumentRequest): Promise<string> {
  const attachment = await savePagePdf(request.fileName);
  await invoke('compose_email', {
    to: request.to === null ? null : headerText(request.to),
    subject: headerText(request.subject),
    body: request.body,
    html: request.html,
    attachment,
    more: request.more && request.more.length > 0 ? request.more : null,
  });
  return attachment;
}

// The line shown once the message is open.
export function emailResultText(kind: EmailKind, recipients: string | null): string {
  if (recipients) return `Opened a message to ${recipients} in your email app.`;
  const hint =
    kind === 'purchase_order'
      ? " Add the vendor's email address."
      : kind === 'statement'
        ? ''
        : " Add the customer's email address.";
  return `Opened a message in your email app.${hint}`;
}
