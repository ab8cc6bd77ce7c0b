// The providers the app root mounts around every screen. What they provide,
// and the hooks that read it, live in src/companyData; they are named here
// too for the app's own files.
export { CompanyProvider } from './CompanyProvider';
export { PrefsProvider } from './PrefsProvider';
export { ReadOnlyProvider } from './ReadOnlyProvider';
export * from '../../companyData';
