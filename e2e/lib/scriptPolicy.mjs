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
  const evalRefused = refused(() => window.eval(`window.${mark}('eval')`));
  const functionRefused = refused(() => new Function(`window.${mark}('function')`)());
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
  const finish = () => {
    inline.remove();
    data.remove();
    attribute.remove();
    delete window[mark];
    const answer = { pageInlineScripts, ran, evalRefused, functionRefused };
    if (done) done(answer);
    return answer;
  };
  return new Promise((resolve) => setTimeout(() => resolve(finish()), 500));
}

export const SCRIPT_POLICY_HOLDS = { pageInlineScripts: 0, ran: [], evalRefused: true, functionRefused: true };
