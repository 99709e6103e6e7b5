import { render } from 'preact';

function App() {
  return <main class="kuvela-app">Kuvela Centre Soins Pro</main>;
}

render(<App />, document.getElementById('app')!);
