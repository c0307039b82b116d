// The page around the game's canvas: loading progress, the input method's hidden text box,
// audio that starts with the first touch, the closing page, the Korean notices (turn the device,
// server unreachable, game finished) and the service worker. The game calls window.SorvanePage;
// the page calls the game's exported kavro_web_* functions.
"use strict";
(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $("canvas");
  const ime = $("ime");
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
  const clearBox = () => { if (!composing) ime.value = ""; };
  ime.addEventListener("compositionstart", () => { composing = true; });
  ime.addEventListener("compositionupdate", (e) => {
    const text = e.data || "";
    call("kavro_web_composition", ["string", "number"], [text, [...text].length]);
  });
  ime.addEventListener("compositionend", (e) => {
    composing = false;
    call("kavro_web_composition", ["string", "number"], ["", 0]);
    if (e.data) call("kavro_web_text", ["string"], [e.data]);
    clearBox();
  });
  ime.addEventListener("input", (e) => {
    if (composing || e.isComposing) return;
    if (e.inputType === "deleteContentBackward") call("kavro_web_key", ["number"], [KEYS.Backspace]);
    else if (e.inputType === "deleteContentForward") call("kavro_web_key", ["number"], [KEYS.Delete]);
    else if (e.data) call("kavro_web_text", ["string"], [e.data]);
    else if (ime.value) call("kavro_web_text", ["string"], [ime.value]);
    clearBox();
  });
  ime.addEventListener("keydown", (e) => {
    if (e.isComposing || e.keyCode === 229) return;
    const key = KEYS[e.key];
    if (key === undefined) return;
    e.preventDefault();
    call("kavro_web_key", ["number"], [key]);
  });
  ime.addEventListener("blur", () => {
    // The field still has the keyboard in the game: a tap elsewhere on the page took it away.
    if (fieldActive) setTimeout(() => { if (fieldActive && document.activeElement !== ime) canvas.focus(); }, 0);
  });

  const focusBox = () => {
    if (document.activeElement !== ime) ime.focus({ preventScroll: true });
  };

  // ---- pointer: wake the loop at once; open the keyboard inside the tap -----------------------
  let audioUnlocked = false;
  const unlockAudio = () => {
    const sdl = Module.SDL2;
    const context = sdl && sdl.audioContext;
    if (context && context.state === "suspended" && !document.hidden) context.resume();
    if (context) audioUnlocked = true;
  };
  const onGesture = () => {
    wake();
    if (!audioUnlocked) unlockAudio();
  };
  for (const type of ["pointerdown", "touchstart", "mousedown", "keydown"])
    window.addEventListener(type, onGesture, { capture: true, passive: true });
  // The game gives a tapped field the keyboard during the press; the lift is still inside the
  // user's gesture, where a browser lets the page open the on-screen keyboard.
  for (const type of ["pointerup", "touchend"])
    window.addEventListener(type, () => { wake(); if (fieldActive) focusBox(); }, { capture: true, passive: true });

  // ---- the hidden tab ------------------------------------------------------------------------
  document.addEventListener("visibilitychange", () => {
    const context = Module.SDL2 && Module.SDL2.audioContext;
    if (!context) return;
    if (document.hidden) context.suspend();
    else if (audioUnlocked) context.resume();
  });
  // The page is left or closed: the game sends its last word now ("game/over").
  window.addEventListener("pagehide", (e) => { if (!e.persisted) call("kavro_web_closing", [], []); });
  window.addEventListener("pageshow", (e) => { if (e.persisted) location.reload(); });

  // ---- the server ------------------------------------------------------------------------------
  window.addEventListener("sorvane-server", (e) => {
    $("server").classList.toggle("shown", !e.detail.reachable);
  });

  // ---- what the game calls -------------------------------------------------------------------
  window.SorvanePage = {
    textInput(active, x, y, w, h) {
      fieldActive = active;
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
      window.sorvaneFirstFrame = { backendMs: ms, pageMs: performance.now() - started };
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

  if ("serviceWorker" in navigator && location.protocol !== "file:")
    navigator.serviceWorker.register("sw.js").catch(() => {});
})();
