// What the page says for a screen reader: the canvas's name follows what the game shows, and a live region says
// what changed (the screen, the level, the score, a move's points, a selection, the hint, a replay's pace); the
// page's language follows the game's. Its own words are English, and marked so.
(function () {
  'use strict';
  var page = Module.page;
  if (!page) return;  // a device thread

  var canvas = document.getElementById('screen');
  var speech = document.getElementById('speech');
  var S = page.Screen;

  // Lines said close together are said together; the region is cleared first so that the same words are said again.
  var queued = [];
  var timer = 0;
  page.speak = function (text) {
    queued.push(text);
    if (timer) return;
    timer = setTimeout(function () {
      timer = 0;
      speech.textContent = '';
      speech.textContent = queued.join(' ');
      queued = [];
    }, 100);
  };

  function rules(s) { return s.extreme ? 'Extreme' : 'Classic'; }
  function cell(col, row) { return 'row ' + (row + 1) + ', column ' + (col + 1); }
  function points(n) { return n === 1 ? '1 point' : n + ' points'; }
  function standing(s) {
    var left = s.levelTarget - s.levelPoints;
    return 'Score ' + s.score + ', level ' + s.level + (left > 0 ? ', ' + points(left) + ' to go.' : '.');
  }
  function what(s) {
    switch (s.screen) {
      case S.Title: return 'Title: choose Classic or Extreme.';
      case S.ScoreTable: return rules(s) + ' high scores.';
      case S.LevelScreen: return rules(s) + ', level ' + s.level + ': ' + points(s.levelTarget) + ' to reach.';
      case S.GameOver: return 'Game over. Final score ' + s.score + '.';
      case S.NameEntry: return 'Congratulations! Type your name for the high scores table, then Return.';
      default: return rules(s) + ' game. ' + standing(s);
    }
  }

  page.statusListeners.push(function (s, before) {
    if (s.lang && document.documentElement.lang !== s.lang) document.documentElement.lang = s.lang;
    canvas.setAttribute('aria-label', 'Quorble: ' + what(s));
    var said = [];
    if (!before || before.screen !== s.screen) {
      if (s.screen === S.Board && before && before.screen === S.LevelScreen) said.push('Go! ' + standing(s));
      else said.push(what(s));
    } else if (s.screen === S.Board) {
      if (s.score > before.score) said.push('+' + points(s.score - before.score) + '. ' + standing(s));
      if (s.selCol >= 0 && (s.selCol !== before.selCol || s.selRow !== before.selRow)) {
        said.push('Selected ' + cell(s.selCol, s.selRow) + '.');
      }
      if (s.hintCol >= 0 && before.hintCol < 0) said.push('Hint: ' + cell(s.hintCol, s.hintRow) + '.');
    }
    if (s.watching && (!before || before.speed !== s.speed)) said.push('Replay at ' + s.speed + ' times its pace.');
    if (s.watching && s.watchedToEnd && before && !before.watchedToEnd) said.push('The replay has come to its end.');
    if (said.length) page.speak(said.join(' '));
  });
})();
