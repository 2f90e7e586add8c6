// The result viewer: the title field, the page choice and the page itself.
import { el, navBar, loadFrame, navButton, sandboxedFrame, setText } from '../ui.js';

export function create(context) {
  const bar = navBar({
    title: '',
    left: [navButton({ label: 'Back', className: 'nav-back back-detail', onclick: () => context.back() })],
  });
  bar.querySelector('.back-detail').textContent = '';
  bar.querySelector('.back-detail').append('Menu');
  const titleField = el('input', { class: 'form-text-field', type: 'text', 'data-testid': 'document-title', 'aria-label': 'Title', enterkeyhint: 'done' });
  let titleRevision = -1;
  let editing = false;
  titleField.addEventListener('focus', () => { editing = true; });
  titleField.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') { event.preventDefault(); titleField.blur(); }
  });
  titleField.addEventListener('blur', () => {
    editing = false;
    context.act('end-editing', { text: titleField.value });
  });
  const segmented = el('div', { class: 'segmented', role: 'group', 'data-testid': 'segments' });
  const segmentBar = el('div', { class: 'viewer-segments' }, segmented);
  const banner = el('div', { class: 'banner', role: 'status', 'data-testid': 'save-error', hidden: true });
  const frame = sandboxedFrame('Result');
  frame.dataset.testid = 'result-frame';
  const element = el('div', { class: 'screen viewer-screen' }, bar,
    el('div', { class: 'viewer-title' }, titleField), banner, segmentBar,
    el('div', { class: 'viewer-page' }, frame));
  let segmentTitles = '';
  return {
    element,
    update(screen) {
      const state = screen.state;
      bar.setTitle(screen.title);
      if (!editing || state.title_revision !== titleRevision) {
        if (document.activeElement !== titleField) titleField.value = state.document_title || '';
        titleRevision = state.title_revision;
      }
      titleField.placeholder = state.title_placeholder;
      segmentBar.hidden = !state.compare_enabled;
      const titles = JSON.stringify(state.segments);
      if (titles !== segmentTitles) {
        segmentTitles = titles;
        segmented.replaceChildren(...state.segments.map((title, index) => el('button', {
          type: 'button', text: title, 'data-index': String(index),
          onclick: () => context.act('select-segment', { index }),
        })));
      }
      for (const button of segmented.children) {
        button.setAttribute('aria-pressed', String(Number(button.dataset.index) === state.selected_segment));
      }
      banner.hidden = !state.save_error;
      setText(banner, state.save_error || '');
      loadFrame(frame, context.resourceUrl(state.page));
    },
  };
}
