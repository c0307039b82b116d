// The page around the game's canvas: the input method's hidden text boxes, audio that starts
// with the first tap, the closing page and the Korean notices (turn the device, server
// unreachable, stored records unread, game finished). The game calls window.SorvanePage;
// the page calls the game's exported kavro_web_* functions.
"use strict";
(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $("canvas");
  // Two hidden boxes: the id and other fields type into a text box (a Korean keyboard, its input
  // method); a password field into a password box, whose keyboard shows no suggestions and
  // learns nothing of what is typed.
  const boxes = { text: $("ime"), secret: $("ime-secret") };
  let ime = boxes.text;
  const started = performance.now();
  // Keys of the game's text fields (platform/input/Input.h).
  const KEYS = { Backspace: 8, Tab: 9, Enter: 13, Escape: 27, Delete: 127, ArrowLeft: 1001, ArrowRight: 1002, Home: 1003, End: 1004 };

  let ready = false;
  const call = (name, types, args) => { if (ready) Module.ccall(name, null, types, args); };
  const wake = () => call("kavro_web_wake", [], []);

  // ---- typing through the hidden text box ------------------------------------------------------
  // The box is kept empty between commits, so every input event is new text; a composition is
  // shown by the game itself (at the field's caret) until the input method commits it.
  let fieldActive = false;
  let composing = false;
  const clearBox = (box) => { if (!composing) box.value = ""; };
  for (const box of Object.values(boxes)) {
    box.addEventListener("compositionstart", () => { composing = true; });
    box.addEventListener("compositionupdate", (e) => {
      const text = e.data || "";
      call("kavro_web_composition", ["string", "number"], [text, [...text].length]);
    });
    box.addEventListener("compositionend", (e) => {
      composing = false;
      call("kavro_web_composition", ["string", "number"], ["", 0]);
      if (e.data) call("kavro_web_text", ["string"], [e.data]);
      clearBox(box);
    });
    box.addEventListener("input", (e) => {
      if (composing || e.isComposing) return;
      if (e.inputType === "deleteContentBackward") call("kavro_web_key", ["number"], [KEYS.Backspace]);
      else if (e.inputType === "deleteContentForward") call("kavro_web_key", ["number"], [KEYS.Delete]);
      else if (e.data) call("kavro_web_text", ["string"], [e.data]);
      else if (box.value) call("kavro_web_text", ["string"], [box.value]);
      clearBox(box);
    });
    box.addEventListener("keydown", (e) => {
      if (e.isComposing || e.keyCode === 229) return;
      const key = KEYS[e.key];
      if (key === undefined) return;
      e.preventDefault();
      call("kavro_web_key", ["number"], [key]);
    });
    box.addEventListener("blur", () => {
      // The field still has the keyboard in the game: a tap elsewhere on the page took it away.
      if (fieldActive) setTimeout(() => { if (fieldActive && !Object.values(boxes).includes(document.activeElement)) canvas.focus(); }, 0);
    });
  }

  const focusBox = () => {
    if (document.activeElement !== ime) ime.focus({ preventScroll: true });
  };

  // ---- pointer: wake the loop at once; open the keyboard inside the tap -----------------------
  for (const type of ["pointerdown", "touchstart", "mousedown", "keydown"])
    window.addEventListener(type, wake, { capture: true, passive: true });
  // The game gives a tapped field the keyboard during the press; the lift is still inside the
  // user's gesture, where a browser lets the page open the on-screen keyboard.
  for (const type of ["pointerup", "touchend"])
    window.addEventListener(type, () => { wake(); if (fieldActive) focusBox(); }, { capture: true, passive: true });

  // ---- audio: started inside a gesture that lets it start --------------------------------------
  // A browser lets audio start only in an event that carries the user's activation: a touch's
  // end, a click, a key (a touch's start carries none). Each of those tries again until the
  // audio context runs; the game may open its audio after the first tap.
  let audioStarted = false;
  const audioContext = () => window.Module && Module.SDL2 && Module.SDL2.audioContext;
  const gestures = ["touchend", "pointerup", "click", "keydown"];
  const startAudio = () => {
    const context = audioContext();
    if (!context || document.hidden) return;
    if (context.state === "running") {
      audioStarted = true;
      for (const type of gestures) window.removeEventListener(type, startAudio, true);
      return;
    }
    context.resume().then(() => { if (context.state === "running") startAudio(); }, () => {});
  };
  for (const type of gestures) window.addEventListener(type, startAudio, { capture: true, passive: true });
  window.SorvaneAudio = { state: () => (audioContext() ? audioContext().state : "none"), started: () => audioStarted };

  // ---- the hidden tab ------------------------------------------------------------------------
  document.addEventListener("visibilitychange", () => {
    const context = audioContext();
    if (!context) return;
    if (document.hidden) context.suspend();
    else if (audioStarted) context.resume();
  });
  // The page is left or closed: the game sends its last word now ("game/over").
  window.addEventListener("pagehide", (e) => { if (!e.persisted) call("kavro_web_closing", [], []); });
  window.addEventListener("pageshow", (e) => { if (e.persisted) location.reload(); });

  // ---- the server ------------------------------------------------------------------------------
  // The game says when its requests cannot reach the server and when they reach it again. While
  // the notice is up the page asks the server itself now and then (any answer will do), so the
  // notice leaves once the server is back even if the pupil sends nothing meanwhile.
  const SERVER_PROBE_MS = 5000;
  let probeTimer = 0;
  const serverNotice = (reachable) => {
    $("server").classList.toggle("shown", !reachable);
    clearTimeout(probeTimer);
    probeTimer = reachable ? 0 : setTimeout(probeServer, SERVER_PROBE_MS);
  };
  const probeServer = () => {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), SERVER_PROBE_MS);
    fetch("api/", { method: "GET", cache: "no-store", signal: controller.signal })
      .then(() => serverNotice(true), () => { if ($("server").classList.contains("shown")) serverNotice(false); })
      .finally(() => clearTimeout(timer));
  };
  window.addEventListener("sorvane-server", (e) => serverNotice(!!e.detail.reachable));
  window.addEventListener("online", () => { if ($("server").classList.contains("shown")) probeServer(); });

  // ---- the device's storage -------------------------------------------------------------------
  // The stored settings and records could not be read (the browser's storage failed or did not
  // answer): the game plays on without them, and the pupil is told for a while.
  const STORAGE_NOTICE_MS = 12000;
  window.addEventListener("sorvane-storage-unread", () => {
    $("storage").classList.add("shown");
    setTimeout(() => $("storage").classList.remove("shown"), STORAGE_NOTICE_MS);
  });

  // ---- what the game calls -------------------------------------------------------------------
  window.SorvanePage = {
    textInput(active, x, y, w, h, secret) {
      fieldActive = active;
      const box = secret ? boxes.secret : boxes.text;
      if (box !== ime) {
        composing = false;
        ime.value = "";
        if (document.activeElement === ime) ime.blur();
        ime = box;
      }
      if (active) {
        ime.style.left = Math.round(x) + "px";
        ime.style.top = Math.round(y) + "px";
        ime.style.height = Math.max(16, Math.round(h)) + "px";
        focusBox();
      } else {
        composing = false;
        ime.value = "";
        if (document.activeElement === ime) ime.blur();
      }
    },
    firstFrame(ms) {
      $("loading").classList.add("done");
      window.sorvaneFirstFrame = { backendMs: ms, pageMs: performance.now() - started, navigationMs: performance.now() };
      window.dispatchEvent(new Event("sorvane-first-frame"));
    },
    finished() {
      $("finished").classList.add("shown");
    },
  };

  // ---- the module ----------------------------------------------------------------------------
  const bar = $("bar").firstElementChild;
  window.Module = {
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus: (text) => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || "");
      if (m) bar.style.width = (100 * Number(m[1]) / Number(m[2])).toFixed(1) + "%";
    },
    onRuntimeInitialized: () => { ready = true; },
    onAbort: () => { $("loading").classList.add("done"); $("failed").classList.add("shown"); },
  };
  window.addEventListener("error", (e) => {
    if (!ready && e.target && e.target.tagName === "SCRIPT") Module.onAbort();
  }, true);

  // The game itself and the service worker are loaded by sorvane-loader.js.
})();
