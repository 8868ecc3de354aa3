#!/usr/bin/env bash
# Fails on an #include that runs against the layers: base includes only base; core (every file
# outside a gui/ folder and app) includes no window; nothing but app includes app; the tools
# include no window. Paths are taken relative to the checkout, so where it lies does not matter.
set -euo pipefail
cd "$(dirname "$0")/.."

grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' src tools \
    --include='*.h' --include='*.cpp' |
    awk '
    {
        split($0, part, ":")
        file = part[1]; line = part[2]
        target = $0
        sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
        window = target ~ /(^|\/)gui\// || target ~ /^app\//
        problem = ""
        if (file ~ /^src\/base\/gui\//) {
            if (target ~ /^(broker|access|requests|config|monitor|app)\//)
                problem = "the base layer includes a subsystem or app"
        } else if (file ~ /^src\/base\//) {
            if (target ~ /^(broker|access|requests|config|monitor|app)\//)
                problem = "the base layer includes a subsystem or app"
            else if (window)
                problem = "core includes a window"
        } else if (file ~ /^src\/app\//) {
            # the top: it may include every layer
        } else if (file ~ /^src\//) {
            if (target ~ /^app\//)
                problem = "a subsystem includes app"
            else if (file !~ /\/gui\// && window)
                problem = "core includes a window"
        } else if (file ~ /^tools\//) {
            if (window)
                problem = "a tool includes a window"
        }
        if (problem != "") {
            printf "%s:%s: %s: \"%s\"\n", file, line, problem, target
            bad = 1
        }
    }
    END { exit bad }' >&2 || { echo "check-layers: includes against the layers (see README, Layout)" >&2; exit 1; }
