// Starts the page: the game's threads need a cross-origin isolated page (COOP and COEP headers). A host that
// sends them serves the game at once; on one that cannot, the service worker adds them, which takes one reload
// on the first visit. The service worker also keeps every file of the site for offline play. Until the first
// title is painted the page shows how far the program's files have come.
(function () {
  'use strict';
  function say(text) {
    var box = document.getElementById('notes');
    var line = document.createElement('p');
    line.textContent = text;
    line.dataset.kind = 'isolation';
    box.appendChild(line);
    box.hidden = false;
    document.getElementById('loading').hidden = true;
  }
  var hasWorker = 'serviceWorker' in navigator && window.isSecureContext;
  function register() {
    navigator.serviceWorker.register('sw.js').then(function (registration) {
      if (window.crossOriginIsolated) return;
      // The first visit from a host without the headers: reload once the worker serves this page.
      var reloadOnce = function () {
        if (sessionStorage.getItem('quorble-reloaded')) {
          say('Quorble cannot start: this page is not cross-origin isolated even through its service worker.');
          return;
        }
        sessionStorage.setItem('quorble-reloaded', '1');
        location.reload();
      };
      if (navigator.serviceWorker.controller) reloadOnce();
      else navigator.serviceWorker.addEventListener('controllerchange', reloadOnce);
    }, function () {
      if (!window.crossOriginIsolated) say('Quorble cannot start: its service worker was refused, and the host ' +
                                           'does not send the Cross-Origin-Opener-Policy and ' +
                                           'Cross-Origin-Embedder-Policy headers it needs.');
    });
  }
  if (hasWorker) {
    // An isolated page needs the worker only for later visits: it registers (and a new worker fetches every file
    // of the site) once the title is on the screen, or after a while if it never comes, not while the game starts.
    if (window.crossOriginIsolated) {
      var registered = false;
      var once = function () {
        if (registered) return;
        registered = true;
        register();
      };
      window.addEventListener('quorble-first-frame', once);
      setTimeout(once, 10000);
    } else {
      register();
    }
  }
  if (!window.crossOriginIsolated) {
    if (!hasWorker) {
      say('Quorble cannot start: the host must send the headers "Cross-Origin-Opener-Policy: same-origin" and ' +
          '"Cross-Origin-Embedder-Policy: require-corp" (or serve the page over HTTPS, where its service worker ' +
          'adds them).');
    }
    return;
  }
  sessionStorage.removeItem('quorble-reloaded');

  // --- Progress: the program's code and its packed files, by the bytes that have come ------------------------
  // Their sizes are written in at build time (scripts/web); the bytes are counted as the browser decodes them, so
  // a compressed transfer counts the same.
  var Sizes = @SIZES@;
  var loading = document.getElementById('loading');
  var bar = loading.querySelector('.bar div');
  var label = loading.querySelector('p');
  var came = { 'quorble.wasm': 0, 'quorble.data': 0 };
  function show() {
    var total = Sizes['quorble.wasm'] + Sizes['quorble.data'];
    var share = Math.min(1, (came['quorble.wasm'] + came['quorble.data']) / total);
    var percent = Math.round(95 * share);  // the rest is the start itself
    bar.style.width = percent + '%';
    loading.setAttribute('aria-valuenow', String(percent));
    label.textContent = share < 1 ? 'Loading Quorble... ' + percent + ' %' : 'Starting Quorble...';
  }
  function count(response, name) {
    if (!response.body || !response.body.getReader) return;
    var reader = response.body.getReader();
    (function next() {
      reader.read().then(function (part) {
        if (part.done) return;
        came[name] += part.value.byteLength;
        show();
        next();
      }, function () {});
    })();
  }
  var Module = window.Module = window.Module || {};
  // The program compiles as it arrives (instantiateStreaming, which keeps the browser's cache of the compiled
  // code); a copy of the response counts its bytes.
  Module.instantiateWasm = function (imports, receive) {
    fetch('quorble.wasm', { credentials: 'same-origin' }).then(function (response) {
      if (!response.ok) throw new Error('quorble.wasm: ' + response.status);
      count(response.clone(), 'quorble.wasm');
      return WebAssembly.instantiateStreaming(response, imports);
    }).then(function (result) {
      came['quorble.wasm'] = Sizes['quorble.wasm'];
      show();
      receive(result.instance, result.module);
    }, function (err) {
      say('Quorble cannot start: its program did not load (' + err.message + '). Reload the page to try again.');
    });
    return {};
  };
  Module.setStatus = function (text) {
    var m = /\((\d+)\/(\d+)\)/.exec(text || '');
    if (m) {
      came['quorble.data'] = Number(m[1]);
      show();
    }
  };
  window.addEventListener('quorble-first-frame', function () { loading.hidden = true; });
  show();

  var script = document.createElement('script');
  script.src = 'quorble.js';
  document.body.appendChild(script);
})();
