import { BarChart } from "echarts/charts";
import { GridComponent, TooltipComponent } from "echarts/components";
import * as echarts from "echarts/core";
import { SVGRenderer } from "echarts/renderers";

// The chart library in its own chunk: the screen draws its text while this loads.
echarts.use([BarChart, GridComponent, TooltipComponent, SVGRenderer]);

export { echarts };
