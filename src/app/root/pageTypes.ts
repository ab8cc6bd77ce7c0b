// What the page registry maps each page id to: a function from the frame's
// state and operations to the page. Kept apart from the registry so that the
// files of each area's pages can name these types without importing it.
import type { ReactNode } from 'react';
import type { NavState } from './navState';
import type { FrameApi } from './useFrame';
import type { PageId } from './pages';

export interface PageContext {
  state: NavState;
  frame: FrameApi;
}

export type PageRenderer = (context: PageContext) => ReactNode;

export type PageTable = Partial<Record<PageId, PageRenderer>>;
