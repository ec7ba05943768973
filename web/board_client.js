// The score board's side of the page, shared by the game page (board_offer.js) and the Boards page (boards.js):
// the player's key, the names this browser has put scores under, and the score server's calls. Nothing here runs
// unless the server answers: on any other host the page stays as it is.
(function () {
  'use strict';
  var KeyItem = 'quorble-player-key';
  var NamesItem = 'quorble-board-names';

  function stored(item) {
    try { return localStorage.getItem(item); } catch (err) { return null; }
  }
  function store(item, value) {
    try { localStorage.setItem(item, value); } catch (err) { /* storage refused: the key lasts this visit */ }
  }

  // 256 random bits in base64url: the server keeps only their hash, and gives a name to the key that first used it.
  var sessionKey = null;
  function playerKey() {
    var key = stored(KeyItem) || sessionKey;
    if (key) return key;
    var bytes = new Uint8Array(32);
    crypto.getRandomValues(bytes);
    key = btoa(String.fromCharCode.apply(null, bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    sessionKey = key;
    store(KeyItem, key);
    return key;
  }

  // The names put on a board from this browser, the latest first: the Boards page marks their rows.
  function names() {
    try {
      var list = JSON.parse(stored(NamesItem) || '[]');
      return Array.isArray(list) ? list.filter(function (n) { return typeof n === 'string'; }) : [];
    } catch (err) {
      return [];
    }
  }
  function remember(name) {
    var list = names().filter(function (n) { return n !== name; });
    list.unshift(name);
    store(NamesItem, JSON.stringify(list.slice(0, 10)));
  }

  // {status, body}: the server's JSON answer, or status 0 when there is no server to answer.
  function call(path, options) {
    return fetch(path, Object.assign({ cache: 'no-store' }, options || {})).then(function (response) {
      return response.json().then(function (body) { return { status: response.status, body: body }; },
                                  function () { return { status: response.status, body: {} }; });
    }, function () { return { status: 0, body: {} }; });
  }

  var info = null;
  window.QuorbleBoard = {
    // The server's info, or null where the page is not served by a score server (any static host).
    info: function () {
      if (!info) {
        info = call('api/v1/info').then(function (r) {
          return r.status === 200 && r.body && r.body.api === 1 && r.body.server === 'quorble-server' ? r.body : null;
        });
      }
      return info;
    },
    submit: function (code, name) {
      return call('api/v1/scores', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ code: code, name: name, key: playerKey() })
      }).then(function (r) {
        // A game already there under another name (someone sent it first) is not this browser's entry.
        if ((r.status === 200 || r.status === 201) && r.body.name === name) remember(name);
        return r;
      });
    },
    board: function (date, mode, query) {
      return call('api/v1/boards/' + date + '/' + mode + (query ? '?' + query : ''));
    },
    names: names,
    // What a refusal says to the player: the server's reason, or why there was none.
    problem: function (r) {
      if (r.status === 0) return 'The score board cannot be reached (offline?).';
      return (r.body && typeof r.body.error === 'string') ? r.body.error : 'The score board answered ' + r.status + '.';
    }
  };
})();
