// The service worker: keeps every file of the site (a new build brings a new cache), serves them offline, and
// adds the cross-origin isolation headers the game's threads need, so that any static host will do.
'use strict';
const CACHE = 'quorble-@VERSION@';
const FILES = [@FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('quorble-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// A response that carries the headers already (a host that sends them) is served as stored, not copied into a new
// response: nothing of it is lost that the browser may keep beside it (such as the compiled program).
function isolated(response) {
  if (!response || response.status === 0 || response.type === 'opaque') return response;
  if (response.headers.get('Cross-Origin-Opener-Policy') === 'same-origin' &&
      response.headers.get('Cross-Origin-Embedder-Policy') === 'require-corp') return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const cached = await cache.match(event.request, { ignoreSearch: true });
    if (cached) return isolated(cached);
    try {
      return isolated(await fetch(event.request));
    } catch (err) {
      return new Response('offline', { status: 503 });
    }
  })());
});
