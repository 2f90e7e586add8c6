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
    if (!response.ok) return null;
    return await response.json();
  } catch (error) {
    return null;
  }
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
  document.getElementById('dim').hidden = !state.device.dimmed;
  document.getElementById('network-activity').hidden = !state.device.network_activity;
  keepAwake(state.device.keep_awake);

  // Views of screens that are gone.
  const shown = new Set([...state.primary, ...state.presented, ...(state.detail ? [state.detail] : [])].map((s) => s.key));
  for (const key of views.keys()) if (!shown.has(key)) views.delete(key);
  document.title = state.presented.length ? state.presented.at(-1).title
    : state.detail ? state.detail.title : (state.primary.at(-1) || {}).title || 'Corvalane';
  document.body.dataset.version = String(state.version);
  modal.update();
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

document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'visible' && lastState) keepAwake(lastState.device.keep_awake);
});

modal.install();
connect();
