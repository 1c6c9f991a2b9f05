// Counts merge across tabs: tab A passes levels 1 and 2, tab B, opened before A's saves, passes level 1;
// in either order the stored counts keep both levels (1 1 0 0), as two desktop games sharing the file do.
'use strict';
const { quietly, waitFrames, frameCount, holdKey, tapKey, watchPage } = require('./browser.js');
const { check } = require('./checks.js');

// The level solver's holds (Up frames, Left frames) that pass each level with one shot.
const HOLDS = { 1: [80, 124], 2: [102, 106] };
const PASS_PAUSE_MS = 2000;

// Plays a level from the level selection screen and waits until the game is back on it.
async function passLevel(page, level) {
    await page.bringToFront();
    await tapKey(page, String(level));
    await holdKey(page, 'ArrowUp', HOLDS[level][0]);
    await holdKey(page, 'ArrowLeft', HOLDS[level][1]);
    await tapKey(page, 'Space');
    // The pass pauses the game for five seconds before the level selection comes back.
    await quietly(page, `new Promise((resolve, reject) => {
        const times = window.corvaneFrameTimes;
        const timer = setTimeout(() => reject(new Error('level ${level} was not passed')), 30000);
        window.addEventListener('corvane-frame', function frame() {
            const n = times.length;
            if (times[n - 1] - times[n - 2] < ${PASS_PAUSE_MS}) return;
            clearTimeout(timer);
            window.removeEventListener('corvane-frame', frame);
            resolve();
        });
    })`);
    await waitFrames(page, (await frameCount(page)) + 6);
}

async function openTab(context, url) {
    const page = await context.newPage();
    await page.setViewport({ width: 1200, height: 640 });
    const seen = await watchPage(page);
    await page.goto(url);
    await waitFrames(page, 10);
    await tapKey(page, 'Enter');
    return { page, seen };
}

async function checkOrder(session, order) {
    const context = await session.browser.createBrowserContext();
    try {
        const a = await openTab(context, session.url);
        const b = await openTab(context, session.url);
        const plays = { A: async () => { await passLevel(a.page, 1); await passLevel(a.page, 2); },
            B: async () => passLevel(b.page, 1) };
        let played = true;
        for (const tab of order) await plays[tab]().catch(() => { played = false; });
        const c = await context.newPage();
        await watchPage(c);
        await c.goto(session.url);
        await waitFrames(c, 10);
        const stored = await quietly(c, `(() => {
            try { return FS.readFile('/files/highscore.bsc', { encoding: 'utf8' }); } catch (e) { return 'none'; }
        })()`);
        check(played && stored.trim().split(/\s+/).join(' ') === '1 1 0 0',
            `tab A passes levels 1 and 2, tab B level 1, ${order.join(' then ')}: stored counts 1 1 0 0 expected, ` +
            `${played ? JSON.stringify(stored) : 'a level was not passed'}`);
        return [...a.seen.errors, ...b.seen.errors];
    } finally {
        await context.close();
    }
}

async function checkTabsMerge(session) {
    return [...await checkOrder(session, ['A', 'B']), ...await checkOrder(session, ['B', 'A'])];
}

module.exports = { checkTabsMerge };
