import { describe, expect, it, vi } from "vitest";
import { ApiUnreachableError } from "../api";
import { API_BASE } from "../platform";
import { withLocale } from "../ui/testLocale";
import { googleSignIn, type GoogleSignInDeps } from "./googleSignIn";

type Answer = Awaited<ReturnType<GoogleSignInDeps["signInSocial"]>> | Error;

function deps(desktop: boolean, answer: Answer) {
  const d = {
    desktop,
    origin: "http://localhost:5175",
    signInSocial: vi.fn(async () => {
      if (answer instanceof Error) throw answer;
      return answer;
    }),
    openExternal: vi.fn(),
  };
  return d;
}

const consent = { data: { url: "https://accounts.example/consent?x=1" }, error: null };

describe("googleSignIn", () => {
  withLocale("de");

  it("on the desktop sends the sign-in through the system browser with the desktop callback", async () => {
    const d = deps(true, consent);
    expect(await googleSignIn("/listen?x=1", d)).toEqual({ ok: true, openedExternal: true });
    expect(d.signInSocial).toHaveBeenCalledWith({
      provider: "google",
      callbackURL: `${API_BASE}/api/v1/desktop-auth/complete?next=%2Flisten%3Fx%3D1`,
      disableRedirect: true,
    });
    expect(d.openExternal).toHaveBeenCalledWith("https://accounts.example/consent?x=1");
  });

  it.each<[string, string | undefined, string]>([
    ["an unsafe target", "//other.example", "%2F"],
    ["no target", undefined, "%2F"],
  ])("on the desktop replaces %s by /", async (_, wished, next) => {
    const d = deps(true, consent);
    await googleSignIn(wished, d);
    expect(d.signInSocial.mock.calls[0]).toMatchObject([
      { callbackURL: expect.stringMatching(new RegExp(`next=${next}$`)) },
    ]);
  });

  it.each<[string, Answer, string]>([
    [
      "the library's code in the user's words, not its English",
      { data: null, error: { status: 404, code: "PROVIDER_NOT_FOUND", message: "Provider not found" } },
      "Die Anmeldung mit Google ist auf diesem Server nicht eingerichtet.",
    ],
    [
      "a fixed text for a code this client does not know",
      { data: null, error: { status: 400, code: "SOMETHING_NEW", message: "Something new" } },
      "Google-Login fehlgeschlagen.",
    ],
    ["a fixed text for an error without message", { data: null, error: {} }, "Google-Login fehlgeschlagen."],
    ["a fixed text for an answer without address", { data: {}, error: null }, "Google-Login: keine Auth-URL erhalten."],
    [
      "the client's own text when the server is out of reach",
      new ApiUnreachableError("Der Server ist nicht erreichbar."),
      "Der Server ist nicht erreichbar.",
    ],
    [
      "a fixed text for another thrown error, whose text is English",
      new TypeError("Failed to fetch"),
      "Google-Login fehlgeschlagen.",
    ],
  ])("on the desktop a failure gives %s and opens nothing", async (_, answer, message) => {
    const d = deps(true, answer);
    expect(await googleSignIn("/", d)).toEqual({ ok: false, message });
    expect(d.openExternal).not.toHaveBeenCalled();
  });

  it.each<[string | undefined, string]>([
    ["/heute", "http://localhost:5175/heute"],
    ["/", "http://localhost:5175"],
    ["https://other.example", "http://localhost:5175"],
  ])("in a browser %s leaves for Google with the callback %s", async (wished, callbackURL) => {
    const d = deps(false, { data: { url: "https://accounts.example/" }, error: null });
    expect(await googleSignIn(wished, d)).toEqual({ ok: true, openedExternal: false });
    expect(d.signInSocial).toHaveBeenCalledWith({ provider: "google", callbackURL });
    expect(d.openExternal).not.toHaveBeenCalled();
  });
});
