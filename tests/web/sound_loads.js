// Sound on every load: fresh loads in a row and loads over a throttled network each load every effect
// and the music (no load error in the log), and the first key starts the music.
'use strict';
const { quietly, waitFrames, tapKey, watchPage } = require('./browser.js');
const { check } = require('./checks.js');

const FRESH_LOADS = 10;
// Downloads slow enough to end after the game's start-up steps, and one with a long round trip.
const THROTTLED = [
    { name: '1.5 Mbit/s', latency: 40, downloadThroughput: 1.5e6 / 8 },
    { name: '8 Mbit/s with 400 ms round trips', latency: 400, downloadThroughput: 8e6 / 8 },
];

// What the page's audio is doing: the context's state, and whether the music track is playing (a
// buffer source of the decoded track started under the mixer's music).
const AUDIO = `(() => ({
    context: SDL.audioContext ? SDL.audioContext.state : 'none',
    music: !!(SDL.music && SDL.music.audio && !SDL.music.audio.paused && SDL.music.audio.webAudioNode),
}))()`;

// Loads the page in a fresh browser context (its own storage and cache), checks the log and the music
// before and after the first key; network, when given, throttles the download.
async function checkLoad(session, what, network) {
    const context = await session.browser.createBrowserContext();
    try {
        const page = await context.newPage();
        const seen = await watchPage(page);
        if (network) {
            const cdp = await page.createCDPSession();
            await cdp.send('Network.enable');
            await cdp.send('Network.emulateNetworkConditions', { offline: false, uploadThroughput: -1, ...network });
        }
        await page.goto(session.url);
        await waitFrames(page, 10, 120000);
        const before = await quietly(page, AUDIO);
        await tapKey(page, 'Enter');
        // The track is decoded by the audio context once it runs; a few frames give it time.
        let after = await quietly(page, AUDIO);
        for (let tries = 0; tries < 50 && !after.music; tries++) {
            await new Promise((resolve) => setTimeout(resolve, 100));
            after = await quietly(page, AUDIO);
        }
        const loadErrors = seen.log.filter((line) => /Erro ao carregar|Couldn't find file/.test(line));
        // Before the key the context is suspended, so nothing sounds even where the track has started.
        check(loadErrors.length === 0 && before.context === 'suspended' && after.context === 'running' && after.music,
        `${what}: every sound loaded and the music starting with the first key expected; load errors ` +
            `${JSON.stringify(loadErrors)}, audio ${before.context}/${before.music ? 'music' : 'silent'} ` +
            `before the key, ${after.context}/${after.music ? 'music' : 'silent'} after it`);
        return seen.errors;
    } finally {
        await context.close();
    }
}

async function checkSoundOnEveryLoad(session) {
    const errors = [];
    for (let load = 1; load <= FRESH_LOADS; load++) {
        errors.push(...await checkLoad(session, `fresh load ${load} of ${FRESH_LOADS}`));
    }
    for (const network of THROTTLED) {
        const { name, ...conditions } = network;
        errors.push(...await checkLoad(session, `load over ${name}`, conditions));
    }
    return errors;
}

module.exports = { checkSoundOnEveryLoad };
