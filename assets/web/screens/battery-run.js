// The battery run screen: the preflight page (battery icon, advice, dim
// option, Start) and the running page (elapsed time, charge, Cancel).
import { bottomMarginRule, el, image, navBar, navButton, progressBar as makeProgressBar, runBody, runButton, setText } from '../ui.js';

export function create(context) {
  const bar = navBar({
    title: '',
    light: true,
    right: [navButton({ label: 'Cancel', testId: 'cancel-preflight', escape: true, className: 'cancel-preflight', onclick: () => context.act('cancel-preflight') })],
  });
  const cancelPreflight = bar.querySelector('.cancel-preflight');
  const icon = image('batteryIcon100', { class: 'run-icon battery-icon', 'data-testid': 'battery-icon' });
  const advice = el('div', { class: 'run-progress-label battery-advice', 'data-testid': 'advice', role: 'status' });
  const dimSwitch = el('input', { type: 'checkbox', role: 'switch', 'data-testid': 'dim-screen' });
  dimSwitch.addEventListener('change', () => context.act('dim-screen', { on: dimSwitch.checked }));
  const dimLabel = el('label', { class: 'switch-row' }, el('span', { class: 'dim-title' }), dimSwitch);
  const start = runButton(context, 'start', 'start');
  const preflightBody = runBody(icon, [advice, dimLabel], start);
  const preflight = el('div', { class: 'screen-content', 'data-testid': 'preflight' }, preflightBody);

  const runIcon = image('batteryIconSmall', { class: 'run-icon' });
  const timer = el('div', { class: 'run-elapsed-label', 'data-testid': 'elapsed-label' });
  const charge = el('div', { class: 'run-progress-label', 'data-testid': 'charge-label' });
  const workload = el('div', { class: 'run-workload-label', 'data-testid': 'workload-label' });
  const progress = makeProgressBar();
  const cancel = runButton(context, 'cancel', 'cancel');
  const runningBody = runBody(runIcon, [charge, progress.element, workload, timer], cancel);
  const running = el('div', { class: 'screen-content', 'data-testid': 'running' }, runningBody);

  const element = el('div', { class: 'screen run-screen battery-run-screen' }, bar, preflight, running);
  const setBottomMargin = bottomMarginRule(element, [preflightBody, runningBody]);
  return {
    element,
    update(screen) {
      const state = screen.state;
      bar.setTitle(screen.title);
      progress.setLabel(screen.title);
      preflight.hidden = state.page_state !== 0;
      running.hidden = state.page_state !== 1;
      cancelPreflight.hidden = state.page_state !== 0;
      setText(cancelPreflight, state.cancel_title);
      if (state.icon) {
        icon.hidden = false;
        const src = `/static/images/${state.icon}.svg`;
        if (icon.getAttribute('src') !== src) icon.setAttribute('src', src);
      } else {
        icon.hidden = true;  // an unknown battery has no icon
      }
      icon.dataset.level = String(state.icon_level);
      setText(advice, state.advice || '');
      setText(dimLabel.querySelector('.dim-title'), state.dim_title);
      if (document.activeElement !== dimSwitch) dimSwitch.checked = state.dim_screen;
      setText(start, state.start_title);
      setText(timer, state.timer_label);
      setText(charge, state.charge_label);
      setText(workload, state.workload_label);
      progress.set(state.progress);
      setText(cancel, state.cancel_title);
      setBottomMargin(state.bottom_margin);
    },
  };
}
