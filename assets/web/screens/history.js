// The history: a kind chooser and the saved results of that kind, newest
// first; a row opens its result, its delete button asks, naming the result,
// and then removes it.
import { el, image, navBar, navButton, setText } from '../ui.js';

export function create(context) {
  const bar = navBar({
    title: '',
    left: [navButton({ label: 'Back', className: 'nav-back', testId: 'back', onclick: () => context.back() })],
  });
  bar.querySelector('.nav-back').textContent = '';
  bar.querySelector('.nav-back').append('Menu');
  const segmented = el('div', { class: 'segmented', role: 'group', 'data-testid': 'kinds' });
  const segmentBar = el('div', { class: 'viewer-segments history-segments' }, segmented);
  const list = el('div', { class: 'table-section card history-list', role: 'list', 'data-testid': 'history-list' });
  const placeholder = el('div', { class: 'history-empty', 'data-testid': 'no-documents' });
  const content = el('div', { class: 'screen-content' }, el('div', { class: 'table' }, list), placeholder);
  // The question before a delete: it holds the result it names, so a list
  // redrawn meanwhile changes nothing about what goes.
  const confirm = el('div', { class: 'export-modal history-confirm', 'data-testid': 'delete-confirmation', hidden: true });
  const element = el('div', { class: 'screen history-screen' }, bar, segmentBar, content, confirm);
  let drawnSegments = '';
  let drawnRows = '';
  let texts = {};
  function askDelete(row) {
    const named = { name: row.name, created_at: row.created_at };
    const close = () => { confirm.hidden = true; confirm.replaceChildren(); };
    const cancel = el('button', { type: 'button', class: 'cancel', text: texts.cancel_title, 'data-testid': 'delete-cancel', onclick: close });
    const remove = el('button', {
      type: 'button', text: texts.delete_title, 'data-testid': 'delete-confirm',
      onclick: () => { close(); context.act('delete', named); },
    });
    const what = row.timestamp ? `${row.title}, ${row.timestamp}` : row.title;
    confirm.replaceChildren(el('div', { class: 'alert', role: 'alertdialog', 'aria-label': texts.delete_question },
      el('h2', { text: texts.delete_question }),
      el('p', { class: 'history-confirm-result', 'data-testid': 'delete-names', text: what }),
      el('div', { class: 'buttons' }, cancel, remove)));
    confirm.hidden = false;
  }
  return {
    element,
    update(screen) {
      const state = screen.state;
      texts = state;
      bar.setTitle(screen.title);
      const segments = JSON.stringify(state.segments);
      if (segments !== drawnSegments) {
        drawnSegments = segments;
        segmented.replaceChildren(...state.segments.map((title, index) => el('button', {
          type: 'button', text: title, 'data-index': String(index),
          onclick: () => context.act('select-segment', { index }),
        })));
      }
      for (const button of segmented.children) {
        button.setAttribute('aria-pressed', String(Number(button.dataset.index) === state.selected_segment));
      }
      list.hidden = !state.list_visible;
      placeholder.hidden = state.list_visible;
      setText(placeholder, state.placeholder);
      const rows = JSON.stringify(state.rows);
      if (rows === drawnRows) return;
      drawnRows = rows;
      list.replaceChildren(...state.rows.map((row, index) => {
        const open = el('button', {
          type: 'button', class: `cell button history-cell${row.selected ? ' selected' : ''}${row.readable ? '' : ' unreadable'}`,
          'data-testid': `history-row-${index}`,
          // Title and time as two phrases, not one run of text.
          // The title isolated, so its own direction marks end with it.
          'aria-label': row.timestamp ? `\u2068${row.title}\u2069, ${row.timestamp}` : `\u2068${row.title}\u2069`,
          onclick: () => context.act('open', { name: row.name, created_at: row.created_at }),
        },
        el('span', { class: 'separator top', hidden: !row.top_separator_visible }),
        image(row.icon, { class: 'icon' }),
        el('span', { class: 'history-texts' },
          el('span', { class: 'title', dir: 'auto', text: row.title }),
          el('span', { class: 'history-time', text: row.timestamp })),
        el('span', { class: 'separator bottom' }));
        open.style.setProperty('--separator-color', row.separator_color);
        const remove = el('button', {
          type: 'button', class: 'history-delete', text: state.delete_title,
          'data-testid': `history-delete-${index}`, 'aria-label': `${state.delete_title} \u2068${row.title}\u2069`,
          onclick: () => askDelete(row),
        });
        return el('div', { class: 'history-row', role: 'listitem' }, open, remove);
      }));
    },
  };
}
