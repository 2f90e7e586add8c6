// The main screen: the machine's system information and the menu.
import { el, image, navBar, navButton } from '../ui.js';

function valueNode(runs) {
  return el('div', { class: 'info-value' }, (runs || []).map((run) => run.bold ? el('b', { text: run.text }) : run.text));
}

function cellFor(row, section, index, context) {
  switch (row.cell) {
    case 'HeaderCell':
      return el('div', { class: 'cell header-cell' }, el('span', { class: 'title', text: row.title }));
    case 'SystemInformationSpacerTopCell':
    case 'SystemInformationSpacerBottomCell':
      return el('div', { class: 'cell spacer-cell' });
    case 'SystemInformationCell':
      return el('div', { class: 'cell info-cell', 'data-testid': `info-${index}` },
        el('div', { class: 'info-title', text: row.title }), valueNode(row.value));
    case 'MenuCell': {
      const button = el('button', {
        type: 'button', class: 'cell button menu-cell', disabled: !row.enabled,
        'data-testid': row.accessibility_identifier || `menu-${index}`,
        onclick: () => context.act('select', { section, row: index }),
      },
      el('span', { class: 'separator top', hidden: !row.top_separator_visible }),
      image(row.icon, { class: 'icon' }),
      row.note
        ? el('span', { class: 'menu-texts' }, el('span', { class: 'title', text: row.title }), el('span', { class: 'menu-note', text: row.note }))
        : el('span', { class: 'title', text: row.title }),
      row.chevron_visible ? image('chevron', { class: 'chevron' }) : null,
      el('span', { class: 'separator bottom' }));
      button.style.setProperty('--separator-color', row.separator_color);
      return button;
    }
    default:
      return el('div', { class: 'cell' });
  }
}

export function create(context) {
  const settings = navButton({ label: 'Settings', testId: 'settings', onclick: () => context.act('settings') });
  const thermal = navButton({ label: 'Thermal', icon: 'thermalIconSmall', testId: 'thermal', onclick: () => context.act('thermal') });
  const bar = navBar({
    title: '',
    left: [settings],
    right: [
      thermal,
      navButton({ label: 'Help', icon: 'helpIcon', testId: 'help', onclick: () => context.act('help') }),
    ],
  });
  const content = el('div', { class: 'screen-content' });
  const element = el('div', { class: 'screen main-screen' }, bar, content);
  let drawn = '';
  return {
    element,
    update(screen) {
      bar.setTitle(screen.title);
      if (screen.state.settings_title) settings.textContent = screen.state.settings_title;
      // One benchmark at a time: the thermometer says so while one runs.
      thermal.disabled = !!screen.state.run_going_on;
      thermal.setAttribute('aria-label', screen.state.run_going_on
        ? `${screen.state.thermal_title}: ${screen.state.run_going_on_title}` : screen.state.thermal_title || 'Thermal');
      thermal.title = screen.state.run_going_on ? screen.state.run_going_on_title : '';
      const text = JSON.stringify(screen.state.sections);
      if (text === drawn) return;
      drawn = text;
      const sections = screen.state.sections.map((section, s) => {
        const cells = section.rows.map((row, r) => cellFor(row, s, r, context));
        return el('div', { class: s === 0 ? 'table-section' : 'table-section card' }, cells);
      });
      content.replaceChildren(el('div', { class: 'table' }, sections));
    },
  };
}
