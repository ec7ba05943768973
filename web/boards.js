// The Boards page: a day's Classic and Extreme boards (rank, name, score, levels, when, a Watch link), the rows of
// this browser's names marked, also where they lie below the top; any day by date; and "#submit=CODE", the daily
// game the desktop's `quorble --submit` hands over, to be put on its board. Every text from the server is set as
// text, never as markup.
(function () {
  'use strict';
  var board = window.QuorbleBoard;
  var Top = 20;
  var Around = 5;
  var dateField = document.getElementById('date');
  var today = null;

  function element(tag, text, attributes) {
    var e = document.createElement(tag);
    if (text !== undefined && text !== null) e.textContent = String(text);
    Object.keys(attributes || {}).forEach(function (k) { e.setAttribute(k, attributes[k]); });
    return e;
  }
  function shiftDate(date, days) {
    var d = new Date(date + 'T00:00:00Z');
    d.setUTCDate(d.getUTCDate() + days);
    return d.toISOString().slice(0, 10);
  }

  function row(entry, mine) {
    var tr = element('tr', null, mine ? { class: 'mine' } : {});
    tr.dataset.rank = entry.rank;
    tr.appendChild(element('td', entry.rank, { class: 'number' }));
    var name = element('td', entry.name, { class: 'name' });
    if (mine) name.appendChild(element('span', ' (you)'));
    tr.appendChild(name);
    tr.appendChild(element('td', entry.score, { class: 'number' }));
    tr.appendChild(element('td', entry.levels, { class: 'number' }));
    tr.appendChild(element('td', String(entry.when).slice(11, 16) + ' UTC'));
    var watch = element('td');
    // The code holds only its own alphabet; the game page refuses anything else all the same.
    if (/^[A-Za-z0-9_-]+$/.test(entry.code)) {
      watch.appendChild(element('a', 'Watch', { href: './#replay=' + entry.code }));
    }
    tr.appendChild(watch);
    return tr;
  }

  function table(entries, extra, mine) {
    var t = element('table');
    var head = element('tr');
    [['Rank', 'number'], ['Name', ''], ['Score', 'number'], ['Levels', 'number'], ['When', ''], ['', '']]
      .forEach(function (h) { head.appendChild(element('th', h[0], h[1] ? { class: h[1] } : {})); });
    t.appendChild(head);
    var shown = {};
    entries.forEach(function (e) { shown[e.rank] = true; t.appendChild(row(e, mine.indexOf(e.name) >= 0)); });
    var rest = extra.filter(function (e) { return !shown[e.rank]; });
    if (rest.length) {
      var gap = element('tr', null, { class: 'gap' });
      gap.appendChild(element('td', '…', { colspan: '6' }));
      t.appendChild(gap);
      rest.forEach(function (e) { t.appendChild(row(e, mine.indexOf(e.name) >= 0)); });
    }
    return t;
  }

  // One board: its top, and the rows around each of this browser's names that lie below it.
  function show(date, mode) {
    var box = document.getElementById(mode);
    return board.board(date, mode, 'limit=' + Top).then(function (r) {
      box.textContent = '';
      if (r.status !== 200) {
        box.appendChild(element('p', board.problem(r), { class: 'empty' }));
        return;
      }
      var entries = r.body.entries;
      document.getElementById(mode + '-title').textContent = (mode === 'classic' ? 'Classic' : 'Extreme') +
        ' (' + r.body.total + (r.body.total === 1 ? ' player)' : ' players)');
      if (!entries.length) {
        box.appendChild(element('p', 'No games on this board yet.', { class: 'empty' }));
        return;
      }
      var mine = board.names();
      var onTop = entries.map(function (e) { return e.name; });
      var below = mine.filter(function (n) { return onTop.indexOf(n) < 0; });
      return Promise.all(below.map(function (name) {
        return board.board(date, mode, 'limit=' + Around + '&around=' + encodeURIComponent(name));
      })).then(function (answers) {
        var extra = [];
        answers.forEach(function (a) { if (a.status === 200) extra = extra.concat(a.body.entries); });
        extra.sort(function (a, b) { return a.rank - b.rank; });
        box.appendChild(table(entries, extra, mine));
      });
    });
  }

  function showDay(date) {
    dateField.value = date;
    document.getElementById('later').disabled = today !== null && date >= today;
    if (location.hash !== '#date=' + date && !/^#submit=/.test(location.hash)) {
      history.replaceState(null, '', '#date=' + date);
    }
    return Promise.all([show(date, 'classic'), show(date, 'extreme')]).then(function () {
      document.body.dataset.shown = date;
    });
  }

  // The desktop's game: the code in the address, the name chosen here.
  function offerSubmit(code) {
    var box = document.getElementById('submit');
    box.hidden = false;
    box.appendChild(element('p', 'Put the daily game from your desktop on its board:'));
    var field = element('input', '', { type: 'text', maxlength: '31', 'aria-label': 'Name', id: 'submit-name' });
    field.value = board.names()[0] || '';
    var put = element('button', 'Put it on the board', { type: 'button', id: 'submit-put' });
    var result = element('p', '', { id: 'submit-result', 'aria-live': 'polite' });
    var line = element('p', 'Name: ');
    line.appendChild(field);
    line.appendChild(put);
    box.appendChild(line);
    box.appendChild(result);
    put.addEventListener('click', function () {
      put.disabled = true;
      board.submit(code, field.value).then(function (r) {
        put.disabled = false;
        if (r.status !== 200 && r.status !== 201) {
          result.textContent = board.problem(r);
          return;
        }
        put.remove();
        field.disabled = true;
        result.textContent = (r.status === 201 ? 'On the board: ' : 'Already on the board: ') +
          (r.body.rank ? 'place ' + r.body.rank : 'not shown') + ', ' + r.body.score + ' points, as ' +
          r.body.name + '.';
        history.replaceState(null, '', '#date=' + r.body.date);
        showDay(r.body.date);
      });
    });
  }

  board.info().then(function (info) {
    if (!info) {
      document.getElementById('classic').appendChild(
        element('p', 'This page needs the Quorble score server; this host serves the game alone.', { class: 'empty' }));
      return;
    }
    today = info.today;
    var hash = location.hash;
    var submit = /^#submit=([A-Za-z0-9_-]{1,70000})$/.exec(hash);
    if (submit) offerSubmit(submit[1]);
    var wanted = /^#date=(\d{4}-\d{2}-\d{2})$/.exec(hash);
    showDay(wanted && wanted[1] <= today ? wanted[1] : today);
  });

  dateField.addEventListener('change', function () { if (dateField.value) showDay(dateField.value); });
  document.getElementById('earlier').addEventListener('click', function () {
    showDay(shiftDate(dateField.value || today, -1));
  });
  document.getElementById('later').addEventListener('click', function () {
    showDay(shiftDate(dateField.value || today, 1));
  });
  document.getElementById('today').addEventListener('click', function () { if (today) showDay(today); });
})();
