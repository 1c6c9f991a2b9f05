// Playing levels in the page: the level solver's holds for each level, and one level played from the
// level selection screen with any way of holding keys.
'use strict';
const { quietly, waitFrames, frameCount } = require('./browser.js');

// The solver's holds (Up frames, then Left frames, then Space) that pass each level with one shot
// (corvane-solver's output).
const HOLDS = { 1: [80, 124], 2: [102, 106], 3: [203, 97], 4: [276, 168] };
const PASS_PAUSE_MS = 2000;

// Plays level from the level selection screen with hold(page, key, frames) and resolves once the pause
// after the pass is over and the level selection is back; rejects when no pass came within 30 s.
async function passLevel(page, level, hold) {
    await hold(page, String(level), 2);
    await waitFrames(page, (await frameCount(page)) + 4);
    await hold(page, 'ArrowUp', HOLDS[level][0]);
    await hold(page, 'ArrowLeft', HOLDS[level][1]);
    await hold(page, ' ', 2);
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

module.exports = { HOLDS, passLevel };
