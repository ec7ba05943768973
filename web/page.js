// The page's side of the device (runs before the program, on the browser's thread): what the address asks for,
// the canvas and its frames, the stylus and keys, Web Audio, and the page's notes. The device root in the
// browser's storage is page_storage.js's, the page's own controls page_controls.js's, its voice page_speech.js's,
// its larger keyboard and menus page_touch.js's; they share `Module.page`.
var Module = typeof Module !== 'undefined' ? Module : {};

(function () {
  'use strict';
  var isPage = typeof document !== 'undefined' && typeof importScripts === 'undefined';
  if (!isPage) return;  // the device's threads need none of this

  var page = Module.page = {};
  var params = new URLSearchParams(location.search);
  var canvas = document.getElementById('screen');
  var ctx2d = canvas.getContext('2d', { alpha: false });
  var told = {};

  // One line on the page, once per kind of problem: never an alert, never a loop. `action` adds a button.
  page.say = function (kind, text, action) {
    if (told[kind]) return null;
    told[kind] = true;
    var box = document.getElementById('notes');
    var line = document.createElement('p');
    line.textContent = text;
    line.dataset.kind = kind;
    if (action) {
      var button = document.createElement('button');
      button.type = 'button';
      button.textContent = action.label;
      button.addEventListener('click', action.run);
      line.appendChild(document.createTextNode(' '));
      line.appendChild(button);
    }
    box.appendChild(line);
    box.hidden = false;
    document.getElementById('loading').hidden = true;
    return line;
  };
  page.unsay = function (kind) {
    var box = document.getElementById('notes');
    var line = box.querySelector('p[data-kind=' + kind + ']');
    if (line) line.remove();
    told[kind] = false;
    box.hidden = box.childElementCount === 0;
  };
  Module.quorbleSay = page.say;
  // The game's own address, without what a link asked for.
  page.plainAddress = location.pathname + location.search;

  // A test that hands over its files (page_storage.js) may pass the device's testing options in the address.
  Module.arguments = Module.arguments || [];
  if (params.has('args') && window.quorbleTestFiles) Module.arguments = params.get('args').split(' ').filter(Boolean);

  // --- The address: #replay=CODE watches a replay, #daily[=classic|extreme] plays the day's board --------------
  // Handed to the program as the desktop's --replay and --daily. The code is data, never an address to load
  // from: only its own alphabet gets through, and no longer than the game's readers take.
  var MaxCodeLength = 1 << 20;
  var launch = page.launch = (function (hash) {
    var m = /^#daily(?:=(classic|extreme))?$/.exec(hash);
    if (m) return { kind: 'daily', args: m[1] ? ['--daily', m[1]] : ['--daily'] };
    m = /^#replay=(.*)$/.exec(hash);
    if (!m) return { kind: 'play', args: [] };  // no fragment, or one of no meaning here: the game as usual
    if (m[1].length > 0 && m[1].length <= MaxCodeLength && /^[A-Za-z0-9_-]+$/.test(m[1])) {
      return { kind: 'watch', args: ['--replay', m[1]] };
    }
    return { kind: 'refused', args: [] };
  })(location.hash);
  Module.arguments = Module.arguments.concat(launch.args);
  page.playInstead = { label: 'Play Quorble', run: function () { location.replace(page.plainAddress); } };
  if (launch.kind === 'refused') {
    page.say('replay', 'This replay link cannot be watched: a replay code holds only letters, digits, "-" and "_" ' +
             '(the link may have been cut or changed on its way).', page.playInstead);
    Module.noInitialRun = true;
  }
  // Another fragment typed into the address of the open page: start again with it.
  window.addEventListener('hashchange', function () { location.reload(); });

  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) { console.warn(text); };

  // --- The screen --------------------------------------------------------------------------------------------
  var PageEvent = page.PageEvent = {
    StylusDown: 0, StylusMove: 1, StylusUp: 2, Key: 3, Text: 4, Resize: 5, Visibility: 6, ScreenTap: 7, Close: 8
  };
  var started = false;
  var pending = [];
  var send = page.send = function (kind, x, y, code, down, typed, modifiers) {
    var args = [kind, x || 0, y || 0, code || 0, down ? 1 : 0, typed || 0, modifiers || 0];
    if (!started) { pending.push(args); return; }
    Module._quorble_web_event.apply(null, args);
  };

  // The canvas holds as many pixels as its box covers on the screen, measured from the box itself, so that what
  // the picture is scaled to and what the canvas is shown at are one measure (a phone's address bar coming or
  // going resizes both).
  function fitCanvas(w, h) {
    w = Math.max(1, w);
    h = Math.max(1, h);
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      ctx2d.fillStyle = '#000';
      ctx2d.fillRect(0, 0, w, h);
      send(PageEvent.Resize, w, h);
    }
  }
  function measureCanvas() {
    var r = canvas.getBoundingClientRect();
    var ratio = window.devicePixelRatio || 1;
    fitCanvas(Math.round(r.width * ratio), Math.round(r.height * ratio));
  }
  if (window.ResizeObserver) {
    // The box's exact device pixels where the browser gives them (and they are the box at devicePixelRatio: a
    // browser emulating another screen gives its own), else the box's size times devicePixelRatio.
    var observer = new ResizeObserver(function (entries) {
      var entry = entries[entries.length - 1];
      var box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      var ratio = window.devicePixelRatio || 1;
      var css = entry.contentRect;
      if (box && Math.abs(box.inlineSize - css.width * ratio) < 1.5 &&
          Math.abs(box.blockSize - css.height * ratio) < 1.5) {
        fitCanvas(box.inlineSize, box.blockSize);
      } else {
        measureCanvas();
      }
    });
    try {
      observer.observe(canvas, { box: 'device-pixel-content-box' });
    } catch (err) {
      observer.observe(canvas);
    }
  } else {
    window.addEventListener('resize', measureCanvas);
  }
  measureCanvas();

  // Where the device put the picture in the canvas (its pixels), told with each whole picture to page.viewListeners.
  Module.quorbleView = null;
  page.viewListeners = [];
  function setView(left, top, width, height, scale) {
    var v = Module.quorbleView;
    if (v && v.left === left && v.top === top && v.width === width && v.height === height &&
        v.canvasWidth === canvas.width && v.canvasHeight === canvas.height) return;
    Module.quorbleView = { left: left, top: top, width: width, height: height, scale: scale,
                           canvasWidth: canvas.width, canvasHeight: canvas.height };
    page.viewListeners.forEach(function (listen) { listen(Module.quorbleView); });
  }
  // The picture's place in CSS pixels of the page.
  page.pictureBox = function () {
    var v = Module.quorbleView;
    if (!v) return null;
    var r = canvas.getBoundingClientRect();
    var sx = r.width / canvas.width, sy = r.height / canvas.height;
    return { left: r.left + v.left * sx, top: r.top + v.top * sy, width: v.width * sx, height: v.height * sy,
             pagePerScreenPixel: v.scale * sx };
  };

  // The device's frames, each the rows it changed, reach the canvas at the browser's own frames, one a frame and in
  // order, so that an animation shows every picture the device presented. A page that falls behind (or that the
  // browser paints no frames for, as while hidden) paints the oldest waiting ones at once instead of keeping them.
  Module.framesPresented = 0;  // frames the device handed over
  Module.framesShown = 0;      // pictures that reached the screen, each at a browser frame of its own
  var waiting = [];
  var painting = false;
  var MostWaiting = 4;
  // Pictures of a size already painted are painted again into the same ImageData: an animation allocates nothing
  // a frame, and leaves the garbage collector idle.
  var spare = {};
  var spareSizes = 0;
  function imageFor(width, height) {
    var key = width + 'x' + height;
    var kept = spare[key];
    if (kept && kept.length) return kept.pop();
    return new ImageData(width, height);
  }
  function giveBack(image) {
    var key = image.width + 'x' + image.height;
    if (!spare[key]) {
      if (++spareSizes > 32) { spare = {}; spareSizes = 1; }  // sizes come and go with the changes: keep a few
      spare[key] = [];
    }
    if (spare[key].length < MostWaiting + 1) spare[key].push(image);
  }
  function paint(rows) {
    if (rows.full) {
      ctx2d.fillStyle = '#000';
      ctx2d.fillRect(0, 0, canvas.width, canvas.height);
    }
    ctx2d.putImageData(rows.image, rows.left, rows.first);
    giveBack(rows.image);
  }
  function paintNext() {
    painting = false;
    if (!waiting.length) return;
    paint(waiting.shift());
    Module.framesShown++;
    if (!Module.firstFrameAt) {
      Module.firstFrameAt = performance.now();
      window.dispatchEvent(new Event('quorble-first-frame'));
    }
    if (waiting.length) {
      painting = true;
      requestAnimationFrame(paintNext);
    }
  }
  // Rows [first, last) of the scaled picture (RGBA, `width` wide, at column `left`), in a buffer the page frees; a
  // whole picture (`full`) also says where it lies.
  Module.quorbleShowRows = function (ptr, width, first, last, left, full, top, height, scale) {
    var image = imageFor(width, last - first);
    image.data.set(HEAPU8.subarray(ptr, ptr + (last - first) * width * 4));
    Module._free(ptr);
    Module.framesPresented++;
    if (full) setView(left, top, width, height, scale);
    waiting.push({ image: image, first: first, left: left, full: full });
    while (waiting.length > MostWaiting) paint(waiting.shift());
    if (!painting) {
      painting = true;
      requestAnimationFrame(paintNext);
    }
  };

  // --- The stylus: the mouse, a pen or one finger -------------------------------------------------------------
  var stylus = null;  // the pointer that is the stylus while it is down
  function at(e) {
    var r = canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * canvas.width / r.width, (e.clientY - r.top) * canvas.height / r.height];
  }
  page.pointerType = '';  // what the last press on the screen came from: 'mouse', 'pen' or 'touch'
  canvas.addEventListener('pointerdown', function (e) {
    page.wake();
    page.pointerType = e.pointerType;
    if (stylus !== null || (e.pointerType === 'mouse' && e.button !== 0)) return;
    stylus = e.pointerId;
    canvas.setPointerCapture(e.pointerId);
    var p = at(e);
    send(PageEvent.StylusDown, p[0], p[1]);
    e.preventDefault();
    canvas.focus({ preventScroll: true });  // the keys are the game's again
  });
  canvas.addEventListener('pointermove', function (e) {
    if (e.pointerId !== stylus) return;
    var p = at(e);
    send(PageEvent.StylusMove, p[0], p[1]);
    e.preventDefault();
  });
  function lift(e) {
    if (e.pointerId !== stylus) return;
    stylus = null;
    var p = at(e);
    send(PageEvent.StylusUp, p[0], p[1]);
    e.preventDefault();
    var then = page.afterLift;
    page.afterLift = [];
    then.forEach(function (run) { run(); });
  }
  // The picture must not move under a stylus that is down: what would move it waits for the lift.
  page.afterLift = [];
  page.whenLifted = function (run) {
    if (stylus === null) run();
    else page.afterLift.push(run);
  };
  canvas.addEventListener('pointerup', lift);
  canvas.addEventListener('pointercancel', lift);
  // No scrolling, zooming, selecting or context menu while playing.
  ['touchstart', 'touchmove', 'contextmenu', 'selectstart', 'dblclick'].forEach(function (type) {
    canvas.addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
  });

  // --- Keys: those of the desktop build, less those the browser keeps -------------------------------------------
  // Ctrl+N, Ctrl+W and Ctrl+T never reach a page, so the page's own F2 stands for the desktop's Ctrl+N (New Game).
  // Tab and Shift+Tab stay the browser's: they move the focus between the game and the page's controls.
  var keyCodes = {
    Enter: 0x0D, Escape: 0x1B, Backspace: 0x08, ' ': 0x20, ArrowLeft: 0x25, ArrowRight: 0x27,
    ArrowUp: 0x26, ArrowDown: 0x28, Home: 0x24, End: 0x23, Delete: 0x2E, Shift: 0x10, Control: 0x11, Alt: 0x12,
    F1: 0x70, F10: 0x79
  };
  var typedBy = { Enter: 0x0D, Escape: 0x1B, Backspace: 0x08 };
  var KeyN = 0x4E, Ctrl = 1;
  function keyCode(e) {
    if (keyCodes[e.key] !== undefined) return keyCodes[e.key];
    var m = /^(Key|Digit)([A-Z0-9])$/.exec(e.code || '');
    return m ? m[2].charCodeAt(0) : 0;
  }
  function modifiers(e) { return (e.ctrlKey ? 1 : 0) | (e.shiftKey ? 2 : 0) | (e.altKey ? 4 : 0); }
  // The game's keys while the game (or nothing else) has the focus: a control of the page keeps its own.
  function gameHasKeys(e) {
    var focused = document.activeElement;
    return !(e.target instanceof HTMLInputElement) && (!focused || focused === canvas || focused === document.body);
  }
  // One key pressed and released for the page's own controls; with Ctrl, Ctrl goes down first and up last, as a
  // keyboard's does (the game reads Ctrl from the keys' state).
  var KeyControl = 0x11;
  page.key = function (code, typed, mods) {
    if (mods & Ctrl) send(PageEvent.Key, 0, 0, KeyControl, true, 0, mods);
    send(PageEvent.Key, 0, 0, code, true, typed || 0, mods || 0);
    send(PageEvent.Key, 0, 0, code, false, 0, mods || 0);
    if (mods & Ctrl) send(PageEvent.Key, 0, 0, KeyControl, false, 0, 0);
  };
  function onKey(e, down) {
    if (e.key === 'Tab' || e.key === 'F11' || !gameHasKeys(e)) return;  // the browser's own
    if (down) page.wake();
    if (e.key === 'F2') {
      if (down) page.key(KeyN, 0, Ctrl);
      e.preventDefault();
      return;
    }
    var code = keyCode(e);
    var typed = 0;
    if (down && e.key.length === 1 && !e.ctrlKey) typed = e.key.charCodeAt(0);
    else if (down && typedBy[e.key] !== undefined) typed = typedBy[e.key];
    if (code === 0) {
      if (typed) send(PageEvent.Text, 0, 0, 0, false, typed, 0);  // a character of no key of ours
    } else {
      send(PageEvent.Key, 0, 0, code, down, typed, modifiers(e));
    }
    e.preventDefault();
  }
  window.addEventListener('keydown', function (e) { onKey(e, true); });
  window.addEventListener('keyup', function (e) { onKey(e, false); });

  // --- Sound: Web Audio, silent until the first touch or key --------------------------------------------------
  // A running audio context keeps the browser's audio threads busy even in silence, so it rests (suspended) from a
  // few seconds after the last cue ends until the next cue; once the player has touched the page, a cue may wake it.
  var RestAfterMs = 5000;
  var audio = {
    context: null,
    source: null,
    restTimer: 0,
    log: [],
    open: function () {
      var C = window.AudioContext || window.webkitAudioContext;
      if (!C) return false;
      try { this.context = new C(); } catch (err) { return false; }
      this.restSoon();
      return true;
    },
    resume: function () {
      if (!this.context) return;
      this.wake();
      this.restSoon();
    },
    // Before the first touch or key the browser refuses: the cue is not heard, as before the rest.
    wake: function () {
      if (this.context.state !== 'suspended') return;
      var woken = this.context.resume();
      if (woken && woken.catch) woken.catch(function () {});
    },
    restSoon: function () {
      clearTimeout(this.restTimer);
      var self = this;
      this.restTimer = setTimeout(function () {
        self.restTimer = 0;
        if (!self.source && self.context.state === 'running') self.context.suspend();
      }, RestAfterMs);
    },
    // 8-bit unsigned mono samples at `rate`.
    play: function (ptr, length, rate) {
      if (!this.context) return;
      this.silence();
      var state = this.context.state;
      this.wake();
      clearTimeout(this.restTimer);
      var buffer = this.context.createBuffer(1, length, rate);
      var data = buffer.getChannelData(0);
      for (var i = 0; i < length; i++) data[i] = (HEAPU8[ptr + i] - 128) / 128;
      var source = this.context.createBufferSource();
      source.buffer = buffer;
      source.connect(this.context.destination);
      var self = this;
      source.onended = function () {
        if (self.source !== source) return;
        self.source = null;
        self.restSoon();
      };
      source.start();
      this.source = source;
      this.log.push({ length: length, rate: rate, at: performance.now(), state: state });
    },
    silence: function () {
      if (this.source) { try { this.source.stop(); } catch (err) {} }
      this.source = null;
      if (this.context) this.restSoon();
    }
  };
  Module.quorbleAudio = audio;
  page.wake = function () { audio.resume(); };

  // --- What the game shows, from the program whenever it changes (web/main.cpp): page.statusListeners hear it --
  page.Screen = { Title: 0, ScoreTable: 1, LevelScreen: 2, Board: 3, GameOver: 4, NameEntry: 5 };
  page.statusListeners = [];
  page.status = null;
  Module.quorbleStatus = function (status) {
    var before = page.status;
    page.status = status;
    page.statusListeners.forEach(function (listen) { listen(status, before); });
  };

  // --- The program's start and end ---------------------------------------------------------------------------
  page.started = function () { return started; };
  Module.onRuntimeInitialized = function () {
    started = true;
    pending.forEach(function (args) { Module._quorble_web_event.apply(null, args); });
    pending = [];
  };
  // The program's end (Exit, Ctrl+Q, Done after a replay, a refused link, a hand-over): page.onEnded hears it.
  page.endListeners = [];
  Module.quorbleEnded = function (code) {
    Module.exitCode = code;
    page.endListeners.forEach(function (listen) { listen(code); });
  };
})();
