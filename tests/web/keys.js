// One press per press: a key held with the keyboard's auto-repeat reaches the game as one press and one
// release. Held Down on the title menu moves the cursor one entry; held Space in level 1 fires one shot.
'use strict';
const { waitFrames, frameCount, tapKey, watchPage } = require('./browser.js');
const { check, expectScreen } = require('./checks.js');

// Holds key for frames frames with an auto-repeated keydown every other frame (puppeteer marks a
// keydown of a key already down as a repeat), then lets it go.
async function holdRepeating(page, key, frames) {
    await page.keyboard.down(key);
    const from = await frameCount(page);
    for (let frame = 2; frame <= frames; frame += 2) {
        await waitFrames(page, from + frame);
        await page.keyboard.down(key);
    }
    await page.keyboard.up(key);
    await waitFrames(page, (await frameCount(page)) + 4);
}

async function checkOnePressPerPress(session, viewport) {
    const context = await session.browser.createBrowserContext();
    try {
        const page = await context.newPage();
        await page.setViewport(viewport);
        const seen = await watchPage(page);
        await page.goto(session.url);
        await waitFrames(page, 10);
        await holdRepeating(page, 'ArrowDown', 40);
        await expectScreen(page, 'title-2.png', 'Down held with 20 repeats moves the title cursor one entry');
        await tapKey(page, 'ArrowUp');
        await tapKey(page, 'Enter');
        await tapKey(page, '1');
        // Three seconds of Space with 90 repeats; the shot at force 0 lands long before it ends.
        await holdRepeating(page, 'Space', 180);
        // A debug line begins with its line break, so the next one (Up's) brings the shot's to the log.
        await tapKey(page, 'ArrowUp');
        const shots = seen.log.join('\n').split('Realizando lancamento').length - 1;
        check(shots === 1, `Space held for 180 frames with 90 repeats fires one shot: 1 expected, ${shots}`);
        return seen.errors;
    } finally {
        await context.close();
    }
}

module.exports = { checkOnePressPerPress };
