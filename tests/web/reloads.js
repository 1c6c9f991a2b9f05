// The saved file over reloads: every reload of a page whose storage holds the score file reads it in
// before the game starts, whichever of IndexedDB and corvane.wasm answers first, so the page never
// falls back to counts kept only for the visit.
'use strict';
const { quietly, waitFrames, watchPage } = require('./browser.js');
const { check } = require('./checks.js');

const RELOADS = 6;
// Every second reload goes over round trips slow enough that IndexedDB answers before corvane.wasm is
// instantiated, the order that lost the file when the page read it in too early.
const SLOW_NETWORK = { offline: false, latency: 300, downloadThroughput: -1, uploadThroughput: -1 };
const LOST = /A pontuação não será guardada/;
// The score file as the page's file system holds it, or null where it has none.
const STORED = `(() => { try { return new TextDecoder().decode(FS.readFile('/files/highscore.bsc')); } catch (e) { return null; } })()`;

async function checkReloadsKeepStorage(session) {
    const context = await session.browser.createBrowserContext();
    try {
        const page = await context.newPage();
        const seen = await watchPage(page);
        await page.goto(session.url);
        await waitFrames(page, 10);
        // A count the game never writes itself, so that only a file read back from storage holds it.
        await quietly(page, `(() => {
            FS.writeFile('/files/highscore.bsc', '7\\n0\\n0\\n0\\n');
            return new Promise((resolve) => FS.syncfs(false, resolve));
        })()`);
        const cdp = await page.createCDPSession();
        await cdp.send('Network.enable');
        for (let reload = 1; reload <= RELOADS; reload++) {
            const slow = reload % 2 === 0;
            await cdp.send('Network.emulateNetworkConditions', slow ? SLOW_NETWORK : { ...SLOW_NETWORK, latency: 0 });
            const from = seen.log.length;
            await page.reload();
            await waitFrames(page, 10, 120000);
            const lost = seen.log.slice(from).filter((line) => LOST.test(line));
            const stored = await quietly(page, STORED);
            check(lost.length === 0 && stored !== null && /^7\s/.test(stored),
                `reload ${reload} of ${RELOADS}${slow ? ' (slow network)' : ''}: the stored score file read in (first count 7) expected; ` +
                `file ${JSON.stringify(stored)}, storage lines ${JSON.stringify(lost)}`);
        }
        return seen.errors;
    } finally {
        await context.close();
    }
}

module.exports = { checkReloadsKeepStorage };
