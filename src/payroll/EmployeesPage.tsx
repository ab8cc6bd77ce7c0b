import { useState } from 'react';
import { ContactListImport } from '../imports';
import { useCompany } from '../companyData';
import { formatDate, today } from '../format';
import { centsForCsv, PageStatus, PinButton, safeFileName, showToast, SplitButton, toCsv, useQuery, useSpotState, exportCsvOption } from '../ui';
import { saveCsvWithToast } from './csvExport';
import { EmployeeForm } from './EmployeeForm';
import {
  EMPLOYEE_STATUSES,
  employeeStatus,
  loadEmployees,
  mainPayText,
  matchesEmployeeSearch,
  missingPayrollDetails,
  type Employee,
  type EmployeeStatus,
} from './employees';
import './payroll.css';

const PAGE_SIZE = 50;
const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

function employeesCsv(employees: Employee[], day: string): string {
  const status = (e: Employee) => EMPLOYEE_STATUSES.find((s) => s.id === employeeStatus(e, day))!.label;
  const rate = (e: Employee) => (e.pay_rate === null ? '' : `${centsForCsv(e.pay_rate)}${e.pay_type === 'salary' ? '/yr' : '/hr'}`);
  return toCsv([
    ['Name', 'First name', 'Middle name', 'Last name', 'Employee ID', 'Job title', 'Email', 'Phone', 'Mobile', 'Home address', 'Hire date', 'Release date', 'Pay rate', 'Status'],
    ...employees.map((e) => [
      e.name, e.first_name, e.middle_name, e.last_name, e.employee_number, e.job_title, e.email, e.phone, e.mobile, e.address, e.hire_date, e.release_date, rate(e), status(e),
    ]),
  ]);
}

// The company's employees by status, with what payroll still needs of them.
export function EmployeesPage({ onOpen }: { onOpen: (id: number) => void }) {
  const { company } = useCompany();
  const [reload, setReload] = useState(0);
  const state = useQuery(loadEmployees, [reload]);
  const [tab, setTab] = useSpotState<EmployeeStatus>('tab', 'active');
  const [search, setSearch] = useSpotState('search', '');
  const [page, setPage] = useSpotState('page', 0);
  const [adding, setAdding] = useState(false);
  const [importing, setImporting] = useState(false);
  const day = today();
  const employees = state.status === 'ok' ? state.data : [];
  const byTab = employees.filter((e) => employeeStatus(e, day) === tab);
  const shown = byTab.filter((e) => matchesEmployeeSearch(e, search));
  const pages = Math.max(1, Math.ceil(shown.length / PAGE_SIZE));
  const current = Math.min(page, pages - 1);
  const missing = employees
    .filter((e) => employeeStatus(e, day) === 'active')
    .map((e) => ({ employee: e, missing: missingPayrollDetails(e) }))
    .filter((m) => m.missing.length > 0);

  const exportCsv = () => saveCsvWithToast(safeFileName(`${company.name} - Employees.csv`), () => employeesCsv(employees, day));

  return (
    <div className="employees-page">
      <div className="page-header">
        <h1 className="page-title">Employees</h1>
        <PinButton />
        <span className="spacer" />
        <SplitButton
          label="New employee"
          onClick={() => setAdding(true)}
          menuLabel="Import or export employees"
          options={[
            { label: 'Import employees…', onSelect: () => setImporting(true) },
            exportCsvOption(state.status === 'ok', () => void exportCsv()),
          ]}
        />
      </div>
      <p className="muted">
        Their pay, tax withholding, and direct deposit details, with their paperwork (W-4, I-9, W-2s). Paychecks will come from your payroll service once it's
        connected.
      </p>
      {state.status !== 'ok' && <PageStatus state={state} />}
      {importing && (
        <ContactListImport
          role="employee"
          onClose={(result) => {
            setImporting(false);
            if (result) {
              showToast(result);
              setReload((n) => n + 1);
            }
          }}
        />
      )}
      {missing.length > 0 && (
        <section className="notice" aria-label="Missing details for payroll and W-2s">
          <h3>Missing details for payroll and W-2s</h3>
          <ul className="plain-list">
            {missing.slice(0, 5).map((m) => (
              <li key={m.employee.id}>
                <button type="button" className="link-button" onClick={() => onOpen(m.employee.id)}>
                  {m.employee.name}
                </button>
                {`: ${m.missing.join(', ')}`}
              </li>
            ))}
          </ul>
          {missing.length > 5 && <p>{`And ${missing.length - 5} more.`}</p>}
        </section>
      )}
      {employees.length > 0 && (
        <div className="list-controls">
          <div role="tablist" className="tabs">
            {EMPLOYEE_STATUSES.map((s) => {
              const count = employees.filter((e) => employeeStatus(e, day) === s.id).length;
              return (
                <button
                  key={s.id}
                  type="button"
                  role="tab"
                  aria-selected={tab === s.id}
                  onClick={() => {
                    setTab(s.id);
                    setPage(0);
                  }}
                >
                  {count > 0 ? `${s.label} (${count})` : s.label}
                </button>
              );
            })}
          </div>
          <input
            type="search"
            aria-label="Search employees"
            placeholder="Search by name, job title, email, or phone"
            value={search}
            onChange={(e) => {
              setSearch(e.target.value);
              setPage(0);
            }}
          />
        </div>
      )}
      {state.status === 'ok' &&
        (employees.length === 0 ? (
          <p className="placeholder-line">No employees yet. Add one, or import your list from QuickBooks or a spreadsheet.</p>
        ) : shown.length === 0 ? (
          <p className="placeholder-line">{search.trim() ? `No ${tab} employees match “${search}”.` : `No ${tab} employees.`}</p>
        ) : (
          <table className="data-table">
            <thead>
              <tr>
                <th>Name</th>
                <th>Job title</th>
                <th>Phone</th>
                <th>Email</th>
                <th>{tab === 'terminated' ? 'Last day' : 'Hired'}</th>
                <th>Pay</th>
                <th>Last paid</th>
              </tr>
            </thead>
            <tbody>
              {shown.slice(current * PAGE_SIZE, (current + 1) * PAGE_SIZE).map((e) => {
                const hired = tab === 'terminated' ? e.release_date : e.hire_date;
                return (
                  <tr key={e.id} className="clickable" onClick={() => onOpen(e.id)}>
                    <td>{e.name}</td>
                    <td>{e.job_title}</td>
                    <td>{e.mobile || e.phone}</td>
                    <td>{e.email}</td>
                    <td>{hired ? formatDate(hired) : ''}</td>
                    <td>{mainPayText(e)}</td>
                    <td>{e.last_paid ? formatDate(e.last_paid) : ''}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        ))}
      {pages > 1 && (
        <div className="pager">
          <button type="button" className="secondary" disabled={current === 0} onClick={() => setPage(current - 1)}>
            ← Previous
          </button>
          <span>{`Page ${current + 1} of ${pages} · ${plural(shown.length, 'employee')}`}</span>
          <button type="button" className="secondary" disabled={current >= pages - 1} onClick={() => setPage(current + 1)}>
            Next →
          </button>
        </div>
      )}
      {adding && (
        <EmployeeForm
          employee={null}
          payItems={[]}
          onClose={(message, id) => {
            setAdding(false);
            if (!message) return;
            showToast(message);
            setReload((n) => n + 1);
            if (id !== undefined) onOpen(id);
          }}
        />
      )}
    </div>
  );
}
