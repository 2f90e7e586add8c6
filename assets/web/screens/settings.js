// Settings: one row, the storage account. The row is read again whenever
// the page becomes visible, since linking ends in the login pages.
import { el, navBar, navButton, setText } from '../ui.js';

export function create(context) {
  const close = navButton({ label: 'Close', testId: 'settings-close', escape: true, onclick: () => context.act('close') });
  const bar = navBar({ title: '', light: true, right: [close] });
  const row = el('button', { type: 'button', class: 'cell settings-row', 'data-testid': 'dropbox-row',
    onclick: () => context.act('select-row') });
  const element = el('div', { class: 'screen settings-screen' }, bar,
    el('div', { class: 'screen-content' }, el('div', { class: 'table' },
      el('div', { class: 'table-section card' }, row))));
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible' && element.isConnected) context.act('visible');
  });
  return {
    element,
    update(screen) {
      bar.setTitle(screen.title);
      setText(close, screen.state.close_title);
      setText(row, screen.state.row_title);
      row.dataset.linked = String(screen.state.linked);
    },
  };
}
