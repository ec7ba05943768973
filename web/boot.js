// Starts the page: the game's threads need a cross-origin isolated page (COOP and COEP headers). A host that
// sends them serves the game at once; on one that cannot, the service worker adds them, which takes one reload
// on the first visit. The service worker also keeps every file of the site for offline play.
(function () {
  'use strict';
  function say(text) {
    var box = document.getElementById('notes');
    var line = document.createElement('p');
    line.textContent = text;
    line.dataset.kind = 'isolation';
    box.appendChild(line);
    box.hidden = false;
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
  var script = document.createElement('script');
  script.src = 'quorble.js';
  document.body.appendChild(script);
})();
