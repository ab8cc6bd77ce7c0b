import { useState } from 'react';
import { useCompany } from '../companyData';
import { errorText } from '../shell';
import { isMacPlatform, shortcutText } from '../ui';
import { SaveMenu } from '../ui/menus';
import { printPage } from './printPage';
import { fileNameOf, reportCsv, reportCsvFileName, type ReportRows } from './reportCsv';
import { saveCsvFile } from './saveCsvFile';
import './output.css';

export interface ReportActionsProps {
  name: string;
  title?: string;
  period: string;
  when?: string | null;
  // Or how to get them when the export asks: a report showing part of its
  // rows reads the rest only then.
  rows: ReportRows | (() => Promise<ReportRows>);
  landscape?: boolean;
}

interface SaveResult {
  text: string;
  failed: boolean;
}

export function printJobTitle(title: string, when: string | null | undefined): string {
  return when ? `${title} (${when})` : title;
}

// A report's print button (which Cmd/Ctrl+P presses) and its CSV export.
export function ReportActions({ name, title = name, period, when, rows, landscape = false }: ReportActionsProps) {
  const { company } = useCompany();
  const [result, setResult] = useState<SaveResult | null>(null);

  const exportCsv = async () => {
    setResult(null);
    try {
      const all = typeof rows === 'function' ? await rows() : rows;
      const path = await saveCsvFile(reportCsvFileName(company.name, name, period), reportCsv(company.name, name, period, all));
      if (path) setResult({ text: `Saved ${fileNameOf(path)}`, failed: false });
    } catch (e) {
      setResult({ text: `Couldn't save: ${errorText(e)}`, failed: true });
    }
  };

  return (
    <div className="report-actions">
      {result && (
        <span className={result.failed ? 'report-actions-result report-actions-failed' : 'report-actions-result muted'} role={result.failed ? 'alert' : 'status'}>
          {result.text}
        </span>
      )}
      <div className="split-button">
        <button
          type="button"
          className="primary split-main"
          title={`Print / PDF (${shortcutText('p', false, isMacPlatform())})`}
          data-print-shortcut=""
          onClick={() => void printPage(landscape, printJobTitle(title, when))}
        >
          Print / PDF
        </button>
        <SaveMenu options={[{ label: 'Export CSV', onSelect: () => void exportCsv() }]} label="More report actions" opens="down" />
      </div>
    </div>
  );
}
