// The reference tokenizer: the npm package tiktoken@1.0.22 (WASM build of the reference
// tokenizer core), fetched from the npm registry into ~/.cache/velmic/npm once, or taken from
// $TIKTOKEN_PACKAGE (an unpacked package folder).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { homedir } from 'node:os';
import { join } from 'node:path';

export function loadReference() {
  let dir = process.env.TIKTOKEN_PACKAGE;
  if (!dir) {
    const cache = join(homedir(), '.cache/velmic/npm/tiktoken-1.0.22');
    dir = join(cache, 'package');
    if (!existsSync(join(dir, 'package.json'))) {
      mkdirSync(cache, { recursive: true });
      execFileSync('npm', ['pack', 'tiktoken@1.0.22', '--silent'], { cwd: cache });
      execFileSync('tar', ['xzf', 'tiktoken-1.0.22.tgz'], { cwd: cache });
    }
  }
  return createRequire(import.meta.url)(join(dir, 'tiktoken.cjs'));
}
