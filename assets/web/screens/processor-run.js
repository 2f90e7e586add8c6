// The processor run screen: progress, what runs, the elapsed time, cancel.
import { el, image, navBar, setText } from '../ui.js';

export function create(context) {
  const bar = navBar({ title: '', light: true });
  const icon = image('processorIcon', { class: 'run-icon' });
  const fill = el('div', { class: 'fill' });
  const progressBar = el('div', { class: 'progress-bar', role: 'progressbar', 'aria-valuemin': '0', 'aria-valuemax': '100' }, fill);
  const progressLabel = el('div', { class: 'run-progress-label', 'data-testid': 'progress-label' });
  const workloadLabel = el('div', { class: 'run-workload-label', 'data-testid': 'workload-label' });
  const elapsedLabel = el('div', { class: 'run-elapsed-label', 'data-testid': 'elapsed-label' });
  const cancel = el('button', { type: 'button', class: 'form-button', 'data-testid': 'cancel', onclick: () => context.act('cancel') });
  const body = el('div', { class: 'run-body' },
    el('div', { class: 'run-icon-area' }, icon),
    el('div', { class: 'run-status' }, progressLabel, progressBar, workloadLabel, elapsedLabel),
    el('div', { class: 'run-actions' }, cancel));
  const element = el('div', { class: 'screen run-screen' }, bar, el('div', { class: 'screen-content' }, body));
  let rule = null;
  const layout = () => {
    if (!rule) return;
    const height = element.getBoundingClientRect().height;
    body.style.paddingBottom = `${height >= rule.threshold ? rule.tall : rule.short}px`;
  };
  new ResizeObserver(layout).observe(element);
  return {
    element,
    update(screen) {
      const state = screen.state;
      bar.setTitle(screen.title);
      fill.style.width = `${Math.max(0, Math.min(1, state.progress)) * 100}%`;
      progressBar.setAttribute('aria-valuenow', String(Math.round(state.progress * 100)));
      setText(progressLabel, state.progress_label);
      setText(workloadLabel, state.workload_label);
      setText(elapsedLabel, state.elapsed_label);
      setText(cancel, state.cancel_title);
      cancel.disabled = !state.cancel_enabled;
      rule = state.bottom_margin;
      layout();
    },
  };
}
