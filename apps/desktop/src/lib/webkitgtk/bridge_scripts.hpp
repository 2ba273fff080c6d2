#pragma once
// The page side of the command bridge, injected at document start into the top frame only.
//
// The native message handler exists only in the isolated world kBridgeWorld, where the relay
// runs; frames and the page's own scripts cannot reach it. The relay hands the page's main world
// one end of a private MessageChannel (posted to the top window itself, so an iframe cannot
// forge it), and the main world defines window.__PYLO_IPC__ on top of that port. Structured
// cloning carries ArrayBuffer and typed arrays across the world boundary unchanged; between the
// relay and the native side, which WebKit limits to JSON-like values, bytes travel as
// {"__pyloBytes": "<base64>"} (see js_value.hpp).
namespace pylo::webkitgtk {

inline constexpr const char* kBridgeWorld = "pylo-bridge";
inline constexpr const char* kBridgeHandler = "pylo";

inline constexpr const char* kRelayScript = R"js((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.pylo;
  const channel = new MessageChannel();
  const port = channel.port1;
  const text = (e) => (typeof e === 'string' ? e : e && typeof e.message === 'string' ? e.message : String(e));
  const KEY = '__pyloBytes';
  const toBase64 = (bytes) => {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  };
  const fromBase64 = (b64) => {
    const s = atob(b64);
    const out = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
    return out.buffer;
  };
  const encode = (v) => {
    if (v instanceof ArrayBuffer) return { [KEY]: toBase64(new Uint8Array(v)) };
    if (ArrayBuffer.isView(v)) return { [KEY]: toBase64(new Uint8Array(v.buffer, v.byteOffset, v.byteLength)) };
    if (Array.isArray(v)) return v.map(encode);
    if (v && typeof v === 'object') {
      const o = {};
      for (const k of Object.keys(v)) o[k] = encode(v[k]);
      return o;
    }
    return v;
  };
  const decode = (v) => {
    if (Array.isArray(v)) return v.map(decode);
    if (v && typeof v === 'object') {
      const keys = Object.keys(v);
      if (keys.length === 1 && keys[0] === KEY && typeof v[KEY] === 'string') return fromBase64(v[KEY]);
      const o = {};
      for (const k of keys) o[k] = decode(v[k]);
      return o;
    }
    return v;
  };
  port.onmessage = (m) => {
    const d = m.data;
    if (!d || d.kind !== 'invoke' || typeof d.id !== 'number') return;
    let sent;
    try {
      sent = handler.postMessage({ cmd: d.cmd, args: encode(d.args) });
    } catch (e) {
      port.postMessage({ kind: 'reply', id: d.id, ok: false, error: text(e) });
      return;
    }
    sent.then(
      (value) => port.postMessage({ kind: 'reply', id: d.id, ok: true, value: decode(value) }),
      (e) => port.postMessage({ kind: 'reply', id: d.id, ok: false, error: text(e) }));
  };
  Object.defineProperty(globalThis, '__pyloRelay', {
    value: Object.freeze({ emit(event, payload) { port.postMessage({ kind: 'event', event, payload: JSON.parse(payload) }); } }),
  });
  window.postMessage({ __pyloBridgePort: true }, '*', [channel.port2]);
})();)js";

inline constexpr const char* kMainWorldScript = R"js((() => {
  'use strict';
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, '__PYLO_IPC__')) return;
  let port = null;
  const queued = [];
  const pending = new Map();
  const handlers = new Map();
  let nextId = 1;
  const post = (msg) => { if (port) port.postMessage(msg); else queued.push(msg); };
  const onPortMessage = (m) => {
    const d = m.data;
    if (!d) return;
    if (d.kind === 'reply') {
      const p = pending.get(d.id);
      if (!p) return;
      pending.delete(d.id);
      if (d.ok) p.resolve(d.value); else p.reject(d.error);
    } else if (d.kind === 'event') {
      const forEvent = handlers.get(d.event);
      if (!forEvent) return;
      for (const h of [...forEvent.values()]) {
        try { h(d.payload); } catch (e) { setTimeout(() => { throw e; }); }
      }
    }
  };
  window.addEventListener('message', (ev) => {
    if (port || ev.source !== window || !ev.data || ev.data.__pyloBridgePort !== true || ev.ports.length !== 1) return;
    ev.stopImmediatePropagation();
    port = ev.ports[0];
    port.onmessage = onPortMessage;
    for (const msg of queued.splice(0)) port.postMessage(msg);
  });
  const invoke = (cmd, args) => new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    try {
      post({ kind: 'invoke', id, cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      pending.delete(id);
      reject(e && typeof e.message === 'string' ? e.message : String(e));
    }
  });
  const listen = async (event, handler) => {
    const name = String(event);
    const id = nextId++;
    await invoke('plugin:event|listen', { event: name, handler: id });
    if (!handlers.has(name)) handlers.set(name, new Map());
    handlers.get(name).set(id, handler);
    return async () => {
      const forEvent = handlers.get(name);
      if (!forEvent || !forEvent.delete(id)) return;
      await invoke('plugin:event|unlisten', { event: name, eventId: id });
    };
  };
  Object.defineProperty(window, '__PYLO_IPC__', { value: Object.freeze({ invoke, listen }) });
})();)js";

}  // namespace pylo::webkitgtk
