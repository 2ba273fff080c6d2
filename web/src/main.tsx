import "./ui/tokens.css";
import "./messages";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./app/App";
import { showIconLabelsAsTooltips } from "./ui/iconTooltips";

showIconLabelsAsTooltips(document.body);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
