#pragma once
// The page side of the command bridge, injected at document start into the top frame only.
//
// The native message handler exists only in the isolated world kBridgeWorld, where the relay
// runs; frames and the page's own scripts cannot reach it. The two worlds talk through DOM events
// on a detached element that the relay creates and hands to the main world during document start,
// before any page script runs: nothing else can reach that element, dispatching is synchronous and
// stays inside the web process, and the event's detail is structured-cloned across the world
// boundary (ArrayBuffer and typed arrays included). WebKit does not say in which order it runs the
// two worlds' scripts, so each side announces itself and whichever comes second completes the
// hand-over. Between the relay and the native side bytes travel as base64 (see js_value.hpp).
namespace pylo::webkitgtk {

inline constexpr const char* kBridgeWorld = "pylo-bridge";
inline constexpr const char* kBridgeHandler = "pylo";

inline constexpr const char* kRelayScript = R"js((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.pylo;
  const channel = document.createElement('span');
  const text = (e) => (typeof e === 'string' ? e : e && typeof e.message === 'string' ? e.message : String(e));
  const send = (type, detail) => channel.dispatchEvent(new CustomEvent(type, { detail }));
  const bytesOf = (v) => (v instanceof ArrayBuffer ? new Uint8Array(v) : new Uint8Array(v.buffer, v.byteOffset, v.byteLength));
  const outgoing = (cmd, args) => {
    const bytes = [];
    const strip = (v, place) => {
      if (v instanceof ArrayBuffer || ArrayBuffer.isView(v)) {
        bytes.push([place, bytesOf(v).toBase64()]);
        return null;
      }
      if (Array.isArray(v)) return v.map((item, i) => strip(item, [...place, i]));
      if (v && typeof v === 'object') {
        const o = {};
        for (const k of Object.keys(v)) o[k] = strip(v[k], [...place, k]);
        return o;
      }
      return v;
    };
    const call = { cmd, args: strip(args, []) };
    if (bytes.length > 0) call.bytes = bytes;
    return call;
  };
  const incoming = (answer) => {
    let value = answer[0];
    const places = answer[1];
    if (!places) return value;
    places.forEach(([place, size], i) => {
      const bytes = new Uint8Array(size);
      let filled = 0;
      for (const part of answer[2 + i]) filled += bytes.subarray(filled).setFromBase64(part).written;
      if (filled !== size) throw new Error('the bytes of the answer are incomplete');
      if (place.length === 0) return void (value = bytes.buffer);
      let at = value;
      for (let j = 0; j < place.length - 1; j++) at = at[place[j]];
      at[place[place.length - 1]] = bytes.buffer;
    });
    return value;
  };
  channel.addEventListener('pylo-invoke', (ev) => {
    const d = ev.detail;  // null when the page's arguments cannot be cloned: the call stays unaccepted
    if (!d || typeof d.id !== 'number') return;
    ev.preventDefault();
    const answer = (ok, value) => send('pylo-reply', ok ? { id: d.id, ok, value } : { id: d.id, ok, error: text(value) });
    let sent;
    try {
      sent = handler.postMessage(outgoing(d.cmd, d.args));
    } catch (e) {
      answer(false, e);
      return;
    }
    sent.then((v) => {
      let value;
      try {
        value = incoming(v);
      } catch (e) {
        return answer(false, e);
      }
      answer(true, value);
    }, (e) => answer(false, e));
  });
  Object.defineProperty(globalThis, '__pyloRelay', {
    value: Object.freeze({ emit(event, payload) { send('pylo-event', { event, payload: JSON.parse(payload) }); } }),
  });
  const offer = () => !window.dispatchEvent(new MouseEvent('pylo-bridge-offer', { relatedTarget: channel, cancelable: true }));
  if (!offer()) {
    const onReady = () => {
      if (offer()) window.removeEventListener('pylo-bridge-ready', onReady, true);
    };
    window.addEventListener('pylo-bridge-ready', onReady, true);
  }
})();)js";

inline constexpr const char* kMainWorldScript = R"js((() => {
  'use strict';
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, '__PYLO_IPC__')) return;
  // Taken before the page's own scripts run, so that a page cannot reach the channel by patching them.
  const call = Function.prototype.call;
  const dispatch = call.bind(EventTarget.prototype.dispatchEvent);
  const on = call.bind(EventTarget.prototype.addEventListener);
  const detailOf = call.bind(Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get);
  const Custom = CustomEvent;
  let channel = null;
  const waiting = [];
  const pending = new Map();
  const handlers = new Map();
  let nextId = 1;
  const onReply = (ev) => {
    const d = detailOf(ev);
    const p = d && pending.get(d.id);
    if (!p) return;
    pending.delete(d.id);
    if (d.ok) p.resolve(d.value); else p.reject(d.error);
  };
  const onEvent = (ev) => {
    const d = detailOf(ev);
    const forEvent = d && handlers.get(d.event);
    if (!forEvent) return;
    for (const h of [...forEvent.values()]) {
      try { h(d.payload); } catch (e) { setTimeout(() => { throw e; }); }
    }
  };
  const onOffer = (ev) => {
    if (channel !== null || !(ev.relatedTarget instanceof Element)) return;
    channel = ev.relatedTarget;
    ev.preventDefault();
    ev.stopImmediatePropagation();
    window.removeEventListener('pylo-bridge-offer', onOffer, true);
    on(channel, 'pylo-reply', onReply);
    on(channel, 'pylo-event', onEvent);
    for (const post of waiting.splice(0)) post();
  };
  window.addEventListener('pylo-bridge-offer', onOffer, true);
  window.dispatchEvent(new Event('pylo-bridge-ready'));
  const invoke = (cmd, args) => new Promise((resolve, reject) => {
    const name = String(cmd);
    const id = nextId++;
    const post = () => {
      pending.set(id, { resolve, reject });
      const ev = new Custom('pylo-invoke', { detail: { id, cmd: name, args: args === undefined ? {} : args }, cancelable: true });
      // The relay accepts a call by cancelling its event; arguments it could not receive leave it uncancelled.
      if (dispatch(channel, ev) && pending.delete(id)) reject(`the arguments of command ${name} cannot be sent`);
    };
    if (channel !== null) post(); else waiting.push(post);
  });
  // The shell keeps the subscriptions and sends a page only the events it subscribed to. The
  // handler is in place before the call goes out: an event the shell sends once it has subscribed
  // may reach the page before the answer does (a link kept for the next page that listens).
  const listen = async (event, handler) => {
    const name = String(event);
    const id = nextId++;
    if (!handlers.has(name)) handlers.set(name, new Map());
    handlers.get(name).set(id, handler);
    let eventId;
    try {
      eventId = await invoke('plugin:event|listen', { event: name, handler: id });
    } catch (e) {
      handlers.get(name).delete(id);
      throw e;
    }
    return async () => {
      const forEvent = handlers.get(name);
      if (!forEvent || !forEvent.delete(id)) return;
      await invoke('plugin:event|unlisten', { event: name, eventId });
    };
  };
  Object.defineProperty(window, '__PYLO_IPC__', { value: Object.freeze({ invoke, listen }) });
})();)js";

}  // namespace pylo::webkitgtk
