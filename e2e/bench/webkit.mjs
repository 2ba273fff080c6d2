// What the benches in WebKitGTK share: a virtual display of their own and a WebDriver session on
// a WebKitGTK program (MiniBrowser, or the desktop program itself) on it.

import { spawn } from "node:child_process";
import { freePort, stopGroup, waitFor } from "./support.mjs";

/** A virtual display of its own; answers its name once the X server is ready for clients. */
export function startDisplay() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
    detached: true,
  });
  return new Promise((resolve, reject) => {
    xvfb.once("exit", (code) => reject(new Error(`Xvfb ended (${code})`)));
    xvfb.stdio[3].once("data", (chunk) => resolve({ xvfb, display: `:${String(chunk).trim()}` }));
  });
}

/**
 * A WebDriver session on `binary` (started with `args` and the environment `env`) on `display`;
 * `js` and `jsAsync` run scripts in its page.
 */
export async function startWebKit({ display, binary, args = [], env = {} }) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: { ...process.env, ...env, DISPLAY: display },
    stdio: "ignore",
    detached: true,
  });
  const base = `http://127.0.0.1:${port}`;
  const send = async (method, path, body) => {
    const response = await fetch(base + path, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const { value } = await response.json();
    if (value?.error) throw new Error(`${path}: ${value.error}: ${value.message}`);
    return value;
  };
  try {
    await waitFor(`${base}/status`, 10_000);
    const browserOptions = { binary, args: ["--automation", ...args] };
    const { sessionId } = await send("POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": browserOptions } },
    });
    const at = `/session/${sessionId}`;
    return {
      driverPid: driver.pid,
      go: (url) => send("POST", `${at}/url`, { url }),
      resize: (width, height) => send("POST", `${at}/window/rect`, { width, height }),
      js: (script, ...scriptArgs) => send("POST", `${at}/execute/sync`, { script, args: scriptArgs }),
      jsAsync: (script, ...scriptArgs) => send("POST", `${at}/execute/async`, { script, args: scriptArgs }),
      close: async () => {
        await send("DELETE", at).catch(() => {});
        stopGroup(driver);
      },
    };
  } catch (error) {
    stopGroup(driver);
    throw error;
  }
}
