// Makes the fake site's test certificate: a self-signed key pair for the test host names, written
// to a folder of the build (never committed). Used by the site itself and by the test builds of
// the desktop program, which trust exactly this certificate.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, renameSync, rmSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { tmpdir } from "node:os";

export const HOSTS = {
  linkedin: "www.linkedin.test",
  bare: "linkedin.test",
  media: "media.licdn.test",
  elsewhere: "elsewhere.test",
};

// Returns the paths of cert.pem and key.pem in `dir`, creating them when missing.
export function ensureCertificate(dir) {
  const cert = join(dir, "cert.pem");
  const key = join(dir, "key.pem");
  if (existsSync(cert) && existsSync(key)) return { cert, key };
  mkdirSync(dir, { recursive: true });
  // Made aside and moved in, so that two builds racing never see half a pair.
  const work = mkdtempSync(join(tmpdir(), "linkedin-site-cert-"));
  try {
    const names = [...Object.values(HOSTS), `*.${HOSTS.bare}`].map((h) => `DNS:${h}`).join(",");
    execFileSync(
      "openssl",
      [
        "req",
        "-x509",
        "-newkey",
        "ec",
        "-pkeyopt",
        "ec_paramgen_curve:prime256v1",
        "-nodes",
        "-keyout",
        join(work, "key.pem"),
        "-out",
        join(work, "cert.pem"),
        "-days",
        "3650",
        "-subj",
        "/CN=linkedin-site test certificate",
        "-addext",
        `subjectAltName=${names}`,
        "-addext",
        "basicConstraints=critical,CA:FALSE",
        "-addext",
        "extendedKeyUsage=serverAuth",
      ],
      { stdio: ["ignore", "ignore", "pipe"] },
    );
    renameSync(join(work, "key.pem"), key);
    renameSync(join(work, "cert.pem"), cert);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
  return { cert, key };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const dir = process.argv[2];
  if (!dir) {
    console.error("usage: node cert.mjs <folder>");
    process.exit(2);
  }
  ensureCertificate(dir);
}
