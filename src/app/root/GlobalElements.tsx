// The banners and dialogs present on every page, as the areas provide them
// (frameParts.ts). None of them is drawn before the first page, so they come
// in a script of their own, loaded as the frame first draws.
import { frameParts, type GlobalElementProps } from './frameParts';

export function GlobalElements(props: GlobalElementProps) {
  return (
    <>
      {frameParts.globalElements.map((Element, index) => (
        <Element key={index} {...props} />
      ))}
    </>
  );
}
