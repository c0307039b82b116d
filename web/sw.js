// The service worker keeps the app shell (the page, the game's code and packed resources) so the
// game starts on a flaky school network and says in words when its server cannot be reached.
// Network first: a new build is taken as soon as the server answers; the copy kept here is used
// when it cannot be reached, and also when it has not answered within a few seconds (a network
// that accepts a connection and then stays silent would otherwise leave a white page for a
// minute). A late answer still refreshes the copy. The game server's API is never cached.
const CACHE = "sorvane-shell-v2";
const SHELL = ["./", "index.html", "sorvane-page.js", "sorvane-loader.js", "sorvane-files.json", "sorvane.js",
               "sorvane.wasm", "sorvane.data",
               "manifest.webmanifest", "icons/icon-192.png", "icons/icon-512.png", "icons/icon.svg",
               "icons/icon-maskable-192.png", "icons/icon-maskable-512.png"];
// How long the network has to start answering before the kept copy is used. Once it has kept
// silent that long, the next requests take the copy at once until it answers again (the page,
// its script, the game's code and data would otherwise wait one after the other).
const NETWORK_WAIT_MS = 3000;
let networkSilent = false;

self.addEventListener("install", (event) => {
  // With the files the page fetches after the first frame (the music), as sorvane-files.json
  // lists them.
  const later = fetch("sorvane-files.json").then((r) => r.json())
    .then((files) => (files.later || []).map((f) => "later/" + encodeURI(f.path)), () => []);
  event.waitUntil(later.then((extra) => caches.open(CACHE).then((cache) => cache.addAll(SHELL.concat(extra))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

const kept = (request) => caches.match(request, { ignoreSearch: true });

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin || url.pathname.includes("/api/")) return;
  const network = fetch(request).then((reply) => {
    networkSilent = false;
    if (reply.ok) {
      const copy = reply.clone();
      caches.open(CACHE).then((cache) => cache.put(request, copy)).catch(() => {});
    }
    return reply;
  });
  // Whichever comes first: the network's answer, or the kept copy once the wait is over. With
  // no copy kept, the network is all there is, however long it takes.
  const late = new Promise((resolve) => setTimeout(resolve, networkSilent ? 0 : NETWORK_WAIT_MS))
    .then(() => kept(request))
    .then((copy) => {
      if (!copy) return network;
      networkSilent = true;
      return copy;
    });
  event.respondWith(
    Promise.race([network, late])
      .catch(() => kept(request).then((copy) => copy || Response.error())));
});
