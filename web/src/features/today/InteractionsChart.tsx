import type { EChartsCoreOption, EChartsType } from "echarts/core";
import { useEffect, useRef } from "react";
import { m } from "../../messages";
import { cssVar } from "../../ui";
import { chartDayLabel, chartTooltip } from "./todayFormat";

export interface DayCount {
  day: string;
  count: number;
}

type TooltipParams = { dataIndex: number } | { dataIndex: number }[];

function chartOptions(data: readonly DayCount[]): EChartsCoreOption {
  // Read at every draw, so the chart follows the theme it is drawn in.
  const accent = cssVar("--color-accent", "#2563eb");
  const muted = cssVar("--color-text-muted", "#6b7076");
  const border = cssVar("--color-border", "#e7e8ea");
  const surface = cssVar("--color-surface", "#ffffff");
  const labels = data.map((d) => chartDayLabel(d.day));
  return {
    animationDuration: 400,
    grid: { left: 8, right: 8, top: 16, bottom: 28, containLabel: true },
    tooltip: {
      trigger: "axis",
      axisPointer: { type: "none" },
      backgroundColor: surface,
      borderColor: border,
      textStyle: { color: muted, fontSize: 12 },
      // An element with text content: day labels can be any text and are never read as markup.
      formatter: (params: TooltipParams) => {
        const index = (Array.isArray(params) ? params[0] : params)?.dataIndex ?? 0;
        const text = document.createElement("span");
        text.textContent = chartTooltip(labels[index] ?? "", data[index]?.count ?? 0);
        return text;
      },
    },
    xAxis: {
      type: "category",
      data: labels,
      axisLine: { show: false },
      axisTick: { show: false },
      axisLabel: { color: muted, fontSize: 11 },
    },
    yAxis: {
      type: "value",
      minInterval: 1,
      splitLine: { lineStyle: { color: border, type: "dashed" } },
      axisLabel: { color: muted, fontSize: 11 },
    },
    series: [
      {
        type: "bar",
        data: data.map((d) => d.count),
        barWidth: "48%",
        itemStyle: { color: accent, borderRadius: [4, 4, 0, 0] },
      },
    ],
  };
}

/** The interactions of the last days as bars; one chart object for the widget's lifetime. */
export function InteractionsChart({ data, height = 200 }: { data: readonly DayCount[]; height?: number }) {
  const host = useRef<HTMLDivElement>(null);
  const chart = useRef<EChartsType | null>(null);
  const latest = useRef(data);
  latest.current = data;

  useEffect(() => {
    let instance: EChartsType | undefined;
    let gone = false;
    const onResize = () => instance?.resize();
    void import("./chartRuntime").then(({ echarts }) => {
      if (gone || !host.current) return;
      instance = echarts.init(host.current, undefined, { renderer: "svg" });
      chart.current = instance;
      instance.setOption(chartOptions(latest.current), { notMerge: true });
      window.addEventListener("resize", onResize);
    });
    return () => {
      gone = true;
      window.removeEventListener("resize", onResize);
      instance?.dispose();
      chart.current = null;
    };
  }, []);

  useEffect(() => {
    chart.current?.resize();
    chart.current?.setOption(chartOptions(data), { notMerge: true });
  }, [data, height]);

  return <div ref={host} role="img" aria-label={m.today_chart_title()} style={{ width: "100%", height }} />;
}
