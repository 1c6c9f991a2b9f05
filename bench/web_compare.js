// Two builds of the page side by side: fresh loads of each, alternating, from one server, with the bare
// WebGL page (bench/web_baseline.html) and, if given, the floor program's page (bench/web_floor) in the
// same turns; the medians of each start-up step and of the first title frame, with the difference, and
// each page's first frame beside the bare page's. It judges one change to the page by what a player's
// load gains, on a machine whose load drifts.
// Usage: node bench/web_compare.js BEFORE_SITE AFTER_SITE [LOADS [FLOOR_SITE]]   (sites as tools/web.sh
// and bench/web_bench.sh build them)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { start } = require('../tests/web/browser.js');
const { freshLoad, STEPS } = require('./web_start.js');

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

async function main() {
    const [before, after, count, floor] = process.argv.slice(2, 6);
    const loads = Number(count || 15);
    if (!before || !after || !(loads > 0)) {
        console.error('usage: node bench/web_compare.js BEFORE_SITE AFTER_SITE [LOADS [FLOOR_SITE]]');
        process.exit(2);
    }
    // One folder, each build in its own subfolder, so both are served alike.
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-web-compare-'));
    const sides = { before, after, bare: path.join(__dirname, 'web_baseline.html') };
    if (floor) sides.floor = floor;
    const pages = { before: '', after: '', bare: 'web_baseline.html', floor: 'floor.html' };
    for (const [name, site] of Object.entries(sides)) {
        fs.mkdirSync(path.join(folder, name));
        const entries = fs.statSync(site).isDirectory() ? fs.readdirSync(site) : [path.basename(site)];
        const from = fs.statSync(site).isDirectory() ? site : path.dirname(site);
        for (const entry of entries) {
            if (entry !== '_work') fs.symlinkSync(path.resolve(from, entry), path.join(folder, name, entry));
        }
    }
    const session = await start(folder);
    const result = { before: [], after: [], bare: [], floor: [] };
    try {
        // One unmeasured load of each warms the server and the browser; then the order turns each round.
        const names = Object.keys(sides);
        for (let round = -1; round < loads; round++) {
            const order = round % 2 === 0 ? names : [...names].reverse();
            for (const name of order) {
                const load = await freshLoad(session.browser, `${session.url}${name}/${pages[name]}`);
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
    const first = (name) => median(result[name].map((l) => l.frame));
    for (const name of Object.keys(sides).filter((n) => n !== 'bare')) {
        console.log(`first frame, ${name}: ${first(name).toFixed(0)} ms, ${(first(name) / first('bare')).toFixed(2)}` +
            ` x the bare page's ${first('bare').toFixed(0)} ms`);
    }
    const frames = (loads) => loads.map((l) => l.frame.toFixed(0)).join(' ');
    for (const name of Object.keys(sides)) console.log(`first frames, ${name}: ${frames(result[name])}`);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
