import type { CompanyDuplicatePair } from "@pylo/contract";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { apiClient, apiQueryUtils } from "../../api";
import { toast } from "../../kits/feedback/toast";
import { counted, m } from "../../messages";
import { Badge, Button, Card, CompanyLogo, IconMerge, IconSwap } from "../../ui";
import { confirmMerge, refreshCompanies } from "../../kits/companyChanges";
import { initialKeep, pairTone, percent, reasonLabel } from "./companyDuplicates";
import styles from "./CompanyDuplicates.module.css";

type Side = CompanyDuplicatePair["a"];

function SideCard({ side, kept }: { side: Side; kept: boolean }) {
  return (
    <div className={`${styles.side} ${kept ? styles.kept : ""}`}>
      <div className={styles.sideHead}>
        <CompanyLogo name={side.name} logoUrl={side.logoUrl} size={40} />
        <div className={styles.sideText}>
          <strong>{side.name}</strong>
          <span className={styles.muted}>{side.website || "—"}</span>
        </div>
      </div>
      <Badge tone={kept ? "green" : "neutral"}>{kept ? m.merge_badge_keep() : m.merge_badge_merge_in()}</Badge>
      <span className={styles.muted}>
        {[side.hqCity, m.dupes_people(counted(side.personCount))].filter(Boolean).join(" · ")}
      </span>
    </div>
  );
}

interface PairProps {
  pair: CompanyDuplicatePair;
  keep: string;
  busy: boolean;
  onSwap: () => void;
  onMerge: (keep: Side, drop: Side) => void;
}

function CompanyDuplicatePairCard({ pair, keep, busy, onSwap, onMerge }: PairProps) {
  const [kept, other] = keep === pair.b.id ? [pair.b, pair.a] : [pair.a, pair.b];
  return (
    <Card>
      <div className={styles.pairHead}>
        <Badge tone={pairTone(pair.score)}>{m.dupes_match({ percent: percent(pair.score) })}</Badge>
        {pair.reasons.map((r) => (
          <Badge key={r}>{reasonLabel(r)}</Badge>
        ))}
        <span className={styles.gap} />
        <Button variant="ghost" size="sm" icon={<IconSwap size={14} />} onClick={onSwap}>
          {m.dupes_swap()}
        </Button>
        <Button
          size="sm"
          icon={<IconMerge size={14} />}
          loading={busy}
          disabled={busy}
          onClick={() => onMerge(kept, other)}
        >
          {m.bulk_merge()}
        </Button>
      </div>
      <div className={styles.sides}>
        <SideCard side={kept} kept />
        <SideCard side={other} kept={false} />
      </div>
    </Card>
  );
}

/** Pairs of companies the server suspects to be one; the user picks the name to keep and merges. */
export function CompanyDuplicatesPage() {
  const queryClient = useQueryClient();
  const pairs = useQuery(apiQueryUtils.companies.duplicates.queryOptions({ input: {} }));
  const [keeps, setKeeps] = useState<Record<string, string>>({});
  const merge = useMutation({
    mutationFn: ({ keep, drop }: { keep: string; drop: string }) =>
      apiClient.companies.mergeDirect({ keepCompanyLocalId: keep, dropCompanyLocalId: drop }),
    onSuccess: async () => {
      toast.success(m.toast_company_merged());
      await queryClient.invalidateQueries({ queryKey: apiQueryUtils.companies.duplicates.key() });
      await refreshCompanies(queryClient);
    },
    onError: () => toast.error(m.toast_company_merge_error()),
  });
  const list = pairs.data ?? [];
  const keepOf = (pair: CompanyDuplicatePair) => keeps[pair.id] ?? initialKeep(pair);

  return (
    <div className={styles.page}>
      <Link to="/companies" className={styles.back}>
        {m.dupes_back_companies()}
      </Link>
      <div className={styles.titleRow}>
        <h1 className={styles.title}>{m.shell_nav_company_duplicates()}</h1>
        {pairs.data && <Badge>{m.dupes_count(counted(list.length))}</Badge>}
      </div>
      <p className={styles.muted}>{m.company_dupes_subtitle()}</p>
      {pairs.isPending ? (
        <p className={styles.muted}>{m.page_loading()}</p>
      ) : pairs.isError ? (
        <p className={styles.error}>{m.company_dupes_error()}</p>
      ) : list.length === 0 ? (
        <Card>
          <p className={styles.muted}>{m.company_dupes_empty()}</p>
        </Card>
      ) : (
        list.map((pair) => (
          <CompanyDuplicatePairCard
            key={pair.id}
            pair={pair}
            keep={keepOf(pair)}
            busy={merge.isPending}
            onSwap={() => setKeeps({ ...keeps, [pair.id]: keepOf(pair) === pair.a.id ? pair.b.id : pair.a.id })}
            onMerge={(keep, drop) =>
              void confirmMerge(keep.name, drop.name).then(
                (yes) => yes && merge.mutate({ keep: keep.id, drop: drop.id }),
              )
            }
          />
        ))
      )}
    </div>
  );
}
