// Images printed on every document are stored inside the profile, which travels in
// every backup and team snapshot: a phone photo of a stamp is cut down to what an
// A4 box can show (600 px covers a 5 cm box at 300 dpi).
const MAX_SIDE_PX = 600;
const JPEG_QUALITY = 0.88;

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('lecture')));
    reader.onerror = () => reject(reader.error ?? new Error('lecture'));
    reader.readAsDataURL(file);
  });
}

function decode(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('décodage'));
    image.src = url;
  });
}

/** The sides after scaling so that the longer one is at most `max`. */
export function scaledSize(width: number, height: number, max = MAX_SIDE_PX): { width: number; height: number } {
  const ratio = Math.min(1, max / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * ratio)), height: Math.max(1, Math.round(height * ratio)) };
}

/**
 * The chosen image as a data URL, scaled down when larger than an A4 box needs;
 * null when the file is not an image the page can decode. JPEG stays JPEG; WebP
 * becomes PNG, which the PDF generator reads and which keeps a stamp's transparency.
 */
export async function imageForDocuments(file: File): Promise<string | null> {
  if (!/^image\/(png|jpeg|webp)$/.test(file.type)) return null;
  try {
    const original = await readAsDataUrl(file);
    const image = await decode(original);
    if (image.naturalWidth === 0 || image.naturalHeight === 0) return null;
    const size = scaledSize(image.naturalWidth, image.naturalHeight);
    if (size.width === image.naturalWidth && file.type !== 'image/webp') return original;
    const canvas = document.createElement('canvas');
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext('2d');
    if (!context) return original;
    context.drawImage(image, 0, 0, size.width, size.height);
    return file.type === 'image/jpeg' ? canvas.toDataURL('image/jpeg', JPEG_QUALITY) : canvas.toDataURL('image/png');
  } catch {
    return null;
  }
}
