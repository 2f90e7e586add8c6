// The overlay's demo: a phone-sized view the progress overlay covers, with
// buttons that show it with each indicator, move its progress and hide it.
import { el, navBar, navButton } from '../ui.js';

export function create(context) {
  const close = navButton({ label: 'Close', testId: 'hud-demo-close', escape: true, onclick: () => context.act('close') });
  const bar = navBar({ title: 'Overlay', light: true, right: [close] });
  const view = el('div', { class: 'hud-demo-view', 'data-hud-view': 'hud-demo', 'data-testid': 'hud-demo-view' });
  const progress = el('input', { type: 'range', min: '0', max: '1', step: '0.05', value: '0',
    'aria-label': 'Progress', oninput: () => context.act('set', { progress: Number(progress.value) }) });
  const show = (indicator) => () => context.act('show', { indicator, text: 'Uploading', progress: Number(progress.value) });
  const controls = el('div', { class: 'hud-demo-controls' },
    el('button', { type: 'button', text: 'Wheel', onclick: show(0) }),
    el('button', { type: 'button', text: 'Pie', onclick: show(1) }),
    el('button', { type: 'button', text: 'Ring', onclick: show(2) }),
    el('button', { type: 'button', text: 'Hide', onclick: () => context.act('hide', { animated: true }) }),
    progress);
  const element = el('div', { class: 'screen hud-demo' }, bar, controls, view);
  // Inline sizes: the view is exactly the size the server lays out over.
  controls.style.display = 'flex';
  controls.style.gap = '8px';
  controls.style.alignItems = 'center';
  controls.style.padding = '12px';
  view.style.position = 'relative';
  view.style.margin = '0 12px 12px';
  view.style.background = '#8e9aa6';
  view.style.overflow = 'hidden';
  return {
    element,
    update(screen) {
      bar.setTitle(screen.title || 'Overlay');
      view.style.width = `${screen.state.width}px`;
      view.style.height = `${screen.state.height}px`;
    },
  };
}
