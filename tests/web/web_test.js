// The browser test: the page from build-web/ in headless chromium shows the desktop's title and level
// selection, passes level 1 with held keys, keeps the count over a reload, ends on Sair, and raises no
// page error; then the sound on every load, the saved file over reloads, one press per press, the game's
// pace at any refresh, any window, the failure lines, counts merged across tabs, touch screens, the page in
// English, frames the same with frame reuse on and off, the pictures decoded in workers and the
// compressing server. Usage: node tests/web/web_test.js SITE SCREENS OUT (SCREENS holds corvane-screens'
// PNGs; failing comparisons leave both frames and their difference in OUT).
'use strict';
const fs = require('fs');
const path = require('path');
const { start, quietly, waitFrames, frameCount, holdKey, tapKey, watchPage } = require('./browser.js');
const { setFolders, check, failures, expectScreen } = require('./checks.js');
const { checkSoundOnEveryLoad } = require('./sound_loads.js');
const { checkPacing } = require('./pacing.js');
const { checkOnePressPerPress } = require('./keys.js');
const { checkAnyWindow } = require('./layout.js');
const { checkFailures } = require('./failures.js');
const { checkTabsMerge } = require('./tabs.js');
const { checkServing } = require('./serving.js');
const { checkTouch } = require('./touch.js');
const { checkReloadsKeepStorage } = require('./reloads.js');
const { checkEnglish } = require('./english.js');
const { checkFrameReuse } = require('./frame_reuse.js');
const { checkPictureDecoding } = require('./pictures.js');

const [site, screens, out] = process.argv.slice(2);
if (!site || !screens || !out) {
    console.error('usage: node tests/web/web_test.js SITE SCREENS OUT');
    process.exit(2);
}
fs.mkdirSync(out, { recursive: true });

setFolders(screens, out);
const GAME_SIZE_WINDOW = { width: 1200, height: 640 };

// Resolves when a frame follows a gap of at least gapMs without frames (the game pausing), then waits
// a few frames more; fails after timeoutMs.
async function waitForPause(page, gapMs, timeoutMs) {
    await quietly(page, `new Promise((resolve, reject) => {
        const times = window.corvaneFrameTimes, first = times.length;
        const timer = setTimeout(() => reject(new Error('no pause')), ${timeoutMs});
        window.addEventListener('corvane-frame', function frame() {
            const n = times.length;
            if (n - 1 <= first || times[n - 1] - times[n - 2] < ${gapMs}) return;
            clearTimeout(timer);
            window.removeEventListener('corvane-frame', frame);
            resolve();
        });
    })`);
    await waitFrames(page, (await frameCount(page)) + 6);
}

const audioState = (page) => quietly(page, 'SDL.audioContext ? SDL.audioContext.state : "none"');

async function main() {
    const session = await start(site);
    const errors = [];
    try {
        const page = await session.browser.newPage();
        // A window the game fits at its own size, with the panel beside it.
        await page.setViewport(GAME_SIZE_WINDOW);
        const seen = await watchPage(page);
        const log = seen.log;
        await page.goto(session.url);
        await waitFrames(page, 10);

        const before = await audioState(page);
        check(log.includes('Iniciando o modo de vídeo (OpenGL): 800x640x32bpp'),
            'the log reaches the console as UTF-8 text: "Iniciando o modo de vídeo (OpenGL): 800x640x32bpp" expected' +
            `, first lines ${JSON.stringify(log.filter((l) => !l.startsWith('WARNING')).slice(0, 2))}`);
        await expectScreen(page, 'title-1.png', 'title');
        await tapKey(page, 'Enter');
        const after = await audioState(page);
        check(before === 'suspended' && after === 'running',
            `sound starts with the first key: audio suspended then running expected, ${before} then ${after}`);
        await expectScreen(page, 'select-0000.png', 'level selection after Return, no level passed');

        // Level 1 with the wide-margin holds, then the five-second pause after the pass. (A screenshot
        // scrolls the canvas into view, so the page is scrolled back to its top first.)
        await page.evaluate(() => window.scrollTo(0, 0));
        await tapKey(page, '1');
        await holdKey(page, 'ArrowUp', 54);
        await holdKey(page, 'ArrowLeft', 302);
        await tapKey(page, 'Space');
        const scroll = await page.evaluate(() => [window.scrollX, window.scrollY]);
        check(scroll[0] === 0 && scroll[1] === 0, `arrows and Space leave the page unscrolled: 0,0 expected, ${scroll}`);
        let passed = true;
        await waitForPause(page, 2000, 30000).catch(() => { passed = false; });
        check(passed, 'level 1 passed with Up 54 and Left 302 frames: the pause after the pass expected');
        await expectScreen(page, 'select-1000.png', 'level selection after passing level 1 with one shot');

        await page.reload();
        await waitFrames(page, 10);
        await tapKey(page, 'Enter');
        await expectScreen(page, 'select-1000.png', 'level selection after a reload (count kept, level 2 open)');

        // Back to the title, down to Sair, and the end screen once the game has ended.
        await tapKey(page, 'Escape');
        await tapKey(page, 'ArrowDown');
        await tapKey(page, 'ArrowDown');
        // The quit sequence pauses at once, so the key is let go without waiting for frames.
        await page.keyboard.down('Enter');
        const ended = await page.waitForSelector('#ended:not(.hidden)', { timeout: 10000 }).then(() => true, () => false);
        const text = ended ? await page.$eval('#ended', (e) => e.textContent) : '';
        await page.keyboard.up('Enter');
        check(ended && /O jogo terminou/.test(text) && /Jogar de novo/.test(text),
            `Sair ends the game: the end screen with "O jogo terminou" and "Jogar de novo" expected, ${ended ? JSON.stringify(text.trim()) : 'none shown'}`);
        check(log.includes('Encerrou a SDL+OpenGL'), 'the shutdown\'s last log line "Encerrou a SDL+OpenGL" expected');
        // Return on the end screen starts the game again.
        await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
        await waitFrames(page, 10);
        await expectScreen(page, 'title-1.png', 'title after starting again from the end screen');
        errors.push(...seen.errors);
        await page.close();

        errors.push(...await checkSoundOnEveryLoad(session));
        errors.push(...await checkReloadsKeepStorage(session));
        errors.push(...await checkOnePressPerPress(session, GAME_SIZE_WINDOW));
        errors.push(...await checkAnyWindow(session, screens));
        errors.push(...await checkFailures(session, site));
        errors.push(...await checkTabsMerge(session));
        errors.push(...await checkTouch(session));
        errors.push(...await checkEnglish(session, GAME_SIZE_WINDOW));
        errors.push(...await checkFrameReuse(session));
        errors.push(...await checkPictureDecoding(session, GAME_SIZE_WINDOW));
        await checkServing(site);
        errors.push(...await checkPacing(session));
    } finally {
        await session.close();
    }
    check(errors.length === 0, `no page errors expected, ${errors.length ? errors.join('; ') : 'none'}`);
    console.log(failures() ? `${failures()} browser checks failed` : 'every browser check passed');
    process.exit(failures() ? 1 : 0);
}

main().catch((error) => {
    console.error(`the browser test could not run: ${error.stack || error}`);
    process.exit(1);
});
