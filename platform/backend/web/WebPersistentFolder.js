// The browser's side of WebPersistentFolder.cpp: the persistent folder mounted on IndexedDB
// (emscripten's IDBFS), loaded once (kavro_web_folder_loaded says how: 0 loaded, 1 no IndexedDB,
// 2 failed, 3 no answer in time) and saved after each change and when the page is hidden or left
// (a failed save is told to kavro_web_folder_save_failed). Its state is Module.sorvaneFolder:
// `ok` once loaded, so saves may go to IndexedDB; `busy` while saves run; `changed` when the
// folder changed since the last save began; `givenUp` when the load was not waited for.
//
// A storage that never answers (a browser whose IndexedDB hangs) would keep the page on its
// loading screen: after `waitMs` the game starts without the stored folder. Nothing is written
// back then, and an answer that comes later is not copied into the folder the game already uses
// (it would replace what the game has written since); the stored folder stays as it was for the
// next visit. Once the storage has listed its entries, their reading is waited for.
mergeInto(LibraryManager.library, {
  kavro_folder_open__deps: ["$FS", "$IDBFS"],
  kavro_folder_open: function (folderText, waitMs) {
    const folder = UTF8ToString(folderText);
    const state = (Module.sorvaneFolder = { folder, ok: false, busy: false, changed: false, saves: 0, givenUp: false });
    const tell = (fn, args, detail) => {
      const size = lengthBytesUTF8(detail) + 1;
      const p = _malloc(size);
      stringToUTF8(detail, p, size);
      fn(...args, p);
      _free(p);
    };
    const describe = (e) => String((e && (e.message || e.name)) || e || "unknown error");

    // A save takes the folder as it is when it begins: a change during it needs one more, which
    // starts when it ends, or at once when the page is going away (it may not come back).
    state.save = (now) => {
      if (!state.ok || (state.busy && !now)) return;
      state.changed = false;
      state.busy = true;
      state.saves++;
      FS.syncfs(false, (error) => {
        if (--state.saves === 0) state.busy = false;
        if (error) tell(_kavro_web_folder_save_failed, [], describe(error));
        if (state.changed && !state.busy) state.save(false);
      });
    };
    state.flush = () => { if (state.changed) state.save(true); };
    document.addEventListener("visibilitychange", () => { if (document.visibilityState === "hidden") state.flush(); });
    window.addEventListener("pagehide", state.flush);

    try { FS.mkdirTree(folder); } catch (e) {}
    let available = false;
    try { available = typeof indexedDB !== "undefined" && !!indexedDB; } catch (e) {}
    // Without IndexedDB, IDBFS would abort the program: the folder stays in memory.
    if (!available) return tell(_kavro_web_folder_loaded, [1], "");
    // IDBFS with its load in two steps, so that a load given up never reaches the folder: the
    // stored entries are listed, and copied into the folder only if the game still waits.
    let reading = false;
    const storage = Object.assign({}, IDBFS, {
      syncfs: (mount, populate, callback) => {
        if (!populate) return IDBFS.syncfs(mount, populate, callback);
        IDBFS.getLocalSet(mount, (error, local) => {
          if (error) return callback(error);
          IDBFS.getRemoteSet(mount, (error, remote) => {
            if (error) return callback(error);
            if (state.givenUp) return callback(null);
            reading = true;
            IDBFS.reconcile(remote, local, callback);
          });
        });
      },
    });
    try {
      FS.mount(storage, {}, folder);
    } catch (e) {
      tell(_kavro_web_folder_loaded, [2], describe(e));
      return window.dispatchEvent(new Event("sorvane-storage-unread"));
    }
    const timer = setTimeout(() => {
      if (reading) return;
      state.givenUp = true;
      tell(_kavro_web_folder_loaded, [3], "");
      window.dispatchEvent(new Event("sorvane-storage-unread"));
    }, waitMs);
    FS.syncfs(true, (error) => {
      if (state.givenUp) return;
      clearTimeout(timer);
      if (error) {
        tell(_kavro_web_folder_loaded, [2], describe(error));
        return window.dispatchEvent(new Event("sorvane-storage-unread"));
      }
      state.ok = true;
      tell(_kavro_web_folder_loaded, [0], "");
      if (state.changed) state.save(false);
    });
  },

  kavro_folder_changed: function () {
    const state = Module.sorvaneFolder;
    if (!state) return;
    state.changed = true;
    state.save(false);
  },
});
