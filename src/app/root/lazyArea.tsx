// An area's pages as one component the script loads the first time it is
// drawn (React's lazy loading), with the notices the frame shows while it
// loads or when it can't.
import { Component, lazy, Suspense, useEffect, type ComponentType, type ReactNode } from 'react';
import { errorText } from '../../shell';
import { PageStatus } from '../../ui';
import type { PageId } from './pages';
import type { PageContext, PageTable } from './pageTypes';

export interface AreaPageProps {
  page: PageId;
  context: PageContext;
}

export interface AreaPage {
  // Draws one of the area's pages; suspends while the area's module loads.
  Page: ComponentType<AreaPageProps>;
  // The area's table of pages, loading it once.
  load: () => Promise<PageTable>;
  // Starts loading the area's module ahead of its first page.
  preload: () => void;
}

export function lazyArea(loadModule: () => Promise<PageTable>): AreaPage {
  let loading: Promise<PageTable> | null = null;
  const load = () => (loading ??= loadModule());
  const Page = lazy(async () => {
    const table = await load();
    return { default: ({ page, context }: AreaPageProps) => table[page]?.(context) ?? null };
  });
  return { Page, load, preload: () => void load().catch(() => undefined) };
}

// A screen or dialog that no first page draws (a gate's screen, the welcome,
// a dialog opened later): its script loads the first time it is drawn, and
// nothing shows in its place meanwhile.
export function lazyPart<P extends object>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  const Part = lazy(async () => ({ default: await load() }));
  return function LazyPart(props: P) {
    return (
      <Suspense fallback={null}>
        <Part {...props} />
      </Suspense>
    );
  };
}

// Marks the moment the first page of this start is drawn (Home, any page, or
// the welcome dialog), for the start-up benchmark (bench/startup.mjs).
export const FIRST_PAGE_MARK = 'wendrosil:first-page';

export function FirstPageMark() {
  useEffect(() => {
    if (performance.getEntriesByName(FIRST_PAGE_MARK).length === 0) performance.mark(FIRST_PAGE_MARK);
  }, []);
  return null;
}

// The frame's own loading line, as every page shows it while its data loads.
export function PageLoading() {
  return <PageStatus state={{ status: 'loading' }} />;
}

// A module that can't be loaded leaves the frame standing and says so where
// the page would be.
export class PageLoadFailed extends Component<{ children: ReactNode }, { error: string | null }> {
  override state = { error: null as string | null };

  static getDerivedStateFromError(error: unknown) {
    return { error: errorText(error) };
  }

  override render() {
    if (this.state.error !== null) return <PageStatus state={{ status: 'error', error: this.state.error }} />;
    return this.props.children;
  }
}
