import type { StationUpdateInput } from "@pylo/contract";
import { describe, expect, it } from "vitest";
import { StationEditQueue } from "./stationEditQueue";
import { withField, type Station } from "./stationRules";

// A fake server: it answers each update only when the test says so, and remembers what it holds.

const shownAtStart: Station = {
  id: "s1",
  name: "Acme",
  companyLocalId: null,
  role: "CTO",
  description: null,
  since: "2014",
  until: null,
  current: true,
  manual: true,
};

function setUp() {
  let shown: Station | undefined = shownAtStart;
  const sent: StationUpdateInput[] = [];
  const answers: { ok: () => void; fail: () => void }[] = [];
  const queue = new StationEditQueue(
    (input) =>
      new Promise<void>((resolve, reject) => {
        sent.push(input);
        answers.push({ ok: resolve, fail: () => reject(new Error("refused")) });
      }),
    (id) => (shown?.id === id ? shown : undefined),
  );
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  return {
    queue,
    sent,
    answer: async (outcome: "ok" | "fail") => {
      await settle();
      answers.shift()![outcome]();
      await settle();
    },
    show: (station: Station | undefined) => (shown = station),
    settle,
  };
}

describe("StationEditQueue", () => {
  it("sends the second quick edit only after the first, carrying both", async () => {
    const { queue, sent, answer, settle } = setUp();
    void queue.edit("s1", (f) => withField(f, "role", "CEO"));
    void queue.edit("s1", (f) => withField(f, "description", "Aufbau"));
    await settle();
    expect(sent).toHaveLength(1);
    await answer("ok");
    expect(sent[1]).toEqual({ factId: "s1", company: "Acme", role: "CEO", from: "2014", description: "Aufbau" });
  });

  it("builds on the last accepted edit until a fresh read shows the station", async () => {
    const { queue, sent, answer, show } = setUp();
    void queue.edit("s1", (f) => withField(f, "role", "CEO"));
    await answer("ok");
    // The profile has not been read again yet: the station shown still has the old role.
    void queue.edit("s1", (f) => withField(f, "from", "2013"));
    await answer("ok");
    expect(sent[1]).toMatchObject({ role: "CEO", from: "2013" });

    // Someone else changed the station meanwhile; the fresh read counts from now on.
    show({ ...shownAtStart, role: "COO", since: "2013", description: "Neu" });
    void queue.edit("s1", (f) => withField(f, "to", "2020"));
    await answer("ok");
    expect(sent[2]).toMatchObject({ role: "COO", from: "2013", description: "Neu", to: "2020" });
  });

  it("leaves a refused edit out of the ones after it", async () => {
    const { queue, sent, answer } = setUp();
    void queue.edit("s1", (f) => withField(f, "role", "CEO"));
    void queue.edit("s1", (f) => withField(f, "from", "2015-13"));
    void queue.edit("s1", (f) => withField(f, "description", "Aufbau"));
    await answer("ok");
    await answer("fail");
    expect(sent[2]).toEqual({ factId: "s1", company: "Acme", role: "CEO", from: "2014", description: "Aufbau" });
  });

  it("drops an edit of a station that is no longer shown", async () => {
    const { queue, sent, settle } = setUp();
    void queue.edit("gone", (f) => withField(f, "role", "CFO"));
    await settle();
    expect(sent).toEqual([]);
  });
});
