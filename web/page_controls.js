// The page's own controls, beside or below the screen where it leaves room (over its top edge where it leaves
// none): what is playing when a link asked for it ("Daily board 2026-12-19", "Replay") with the way back to the
// player's own game, a replay's pace and its end, "Copy replay link", the keys that work here, and what the page
// shows once the program has ended.
(function () {
  'use strict';
  var page = Module.page;
  if (!page) return;  // a device thread

  var $ = function (id) { return document.getElementById(id); };
  var controls = $('controls');
  var KeyEscape = 0x1B, KeyEnd = 0x23, KeyLeft = 0x25, KeyRight = 0x27;

  // --- Where the controls go ---------------------------------------------------------------------------------
  // Beside the picture when that side is wide enough, else below (or above) it, else over its top edge.
  var Beside = 150, Below = 48;
  var NavBarRows = 26;  // the screen's navigation bar, at its top
  function place() {
    var box = page.pictureBox();
    if (!box) return;
    var right = window.innerWidth - box.left - box.width;
    var below = window.innerHeight - box.top - box.height;
    var s = controls.style;
    s.left = s.right = s.top = s.bottom = s.width = s.height = '';
    controls.className = '';
    if (right >= Beside) {
      controls.className = 'beside';
      s.left = (box.left + box.width) + 'px';
      s.top = box.top + 'px';
      s.width = right + 'px';
    } else if (below >= Below) {
      controls.className = 'below';
      s.top = (box.top + box.height) + 'px';
      s.left = box.left + 'px';
      s.width = box.width + 'px';
    } else if (box.top >= Below) {
      controls.className = 'below';
      s.bottom = (window.innerHeight - box.top) + 'px';
      s.left = box.left + 'px';
      s.width = box.width + 'px';
    } else {
      // Within the navigation bar's height, never over the board below it.
      controls.className = 'over';
      s.top = box.top + 'px';
      s.left = box.left + 'px';
      s.width = box.width + 'px';
      s.height = (NavBarRows * box.pagePerScreenPixel) + 'px';
    }
    page.controlsPlaced = controls.className;
    if (page.onPlaced) page.onPlaced(box);
  }
  page.placeControls = place;
  page.viewListeners.push(place);
  window.addEventListener('resize', place);

  // --- What is playing ---------------------------------------------------------------------------------------
  // A link's game plays on its own (page_storage.js): the way back is to the game's plain address, where the
  // player's own game is resumed.
  var playing = $('playing');
  var back = $('back');
  var watch = $('watch');
  var pace = $('pace');
  function goBack() { location.replace(page.plainAddress); }
  back.addEventListener('click', function () {
    // A replay ends as Done ends it; a daily game is kept by its checkpoint, as the page going away keeps it.
    if (page.launch.kind === 'watch' && page.started() && Module.exitCode === undefined) page.key(KeyEscape);
    else goBack();
  });
  if (page.launch.kind === 'watch' || page.launch.kind === 'daily') {
    back.hidden = false;
    playing.hidden = false;
    playing.textContent = page.launch.kind === 'watch' ? 'Replay' : 'Daily board';
  }
  watch.hidden = page.launch.kind !== 'watch';
  [['slower', KeyLeft], ['faster', KeyRight], ['skip', KeyEnd]].forEach(function (button) {
    $(button[0]).addEventListener('click', function () { page.key(button[1]); });
  });
  function dateText(yyyymmdd) {
    var t = String(yyyymmdd);
    return t.slice(0, 4) + '-' + t.slice(4, 6) + '-' + t.slice(6, 8);
  }
  var dailyPlayed = false;
  // Once the score server's offer to put the daily game on its board (board_offer.js) is answered, if it is open.
  var leaving = false;
  function leaveDaily() {
    if (leaving) return;
    leaving = true;
    if (!document.getElementById('board-offer')) {
      goBack();
      return;
    }
    new MutationObserver(function (changes, observer) {
      if (document.getElementById('board-offer')) return;
      observer.disconnect();
      goBack();
    }).observe(document.body, { childList: true });
  }
  page.statusListeners.push(function (s) {
    if (s.watching) {
      playing.textContent = s.dailyDate ? 'Replay of the daily board ' + dateText(s.dailyDate) : 'Replay';
      pace.textContent = '\u00D7' + s.speed;
      $('slower').disabled = s.speed <= 1;
      $('faster').disabled = s.speed >= 64;
      $('skip').disabled = s.watchedToEnd;
    } else if (page.launch.kind === 'daily') {
      if (s.dailyDate) {
        dailyPlayed = true;
        playing.textContent = 'Daily board ' + dateText(s.dailyDate);
      } else if (dailyPlayed && s.screen !== page.Screen.ScoreTable) {
        leaveDaily();  // the daily game is over and its table seen, or left: the player's own game again
      }
    }
  });

  // --- "Copy replay link": the last game played here, as a link that watches it -----------------------------
  var share = $('share');
  share.addEventListener('click', function () {
    if (page.started()) Module._quorble_web_last_replay();
  });
  share.hidden = page.launch.kind !== 'play';
  function showLink(text, link) {
    var box = $('notes');
    var line = box.querySelector('p[data-kind=link]') || document.createElement('p');
    line.textContent = '';
    line.dataset.kind = 'link';
    line.appendChild(document.createTextNode(text));
    var field = null;
    if (link) {
      field = document.createElement('input');
      field.readOnly = true;
      field.value = link;
      field.size = 40;
      field.setAttribute('aria-label', 'Replay link');
      line.appendChild(document.createElement('br'));
      line.appendChild(field);
    }
    var close = document.createElement('button');
    close.type = 'button';
    close.textContent = 'Close';
    close.addEventListener('click', function () {
      line.remove();
      box.hidden = box.childElementCount === 0;
      share.focus();
    });
    line.appendChild(close);
    box.appendChild(line);
    box.hidden = false;
    if (field) { field.focus(); field.select(); } else close.focus();
  }
  // The code of the last game, from the program (web/main.cpp); empty when none was played on this device.
  Module.quorbleLastReplay = function (code, ended) {
    if (!code) {
      showLink('No game has been played in this browser yet: there is no replay to share.');
      return;
    }
    var link = location.origin + location.pathname + '#replay=' + code;
    var what = ended ? 'your last game' : 'your last game (unfinished: the replay stops where it stands)';
    var offer = function () { showLink('The clipboard was refused. Copy this link to ' + what + ':', link); };
    if (!navigator.clipboard || !navigator.clipboard.writeText) { offer(); return; }
    navigator.clipboard.writeText(link).then(function () {
      share.textContent = 'Link copied';
      page.speak('The link to ' + what + ' is on the clipboard.');
      setTimeout(function () { share.textContent = 'Copy replay link'; }, 2000);
    }, offer);
  };

  // --- The keys that work here -------------------------------------------------------------------------------
  var help = $('help');
  var helpButton = $('help-button');
  function showHelp(open) {
    help.hidden = !open;
    helpButton.setAttribute('aria-expanded', open ? 'true' : 'false');
    if (open) $('help-close').focus();
    else helpButton.focus();
  }
  helpButton.addEventListener('click', function () { showHelp(help.hidden); });
  $('help-close').addEventListener('click', function () { showHelp(false); });
  help.addEventListener('keydown', function (e) {
    if (e.key === 'Escape') { showHelp(false); e.preventDefault(); }
  });

  // --- The end of the program ---------------------------------------------------------------------------------
  // Exit or Ctrl+Q: the page says the game has ended and offers to start it again. Done or Escape after a link's
  // replay: the player's own game. A tab that handed its game over says where it went.
  var ended = $('ended');
  function showEnded(text, label, run) {
    $('ended-text').textContent = text;
    var again = $('again');
    again.textContent = label;
    again.onclick = run;
    ended.hidden = false;
    controls.hidden = true;
    again.focus();
  }
  page.movedAway = function () {
    showEnded('Quorble is now playing in another tab of this browser.', 'Play here',
              function () { location.reload(); });
  };
  page.endListeners.push(function (code) {
    if (page.handingOver) return;  // page_storage.js stores the files, then page.movedAway
    if (page.launch.kind === 'watch' && code === 0) { goBack(); return; }
    if (code === 2 && page.launch.kind === 'watch') return;  // refused: its note offers to play instead
    showEnded('Quorble has ended.', 'Play again', function () { location.replace(page.plainAddress); });
  });
  // A link that cannot be watched leads into the game (web/main.cpp says why it was refused).
  Module.quorbleRefuse = function (text) { page.say('replay', text, page.playInstead); };
})();
