/**
 * Saves generated text as a file through the webview's own download: a link to a temporary object
 * URL, clicked. The URL is released a moment later; WebKit may still be reading it right after the click.
 */
export function downloadText(filename: string, text: string, type: string): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = filename;
  link.rel = "noopener";
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
