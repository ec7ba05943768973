// Targets for a finger where the screen's own are small (a phone held upright shows a 16-pixel key at 24 CSS
// pixels): while the name is typed, a keyboard of the page's own with keys of at least 40 CSS pixels; while a menu
// is open, its rows again at that height. Both go in a sheet below the picture, or beside it where the screen's
// shape leaves room there (the picture then keeps to the rest), so that they never shrink to fit.
(function () {
  'use strict';
  var page = Module.page;
  if (!page) return;  // a device thread

  var canvas = document.getElementById('screen');
  var sheet = document.getElementById('touch');
  var MinTarget = 40;           // CSS pixels, each way
  var PanelKeyRows = 16;        // the screen's own keys and menu rows, in screen pixels
  var MenuRows = 19;
  var Columns = 9;              // the page's keyboard: nine keys a row fit a 360-pixel phone at 40 pixels
  var KeyBack = 0x08, KeyReturn = 0x0D, KeyEscape = 0x1B, KeyLeft = 0x25, KeyRight = 0x27;

  // Whether targets `rows` screen pixels high are too small for the finger that plays, as the picture is shown now.
  function tooSmall(rows) {
    var box = page.pictureBox();
    var finger = page.pointerType === 'touch' ||
                 (page.pointerType === '' && window.matchMedia && matchMedia('(pointer: coarse)').matches);
    return finger && box && box.pagePerScreenPixel * rows < MinTarget;
  }

  // --- The sheet -------------------------------------------------------------------------------------------
  // Beside the picture when the window is wider than the screen's shape by the sheet's width, else along the
  // bottom (over the picture's lower part: the screen's own keyboard and menu bar lie there).
  var SideWidth = Columns * 44;
  function showSheet(kind) {
    sheet.dataset.kind = kind;
    sheet.hidden = false;
    var wide = window.innerWidth - window.innerHeight * 3 / 4 >= SideWidth;
    sheet.className = wide ? 'side' : 'bottom';
    // The stylus that opened a menu may still be down: the picture makes room once it is lifted.
    page.whenLifted(function () {
      if (!sheet.hidden) canvas.style.width = wide ? (window.innerWidth - SideWidth) + 'px' : '';
    });
    document.getElementById('controls').hidden = true;
  }
  function hideSheet(kind) {
    if (sheet.hidden || sheet.dataset.kind !== kind) return;
    sheet.hidden = true;
    sheet.textContent = '';
    page.whenLifted(function () { if (sheet.hidden) canvas.style.width = ''; });
    document.getElementById('controls').hidden = false;
  }
  page.sheetShown = function () { return sheet.hidden ? '' : sheet.dataset.kind; };

  function button(label, spoken, width, run) {
    var b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    if (spoken) b.setAttribute('aria-label', spoken);
    b.style.gridColumn = 'span ' + width;
    // At the press, as the screen's own keys: a quick second tap is no double tap to the browser.
    b.addEventListener('pointerdown', function (e) { e.preventDefault(); page.wake(); run(); });
    b.addEventListener('click', function (e) { if (e.detail === 0) run(); });  // from the keyboard (Return, Space)
    return b;
  }

  // --- The keyboard --------------------------------------------------------------------------------------
  // The characters of the screen's own keyboard, nine a row: letters, and a second page of digits and signs.
  // Shift capitalises the next letter, as there; the typed characters go to the name field as a keyboard's do.
  var Pages = {
    letters: ['qwertyuio', 'pasdfghjk', 'lzxcvbnm\''],
    signs: ['123456789', '0@#$%^&*(', ')-_";:,.?']
  };
  var keyboard = { page: 'letters', shift: false };
  function typeChar(c) {
    if (keyboard.shift) {
      c = c.toUpperCase();
      keyboard.shift = false;
    }
    page.send(page.PageEvent.Text, 0, 0, 0, false, c.charCodeAt(0), 0);
    drawKeyboard();
  }
  function drawKeyboard() {
    sheet.textContent = '';
    var grid = document.createElement('div');
    grid.className = 'keys';
    grid.setAttribute('role', 'group');
    grid.setAttribute('aria-label', 'Keyboard');
    Pages[keyboard.page].forEach(function (row) {
      row.split('').forEach(function (c) {
        var shown = keyboard.shift ? c.toUpperCase() : c;
        grid.appendChild(button(shown, null, 1, function () { typeChar(c); }));
      });
    });
    var shift = button('\u21E7', 'Shift', 1, function () { keyboard.shift = !keyboard.shift; drawKeyboard(); });
    shift.setAttribute('aria-pressed', keyboard.shift ? 'true' : 'false');
    grid.appendChild(shift);
    ['-', ',', '.', '!', '?'].forEach(function (c) {
      grid.appendChild(button(c, null, 1, function () { typeChar(c); }));
    });
    grid.appendChild(button('\u232B', 'Backspace', 3, function () { page.key(KeyBack, KeyBack); }));
    var other = keyboard.page === 'letters' ? 'signs' : 'letters';
    grid.appendChild(button(other === 'signs' ? '123' : 'abc', other === 'signs' ? 'Digits and signs' : 'Letters', 1,
                            function () { keyboard.page = other; drawKeyboard(); }));
    grid.appendChild(button('\u25C0', 'Left', 1, function () { page.key(KeyLeft); }));
    grid.appendChild(button('\u25B6', 'Right', 1, function () { page.key(KeyRight); }));
    grid.appendChild(button('space', 'Space', 4, function () { typeChar(' '); }));
    grid.appendChild(button('OK', 'OK', 2, function () { page.key(KeyReturn, KeyReturn); }));
    sheet.appendChild(grid);
  }
  page.statusListeners.push(function (s) {
    if (s.screen === page.Screen.NameEntry && tooSmall(PanelKeyRows)) {
      if (sheet.hidden || sheet.dataset.kind !== 'keyboard') {
        keyboard.page = 'letters';
        keyboard.shift = false;
        showSheet('keyboard');
        drawKeyboard();
      }
    } else {
      hideSheet('keyboard');
    }
  });

  // --- Menus -------------------------------------------------------------------------------------------------
  // The open menus' rows, the deepest menu's last (a cascade follows its parent): a tap on a row is a tap on that
  // row of the screen, so the menu does what a tap there does (a sub-menu opens, an item is chosen).
  Module.quorbleMenus = function (ptr) {
    var menus = JSON.parse(UTF8ToString(ptr));
    Module._free(ptr);
    if (!menus.length || !tooSmall(MenuRows)) {
      hideSheet('menu');
      return;
    }
    if (sheet.hidden || sheet.dataset.kind !== 'menu') showSheet('menu');
    sheet.textContent = '';
    menus.forEach(function (items, depth) {
      var list = document.createElement('div');
      list.className = 'menu';
      list.setAttribute('role', 'menu');
      list.lang = document.documentElement.lang;  // the game's own texts
      items.forEach(function (item) {
        if (item.separator) {
          var line = document.createElement('hr');
          line.setAttribute('role', 'separator');
          list.appendChild(line);
          return;
        }
        var row = button((item.checked ? '\u2713 ' : '') + item.text + (item.popup ? ' \u25B8' : ''), null, 1,
                         function () {
                           page.send(page.PageEvent.ScreenTap, (item.left + item.right) >> 1,
                                     (item.top + item.bottom) >> 1);
                         });
        row.setAttribute('role', item.checked ? 'menuitemcheckbox' : 'menuitem');
        if (item.checked) row.setAttribute('aria-checked', 'true');
        if (item.popup) row.setAttribute('aria-haspopup', 'menu');
        list.appendChild(row);
      });
      var close = button(depth ? 'Back' : 'Close', null, 1, function () { page.key(KeyEscape); });
      close.className = 'close';
      list.appendChild(close);
      sheet.appendChild(list);
    });
  };

  window.addEventListener('resize', function () {
    if (!sheet.hidden) showSheet(sheet.dataset.kind);
  });
})();
