// Reads sequences.txt (or the file named first) and prints what ts-fsrs
// makes of each review: one line a step, with
//   name index state stability difficulty scheduled_days due learning_steps reps lapses
// (due in unix seconds, state 0 New, 1 Learning, 2 Review, 3 Relearning).
// Fuzz is off; everything else is ts-fsrs's default unless the line says so.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { createEmptyCard, fsrs } from "ts-fsrs";

const file = process.argv[2] ?? fileURLToPath(new URL("sequences.txt", import.meta.url));

function seconds(wait) {
  const units = { d: 86400, h: 3600, m: 60, s: 1 };
  if (wait === "0") return 0;
  let total = 0;
  const rest = wait.replace(/(\d+)([dhms])/g, (_, n, unit) => {
    total += Number(n) * units[unit];
    return "";
  });
  if (rest !== "") throw new Error(`bad wait "${wait}"`);
  return total;
}

const steps = (list) => (list === "none" ? [] : list.split(",").map((m) => `${m}m`));

for (const raw of readFileSync(file, "utf8").split("\n")) {
  const line = raw.trim();
  if (line === "" || line.startsWith("#")) continue;
  const [head, body] = line.split(":");
  const [name, ...options] = head.trim().split(/\s+/);
  const parameters = { enable_fuzz: false };
  let start = 1741597200;
  for (const option of options) {
    const [key, value] = option.split("=");
    if (key === "start") start = Number(value);
    else if (key === "retention") parameters.request_retention = Number(value);
    else if (key === "w") parameters.w = value.split(",").map(Number);
    else if (key === "learning") parameters.learning_steps = steps(value);
    else if (key === "relearning") parameters.relearning_steps = steps(value);
    else if (key === "shortterm") parameters.enable_short_term = value === "true";
    else if (key === "maximum") parameters.maximum_interval = Number(value);
    else throw new Error(`bad option "${option}"`);
  }
  const scheduler = fsrs(parameters);
  let now = start;
  let card = createEmptyCard(new Date(now * 1000));
  body.trim().split(/\s+/).forEach((review, index) => {
    const [grade, wait] = review.split("@");
    now += seconds(wait);
    card = scheduler.next(card, new Date(now * 1000), Number(grade)).card;
    console.log([name, index, card.state, card.stability, card.difficulty, card.scheduled_days,
      card.due.getTime() / 1000, card.learning_steps, card.reps, card.lapses].join(" "));
  });
}
