// Small helpers every screen module uses to build its elements.

export function el(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value === undefined || value === null || value === false) continue;
    if (name === 'class') node.className = value;
    else if (name === 'text') node.textContent = value;
    else if (name.startsWith('on')) node.addEventListener(name.slice(2), value);
    else node.setAttribute(name, value === true ? '' : value);
  }
  for (const child of children.flat()) {
    if (child === null || child === undefined || child === false) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

export function image(name, attributes = {}) {
  return el('img', { src: `/static/images/${name}.svg`, alt: '', draggable: 'false', ...attributes });
}

// A navigation bar: { title, left: [buttons], right: [buttons], light }.
export function navBar({ title = '', left = [], right = [], light = false }) {
  const titleNode = el('div', { class: 'nav-title', role: 'heading', 'aria-level': '1', text: title });
  const bar = el('header', { class: light ? 'nav-bar light' : 'nav-bar' },
    el('div', { class: 'nav-left' }, left),
    titleNode,
    el('div', { class: 'nav-right' }, right));
  bar.setTitle = (text) => { if (titleNode.textContent !== text) titleNode.textContent = text; };
  return bar;
}

// `escape`: Escape taps it while its screen is the modal one on top.
export function navButton({ label, icon, onclick, className = '', testId, escape = false }) {
  return el('button', { class: `nav-button ${className}`, type: 'button', onclick, 'aria-label': icon ? label : null,
    'data-testid': testId, 'data-escape': escape },
  icon ? image(icon) : null, icon ? null : label);
}

// Puts text into an element only when it changed (keeps selection and focus).
export function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

// A sandboxed frame for a page made from a result or a template: its scripts
// never run. `readable` lets this page reach into it (the help screen follows
// its links that way); a result page stays sealed off.
export function sandboxedFrame(title, readable = false) {
  return el('iframe', { class: 'sandboxed-page', sandbox: readable ? 'allow-same-origin' : '', title, referrerpolicy: 'no-referrer' });
}

// Loads `url` (a screen resource) into the frame as srcdoc when `url` changed.
export async function loadFrame(frame, url) {
  if (frame.dataset.url === url) return;
  frame.dataset.url = url;
  const response = await fetch(url, { credentials: 'same-origin' });
  const html = response.ok ? await response.text() : '';
  if (frame.dataset.url === url) frame.srcdoc = html;
}

// A run screen's progress bar; set(value) takes 0..1 and clamps.
// setLabel(text) names it for a screen reader.
export function progressBar() {
  const fill = el('div', { class: 'fill' });
  const element = el('div', { class: 'progress-bar', role: 'progressbar', 'aria-valuemin': '0', 'aria-valuemax': '100',
    'aria-label': 'Progress' }, fill);
  return {
    element,
    setLabel(text) {
      if (text && element.getAttribute('aria-label') !== text) element.setAttribute('aria-label', text);
    },
    set(value) {
      const clamped = Math.max(0, Math.min(1, value));
      fill.style.width = `${clamped * 100}%`;
      element.setAttribute('aria-valuenow', String(Math.round(clamped * 100)));
    },
  };
}

// The run screens' shared layout: the icon on top, the status lines in the
// middle and one button at the bottom.
export function runBody(icon, statusLines, action) {
  return el('div', { class: 'run-body' },
    el('div', { class: 'run-icon-area' }, icon),
    el('div', { class: 'run-status' }, statusLines),
    el('div', { class: 'run-actions' }, action));
}

// A run screen's full-width button (Start, Cancel), which acts through the
// screen's context. A run's Cancel takes no Escape: a stray key would end a
// run that may have gone on for hours.
export function runButton(context, testId, action) {
  return el('button', { type: 'button', class: 'form-button', 'data-testid': testId,
    onclick: () => context.act(action) });
}

// The run screens' bottom-margin rule: the controller sends the threshold
// and the two margins; the page applies them to `bodies` whenever the
// screen's height changes. Returns the setter for the rule.
export function bottomMarginRule(screenElement, bodies) {
  let rule = null;
  const layout = () => {
    if (!rule) return;
    const height = screenElement.getBoundingClientRect().height;
    const margin = `${height >= rule.threshold ? rule.tall : rule.short}px`;
    for (const body of bodies) body.style.paddingBottom = margin;
  };
  new ResizeObserver(layout).observe(screenElement);
  return (next) => {
    rule = next;
    layout();
  };
}
