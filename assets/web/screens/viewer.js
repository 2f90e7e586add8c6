// The result viewer: the title field, the page choice and the page itself.
import { el, navBar, loadFrame, navButton, sandboxedFrame, setText } from '../ui.js';

// The export: the destinations as a popover under the bar's button, the
// overlay while an export runs, the claim page's question with "OK" as a
// real link (a popup blocker never stops a followed link), and the e-mail
// as a downloadable message or a mailto: link.
function exportPart(context, button) {
  const popover = el('div', { class: 'export-popover', role: 'menu', 'data-testid': 'export-menu', hidden: true });
  // The application's overlay covers this element while an export runs.
  const hudView = el('div', { class: 'viewer-hud-view', 'data-hud-view': 'viewer' });
  const claim = el('div', { class: 'export-modal', 'data-testid': 'claim-alert', hidden: true });
  const email = el('div', { class: 'export-modal', 'data-testid': 'email-sheet', hidden: true });
  // A failed export stays readable after the overlay's brief outcome.
  const failureText = el('span', { class: 'export-failure-text' });
  const failureDismiss = el('button', { type: 'button', class: 'export-failure-dismiss', 'data-testid': 'export-failure-dismiss',
    onclick: () => context.act('dismiss-failure') });
  const failure = el('div', { class: 'banner export-failure', role: 'alert', 'data-testid': 'export-failure', hidden: true },
    failureText, failureDismiss);
  let state = null;
  let drawnMenu = '';
  const close = () => { popover.hidden = true; };
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    popover.hidden = !popover.hidden;
  });
  document.addEventListener('click', (event) => {
    if (!popover.hidden && !popover.contains(event.target)) close();
  });
  function drawMenu() {
    const text = JSON.stringify([state.menu_title, state.menu_message, state.entries, state.cancel_title, state.in_progress_title]);
    if (text === drawnMenu) return;
    drawnMenu = text;
    popover.replaceChildren(
      el('div', { class: 'export-popover-head' }, el('strong', { text: state.menu_title }), el('span', { text: state.menu_message })),
      ...state.entries.map((entry) => el('button', {
        type: 'button', role: 'menuitem', text: entry.title, 'data-action': entry.action,
        // An upload of this result under way: a second one would send it twice.
        disabled: !!entry.in_progress, 'data-in-progress': entry.in_progress ? 'true' : null,
        onclick: () => {
          close();
          if (entry.action === 'export-email' && state.email) email.hidden = false;
          context.act(entry.action);
        },
      }, entry.in_progress ? el('span', { class: 'export-entry-note', text: state.in_progress_title }) : null)),
      el('button', { type: 'button', class: 'cancel', role: 'menuitem', text: state.cancel_title, onclick: close }));
  }
  function drawEmail() {
    const data = state.email;
    const download = el('a', { class: 'export-action', href: context.resourceUrl(data.resource), download: data.name,
      'data-testid': 'email-download', text: data.download_title });
    const mailto = el('a', { class: 'export-action', href: data.mailto || 'mailto:', 'data-testid': 'email-mailto', text: data.mailto_title });
    const done = el('button', { type: 'button', class: 'export-action cancel', text: state.cancel_title, onclick: () => { email.hidden = true; } });
    const entry = state.entries.find((item) => item.action === 'export-email');
    const box = el('div', { class: 'alert export-box' }, el('h2', { text: entry ? entry.title : state.menu_title }),
      el('p', { text: data.note }), el('div', { class: 'buttons stacked' }, download, mailto, done));
    email.replaceChildren(box);
  }
  function drawClaim() {
    const alert = state.claim_alert;
    claim.hidden = !alert;
    if (!alert) { claim.replaceChildren(); return; }
    if (claim.dataset.url === alert.url && claim.firstChild) return;
    claim.dataset.url = alert.url;
    const cancel = el('button', { type: 'button', class: 'cancel', text: alert.cancel, onclick: () => context.act('dismiss-claim') });
    const ok = el('a', { class: 'export-action', href: alert.url, target: '_blank', rel: 'noopener noreferrer',
      'data-testid': 'claim-ok', text: alert.ok, onclick: () => context.act('dismiss-claim') });
    claim.replaceChildren(el('div', { class: 'alert', role: 'alertdialog', 'aria-label': alert.title },
      el('h2', { text: alert.title }), el('p', { text: alert.message }),
      el('div', { class: 'buttons' }, cancel, ok)));
  }
  return {
    elements: [popover, hudView, claim, email],
    failure,
    update(exportState) {
      state = exportState;
      button.hidden = !state;
      failure.hidden = !(state && state.failure);
      if (!state) return;
      setText(failureText, state.failure || '');
      setText(failureDismiss, state.dismiss_title);
      button.setAttribute('aria-label', state.button_title);
      drawMenu();
      hudView.dataset.hudView = state.hud_view;
      drawClaim();
      if (state.email && (!email.hidden || !email.firstChild)) drawEmail();
    },
  };
}

