// The progress overlay. The server owns its state machine and geometry; this
// module draws the numbers it sends (the layer "hud" of every snapshot): a
// <div> over the view it covers, a translucent box with an SVG indicator and
// its text (wrapped to a width every window has), and the CSS transitions of its movements. It measures
// each new text in the label's font and reports the size, since the box is
// laid out around it.
//
// A screen marks the element the overlay may cover with data-hud-view="<name>";
// without one the overlay covers the page.

const SVG = 'http://www.w3.org/2000/svg';

let overlay = null;        // the .hud-overlay element
let parts = null;          // its box, indicator and label
let fadeSerial = -1;       // the opacity and scale movement drawn last
let layoutSerial = -1;     // the layout movement drawn last
let indicatorKey = '';     // what the indicator's SVG shows
const reported = new Set();  // texts whose size went to the server
let measurer = null;

let stylesLoaded = null;  // settles once the stylesheet loaded or failed

function ensureStyles() {
  if (stylesLoaded) return;
  const link = document.createElement('link');
  link.id = 'hud-styles';
  link.rel = 'stylesheet';
  link.href = '/static/hud.css';
  stylesLoaded = new Promise((resolve) => {
    link.addEventListener('load', resolve, { once: true });
    link.addEventListener('error', resolve, { once: true });
  });
  document.head.append(link);
}

function div(className) {
  const node = document.createElement('div');
  node.className = className;
  return node;
}

function build() {
  overlay = div('hud-overlay');
  overlay.setAttribute('role', 'status');
  overlay.setAttribute('aria-live', 'polite');
  overlay.dataset.testid = 'hud';
  const box = div('hud-box');
  const indicator = document.createElementNS(SVG, 'svg');
  indicator.setAttribute('class', 'hud-indicator');
  indicator.setAttribute('aria-hidden', 'true');
  const label = div('hud-label');
  box.append(indicator, label);
  overlay.append(box);
  parts = { box, indicator, label };
}

function place(node, rect) {
  node.style.left = `${rect.x}px`;
  node.style.top = `${rect.y}px`;
  node.style.width = `${rect.width}px`;
  node.style.height = `${rect.height}px`;
}

function scale(s) {
  return `scale(${s.x}, ${s.y})`;
}

function rgba(c) {
  const byte = (v) => Math.round(v * 255);
  return `rgba(${byte(c.red)}, ${byte(c.green)}, ${byte(c.blue)}, ${c.alpha})`;
}

// Movement of the whole overlay's opacity and scale. A new serial starts
// from its own start values, late joiners part-way through (a negative delay).
function drawFade(state) {
  const fade = state.fade;
  if (fade.running && fade.serial !== fadeSerial) {
    overlay.style.transition = 'none';
    overlay.style.opacity = String(state.from_alpha);
    overlay.style.transform = scale(state.from_scale);
    void overlay.offsetWidth;  // commit the start values before moving
    const timing = `${fade.duration}s ${fade.timing} ${-fade.elapsed}s`;
    overlay.style.transition = `opacity ${timing}, transform ${timing}`;
  } else if (!fade.running) {
    overlay.style.transition = 'none';
  }
  fadeSerial = fade.serial;
  overlay.style.opacity = String(state.alpha);
  overlay.style.transform = scale(state.scale);
}

function drawLayout(state) {
  const layout = state.layout;
  const moving = layout.running && layout.serial !== layoutSerial;
  if (moving || !layout.running) {
    const transition = layout.running
      ? ['left', 'top', 'width', 'height']
        .map((p) => `${p} ${layout.duration}s ${layout.timing} ${-layout.elapsed}s`).join(', ')
      : 'none';
    for (const node of [parts.box, parts.indicator, parts.label]) node.style.transition = transition;
  }
  layoutSerial = layout.serial;
  place(parts.box, state.box);
  place(parts.indicator, state.indicator);
  place(parts.label, state.label);
}

