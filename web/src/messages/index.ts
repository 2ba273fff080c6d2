// Every text the user sees comes from here. The compiled messages ask the runtime for the
// locale; the runtime asks us, so the resolution order is ours and not the runtime's.
import { overwriteGetLocale, overwriteSetLocale } from "./paraglide/runtime.js";
import { currentLocale, setLocale, type Locale } from "./locale";

overwriteGetLocale(currentLocale);
overwriteSetLocale((locale) => setLocale(locale as Locale));

export { m } from "./paraglide/messages.js";
export { fieldLabel } from "./fields";
export { currentLocale, chooseLocale, storedLocaleChoice, type Locale, type LocaleChoice } from "./locale";
export {
  counted,
  formatCount,
  formatDate,
  formatDateTime,
  formatExpiryDate,
  formatLocalCount,
  formatNumber,
  formatNumericDate,
} from "./format";
export { editableNumber, numberProblem, readTypedNumber, type NumberReading } from "./numberInput";
