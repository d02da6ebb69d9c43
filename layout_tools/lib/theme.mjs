// The dashboard's two themes, and which one a window shows.

// The themes a person can choose.
export const THEMES = ["light", "dark"];

// Pairs of the theme's colours that must stay readable, by WCAG 2.1: `ink` drawn on `on`, at
// `minimum` contrast. Body text needs 4.5:1; a badge's label and the non-text marks (focus
// ring, the selected card's border) need 3:1. A badge's label is drawn on its pill, the state
// colour over the card at the opacity of the theme's size named `pill`.
const CARD_BACKGROUNDS = ["card-background", "hovered-background", "selected-background"];
const STATE_COLOURS = ["good", "warning", "bad", "partial"];
export const READABLE_PAIRS = [
  ...["text", "muted-text"].flatMap((ink) =>
    [...CARD_BACKGROUNDS, "window-background"].map((on) => ({ ink, on, minimum: 4.5 })),
  ),
  // The refresh state's label and a failed refresh's reason, in the header.
  ...["accent", "bad", "muted-text"].map((ink) => ({ ink, on: "window-background", minimum: 4.5 })),
  { ink: "placeholder-ink", on: "placeholder-background", minimum: 4.5 },
  ...STATE_COLOURS.flatMap((ink) =>
    CARD_BACKGROUNDS.map((on) => ({ ink, on, pill: "badge-pill-opacity", minimum: 3 })),
  ),
  ...["window-background", "grid-background"].map((on) => ({ ink: "focus-ring", on, minimum: 3 })),
  { ink: "accent", on: "selected-background", minimum: 3 },
];

// Shows `dashboard` in `theme` ("light" or "dark"), the standard widgets with it; with no theme,
// it follows the style's colour scheme.
export function applyTheme(dashboard, theme) {
  if (theme) dashboard.use_dark_theme(theme === "dark");
}
