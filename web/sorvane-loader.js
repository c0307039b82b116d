// Loads the game for the page: the program (sorvane.js, sorvane.wasm) and its packed resources
// (sorvane.data) are fetched at once, side by side, and the loading bar follows all three,
// each weighed by the bytes it takes on the network (sorvane-files.json has the sizes). The wasm
// is compiled while it arrives; the runtime is started once its script and the resources are
// in, and given both, so nothing is fetched twice. After the first frame the files the first
// frame does not need are fetched one by one and handed to the game: the whole fonts first (the
// pack has partial cuts with the game's own texts; pupils' names, typed text and the quizzes wait
// for the whole fonts), then the music (it cannot play before a tap anyway). Only then the
// service worker is registered, so that its copy of the app shell
// does not compete with the first visit for a slow network. Any failure shows the page's
// "could not load" notice (Module.onAbort, web/sorvane-page.js).
"use strict";
(function () {
  const bar = document.querySelector("#bar > div");
  const NAMES = ["sorvane.js", "sorvane.wasm", "sorvane.data"];
  const received = Object.fromEntries(NAMES.map((n) => [n, 0]));
  let sizes = null; // from sorvane-files.json
  let failed = false;
  const fail = (why) => {
    if (failed) return;
    failed = true;
    console.warn("sorvane: the game could not be loaded: " + why);
    if (window.Module && Module.onAbort) Module.onAbort(why);
  };

  const showProgress = () => {
    if (!sizes || failed) return;
    let done = 0, all = 0;
    for (const name of NAMES) {
      const size = sizes[name];
      if (!size || !size.bytes) continue;
      all += size.wire;
      done += size.wire * Math.min(1, received[name] / size.bytes);
    }
    if (all > 0) bar.style.width = (100 * done / all).toFixed(1) + "%";
  };

  // The body of `name` as it arrives, each piece counted for the bar.
  const counted = (name) => fetch(name).then((response) => {
    if (!response.ok) throw new Error(name + ": HTTP " + response.status);
    if (!response.body || !window.TransformStream) return response;
    const counter = new TransformStream({
      transform(chunk, controller) {
        received[name] += chunk.byteLength;
        showProgress();
        controller.enqueue(chunk);
      },
    });
    return new Response(response.body.pipeThrough(counter), { headers: response.headers });
  });

  const files = fetch("sorvane-files.json", { cache: "no-cache" })
    .then((r) => (r.ok ? r.json() : {}), () => ({}))
    .then((json) => { sizes = json.load || {}; showProgress(); return json; });

  const wasm = counted("sorvane.wasm").then((response) =>
    WebAssembly.compileStreaming && response.headers.get("Content-Type") === "application/wasm"
      ? WebAssembly.compileStreaming(response)
      : response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes)));
  const data = counted("sorvane.data").then((r) => r.arrayBuffer());
  const script = counted("sorvane.js").then((r) => r.text());

  Object.assign(window.Module, {
    // The compiled program, instantiated with the runtime's imports.
    instantiateWasm(imports, receive) {
      wasm.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
        .catch((e) => fail("sorvane.wasm: " + e));
      return {};
    },
    // The packed resources, already here when the runtime asks for them (once: the page keeps
    // no second copy).
    getPreloadedPackage: () => { const bytes = preloaded; preloaded = null; return bytes; },
  });
  let preloaded = null;
  wasm.catch((e) => fail("sorvane.wasm: " + e));
  Promise.all([script, data])
    .then(([code, bytes]) => {
      preloaded = bytes;
      const element = document.createElement("script");
      element.src = URL.createObjectURL(new Blob([code], { type: "text/javascript" }));
      element.onerror = () => fail("sorvane.js would not run");
      document.body.appendChild(element);
    })
    .catch((e) => fail(String(e)));

  // ---- after the first frame -------------------------------------------------------------------
  // Each file is copied into the game's memory and written there under its resource path.
  const handOver = (path, bytes) => {
    const at = Module._malloc(bytes.byteLength);
    if (!at) return false;
    try {
      Module.HEAPU8.set(new Uint8Array(bytes), at);
      return Module.ccall("kavro_web_add_file", "number", ["string", "number", "number"],
                          [path, at, bytes.byteLength]) === 1;
    } finally {
      Module._free(at);
    }
  };
  // A file that does not come is asked for again a few times (texts wait for a whole font).
  const LATER_ATTEMPTS = 4, LATER_RETRY_MS = 2000;
  const fetchLater = async () => {
    const later = (await files).later || [];
    for (const file of later) {
      for (let attempt = 1; ; attempt++) {
        try {
          const response = await fetch("later/" + encodeURI(file.path));
          if (!response.ok) throw new Error("HTTP " + response.status);
          if (!handOver(file.path, await response.arrayBuffer())) throw new Error("the game refused it");
          break;
        } catch (e) {
          if (attempt < LATER_ATTEMPTS) {
            await new Promise((resolve) => setTimeout(resolve, LATER_RETRY_MS * attempt));
            continue;
          }
          // The game plays on without it (a missing track is silence), and says so here.
          console.warn("sorvane: " + file.path + " could not be loaded (" + e + ")");
          break;
        }
      }
    }
  };
  const registerWorker = () => {
    if ("serviceWorker" in navigator && location.protocol !== "file:")
      navigator.serviceWorker.register("sw.js").catch(() => {});
  };
  window.addEventListener("sorvane-first-frame", () => { fetchLater().finally(registerWorker); }, { once: true });
})();
