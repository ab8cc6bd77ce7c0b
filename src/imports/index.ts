// Importing from other applications: the export guides that tell the user
// how to get each file out of the application they come from.
export { ExportGuide, ExportGuideToggle } from './ExportGuide';
export type { ExportGuideProps, ExportGuideToggleProps } from './ExportGuide';
export { EXPORT_TOPICS, exportSources, startingSource } from './exportGuides';
export type { ExportSource } from './exportGuides';
// The names the inventory and payroll screens know them by.
export { ExportGuide as ImportGuide, ExportGuideToggle as ImportGuideToggle } from './ExportGuide';
