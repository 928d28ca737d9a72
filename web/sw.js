// Keeps a copy of the site so that the page opens again without a network.
// Every request still goes to the network first, and its answer refreshes
// the copy: a new version of the site is never hidden behind an old one.
const kCache = 'yex-intro';
const kFiles = ['./', 'index.html', 'style.css', 'page.js', 'effects.js', 'yex.js', 'yex.wasm', 'fonts/DejaVuSansMono-ASCII.woff2'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  // One copy of each file, whatever the address asks for (?effect=...).
  const key = url.origin + url.pathname;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    try {
      const response = await fetch(event.request);
      if (response.ok) event.waitUntil(cache.put(key, response.clone()));
      return response;
    } catch (error) {
      const copy = await cache.match(key);
      if (copy) return copy;
      throw error;
    }
  })());
});