function wheel(size) {
  // Twelve spokes fading round the circle; the group turns in twelve steps.
  const g = document.createElementNS(SVG, 'g');
  g.setAttribute('class', 'hud-wheel');
  const c = size / 2;
  for (let i = 0; i < 12; i += 1) {
    const spoke = document.createElementNS(SVG, 'line');
    spoke.setAttribute('x1', String(c));
    spoke.setAttribute('y1', String(size * 0.08));
    spoke.setAttribute('x2', String(c));
    spoke.setAttribute('y2', String(size * 0.3));
    spoke.setAttribute('stroke', '#fff');
    spoke.setAttribute('stroke-width', String(size * 0.09));
    spoke.setAttribute('stroke-linecap', 'round');
    spoke.setAttribute('opacity', String(1 - i / 13));
    spoke.setAttribute('transform', `rotate(${-30 * i} ${c} ${c})`);
    g.append(spoke);
  }
  return [g];
}

function shapes(list) {
  return list.map((shape) => {
    const node = document.createElementNS(SVG, shape.kind === 'ellipse' ? 'ellipse' : 'path');
    if (shape.kind === 'ellipse') {
      node.setAttribute('cx', String(shape.cx));
      node.setAttribute('cy', String(shape.cy));
      node.setAttribute('rx', String(shape.rx));
      node.setAttribute('ry', String(shape.ry));
    } else {
      node.setAttribute('d', shape.d);
    }
    const color = rgba(shape.color);
    node.setAttribute('fill', shape.filled ? color : 'none');
    if (!shape.filled) {
      node.setAttribute('stroke', color);
      node.setAttribute('stroke-width', String(shape.line_width));
      node.setAttribute('stroke-linecap', 'round');
    }
    return node;
  });
}

function drawIndicator(state) {
  const svg = parts.indicator;
  const { width, height } = state.indicator;
  const key = JSON.stringify([state.indicator_kind, width, height, state.shapes]);
  if (key === indicatorKey) return;
  indicatorKey = key;
  svg.setAttribute('width', String(width));
  svg.setAttribute('height', String(height));
  svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
  svg.dataset.kind = state.indicator_kind;
  svg.replaceChildren(...(state.indicator_kind === 'wheel' ? wheel(Math.min(width, height)) : shapes(state.shapes)));
}

// Whether the measuring rules apply: before the stylesheet has, the text
// lies on one line as wide as the page, and the server keeps a size for good.
function styled(node) {
  const style = getComputedStyle(node);
  return style.position === 'absolute' && style.maxWidth !== 'none';
}

// The label's fitted size in its font, once per text, taken once the
// stylesheet applies.
function measure(text, act) {
  if (!text || reported.has(text)) return;
  if (!measurer) {
    measurer = div('hud-measure');
    measurer.setAttribute('aria-hidden', 'true');
    document.body.append(measurer);
  }
  if (!styled(measurer)) {
    stylesLoaded.then(() => { if (styled(measurer)) measure(text, act); });
    return;
  }
  reported.add(text);
  measurer.textContent = text;
  const rect = measurer.getBoundingClientRect();
  act('measured', { text, width: Math.ceil(rect.width), height: Math.ceil(rect.height) });
}

function host(container, view) {
  const found = view ? document.querySelector(`[data-hud-view="${CSS.escape(view)}"]`) : null;
  return found || container;
}

export function render(container, state, { act }) {
  ensureStyles();
  if (!state || !state.visible) {
    if (overlay) overlay.remove();
    fadeSerial = -1;
    layoutSerial = -1;
    return;
  }
  if (!overlay) build();
  const parent = host(container, state.view);
  overlay.classList.toggle('hud-page', parent === container);
  if (overlay.parentNode !== parent) parent.append(overlay);
  overlay.dataset.view = state.view;
  place(overlay, state.frame);
  drawFade(state);
  drawLayout(state);
  drawIndicator(state);
  if (parts.label.textContent !== state.text) parts.label.textContent = state.text;
  overlay.setAttribute('aria-label', state.text || 'Working');
  measure(state.text, act);
}
