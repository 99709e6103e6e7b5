// The steps a person takes in the desktop window, shared by the suites: find an
// element by its data-testid, click it, type into it, wait for a text, read the
// page's own database.
//
//   import { ui } from './lib/ui.mjs';
//   const { click, typeInto, text, waitText } = ui(() => app.browser);
//
// The browser is given as a function so that a suite can take its steps at load
// time, before its `before()` has started the application.

export const DATABASE = 'kuvela_com_kuvela_centre_soins';
const TIMEOUT = 20000;

export function ui(currentBrowser) {
  const tid = (id) => currentBrowser().$(`[data-testid="${id}"]`);
  const text = async (id) => (await tid(id)).getText();

  async function waitFor(id, timeout = TIMEOUT) {
    const element = await tid(id);
    await element.waitForExist({ timeout });
    return element;
  }

  async function click(id) {
    const element = await tid(id);
    await element.waitForClickable({ timeout: TIMEOUT });
    await element.click();
  }

  /** Sets a field's value through WebDriver (cleared first). */
  async function type(id, content) {
    const element = await waitFor(id);
    await element.setValue(content);
  }

  /** Clears and types as a user does (select all, delete, keys), so the page sees every keystroke. */
  async function typeInto(id, content) {
    const input = await tid(id);
    await input.waitForDisplayed({ timeout: TIMEOUT });
    await input.click();
    await currentBrowser().keys(['Control', 'a']);
    await currentBrowser().keys('Backspace');
    if (content !== '') await input.addValue(content);
  }

  /** Waits until the element's text contains the string (or matches the pattern); answers the text. */
  async function waitText(id, expected, timeout = TIMEOUT) {
    const matches = typeof expected === 'string' ? (t) => t.includes(expected) : (t) => expected.test(t);
    let last = '';
    await currentBrowser().waitUntil(
      async () => {
        last = await text(id).catch(() => '');
        return matches(last);
      },
      { timeout, timeoutMsg: `"${id}" never showed ${expected} (last: "${last}")` },
    );
    return last;
  }

  async function clickText(selector, label) {
    for (const element of await currentBrowser().$$(selector)) {
      if ((await element.getText()).includes(label)) {
        await element.click();
        return;
      }
    }
    throw new Error(`no "${selector}" shows "${label}"`);
  }

  return {
    tid,
    text,
    waitFor,
    click,
    type,
    typeInto,
    waitText,
    clickText,
    /**
     * Hands a PNG drawn in the page (a gold frame around a blue block) to a file input,
     * as a person choosing a picture would.
     */
    chooseDrawnImage: (id, { width, height, name = 'image.png' }) =>
      currentBrowser().executeAsync(
        (testId, w, h, fileName, done) => {
          const canvas = document.createElement('canvas');
          canvas.width = w;
          canvas.height = h;
          const context = canvas.getContext('2d');
          context.fillStyle = '#e8a808';
          context.fillRect(0, 0, w, h);
          context.fillStyle = '#1d3f91';
          context.fillRect(w / 11, h / 5, (w * 9) / 11, (h * 3) / 5);
          canvas.toBlob((blob) => {
            const input = document.querySelector(`[data-testid="${testId}"]`);
            const transfer = new DataTransfer();
            transfer.items.add(new File([blob], fileName, { type: 'image/png' }));
            input.files = transfer.files;
            input.dispatchEvent(new Event('change', { bubbles: true }));
            done(true);
          }, 'image/png');
        },
        id,
        width,
        height,
        name,
      ),
    value: async (id) => (await tid(id)).getValue(),
    shown: async (id) => (await tid(id)).isExisting(),
    visible: async (id) => (await tid(id)).isDisplayed(),

    /** Lets the window paint the last change (before a screenshot). */
    settle: () =>
      currentBrowser().executeAsync((done) =>
        requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 250))),
      ),

    /** Number of rows the module's list shows. */
    rowCount: (moduleId) =>
      currentBrowser().execute(
        (id) => document.querySelectorAll(`[data-testid="liste-${id}"] tbody tr`).length,
        moduleId,
      ),

    /** Every row of one object store of the page's database. */
    readStore: (store) =>
      currentBrowser().executeAsync(
        (name, storeName, done) => {
          const open = indexedDB.open(name);
          open.onerror = () => done({ indexedDBError: String(open.error) });
          open.onsuccess = () => {
            const request = open.result.transaction(storeName).objectStore(storeName).getAll();
            request.onsuccess = () => {
              open.result.close();
              done(JSON.parse(JSON.stringify(request.result)));
            };
          };
        },
        DATABASE,
        store,
      ),
  };
}
