// Keeps the page's files, so that after one visit it loads without the
// network. Each version keeps them in a cache of its own name: a new version
// fills its cache whole before it takes over and then deletes the old one,
// so a page is never served half from one version and half from another.
"use strict";

const version = "@ORTALVIN_PAGE_VERSION@";
const cacheName = `ortalvin-${version}`;
const files = ["./", "index.html", "page.js", "redraw_worker.js", "ortalvin.wasm",
               "ortalvin.html", "manifest.webmanifest", "icon-192.png", "icon-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(files.map((file) => new Request(file, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith("ortalvin-") && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") {
    return;
  }
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(event.request)));
});
