// The thermal run screen: elapsed time, battery level and Cancel.
import { bottomMarginRule, el, image, navBar, progressBar as makeProgressBar, runBody, runButton, setText } from '../ui.js';

export function create(context) {
  const bar = navBar({ title: '', light: true });
  const icon = image('thermalIcon', { class: 'run-icon' });
  const progress = makeProgressBar();
  const workload = el('div', { class: 'run-workload-label', 'data-testid': 'workload-label' });
  const average = el('div', { class: 'run-workload-label', 'data-testid': 'average-label' });
  const iterations = el('div', { class: 'run-workload-label', 'data-testid': 'iteration-label' });
  const battery = el('div', { class: 'run-progress-label', 'data-testid': 'battery-label' });
  const timer = el('div', { class: 'run-elapsed-label', 'data-testid': 'elapsed-label' });
  const cancel = runButton(context, 'cancel', 'cancel');
  const body = runBody(icon, [battery, progress.element, workload, average, iterations, timer], cancel);
  const element = el('div', { class: 'screen run-screen thermal-run-screen' }, bar, el('div', { class: 'screen-content' }, body));
  const setBottomMargin = bottomMarginRule(element, [body]);
  return {
    element,
    update(screen) {
      const state = screen.state;
      bar.setTitle(screen.title);
      progress.setLabel(screen.title);
      progress.set(state.progress);
      setText(workload, state.workload_label);
      setText(average, state.average_label);
      setText(iterations, state.iteration_label);
      setText(battery, state.battery_label);
      setText(timer, state.timer_label);
      setText(cancel, state.cancel_title);
      cancel.disabled = !state.cancel_enabled;
      setBottomMargin(state.bottom_margin);
    },
  };
}
