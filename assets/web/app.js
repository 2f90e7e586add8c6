// The page: draws the application's state, which the server pushes as a full
// snapshot over server-sent events, and sends taps back as POSTs. Each screen
// id has its module in screens/<id>.js exporting create(context) that returns
// { element, update(screen) }.
import { el, image } from './ui.js';
import * as modal from './modal.js';

const modules = new Map();        // screen id -> module promise
const views = new Map();          // screen key -> view
let lastState = null;
let wakeLock = null;

function loadModule(id) {
  if (!modules.has(id)) modules.set(id, import(`./screens/${id}.js`).catch(() => null));
  return modules.get(id);
}

// The screen's answer, or null when the tap was refused or never arrived.
export async function act(screen, action, args = {}, key = 0) {
  try {
    const response = await fetch('/action', {
      method: 'POST',
      credentials: 'same-origin',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ screen, action, args, key }),
    });
    if (!response.ok) {
      showRefusal(response.status);
      return null;
    }
    clearRefusal();
    return await response.json();
  } catch (error) {
    showRefusal(0);
    return null;
  }
}

// A tap the server refused, or that never reached it, says so in plain
// words until it is dismissed or a later tap goes through.
const REFUSALS = {
  0: 'The application could not be reached, so nothing was changed. Check that it is still running.',
  403: 'The application refused this request, so nothing was changed. Open the address it printed to go on.',
  404: 'That is no longer on screen, so nothing was changed.',
  413: 'That was too large for the application to take, so nothing was changed.',
  503: 'The application is stopping, so nothing was changed.',
};
function refusalText(status) {
  return REFUSALS[status] || `The application refused this request (HTTP status ${status}), so nothing was changed.`;
}

function refusalElement() {
  let node = document.getElementById('refusal');
  if (!node) {
    node = el('div', { class: 'refusal', id: 'refusal', role: 'alert', 'data-testid': 'refusal', hidden: true },
      el('span', { class: 'refusal-text' }),
      el('button', { type: 'button', class: 'refusal-dismiss', text: 'Dismiss', onclick: () => clearRefusal() }));
    document.getElementById('app').append(node);
  }
  return node;
}

function showRefusal(status) {
  const node = refusalElement();
  node.querySelector('.refusal-text').textContent = refusalText(status);
  node.hidden = false;
}

function clearRefusal() {
  const node = document.getElementById('refusal');
  if (node) node.hidden = true;
}

function contextFor(screen, place) {
  return {
    place,
    act: (action, args = {}) => act(screen.id, action, args, screen.key),
    back: () => act('app', 'back', {}, screen.key),
    resourceUrl: (name) => `/resource/${screen.key}/${name}`,
  };
}

async function viewFor(screen, place) {
  let view = views.get(screen.key);
  if (view) return view;
  const module = await loadModule(screen.id);
  view = views.get(screen.key);
  if (view) return view;
  if (module && module.create) {
    view = module.create(contextFor(screen, place));
  } else {
    view = { element: el('div', { class: 'screen' }, el('p', { text: screen.title || screen.id })), update() {} };
  }
  view.element.dataset.screen = screen.id;
  view.element.dataset.key = String(screen.key);
  views.set(screen.key, view);
  return view;
}

async function placeScreens(container, screens, place, wrap, depth = screens.length) {
  const wanted = [];
  for (const screen of screens) {
    const view = await viewFor(screen, place);
    view.update(screen, { place, depth });
    if (wrap) wrapInSheet(view).setAttribute('aria-label', screen.title || screen.id);
    wanted.push(wrap ? wrapInSheet(view) : view.element);
  }
  // Keep the nodes already in place (frames must not reload).
  const current = Array.from(container.children);
  if (current.length !== wanted.length || current.some((node, i) => node !== wanted[i])) {
    container.replaceChildren(...wanted);
  }
}

function wrapInSheet(view) {
  if (!view.sheet) view.sheet = el('div', { class: 'sheet', role: 'dialog', 'aria-modal': 'true' }, view.element);
  return view.sheet;
}

let welcome = null;
function welcomeView() {
  if (!welcome) {
    welcome = el('div', { class: 'welcome' }, image('welcome'),
      el('div', { text: 'Choose a benchmark to run, or open a previous result.' }));
  }
  return welcome;
}

