// The storage service's login. Its pages come through the application's own
// server, which applies the login's rules to every navigation; the frame
// runs no scripts.
import { el, navBar, navButton, setText } from '../ui.js';

export function create(context) {
  const cancel = navButton({ label: 'Cancel', testId: 'login-cancel', escape: true, onclick: () => context.act('cancel') });
  const back = navButton({ label: 'Back', className: 'nav-back', testId: 'login-back', onclick: () => context.act('back') });
  const bar = navBar({ title: '', light: true, left: [back], right: [cancel] });
  const spinner = el('div', { class: 'login-spinner', role: 'progressbar', 'aria-label': 'Loading' });
  const frame = el('iframe', { class: 'login-frame', sandbox: 'allow-forms allow-same-origin',
    title: 'Dropbox', 'data-testid': 'login-frame' });
  const element = el('div', { class: 'screen login-screen' }, bar,
    el('div', { class: 'login-page' }, spinner, frame));
  let serial = null;
  return {
    element,
    update(screen) {
      const state = screen.state;
      bar.setTitle(screen.title);
      cancel.hidden = !state.cancel_title;
      if (state.cancel_title) setText(cancel, state.cancel_title);
      back.hidden = !state.back_title;
      if (state.back_title) setText(back, state.back_title);
      frame.hidden = state.frame_hidden;
      spinner.hidden = !state.frame_hidden;
      if (state.frame_serial !== serial && state.frame_serial !== null) {
        serial = state.frame_serial;
        frame.src = `/link/${screen.key}/frame?n=${serial}`;
      }
    },
  };
}
