import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { withLocale } from "../../ui/testLocale";
import { LegalCompanyTable } from "./LegalCompanyTable";

withLocale("de");

const table = (totalCount?: number) =>
  render(
    <LegalCompanyTable
      rows={[]}
      totalCount={totalCount}
      selected={new Set()}
      onSelectedChange={() => {}}
      onOpen={() => {}}
      footer={null}
    />,
  );

describe("LegalCompanyTable's count line", () => {
  it("waits for the count instead of saying none while it loads", () => {
    table();
    expect(screen.queryByText(/juristische Organisation/)).toBeNull();
  });

  it("says how many there are once counted, zero included", () => {
    table(0);
    screen.getByText("0 juristische Organisationen");
  });
});
