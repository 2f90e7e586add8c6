// Keyboard and focus around what is modal: an alert, the export's menu and
// questions, a presented sheet. While one is up, everything behind it is
// inert (no focus, no clicks); it takes the focus when it opens, keeps Tab
// inside, closes on Escape the way its Cancel or Close does, and hands the
// focus back when it goes.

const FOCUSABLE = 'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), '
  + 'textarea:not([disabled]), iframe, [tabindex]:not([tabindex="-1"])';

let current = null;          // the modal element now on top
const returnTo = new Map();  // modal element -> what had the focus before it
let madeInert = [];

function shown(node) {
  return !!node && node.isConnected && !node.closest('[hidden]') && node.getClientRects().length > 0;
}

// The modal on top, or null: alerts over everything, then the export's
// questions and menu, then the presented sheet.
function topModal() {
  const alert = document.querySelector('#alert-layer > .alert');
  if (shown(alert)) return alert;
  for (const node of document.querySelectorAll('.export-modal:not([hidden]) > .alert')) if (shown(node)) return node;
  for (const node of document.querySelectorAll('.export-popover:not([hidden])')) if (shown(node)) return node;
  const sheets = document.querySelectorAll('#presented > .sheet');
  const sheet = sheets[sheets.length - 1];
  return shown(sheet) ? sheet : null;
}

function focusables(modal) {
  return Array.from(modal.querySelectorAll(FOCUSABLE)).filter((node) => shown(node) && !node.closest('[inert]'));
}

// Everything beside the path from the modal up to the page goes inert.
function setInert(modal) {
  for (const node of madeInert) node.inert = false;
  madeInert = [];
  if (!modal) return;
  for (let node = modal; node && node !== document.body; node = node.parentElement) {
    const parent = node.parentElement;
    if (!parent) break;
    for (const sibling of parent.children) {
      if (sibling !== node && !sibling.inert && sibling.tagName !== 'SCRIPT') {
        sibling.inert = true;
        madeInert.push(sibling);
      }
    }
  }
}

function takeFocus(modal) {
  if (modal.contains(document.activeElement)) return;
  const first = focusables(modal)[0];
  if (first) {
    first.focus();
  } else {
    if (!modal.hasAttribute('tabindex')) modal.setAttribute('tabindex', '-1');
    modal.focus();
  }
}

export function update() {
  const modal = topModal();
  setInert(modal);
  if (modal === current) {
    if (modal && !modal.contains(document.activeElement)) takeFocus(modal);
    return;
  }
  const previous = current;
  current = modal;
  if (modal) {
    if (!returnTo.has(modal)) {
      const active = document.activeElement;
      returnTo.set(modal, active && active !== document.body && !(previous && previous.contains(active)) ? active
        : returnTo.get(previous) || null);
    }
    takeFocus(modal);
  }
  if (previous && (!previous.isConnected || !shown(previous))) {
    const back = returnTo.get(previous);
    returnTo.delete(previous);
    if (!modal && back && back.isConnected && shown(back) && !back.closest('[inert]')) back.focus();
  }
}

// What Escape does in a modal: the button its Cancel or Close is.
function escapeButton(modal) {
  const candidates = modal.matches('.sheet')
    ? modal.querySelectorAll('[data-escape]')
    : modal.querySelectorAll('.cancel');
  return Array.from(candidates).find((node) => shown(node) && !node.disabled) || null;
}

export function install() {
  const observer = new MutationObserver(() => update());
  observer.observe(document.getElementById('app'), {
    subtree: true, childList: true, attributes: true, attributeFilter: ['hidden'],
  });
  document.addEventListener('keydown', (event) => {
    const modal = current;
    if (!modal) return;
    if (event.key === 'Escape') {
      const button = escapeButton(modal);
      if (button) {
        event.preventDefault();
        button.click();
      }
    } else if (event.key === 'Tab') {
      const items = focusables(modal);
      if (items.length === 0) { event.preventDefault(); return; }
      const first = items[0];
      const last = items[items.length - 1];
      const inside = modal.contains(document.activeElement);
      if (event.shiftKey && (document.activeElement === first || !inside)) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && (document.activeElement === last || !inside)) {
        event.preventDefault();
        first.focus();
      }
    }
  });
  update();
}
