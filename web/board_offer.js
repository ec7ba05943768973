// On the game page served by the score server: the "Boards" link, and after a daily game the offer to put it on
// that day's board under the name just entered. Where no score server answers, it does nothing at all.
(function () {
  'use strict';
  var board = window.QuorbleBoard;
  window.quorbleBoardChecked = false;

  function element(tag, text, attributes) {
    var e = document.createElement(tag);
    if (text) e.textContent = text;
    Object.keys(attributes || {}).forEach(function (k) { e.setAttribute(k, attributes[k]); });
    return e;
  }

  var style = element('style', '#boards-link { position: fixed; left: 4px; bottom: 4px; font: 13px sans-serif; ' +
    'padding: 0.3em 0.6em; background: #eee; color: #000; border-radius: 3px; text-decoration: none; }' +
    '#board-offer { position: fixed; left: 50%; top: 30%; transform: translateX(-50%); max-width: 22em; ' +
    'background: #fff8d0; color: #000; font: 15px sans-serif; padding: 0.8em 1em; border-radius: 4px; ' +
    'box-shadow: 0 2px 12px #0008; } #board-offer input { font: 15px sans-serif; width: 12em; } ' +
    '#board-offer p { margin: 0.4em 0; } #board-offer button { font: 14px sans-serif; margin-right: 0.5em; }');
  document.head.appendChild(style);

  // The link sits in the corner beside or below the screen, as "Copy replay link" does, and only where there is
  // room for it: never over the game.
  var link = element('a', 'Boards', { id: 'boards-link', href: 'boards.html' });
  link.hidden = true;
  function placeLink() {
    link.hidden = false;
    var scale = Math.min(window.innerWidth / 240, window.innerHeight / 320);
    var beside = (window.innerWidth - 240 * scale) / 2;
    var below = (window.innerHeight - 320 * scale) / 2;
    link.hidden = beside < link.offsetWidth + 8 && below < link.offsetHeight + 8;
  }

  var served = board.info().then(function (info) {
    window.quorbleBoardChecked = true;
    if (!info) return null;
    // Among the game page's own controls where it has them (page_controls.js places them beside or below the
    // screen); else in the corner.
    var controls = document.getElementById('controls');
    if (controls) {
      link.hidden = false;
      controls.insertBefore(link, document.getElementById('help-button'));
    } else {
      document.body.appendChild(link);
      placeLink();
      window.addEventListener('resize', placeLink);
    }
    return info;
  });

  var offer = null;
  function close() {
    if (offer) offer.remove();
    offer = null;
  }

  // The offer, with the name entered in the game (it can be changed: a name belongs to whoever first used it).
  function offerGame(game) {
    close();
    offer = element('div', '', { id: 'board-offer', role: 'dialog', 'aria-label': 'Put it on the board' });
    var date = String(game.date).replace(/^(\d{4})(\d{2})(\d{2})$/, '$1-$2-$3');
    offer.appendChild(element('p', 'Put this daily game (' + (game.extreme ? 'Extreme' : 'Classic') + ', ' + date +
                                    ') on the day\'s board?'));
    var field = element('input', '', { type: 'text', maxlength: '31', 'aria-label': 'Name', id: 'board-offer-name' });
    field.value = game.name;
    var line = element('p', 'Name: ');
    line.appendChild(field);
    offer.appendChild(line);
    var result = element('p', '', { id: 'board-offer-result', 'aria-live': 'polite' });
    var put = element('button', 'Put it on the board', { type: 'button', id: 'board-offer-put' });
    var later = element('button', 'Not now', { type: 'button' });
    put.addEventListener('click', function () {
      put.disabled = true;
      result.textContent = 'Sending…';
      board.submit(game.code, field.value).then(function (r) {
        put.disabled = false;
        if (r.status !== 200 && r.status !== 201) {
          result.textContent = board.problem(r);
          return;
        }
        put.remove();
        later.textContent = 'Close';
        var place = r.body.rank ? 'place ' + r.body.rank : 'not shown';
        result.textContent = (r.status === 201 ? 'On the board: ' : 'Already on the board: ') + place + ', ' +
                             r.body.score + ' points, as ' + r.body.name + '. ';
        var see = element('a', 'See the board', { href: 'boards.html#date=' + r.body.date });
        result.appendChild(see);
      });
    });
    later.addEventListener('click', close);
    var buttons = element('p');
    buttons.appendChild(put);
    buttons.appendChild(later);
    offer.appendChild(buttons);
    offer.appendChild(result);
    document.body.appendChild(offer);
  }

  window.addEventListener('quorble-daily-ended', function (event) {
    var game = event.detail;
    served.then(function (info) { if (info && game && game.code) offerGame(game); });
  });
})();
