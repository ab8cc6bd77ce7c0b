import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBackEnd } from '../testing/fakeBackEnd';
import {
  documentEmail,
  emailAddresses,
  emailDocumentPdf,
  emailResultText,
  PDF_CHECK_MS,
  PDF_CHECKS,
  PDF_NOT_MADE_TEXT,
  type DocumentEmailInput,
} from './emails';

const invoice: DocumentEmailInput = {
  kind: 'invoice',
  greetingName: 'Acme',
  number: '1045',
  amount: '$21.44',
  date: 'June 13, 2025',
  companyName: 'Northwind',
};

describe('documentEmail', () => {
  it('writes the invoice message in plain text', () => {
    const email = documentEmail({ ...invoice, payUrl: 'https://pay.example/i/7' });
    expect(email.subject).toBe('Invoice 1045 from Northwind');
    expect(email.text).toBe(
      [
        'Hi Acme,',
        '',
        'Invoice 1045 is attached. You can pay it online with the link below.',
        '',
        'Amount due: $21.44 (due June 13, 2025)',
        'Pay online: https://pay.example/i/7',
        '',
        'Thank you for your business!',
        'Northwind',
        '',
        'Invoice prepared with Wendrosil',
      ].join('\n'),
    );
    expect(email.html).toContain('<a href="https://pay.example/i/7"');
    expect(email.html).toContain('>Pay now</a>');
  });

  it.each<[Partial<DocumentEmailInput>, string, string]>([
    [{ reminder: true, pastDue: true }, 'Reminder: Invoice 1045 from Northwind',
      'A friendly reminder that invoice 1045 for $21.44 was due on June 13, 2025. The PDF is attached again for convenience.'],
    [{ reminder: true, date: null }, 'Reminder: Invoice 1045 from Northwind',
      'A friendly reminder that invoice 1045 for $21.44 is due. The PDF is attached again for convenience.'],
    [{ amount: '$0.00', payUrl: 'https://pay.example/i/7' }, 'Invoice 1045 from Northwind', 'Invoice 1045 is attached. Nothing is due.'],
    [{ payUrl: 'http://pay.example/i/7' }, 'Invoice 1045 from Northwind',
      'Invoice 1045 is attached. Please remit payment at your earliest convenience.'],
    [{ kind: 'estimate', estimateName: 'Quote', number: 'Q-1001' }, 'Quote Q-1001 from Northwind',
      "Quote Q-1001 is attached. Please let us know if you'd like to go ahead."],
    [{ kind: 'estimate', number: 'E-1001' }, 'Estimate E-1001 from Northwind',
      "Estimate E-1001 is attached. Please let us know if you'd like to go ahead."],
    [{ kind: 'purchase_order', number: '17' }, 'Purchase order 17 from Northwind',
      'Purchase order 17 is attached. Please confirm it, and let us know when to expect it.'],
    [{ kind: 'statement' }, 'Statement from Northwind', "Here's your statement as of June 13, 2025. The PDF is attached."],
    [{ kind: 'statement', date: null }, 'Statement from Northwind', "Here's your statement. The PDF is attached."],
  ])('%j', (change, subject, sentence) => {
    const email = documentEmail({ ...invoice, ...change });
    expect(email.subject).toBe(subject);
    expect(email.sentence).toBe(sentence);
  });

  it('leaves a link that is not https out of both bodies', () => {
    const email = documentEmail({ ...invoice, payUrl: 'javascript:alert(1)' });
    expect(email.text).not.toContain('Pay online');
    expect(email.html).not.toContain('Pay now');
  });

  it('escapes what it inserts into the HTML and writes the plain text unchanged', () => {
    const email = documentEmail({ ...invoice, greetingName: 'Tom <&> "Jerry"', signature: ' Best,\nSam & Co ' });
    expect(email.html).toContain('Hi Tom &lt;&amp;&gt; &quot;Jerry&quot;,');
    expect(email.html).toContain('Best,<br>Sam &amp; Co');
    expect(email.text.startsWith('Hi Tom <&> "Jerry",')).toBe(true);
    expect(email.text).toContain('\nBest,\nSam & Co\n');
    // Every element carries the font.
    const elements = email.html.match(/<(?!\/|!|meta|html|head|br)[a-z]+[^>]*>/g) ?? [];
    expect(elements.length).toBeGreaterThan(5);
    for (const element of elements) expect(element).toContain("font-family: 'Helvetica Neue', Helvetica, Arial, sans-serif;");
  });

  it('greets "there" without a name and closes a purchase order with "Thank you,"', () => {
    const email = documentEmail({ ...invoice, kind: 'purchase_order', greetingName: '', date: null });
    expect(email.text).toBe(
      'Hi there,\n\nPurchase order 1045 is attached. Please confirm it, and let us know when to expect it.\n\n' +
        'Total: $21.44\n\nThank you,\nNorthwind\n\nPurchase order prepared with Wendrosil',
    );
  });
});

