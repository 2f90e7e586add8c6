// The processor run screen: progress, what runs, the elapsed time, cancel.
import { bottomMarginRule, el, image, navBar, progressBar as makeProgressBar, runBody, runButton, setText } from '../ui.js';

export function create(context) {
  const bar = navBar({ title: '', light: true });
  const icon = image('processorIcon', { class: 'run-icon' });
  const progress = makeProgressBar();
  const progressLabel = el('div', { class: 'run-progress-label', 'data-testid': 'progress-label' });
  const workloadLabel = el('div', { class: 'run-workload-label', 'data-testid': 'workload-label' });
  const elapsedLabel = el('div', { class: 'run-elapsed-label', 'data-testid': 'elapsed-label' });
  const cancel = runButton(context, 'cancel', 'cancel');
  const body = runBody(icon, [progressLabel, progress.element, workloadLabel, elapsedLabel], cancel);
  const element = el('div', { class: 'screen run-screen' }, bar, el('div', { class: 'screen-content' }, body));
  const setBottomMargin = bottomMarginRule(element, [body]);
  return {
    element,
    update(screen) {
      const state = screen.state;
      bar.setTitle(screen.title);
      progress.setLabel(screen.title);
      progress.set(state.progress);
      setText(progressLabel, state.progress_label);
      setText(workloadLabel, state.workload_label);
      setText(elapsedLabel, state.elapsed_label);
      setText(cancel, state.cancel_title);
      cancel.disabled = !state.cancel_enabled;
      setBottomMargin(state.bottom_margin);
    },
  };
}
