// A form's one failure sentence, announced to screen readers; nothing
// without one.
export function FormError({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <p className="form-error" role="alert">
      {text}
    </p>
  );
}
