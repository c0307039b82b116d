// The browser's side of HttpClientFetch.cpp: one fetch() per request, with an AbortController
// for cancelling and the time limits, the body read piece by piece against its size limit. Every
// request ends in kavro_fetch_done (the status, how it failed as HttpErrorKind's number: 0 none,
// 1 connection, 2 protocol, 3 data processing; a message, the reply's headers and body, all in
// memory the C++ side frees). Whether the server could be reached is told to the page as a
// "sorvane-server" event on window; nothing about the request itself is.
mergeInto(LibraryManager.library, {
  kavro_fetch_start: function (id, method, url, headers, body, bodyLength, connectMs, stallMs, totalMs,
                               maxBytes, followRedirects) {
    const requests = (Module.kavroFetches = Module.kavroFetches || {});
    const controller = new AbortController();
    let reason = "";
    const timers = {};
    const stop = (why) => {
        if (!reason) reason = why;
        controller.abort();
    };
    const arm = (name, ms, why) => {
        if (timers[name]) clearTimeout(timers[name]);
        if (ms > 0) timers[name] = setTimeout(() => stop(why), ms);
    };
    const clearAll = () => Object.values(timers).forEach(clearTimeout);
    requests[id] = { cancel: () => stop("cancelled") };

    const m = UTF8ToString(method);
    const list = UTF8ToString(headers).split("\n");
    const h = new Headers();
    for (let i = 0; i + 1 < list.length; i += 2) h.append(list[i], list[i + 1]);
    const hasBody = !(m === "GET" || m === "HEAD") || bodyLength > 0;
    const bytes = hasBody ? HEAPU8.slice(body, body + bodyLength) : undefined;
    const target = UTF8ToString(url);

    const tellPage = (reachable) => {
        if (typeof window !== "undefined" && window.dispatchEvent)
            window.dispatchEvent(new CustomEvent("sorvane-server", { detail: { reachable } }));
    };
    const finish = (status, kind, message, headerText, chunks, total) => {
        clearAll();
        delete requests[id];
        const put = (text) => {
            const size = lengthBytesUTF8(text) + 1;
            const p = _malloc(size);
            stringToUTF8(text, p, size);
            return p;
        };
        const b = _malloc(Math.max(1, total));
        let at = 0;
        for (const c of chunks) {
            HEAPU8.set(c, b + at);
            at += c.length;
        }
        _kavro_fetch_done(id, status, kind, put(message), put(headerText), b, total);
    };
    if (!/^https?:\/\//i.test(target)) {
        setTimeout(() => finish(0, 1, "Unsupported address: " + target, "", [], 0), 0);
        return;
    }

    arm("connect", connectMs, "Connection timed out");
    arm("total", totalMs, "Operation timed out");
    const init = { method: m, headers: h, body: bytes, signal: controller.signal,
                   redirect: followRedirects ? "follow" : "manual", cache: "no-store",
                   credentials: "same-origin", keepalive: bodyLength < 60000 };
    fetch(target, init).then(async (reply) => {
        if (timers.connect) clearTimeout(timers.connect);
        let headerText = "";
        reply.headers.forEach((value, name) => { headerText += name + ": " + value + "\r\n"; });
        const chunks = [];
        let total = 0;
        if (m !== "HEAD" && reply.body) {
            const reader = reply.body.getReader();
            for (;;) {
                arm("stall", stallMs, "Operation too slow");
                let piece;
                try {
                    piece = await reader.read();
                } catch (e) {
                    finish(reply.status, 1, reason || "The connection broke off: " + e, headerText, chunks, total);
                    return;
                }
                if (piece.done) break;
                if (total + piece.value.length > maxBytes) {
                    controller.abort();
                    finish(reply.status, 3, "The reply is larger than " + maxBytes + " bytes.", headerText, chunks, total);
                    return;
                }
                chunks.push(piece.value);
                total += piece.value.length;
            }
        }
        tellPage(true);
        const kind = reply.status >= 400 ? 2 : 0;
        const message = kind ? ("HTTP " + reply.status + (reply.statusText ? " " + reply.statusText : "")) : "";
        finish(reply.status, kind, message, headerText, chunks, total);
    }, (error) => {
        if (reason !== "cancelled") tellPage(false);
        finish(0, 1, reason || ("Could not reach the server: " + error), "", [], 0);
    });
  },

  kavro_fetch_cancel: function (id) {
    const r = Module.kavroFetches && Module.kavroFetches[id];
    if (r) r.cancel();
  },
});
