// SPDX-License-Identifier: MIT
// The page's service worker, for a page served over http(s): it keeps the
// site's files at the first visit and answers from them, so that the page
// opens and upgrades with the network off. The build names the cache after
// the site's contents, so a new site replaces the old one's.
const cache = 'qm_upgrd-@SITE_HASH@';
const files = ['./', 'index.html', 'style.css', 'qm_upgrd.page.js', 'manifest.webmanifest', 'icon.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cache).then((kept) => kept.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('qm_upgrd-') && name !== cache)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(cache)
    .then((kept) => kept.match(event.request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(event.request)));
});
