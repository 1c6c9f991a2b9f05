// Counts merge across tabs: tab A passes levels 1 and 2, tab B, opened before A's saves, passes level 1;
// in either order the stored counts keep both levels (1 1 0 0), as two desktop games sharing the file do.
'use strict';
const { quietly, waitFrames, holdKey, tapKey, watchPage } = require('./browser.js');
const { passLevel } = require('./levels.js');

// Holds a key of the keyboard (Space by its puppeteer name).
const keyboardHold = (page, key, frames) => holdKey(page, key === ' ' ? 'Space' : key, frames);
const { check } = require('./checks.js');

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
        const plays = {
            A: async () => {
                await a.page.bringToFront();
                await passLevel(a.page, 1, keyboardHold);
                await passLevel(a.page, 2, keyboardHold);
            },
            B: async () => {
                await b.page.bringToFront();
                await passLevel(b.page, 1, keyboardHold);
            },
        };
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
