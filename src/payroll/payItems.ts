// The pay item kinds with the name a new pay item of that kind gets.
export const payItemDefaultNames: Readonly<Record<string, string>> = {
  hourly: 'Regular',
  overtime: 'Overtime',
  salary: 'Salary',
  bonus: 'Bonus',
  commission: 'Commission',
  reimbursement: 'Reimbursement',
  other: 'Other pay',
};
