// Runs inside a page (WebDriver's executeAsync or Playwright's evaluate): tries
// every kind of script the page's policy must refuse and reports what ran.
// Expected: { pageInlineScripts: 0, ran: [], evalRefused: true, functionRefused: true }.
export function probeScriptPolicy(done) {
  const ran = [];
  const mark = 'kuvelaScriptPolicyProbe';
  window[mark] = (name) => ran.push(name);
  const refused = (run) => {
    try {
      run();
      return false;
    } catch (error) {
      return error instanceof EvalError;
    }
  };
  const pageInlineScripts = document.querySelectorAll('script:not([src])').length;
  const inline = document.createElement('script');
  inline.textContent = `window.${mark}('inline')`;
  document.head.append(inline);
  const data = document.createElement('script');
  data.src = `data:text/javascript,window.${mark}('data')`;
  document.head.append(data);
  const attribute = document.createElement('img');
  attribute.setAttribute('onerror', `window.${mark}('attribute')`);
  attribute.src = 'data:,not-an-image';
  document.body.append(attribute);
  const finish = (evalRefused, functionRefused) => {
    inline.remove();
    data.remove();
    attribute.remove();
    delete window[mark];
    const answer = { pageInlineScripts, ran, evalRefused, functionRefused };
    if (done) done(answer);
    return answer;
  };
  // eval is tried once the driver's own call has returned: a driver may
  // allow it while its call runs (Chromium's DevTools protocol does).
  return new Promise((resolve) =>
    setTimeout(() => {
      const evalRefused = refused(() => window.eval(`window.${mark}('eval')`));
      const functionRefused = refused(() => new Function(`window.${mark}('function')`)());
      setTimeout(() => resolve(finish(evalRefused, functionRefused)), 500);
    }, 0),
  );
}

export const SCRIPT_POLICY_HOLDS = { pageInlineScripts: 0, ran: [], evalRefused: true, functionRefused: true };
