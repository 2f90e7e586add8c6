// The help page. Links to web and mail addresses leave the application; the
// server decides which, the page only carries the tap.
import { el, loadFrame, navBar, navButton, sandboxedFrame } from '../ui.js';

export function create(context) {
  const close = navButton({ label: 'Close', testId: 'help-close', escape: true, onclick: () => context.act('close') });
  const bar = navBar({ title: '', light: true, right: [close] });
  const frame = sandboxedFrame('Help', true);
  frame.dataset.testid = 'help-frame';
  frame.addEventListener('load', () => {
    const doc = frame.contentDocument;
    if (!doc) return;
    doc.addEventListener('click', async (event) => {
      const link = event.target.closest && event.target.closest('a[href]');
      if (!link) return;
      event.preventDefault();
      const url = link.getAttribute('href');
      const reply = await context.act('link', { url, clicked: true });
      if (reply && reply.open === 'outside') {
        window.open(url, '_blank', 'noopener,noreferrer');
      } else if (url.startsWith('#')) {
        const target = doc.getElementById(url.slice(1));
        if (target) target.scrollIntoView();
      } else {
        frame.contentWindow.location.href = url;
      }
    });
  });
  const element = el('div', { class: 'screen help-screen' }, bar, el('div', { class: 'viewer-page' }, frame));
  return {
    element,
    update(screen) {
      bar.setTitle(screen.title);
      close.textContent = screen.state.close_title;
      loadFrame(frame, context.resourceUrl(screen.state.page));
    },
  };
}
