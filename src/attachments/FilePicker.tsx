import { useCallback, useRef, useState, type ChangeEvent } from 'react';
import { readTextFile } from '../format';
import { errorText, FILE_TOO_LARGE_TEXT, MAX_FILE_BYTES } from '../shell';
import { pdfTextOfFile, pdfTextOfPath, readBankFile, spreadsheetToCsv } from './commands';
import { useFileDrop } from './drops';
import { extensionOf, fileNameOfPath, isWorkbook } from './fileNames';
import './attachments.css';

export interface FilePickerProps {
  // Extensions without dots, lower case.
  accept: string[];
  // The name of the file already read, or null.
  chosen: string | null;
  // The accepted kinds in a few words ("CSV or OFX").
  types: string;
  onFile: (name: string, text: string) => void;
  onError: (message: string) => void;
}

export const DROP_TO_IMPORT = 'Drop the file to import it';

// The text of a file chosen in the page's own file input. Its path never
// reaches the back end: workbooks and PDFs go there as the call's body. Its
// size is known before anything is read, and one too large for any import
// is refused at once, as the back end refuses a dropped one.
async function readChosenFile(file: File): Promise<string> {
  if (file.size > MAX_FILE_BYTES) throw FILE_TOO_LARGE_TEXT;
  if (isWorkbook(file.name)) return spreadsheetToCsv(file);
  if (extensionOf(file.name) === 'pdf') return pdfTextOfFile(file);
  return readTextFile(file);
}

// The text of a dropped file, read by the back end from its path.
function readDroppedFile(path: string): Promise<string> {
  return extensionOf(fileNameOfPath(path)) === 'pdf' ? pdfTextOfPath(path) : readBankFile(path);
}

// Where an import screen takes its file: dropped on the window or chosen.
export function FilePicker({ accept, chosen, types, onFile, onError }: FilePickerProps) {
  const input = useRef<HTMLInputElement>(null);
  const [busy, setBusy] = useState(false);
  const latest = useRef({ accept, types, onFile, onError });
  latest.current = { accept, types, onFile, onError };

  const isAccepted = (name: string) => latest.current.accept.some((extension) => name.toLowerCase().endsWith(`.${extension}`));

  const read = async (name: string, load: () => Promise<string>) => {
    const { types: kinds } = latest.current;
    if (!isAccepted(name)) {
      latest.current.onError(`Choose a ${kinds} file.`);
      return;
    }
    setBusy(true);
    try {
      const text = await load();
      latest.current.onFile(name, text);
    } catch (e) {
      latest.current.onError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const onDrop = useCallback((paths: string[]) => {
    const path = paths.find((p) => isAccepted(fileNameOfPath(p))) ?? paths[0];
    void read(fileNameOfPath(path), () => readDroppedFile(path));
  }, []);
  useFileDrop(DROP_TO_IMPORT, onDrop);

  const onChosen = (event: ChangeEvent<HTMLInputElement>) => {
    // Choosing a file changes nothing by itself: the dialog around it must
    // not take it for typing and ask to discard it (a refused file most of all).
    event.stopPropagation();
    const file = event.target.files?.[0];
    // Reset at once, so choosing the same file again is noticed.
    event.target.value = '';
    if (file) void read(file.name, () => readChosenFile(file));
  };

  const choose = () => input.current?.click();

  return (
    <div className="file-picker">
      <input
        ref={input}
        type="file"
        hidden
        data-testid="file-picker-input"
        accept={accept.map((extension) => `.${extension}`).join(',')}
        onInput={(event) => event.stopPropagation()}
        onChange={onChosen}
      />
      {chosen ? (
        <div className="file-picker-chosen">
          <span className="file-picker-name" title={chosen}>
            {chosen}
          </span>
          <button type="button" className="link-button" disabled={busy} onClick={choose}>
            Change
          </button>
        </div>
      ) : (
        <button type="button" className="file-picker-drop" disabled={busy} onClick={choose}>
          {busy ? (
            'Reading…'
          ) : (
            <>
              <span>
                <b>Drop a file here</b>
                {' or '}
                <span className="file-picker-link">choose one</span>
              </span>
              <span className="file-picker-types">{types}</span>
            </>
          )}
        </button>
      )}
    </div>
  );
}
