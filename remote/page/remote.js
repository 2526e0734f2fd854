// The remote view's page: polls the state and the screen about once a second while
// the page is visible, and turns red with a shutdown, a warning or a lost link.
'use strict';
(function () {
  const $ = (id) => document.getElementById(id);
  let lastScreen = 0;
  let failures = 0;

  function text(id, value) { $(id).textContent = value; }

  function row(cells) {
    const tr = document.createElement('tr');
    for (const c of cells) {
      const td = document.createElement('td');
      td.textContent = c;
      tr.appendChild(td);
    }
    return tr;
  }

  function fill(tbody, rows) {
    tbody.replaceChildren(...rows.map(row));
  }

  function show(s) {
    const u = '\u00b0' + s.units;
    text('moistureIn', s.moisture.in.toFixed(1) + ' %');
    text('moistureOut', s.moisture.out.toFixed(1) + ' %');
    text('moistureSetpoint', s.moisture.setpoint.toFixed(1) + ' %');
    text('grain', s.grainTemperatures.map((t) => t + u).join('  '));
    text('statusBar', s.statusBar || '-');
    text('link', s.link.state === 'lost' ? 'LOST' : 'OK');
    text('lastFrame', s.link.lastGoodFrame ? new Date(s.link.lastGoodFrame).toLocaleString() +
         ' (' + Math.round(s.link.secondsSinceLastGoodFrame) + ' s ago)' : 'none');
    fill(document.querySelector('#plenums tbody'),
         s.plenums.map((p) => [String(p.number), p.temperature + u, p.setpoint + u, p.burner]));

    const banner = $('banner');
    let headline, detail;
    if (s.link.state === 'lost') {
      headline = 'CONNECTION TO DRYER LOST';
      detail = 'No frame from the dryer since ' + (s.link.lastGoodFrame ? new Date(s.link.lastGoodFrame).toLocaleTimeString() : 'the start');
    } else if (s.warning.active) {
      headline = s.warning.headline || 'WARNING';
      detail = (s.warning.nodeName ? s.warning.nodeName + ': ' : '') + (s.warning.text || ('code ' + s.warning.code));
    } else {
      headline = 'Dryer running';
      detail = s.statusBar || 'OK';
    }
    banner.className = s.alarm ? 'alarm' : 'ok';
    document.body.classList.toggle('alarm', s.alarm);
    text('headline', headline);
    text('bannerText', detail);
    document.title = (s.alarm ? '\u26a0 ' + headline : 'Dryer ' + s.moisture.out.toFixed(1) + ' %');
  }

  function stale(why) {
    $('banner').className = 'alarm';
    document.body.classList.add('alarm');
    text('headline', 'PANEL NOT REACHED');
    text('bannerText', why);
    document.title = '\u26a0 PANEL NOT REACHED';
  }

  async function poll() {
    if (document.hidden)
      return;
    try {
      const r = await fetch('/api/state', { cache: 'no-store', credentials: 'same-origin' });
      if (r.status === 401 || r.status === 429) {
        stale('Open the address from the panel\'s system information (QR code) to give the token.');
        return;
      }
      if (!r.ok)
        throw new Error('answer ' + r.status);
      show(await r.json());
      failures = 0;
    } catch (e) {
      if (++failures >= 3)
        stale('The panel does not answer.');
    }
    const now = Date.now();
    if (now - lastScreen >= 1000) {
      lastScreen = now;
      $('screen').src = '/api/screen.png?t=' + now;
    }
  }

  // The history a page at a time, newest first: a long history is never sent whole.
  const historyPage = 200;
  let historyOffset = 0;

  async function history() {
    const h = await (await fetch('/api/history?offset=' + historyOffset + '&limit=' + historyPage,
                                 { cache: 'no-store' })).json();
    const total = h.total || 0;
    if (historyOffset > 0 && historyOffset >= total) {
      historyOffset = Math.max(0, total - historyPage);
      return history();
    }
    fill(document.querySelector('#history tbody'), h.records.map((r) => [r.warning, r.node, r.date, r.time]));
    text('historyShown', total === 0 ? 'no records'
         : (historyOffset + 1) + '\u2013' + (historyOffset + h.records.length) + ' of ' + total);
    $('historyNewer').disabled = historyOffset === 0;
    $('historyOlder').disabled = historyOffset + h.records.length >= total;
  }

  function turnHistory(by) {
    historyOffset = Math.max(0, historyOffset + by);
    history().catch(() => { /* the next round tries again */ });
  }

  async function tables() {
    if (document.hidden)
      return;
    try {
      await history();
      const c = await (await fetch('/api/chart', { cache: 'no-store' })).json();
      const head = document.querySelector('#chart thead tr');
      head.replaceChildren(...c.columns.map((t) => { const th = document.createElement('th'); th.textContent = t; return th; }));
      fill(document.querySelector('#chart tbody'), c.records);
    } catch (e) { /* the next round tries again */ }
  }

  $('historyNewer').addEventListener('click', () => turnHistory(-historyPage));
  $('historyOlder').addEventListener('click', () => turnHistory(historyPage));
  poll();
  tables();
  setInterval(poll, 1000);
  setInterval(tables, 30000);
  document.addEventListener('visibilitychange', () => { if (!document.hidden) { poll(); tables(); } });
})();
