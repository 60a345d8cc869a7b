#!/usr/bin/env bash
# browser_tests.sh SITE_DIR: installs puppeteer-core (npm, no browser download) and runs
# tests/web/*.test.js in Debian's headless Chromium against the built page: one Chromium for
# all of them (run.js), each test in a browser context of its own.
set -euo pipefail
cd "$(dirname "$0")/../../tests/web"
[ -d node_modules/puppeteer-core ] || PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund
STARWARD_WEB_FIGURES="${STARWARD_WEB_FIGURES:-../../build/web-figures.json}" node run.js
