// One event stream for every tab of this browser. A browser keeps only six
// connections to one server and each stream holds one for as long as its
// tab is open, so tabs with a stream each would starve the rest of the
// page. The tabs connect here and get every snapshot from this one stream.
let source = null;
let last = null;             // the latest snapshot's text
let status = 'connecting';   // 'open', 'connecting' or 'refused'
const ports = new Set();

function broadcast(message) {
  for (const port of ports) port.postMessage(message);
}

function open() {
  status = 'connecting';
  last = null;
  source = new EventSource('/events', { withCredentials: true });
  source.addEventListener('state', (event) => {
    last = event.data;
    status = 'open';
    broadcast({ type: 'state', data: event.data });
  });
  source.addEventListener('error', () => {
    // A closed stream was refused (a server started since has another
    // token); one that is connecting again was only cut off.
    status = source.readyState === EventSource.CLOSED ? 'refused' : 'connecting';
    broadcast({ type: status });
  });
}

function welcome(port) {
  ports.add(port);
  // A tab that comes after a refusal may carry a new cookie.
  if (!source || source.readyState === EventSource.CLOSED) open();
  if (last !== null) port.postMessage({ type: 'state', data: last });
  else port.postMessage({ type: status });
}

onconnect = (event) => {
  const port = event.ports[0];
  port.onmessage = (message) => {
    if (message.data === 'bye') ports.delete(port);
    else if (message.data === 'hello') welcome(port);
  };
  port.start();
  welcome(port);
};