function drawAlert(alert) {
  const layer = document.getElementById('alert-layer');
  if (!alert) { layer.replaceChildren(); return; }
  if (layer.dataset.alertId === String(alert.id) && layer.firstChild) return;
  layer.dataset.alertId = String(alert.id);
  const [cancel, ...others] = alert.buttons;
  const buttons = [cancel, ...others].map((title, index) => el('button', {
    type: 'button', class: index === 0 ? 'cancel' : '', text: title,
    onclick: () => act('alert', 'tap', { id: alert.id, button: index }),
  }));
  // The cancel button sits last in a row of two, as on the phone.
  const ordered = buttons.length === 2 ? [buttons[0], buttons[1]] : [...buttons.slice(1), buttons[0]];
  layer.replaceChildren(el('div', { class: 'alert', role: 'alertdialog', 'aria-label': alert.title },
    el('h2', { text: alert.title }),
    alert.message ? el('p', { text: alert.message }) : null,
    el('div', { class: buttons.length > 2 ? 'buttons stacked' : 'buttons' }, ordered)));
}

async function drawLayers(layers) {
  const container = document.getElementById('layers');
  if (!layers || !layers.hud) { container.replaceChildren(); return; }
  try {
    const hud = await import('./hud.js');
    hud.render(container, layers.hud, { act: (action, args) => act('hud', action, args) });
  } catch (error) {
    container.replaceChildren();
  }
}

async function keepAwake(wanted) {
  try {
    if (wanted && !wakeLock && navigator.wakeLock) {
      wakeLock = await navigator.wakeLock.request('screen');
      wakeLock.addEventListener('release', () => { wakeLock = null; });
    } else if (!wanted && wakeLock) {
      await wakeLock.release();
      wakeLock = null;
    }
  } catch (error) {
    wakeLock = null;  // not offered (an insecure origin or a hidden page)
  }
}

async function draw(state) {
  lastState = state;
  const app = document.getElementById('app');
  app.classList.toggle('has-detail', !!state.detail);
  await placeScreens(document.getElementById('primary'), state.primary.slice(-1), 'primary', false, state.primary.length);
  const detail = document.getElementById('detail');
  if (state.detail) await placeScreens(detail, [state.detail], 'detail', false);
  else if (detail.firstChild !== welcomeView() || detail.children.length !== 1) detail.replaceChildren(welcomeView());
  await placeScreens(document.getElementById('presented'), state.presented, 'presented', true);
  drawAlert(state.alert);
  await drawLayers(state.layers);
  if (!state.device.dimmed) dimWoken = false;
  document.getElementById('dim').hidden = !state.device.dimmed || dimWoken;
  document.getElementById('network-activity').hidden = !state.device.network_activity;
  keepAwake(state.device.keep_awake);

  // Views of screens that are gone.
  const shown = new Set([...state.primary, ...state.presented, ...(state.detail ? [state.detail] : [])].map((s) => s.key));
  for (const key of views.keys()) if (!shown.has(key)) views.delete(key);
  document.title = state.presented.length ? state.presented.at(-1).title
    : state.detail ? state.detail.title : (state.primary.at(-1) || {}).title || 'Corvalane';
  document.body.dataset.version = String(state.version);
  modal.update();
  focusNewResult(state);
}

// When a run's sheet closes on a new result, the focus goes to that result
// (the sheet's opener may be hidden behind it, which leaves the body).
let sheetOpen = false;
let detailAtSheet = null;
let resultToFocus = null;
function focusNewResult(state) {
  const detailKey = state.detail ? state.detail.key : null;
  if (state.presented.length) {
    if (!sheetOpen) detailAtSheet = detailKey;
    sheetOpen = true;
    return;
  }
  if (sheetOpen && detailKey !== null && detailKey !== detailAtSheet && state.detail.id === 'viewer') resultToFocus = detailKey;
  sheetOpen = false;
  if (resultToFocus === null) return;
  if (resultToFocus !== detailKey) { resultToFocus = null; return; }
  // An alert over it keeps the focus until it is answered.
  if (document.querySelector('#alert-layer > .alert')) return;
  const view = views.get(resultToFocus);
  resultToFocus = null;
  if (!view) return;
  if (!view.element.hasAttribute('tabindex')) view.element.setAttribute('tabindex', '-1');
  view.element.focus({ preventScroll: true });
}

let drawing = Promise.resolve();
function onState(text) {
  document.getElementById('connection').hidden = true;
  const state = JSON.parse(text);
  drawing = drawing.then(() => draw(state)).catch((error) => console.error(error));
}

// 'connecting' while the stream is being (re)opened; 'refused' when the
// server turned it away, as one started since does with an old page's
// cookie: then only its printed address helps.
function onStatus(status) {
  const banner = document.getElementById('connection');
  if (status === 'refused') {
    banner.textContent = lastState ? lastState.texts.server_restarted : 'Forbidden';
    banner.classList.add('refused');
    banner.setAttribute('role', 'alert');
  } else {
    banner.textContent = banner.dataset.connecting;
    banner.classList.remove('refused');
    banner.removeAttribute('role');
  }
  banner.hidden = false;
}