it('gathers a payee’s addresses, each once whatever its case', () => {
  expect(emailAddresses(['ann@x.com; Bob@y.com', null, ' bob@Y.com , ', 'cy@z.com'])).toEqual([
    'ann@x.com',
    'Bob@y.com',
    'cy@z.com',
  ]);
});

it.each([
  ['invoice', 'a@x.com, b@y.com', 'Opened a message to a@x.com, b@y.com in your email app.'],
  ['invoice', null, "Opened a message in your email app. Add the customer's email address."],
  ['estimate', null, "Opened a message in your email app. Add the customer's email address."],
  ['purchase_order', null, "Opened a message in your email app. Add the vendor's email address."],
  ['statement', null, 'Opened a message in your email app.'],
] as const)('the result line for %s to %j', (kind, to, text) => {
  expect(emailResultText(kind, to)).toBe(text);
});

describe('emailDocumentPdf', () => {
  const request = { fileName: 'Northwind Invoice 1045', to: 'a@x.com', subject: 's', body: 'b', html: '<p>h</p>' };
  const PATH = '/cache/email/Northwind Invoice 1045.pdf';

  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }));
  afterEach(() => vi.useRealTimers());

  it('waits until the PDF stops growing, then opens the message with it', async () => {
    const sizes = [0, 0, 1200, 5400, 5400];
    const back = fakeBackEnd({ save_page_pdf: () => PATH, file_size: () => sizes.shift() ?? 5400, compose_email: () => null });
    const sent = emailDocumentPdf({ ...request, more: ['/books/Acme attachments/terms.pdf'] });
    await vi.advanceTimersByTimeAsync(PDF_CHECK_MS * 5);
    await expect(sent).resolves.toBe(PATH);
    expect(back.callsOf('file_size')).toHaveLength(5);
    expect(back.callsOf('compose_email')).toEqual([
      { to: 'a@x.com', subject: 's', body: 'b', html: '<p>h</p>', attachment: PATH, more: ['/books/Acme attachments/terms.pdf'] },
    ]);
  });

  it('puts recipients and subject on one line, so no header rides along', async () => {
    const back = fakeBackEnd({ save_page_pdf: () => PATH, file_size: () => 5400, compose_email: () => null });
    const sent = emailDocumentPdf({ ...request, to: 'a@x.com\r\nBcc: spy@z.com', subject: 'Invoice 7\nBcc: spy@z.com' });
    await vi.advanceTimersByTimeAsync(PDF_CHECK_MS * 2);
    await expect(sent).resolves.toBe(PATH);
    expect(back.callsOf('compose_email')[0]).toMatchObject({ to: 'a@x.com Bcc: spy@z.com', subject: 'Invoice 7 Bcc: spy@z.com', body: 'b' });
  });

  it('gives up on a PDF that keeps growing and opens no message', async () => {
    let size = 0;
    const back = fakeBackEnd({ save_page_pdf: () => PATH, file_size: () => (size += 100), compose_email: () => null });
    const sent = emailDocumentPdf(request);
    const refused = expect(sent).rejects.toBe(PDF_NOT_MADE_TEXT);
    await vi.advanceTimersByTimeAsync(PDF_CHECK_MS * PDF_CHECKS);
    await refused;
    expect(back.callsOf('file_size')).toHaveLength(PDF_CHECKS);
    expect(back.callsOf('compose_email')).toHaveLength(0);
  });

  it('tells browser mode to print instead, and passes other failures on', async () => {
    fakeBackEnd({
      save_page_pdf: () => {
        throw 'current webview is not a WebviewWindow';
      },
    });
    await expect(emailDocumentPdf(request)).rejects.toBe(PDF_NOT_MADE_TEXT);
    fakeBackEnd({
      save_page_pdf: () => PATH,
      file_size: () => 10,
      compose_email: () => {
        throw 'Only a document\'s PDF and its attachments can go with an email.';
      },
    });
    const sent = emailDocumentPdf(request);
    const refused = expect(sent).rejects.toBe("Only a document's PDF and its attachments can go with an email.");
    await vi.advanceTimersByTimeAsync(PDF_CHECK_MS * 2);
    await refused;
  });
});
