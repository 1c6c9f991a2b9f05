// Touch screens: on a phone-sized touch screen without a keyboard the page shows on-screen keys beside or
// below the game, never over it, and they hold as keys do: all four levels pass with the solver's holds,
// upright in Portuguese and sideways in English.
'use strict';
const { quietly, waitFrames, frameCount, watchPage } = require('./browser.js');
const { check } = require('./checks.js');
const { passLevel } = require('./levels.js');

const PHONES = [
    { name: 'a phone upright', viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } },
    { name: 'a phone sideways, in English', query: '?lang=en',
        viewport: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true } },
];
const KEYS = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', ' ', 'Enter', 'Escape', '1', '2', '3', '4'];

// Holds the on-screen key with a finger for frames frames, counted in the page from the frame at which
// the key's keydown reached it (so no round trip to the page lengthens the hold), then lifts it.
async function touchHold(page, key, frames) {
    const box = await page.$eval(`#touch button[data-key="${key}"]`, (b) => {
        const r = b.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await quietly(page, `document.addEventListener('keydown', () => {
        window.corvaneKeyDownFrame = window.corvaneFrameTimes.length;
    }, { once: true, capture: true })`);
    await page.touchscreen.touchStart(box.x, box.y);
    await quietly(page, `new Promise((resolve) => {
        const until = () => window.corvaneKeyDownFrame !== undefined &&
            window.corvaneFrameTimes.length >= window.corvaneKeyDownFrame + ${frames};
        if (until()) return resolve();
        window.addEventListener('corvane-frame', function frame() {
            if (!until()) return;
            window.removeEventListener('corvane-frame', frame);
            resolve();
        });
    })`);
    await page.touchscreen.touchEnd();
    await quietly(page, 'window.corvaneKeyDownFrame = undefined');
}

// Whether the keys are all shown, inside the viewport and clear of the game.
async function keysBesideGame(page) {
    return page.evaluate((keys) => {
        const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        const game = document.getElementById('stage').getBoundingClientRect();
        const width = document.documentElement.clientWidth, height = document.documentElement.clientHeight;
        const problems = [];
        if (game.left < 0 || game.top < 0 || game.right > width + 0.01 || game.bottom > height + 0.01) problems.push('the game is cut');
        for (const key of keys) {
            const button = document.querySelector(`#touch button[data-key="${key}"]`);
            const r = button && button.getBoundingClientRect();
            if (!r || r.width === 0) problems.push(`no ${JSON.stringify(key)} key`);
            else if (overlap(r, game)) problems.push(`${JSON.stringify(key)} covers the game`);
            else if (r.left < 0 || r.top < 0 || r.right > width + 0.01 || r.bottom > height + 0.01) problems.push(`${JSON.stringify(key)} is cut`);
        }
        return problems;
    }, KEYS);
}

async function checkPhone(session, phone) {
    const context = await session.browser.createBrowserContext();
    try {
        const page = await context.newPage();
        await page.emulate({ viewport: phone.viewport, userAgent: await session.browser.userAgent() });
        const seen = await watchPage(page);
        await page.goto(session.url + (phone.query || ''));
        await waitFrames(page, 10);
        const problems = await keysBesideGame(page);
        check(problems.length === 0, `${phone.name}: every on-screen key shown beside or below the whole game ` +
            `expected: ${problems.length ? problems.join(', ') : 'so'}`);
        await touchHold(page, 'Enter', 2);
        await waitFrames(page, (await frameCount(page)) + 4);
        let passed = 0;
        try {
            for (let level = 1; level <= 4; level++) {
                await passLevel(page, level, touchHold);
                passed = level;
            }
        } catch (e) {
            // Reported below.
        }
        check(passed === 4, `${phone.name}: all four levels passed with the on-screen keys expected; ` +
            `${passed === 4 ? 'they were' : `level ${passed + 1} was not`}`);
        return seen.errors;
    } finally {
        await context.close();
    }
}

async function checkTouch(session) {
    const errors = [];
    for (const phone of PHONES) errors.push(...await checkPhone(session, phone));
    return errors;
}

module.exports = { checkTouch };