function connect() {
  const banner = document.getElementById('connection');
  banner.dataset.connecting = banner.textContent;
  // The tabs of a browser share one stream where they can.
  if (window.SharedWorker) {
    try {
      const worker = new SharedWorker('/static/events-worker.js', { name: 'corvalane-events' });
      worker.port.onmessage = (event) => {
        if (event.data.type === 'state') onState(event.data.data);
        else onStatus(event.data.type);
      };
      worker.port.start();
      window.addEventListener('pagehide', () => worker.port.postMessage('bye'));
      window.addEventListener('pageshow', (event) => { if (event.persisted) worker.port.postMessage('hello'); });
      return;
    } catch (error) {
      // Not offered here: one tab holds the stream for the others.
    }
  }
  if (navigator.locks && window.BroadcastChannel) {
    shareStreamBetweenTabs();
    return;
  }
  const events = new EventSource('/events', { withCredentials: true });
  events.addEventListener('state', (event) => onState(event.data));
  events.addEventListener('error', () => onStatus(events.readyState === EventSource.CLOSED ? 'refused' : 'connecting'));
}

// Without a shared worker, the tab that holds the lock keeps the one event
// stream and passes every snapshot to the other tabs over a broadcast
// channel: a stream per tab would starve the rest of the page past the six
// connections a browser keeps to one server. A tab's lock ends with the tab,
// and the next tab waiting for it opens the stream.
function shareStreamBetweenTabs() {
  const channel = new BroadcastChannel('corvalane-events');
  let source = null;
  let last = null;          // the latest snapshot's text, held by the holder
  let status = 'connecting';
  const tell = (message) => { try { channel.postMessage(message); } catch (error) { /* closing */ } };
  const open = () => {
    status = 'connecting';
    last = null;
    source = new EventSource('/events', { withCredentials: true });
    source.addEventListener('state', (event) => {
      last = event.data;
      status = 'open';
      onState(event.data);
      tell({ type: 'state', data: event.data });
    });
    source.addEventListener('error', () => {
      // Closed: refused (a server started since has another token).
      status = source.readyState === EventSource.CLOSED ? 'refused' : 'connecting';
      onStatus(status);
      tell({ type: status });
    });
  };
  channel.onmessage = (event) => {
    const message = event.data || {};
    if (message.type === 'hello') {
      if (!source) return;
      // A tab that comes after a refusal may carry a new cookie.
      if (source.readyState === EventSource.CLOSED) open();
      else tell(last !== null ? { type: 'state', data: last } : { type: status });
    } else if (message.type === 'state') {
      if (!source) onState(message.data);
    } else if (!source && (message.type === 'connecting' || message.type === 'refused')) {
      onStatus(message.type);
    }
  };
  navigator.locks.request('corvalane-events', () => {
    open();
    return new Promise(() => {});  // held for as long as the tab lives
  }).catch(() => {});
  // The holder, if there is one, sends what it has.
  tell({ type: 'hello' });
  window.addEventListener('pageshow', (event) => { if (event.persisted) tell({ type: 'hello' }); });
}

// The dimmed page: the first tap or key only brings the screen back; it
// reaches nothing under the black (Escape would end a run's sheet).
let dimWoken = false;
const swallowedKeys = new Set();
function dimShown() {
  return !document.getElementById('dim').hidden;
}
function wake() {
  dimWoken = true;
  document.getElementById('dim').hidden = true;
}
for (const type of ['pointerdown', 'pointerup', 'mousedown', 'mouseup', 'touchstart', 'touchend', 'dblclick', 'contextmenu']) {
  window.addEventListener(type, (event) => {
    if (!dimShown()) return;
    // A touch keeps its default, so that its click still comes and wakes.
    if (!type.startsWith('touch')) event.preventDefault();
    event.stopImmediatePropagation();
  }, true);
}
window.addEventListener('click', (event) => {
  if (!dimShown()) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  wake();
}, true);
window.addEventListener('keydown', (event) => {
  if (!dimShown() && !swallowedKeys.has(event.code)) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  swallowedKeys.add(event.code);
  wake();
}, true);
for (const type of ['keyup', 'keypress']) {
  window.addEventListener(type, (event) => {
    if (!swallowedKeys.has(event.code)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (type === 'keyup') swallowedKeys.delete(event.code);
  }, true);
}

document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'visible' && lastState) keepAwake(lastState.device.keep_awake);
});

modal.install();
connect();
