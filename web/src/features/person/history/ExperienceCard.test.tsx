import type { StationUpdateInput } from "@pylo/contract";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { withLocale } from "../../../ui/testLocale";
import { ProfileEditable } from "../../../kits/profile";
import { ExperienceCard } from "./ExperienceCard";
import type { Station } from "./stationRules";
import type { StationChanges } from "./useStationChanges";

const toastError = vi.hoisted(() => vi.fn());
vi.mock("../../../kits/feedback/toast", () => ({ toast: { error: toastError } }));

withLocale("de");

const station = (over: Partial<Station>): Station => ({
  id: "s1",
  name: "Werft Achtern",
  companyLocalId: null,
  role: "Einkauf",
  description: null,
  since: "2016-03-01",
  until: "2019",
  current: false,
  manual: true,
  ...over,
});

/** The card over fake changes whose updates wait until the test answers them. */
function renderCard(stations: Station[], editable = true) {
  const pending: (() => void)[] = [];
  const update = vi.fn(
    (_input: StationUpdateInput) =>
      new Promise<void>((resolve) => {
        pending.push(resolve);
      }),
  );
  const changes: StationChanges = { add: vi.fn(async () => true), update, remove: vi.fn() };
  render(
    <ProfileEditable.Provider value={editable}>
      <ExperienceCard stations={stations} changes={changes} />
    </ProfileEditable.Provider>,
  );
  return { update, changes, answer: () => pending.shift()!() };
}

/**
 * Opens a value, replaces its text and leaves it. The text is pasted: the card saves on leaving, and
 * typing it key by key costs about 10 ms a character in jsdom, enough to push a test past its time
 * limit on a busy machine.
 */
async function editValue(user: ReturnType<typeof userEvent.setup>, shown: string, text: string) {
  await user.click(screen.getByRole("button", { name: shown }));
  await user.clear(document.activeElement!);
  if (text) await user.paste(text);
  await user.tab();
}

describe("ExperienceCard", () => {
  it("sends two quick edits of one station one after the other, the second keeping the first", async () => {
    const user = userEvent.setup();
    const { update, answer } = renderCard([station({})]);
    await editValue(user, "Einkauf", "Leitung Einkauf");
    await editValue(user, "Beschreibung hinzufügen …", "Zwei Werften");
    expect(update).toHaveBeenCalledTimes(1);

    answer();
    await vi.waitFor(() => expect(update).toHaveBeenCalledTimes(2));
    expect(update.mock.calls[1]![0]).toEqual({
      factId: "s1",
      company: "Werft Achtern",
      role: "Leitung Einkauf",
      from: "2016-03",
      to: "2019",
      description: "Zwei Werften",
    });
  });

  it.each([
    { why: "a bare year is saved", shown: "Von: 2016-03", text: "2015", sent: { from: "2015" }, told: false },
    {
      why: "a year with a two-digit month is saved",
      shown: "Von: 2016-03",
      text: "2015-06",
      sent: { from: "2015-06" },
      told: false,
    },
    {
      why: "a month without its leading zero is not sent, and the form is named",
      shown: "Von: 2016-03",
      text: "2015-6",
      sent: null,
      told: true,
    },
    {
      why: "a month that does not exist is not sent (the server refuses it), and the form is named",
      shown: "Bis (leer = heute): 2019",
      text: "2019-13",
      sent: null,
      told: true,
    },
    {
      why: "emptying the end makes the station current",
      shown: "Bis (leer = heute): 2019",
      text: "",
      sent: { to: undefined },
      told: false,
    },
    { why: "emptying the role removes it", shown: "Einkauf", text: "", sent: { role: undefined }, told: false },
  ])("$why", async ({ shown, text, sent, told }) => {
    toastError.mockClear();
    const user = userEvent.setup();
    const { update } = renderCard([station({})]);
    await editValue(user, shown, text);
    expect(toastError.mock.calls).toEqual(told ? [["Format: JJJJ oder JJJJ-MM."]] : []);
    if (sent === null) return expect(update).not.toHaveBeenCalled();
    const input = update.mock.calls[0]![0];
    for (const [field, value] of Object.entries(sent)) expect(input[field as keyof StationUpdateInput]).toBe(value);
  });

  it("renames only the group's own stations: A, B, A are three groups", async () => {
    const user = userEvent.setup();
    const { update, answer } = renderCard([
      station({ id: "a1", name: "Alpha", role: "1", since: "2020" }),
      station({ id: "b", name: "Beta", role: "2", since: "2015" }),
      station({ id: "a2", name: "Alpha", role: "3", since: "2010" }),
    ]);
    expect(screen.getAllByRole("button", { name: "Alpha" })).toHaveLength(2);
    await editValue(user, "Beta", "Gamma");
    answer();
    expect(update.mock.calls.map(([input]) => [input.factId, input.company])).toEqual([["b", "Gamma"]]);
  });

  it("shows a current station with an empty end, the placeholder and the chip", () => {
    renderCard([station({ current: true, until: null })]);
    expect(screen.getByRole("button", { name: "Bis (leer = heute): heute" })).toBeTruthy();
    expect(screen.getByText("Heute")).toBeTruthy();
  });

  it("offers an empty start with its placeholder for a station without one, not today's date", () => {
    renderCard([station({ since: null, current: true, until: null })]);
    expect(screen.getByRole("button", { name: "Von: von" })).toBeTruthy();
  });

  it.each([
    [
      "a current station: the start by month name, the chip for the end",
      { current: true, until: null },
      "März 2016–Heute",
    ],
    ["a past one: both ends by month or year", {}, "März 2016–2019"],
    ["a station without dates shows dashes, not today", { since: null, until: null }, "—–—"],
  ])("read only, %s", (_reason, over, dates) => {
    renderCard([station(over)], false);
    expect(screen.queryAllByRole("button")).toEqual([]);
    expect(document.querySelector("[class*=dates]")?.textContent).toBe(dates);
  });

  it("removes a station at once, and offers the first one when there is none", async () => {
    const user = userEvent.setup();
    const { changes } = renderCard([station({})]);
    await user.click(screen.getByRole("button", { name: "Werft Achtern entfernen" }));
    expect(changes.remove).toHaveBeenCalledWith("s1");

    renderCard([]);
    expect(screen.getByText("Noch keine Stationen — lege die erste an.")).toBeTruthy();
  });
});
