// The scripts' command lines: `--name value` pairs, read by name.
'use strict';

const args = process.argv.slice(2);

function opt(name, dflt) {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : dflt;
}

module.exports = { opt };
