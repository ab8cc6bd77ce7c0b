// Payroll as the other areas use it.
export { payItemDefaultNames } from './payItems';
export { payRunOfPaycheck } from './paychecks';