export function create(context) {
  const exportButton = navButton({ label: 'Upload Results', icon: 'uploadIcon', testId: 'export', onclick: () => {} });
  const bar = navBar({
    title: '',
    left: [navButton({ label: 'Back', className: 'nav-back back-detail', onclick: () => context.back() })],
    right: [exportButton],
  });
  const exporter = exportPart(context, exportButton);
  bar.querySelector('.back-detail').textContent = '';
  bar.querySelector('.back-detail').append('Menu');
  const titleField = el('input', { class: 'form-text-field', type: 'text', 'data-testid': 'document-title', 'aria-label': 'Title', enterkeyhint: 'done', dir: 'auto' });
  let titleRevision = -1;
  let editing = false;
  titleField.addEventListener('focus', () => { editing = true; });
  titleField.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') { event.preventDefault(); titleField.blur(); }
  });
  // Why a title was not taken: too long for the field, or a save that
  // failed on its way.
  const titleNote = el('div', { class: 'title-note', role: 'alert', 'data-testid': 'title-note', hidden: true });
  let texts = {};
  const showNote = (text) => { setText(titleNote, text || ''); titleNote.hidden = !text; };
  // The limit counts characters (code points) as the server does; the
  // field's own maxlength would count UTF-16 units, two for an emoji.
  let maxCharacters = 0;
  titleField.addEventListener('input', () => {
    const value = titleField.value;
    const count = Array.from(value).length;
    if (maxCharacters <= 0 || count < maxCharacters) { showNote(''); return; }
    if (count === maxCharacters) return;
    // What was just put in goes, from the caret back.
    const caret = titleField.selectionEnd ?? value.length;
    const before = Array.from(value.slice(0, caret));
    const after = value.slice(caret);
    const kept = before.slice(0, Math.max(0, before.length - (count - maxCharacters))).join('');
    titleField.value = Array.from(kept + after).slice(0, maxCharacters).join('');
    titleField.setSelectionRange(kept.length, kept.length);
    showNote(texts.title_cut);
  });
  titleField.addEventListener('blur', async () => {
    editing = false;
    const reply = await context.act('end-editing', { text: titleField.value });
    if (reply === null) showNote(texts.title_not_saved);
  });
  const segmented = el('div', { class: 'segmented', role: 'group', 'data-testid': 'segments' });
  const segmentBar = el('div', { class: 'viewer-segments' }, segmented);
  // A result that could not be saved: why, and a way to save it again.
  const bannerText = el('span', { 'data-testid': 'save-error-text' });
  const saveAgain = el('button', { type: 'button', class: 'banner-action', 'data-testid': 'save-again', hidden: true,
    onclick: () => context.act('save-again') });
  const banner = el('div', { class: 'banner', role: 'status', 'data-testid': 'save-error', hidden: true }, bannerText, saveAgain);
  const frame = sandboxedFrame('Result');
  frame.dataset.testid = 'result-frame';
  const element = el('div', { class: 'screen viewer-screen' }, bar,
    el('div', { class: 'viewer-title' }, titleField, titleNote), banner, exporter.failure, segmentBar,
    el('div', { class: 'viewer-page' }, frame), ...exporter.elements);
  let segmentTitles = '';
  // A narrow page gets the result page's phone layout.
  const narrow = window.matchMedia('(max-width: 767.98px)');
  let page = '';
  const loadPage = () => {
    if (page) loadFrame(frame, context.resourceUrl(page === 'segment-0' && narrow.matches ? 'segment-0-phone' : page));
  };
  narrow.addEventListener('change', loadPage);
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
      if (state.title_max_length) maxCharacters = state.title_max_length;
      texts = { title_cut: state.title_cut, title_not_saved: state.title_not_saved };
      if (state.title_error) showNote(state.title_error);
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
      setText(bannerText, state.save_error || '');
      saveAgain.hidden = !state.save_again;
      setText(saveAgain, state.save_again || '');
      page = state.page;
      loadPage();
      exporter.update(state.export || null);
    },
  };
}
