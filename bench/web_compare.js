// Two builds of the page side by side: fresh loads of each, alternating, from one server, and the
// medians of each start-up step and of the first title frame, with the difference. It judges one change
// to the page by what a player's load gains, on a machine whose load drifts.
// Usage: node bench/web_compare.js BEFORE_SITE AFTER_SITE [LOADS]   (the sites as tools/web.sh builds them)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { start } = require('../tests/web/browser.js');
const { freshLoad, STEPS } = require('./web_start.js');

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

async function main() {
    const [before, after] = process.argv.slice(2, 4);
    const loads = Number(process.argv[4] || 15);
    if (!before || !after || !(loads > 0)) {
        console.error('usage: node bench/web_compare.js BEFORE_SITE AFTER_SITE [LOADS]');
        process.exit(2);
    }
    // One folder, each build in its own subfolder, so both are served alike.
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-web-compare-'));
    const sides = { before, after };
    for (const [name, site] of Object.entries(sides)) {
        fs.mkdirSync(path.join(folder, name));
        for (const entry of fs.readdirSync(site)) {
            if (entry !== '_work') fs.symlinkSync(path.resolve(site, entry), path.join(folder, name, entry));
        }
    }
    const session = await start(folder);
    const result = { before: [], after: [] };
    try {
        // One unmeasured load of each warms the server and the browser; then the order turns each round.
        for (let round = -1; round < loads; round++) {
            const order = round % 2 === 0 ? ['before', 'after'] : ['after', 'before'];
            for (const name of order) {
                const load = await freshLoad(session.browser, `${session.url}${name}/`);
                if (round >= 0) result[name].push(load);
            }
        }
    } finally {
        await session.close();
        fs.rmSync(folder, { recursive: true, force: true });
    }
    console.log(`medians of ${loads} fresh loads each, alternating, ms from the navigation`);
    console.log(['step', 'before', 'after', 'after - before'].join('\t'));
    for (const [label, figure] of STEPS) {
        const b = result.before.map(figure).filter((v) => v !== undefined);
        const a = result.after.map(figure).filter((v) => v !== undefined);
        if (!b.length || !a.length) continue;
        const mb = median(b), ma = median(a);
        console.log([label, mb.toFixed(0), ma.toFixed(0), (ma - mb).toFixed(0)].join('\t'));
    }
    const frames = (loads) => loads.map((l) => l.frame.toFixed(0)).join(' ');
    console.log(`first frames, before: ${frames(result.before)}`);
    console.log(`first frames, after: ${frames(result.after)}`);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
