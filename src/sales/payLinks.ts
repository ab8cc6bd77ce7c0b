// Online payment links of invoices are refreshed after payments change what
// is open on them. Online payments aren't built yet, so there is nothing to
// refresh.
export async function refreshPayLinks(_invoiceIds: readonly number[]): Promise<void> {}
