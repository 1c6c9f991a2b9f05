// The browser build's figures, measured side by side in one run: time from navigation to the first title
// frame, bytes transferred, the mean and 99th percentile of the interval between frames at the title and
// in level 1, and the CPU time per frame of the whole browser, with frame reuse on and off, next to the
// bare WebGL page's and the desktop build's game process.
// Usage: node bench/web_bench.js SITE DESKTOP_GAME FRAME_MARKER (run by bench/web_bench.sh, which builds
// them). The bare WebGL page bench/web_baseline.html is measured in the same browser. Prints ROW and NOTE
// lines as the other benchmarks do.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { start, stampFrames, quietly, waitFrames, frameCount, tapKey } = require('../tests/web/browser.js');
const { serve } = require('../tools/web/serve.js');

// The game and the marker run from a folder of their own, so their paths are made absolute.
const [site, desktopGame, frameMarker] = process.argv.slice(2).map((p) => path.resolve(p));
const root = path.resolve(__dirname, '..');
const WINDOW = 600; // frames measured at each screen
const SETTLE = 60; // frames left to pass before measuring

function row(figure, value, against = '-', ratio = '-', result = 'info') {
    console.log(['ROW', figure, value, against, ratio, result].join('\t'));
}
function note(text) {
    console.log(`NOTE\t${text}`);
}
const percentile = (v, p) => [...v].sort((a, b) => a - b)[Math.min(v.length - 1, Math.ceil(p * v.length) - 1)];
const mean = (v) => v.reduce((a, b) => a + b, 0) / v.length;

// CPU time in ms of a process and all its descendants, from /proc (user and system ticks), in all and
// by chromium's process type (its --type= argument; the browser process has none).
function treeCpuMs(rootPid) {
    const ticks = 100; // USER_HZ on Linux
    const stats = new Map();
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const text = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
            const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
            const command = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8');
            const type = (/--type=([\w-]+)/.exec(command) || [null, 'browser'])[1];
            stats.set(Number(entry), { ppid: Number(fields[1]), cpu: Number(fields[11]) + Number(fields[12]), type });
        } catch (e) {
            // The process ended meanwhile.
        }
    }
    const byType = {};
    let total = 0;
    const pending = [rootPid];
    while (pending.length) {
        const pid = pending.pop();
        const s = stats.get(pid);
        if (s) {
            total += s.cpu;
            byType[s.type] = (byType[s.type] || 0) + (s.cpu * 1000) / ticks;
        }
        for (const [child, c] of stats) if (c.ppid === pid) pending.push(child);
    }
    return { total: (total * 1000) / ticks, byType };
}

// Frame intervals and the browser's CPU per frame over the next frames.
async function measureFrames(page, browserPid, frames) {
    const cpu0 = treeCpuMs(browserPid);
    const first = await frameCount(page);
    await waitFrames(page, first + frames, 120000);
    const cpu1 = treeCpuMs(browserPid);
    const times = await quietly(page, 'window.corvaneFrameTimes');
    const last = times.length;
    const intervals = [];
    for (let i = first; i < last; i++) intervals.push(times[i] - times[i - 1]);
    const split = Object.keys(cpu1.byType).map((type) =>
        `${type} ${((cpu1.byType[type] - (cpu0.byType[type] || 0)) / (last - first)).toFixed(2)}`).join(', ');
    return { intervals, cpuPerFrame: (cpu1.total - cpu0.total) / (last - first), split };
}

// The first title frame of fresh loads beside the bare page's: see bench/web_start.js.
const { startupFigures, startupRows } = require('./web_start.js');

// Rounds of the per-frame figures, each of FRAME_WINDOW frames on every page, in an order that turns round.
const FRAME_ROUNDS = 5;
const FRAME_WINDOW = 300;
// The most CPU per frame of the game, at the title and in level 1, as a share of the bare page's.
const CPU_TARGET = 1.05;

// The game's page at the title and in level 1 (aiming), with frame reuse on or off (frame-reuse=0), one
// page load each.
async function measureGame(session, browserPid, reuse) {
    const page = await session.browser.newPage();
    try {
        await stampFrames(page);
        await page.goto(reuse ? session.url : `${session.url}?frame-reuse=0`);
        await waitFrames(page, SETTLE);
        const title = await measureFrames(page, browserPid, FRAME_WINDOW);
        await tapKey(page, 'Enter');
        await tapKey(page, '1');
        await waitFrames(page, (await frameCount(page)) + SETTLE);
        const level = await measureFrames(page, browserPid, FRAME_WINDOW);
        return { title, level };
    } finally {
        await page.close();
    }
}

// The bare WebGL page's frames.
async function measureBaseline(session, browserPid, baselineUrl) {
    const page = await session.browser.newPage();
    try {
        await stampFrames(page);
        await page.goto(baselineUrl);
        await waitFrames(page, SETTLE);
        return await measureFrames(page, browserPid, FRAME_WINDOW);
    } finally {
        await page.close();
    }
}

// CPU per frame, and the frame intervals, of the game with reuse on and off and of the bare page, over
// FRAME_ROUNDS rounds in the same browser: each figure's median round, by CPU per frame.
async function frameFigures(session, browserPid, baselineUrl) {
    const runs = { on: [], off: [], baseline: [] };
    const measure = {
        on: () => measureGame(session, browserPid, true),
        off: () => measureGame(session, browserPid, false),
        baseline: () => measureBaseline(session, browserPid, baselineUrl),
    };
    const order = Object.keys(measure);
    for (let round = 0; round < FRAME_ROUNDS; round++) {
        for (let i = 0; i < order.length; i++) {
            const name = order[(round + i) % order.length];
            runs[name].push(await measure[name]());
        }
    }
    const middle = (list) => [...list].sort((a, b) => a.cpuPerFrame - b.cpuPerFrame)[Math.floor(list.length / 2)];
    const game = (reuse) => ({ title: middle(runs[reuse].map((r) => r.title)),
        level: middle(runs[reuse].map((r) => r.level)) });
    return { on: game('on'), off: game('off'), baseline: middle(runs.baseline) };
}

// The per-frame rows: frame intervals with reuse on, CPU per frame with reuse on and off beside the bare
// page, and beside the desktop game.
function frameRows(frames, desktop) {
    const { on, off, baseline } = frames;
    const rounds = `median of ${FRAME_ROUNDS} rounds of ${FRAME_WINDOW} frames`;
    for (const [name, m] of [['at the title', on.title], ['in level 1 (aiming)', on.level]]) {
        row(`browser: frame interval ${name}, mean (${m.intervals.length} intervals)`,
            `${mean(m.intervals).toFixed(2)} ms`, '16 ms budget', (mean(m.intervals) / 16).toFixed(3));
        row(`browser: frame interval ${name}, 99th percentile`, `${percentile(m.intervals, 0.99).toFixed(2)} ms`,
            '16 ms budget', (percentile(m.intervals, 0.99) / 16).toFixed(3));
    }
    row(`browser: CPU per frame of a bare WebGL page (one full-screen textured quad a refresh; ${rounds})`,
        `${baseline.cpuPerFrame.toFixed(2)} ms`, `mean interval ${mean(baseline.intervals).toFixed(2)} ms`);
    const ms = (m) => `${m.cpuPerFrame.toFixed(2)} ms`;
    for (const [name, screen] of [['at the title', 'title'], ['in level 1', 'level']]) {
        const ratio = on[screen].cpuPerFrame / baseline.cpuPerFrame;
        row(`browser: CPU per frame ${name} vs the bare WebGL page (${rounds})`, ms(on[screen]), ms(baseline),
            ratio.toFixed(2), ratio <= CPU_TARGET ? `within ${CPU_TARGET}x` : `beyond ${CPU_TARGET}x`);
        row(`browser: CPU per frame ${name}, frame reuse off vs the bare WebGL page`, ms(off[screen]), ms(baseline),
            (off[screen].cpuPerFrame / baseline.cpuPerFrame).toFixed(2));
        row(`browser: CPU per frame ${name}, frame reuse on vs off`, ms(on[screen]), ms(off[screen]),
            (on[screen].cpuPerFrame / off[screen].cpuPerFrame).toFixed(2));
        const measured = Number.isFinite(desktop[screen]);
        row(`CPU per frame ${name}: browser (every process) vs desktop game`, ms(on[screen]),
            measured ? `desktop ${desktop[screen].toFixed(2)} ms` : 'desktop not measured',
            measured ? (on[screen].cpuPerFrame / desktop[screen]).toFixed(2) : '-');
    }
    note(`browser CPU ms per frame by process, reuse on, at the title: ${on.title.split}; in level 1: ` +
        `${on.level.split}; reuse off, in level 1: ${off.level.split}; bare page: ${baseline.split}`);
}

async function browserFigures() {
    const session = await start(site);
    const browserPid = session.browser.process().pid;
    const result = { bytes: 0 };
    try {
        const page = await session.browser.newPage();
        await stampFrames(page);
        await page.goto(session.url);
        await waitFrames(page, 1);
        result.bytes = await quietly(page, `performance.getEntriesByType('navigation')
            .concat(performance.getEntriesByType('resource')).reduce((n, e) => n + e.transferSize, 0)`);
        result.files = await quietly(page, `performance.getEntriesByType('resource')
            .map((e) => e.name.split('/').pop() + ' ' + e.transferSize).join(', ')`);
        await page.close();
        // The baseline page, in the same browser: one full-screen textured quad at every refresh.
        const port = Number(process.env.CORVANE_WEB_PORT || 0);
        const baseline = await serve(__dirname, port ? port + 2 : 0);
        try {
            result.frames = await frameFigures(session, browserPid, `${baseline.url}web_baseline.html`);
        } finally {
            baseline.server.close();
        }
    } finally {
        await session.close();
    }
    return result;
}

// CPU ms of the desktop game from its start until its Nth presented frame, in a folder of links to the
// assets without a score file, under a private X server; with level, Return and 1 are pressed first, then
// Up for a moment, whose angle line in the game's log shows that level 1 was reached. Throws with the
// reason (and the end of the game's log) where the game did not reach the frame or the level.
function desktopCpuUntil(frames, level) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-web-bench-'));
    fs.mkdirSync(path.join(dir, 'files'));
    for (const asset of fs.readdirSync(path.join(root, 'files'))) {
        if (asset !== 'highscore.bsc') fs.symlinkSync(path.join(root, 'files', asset), path.join(dir, 'files', asset));
    }
    const press = (key) => `xdotool keydown ${key}; sleep 0.1; xdotool keyup ${key}`;
    const keys = level ? `
        window=$(timeout 20 xdotool search --sync --name '^Corvane$' | head -n 1)
        if [ -z "$window" ]; then echo "no window named Corvane" >&2; kill $game; exit 3; fi
        eval "$(xdotool getwindowgeometry --shell "$window")"
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)); xdotool windowfocus "$window" 2> /dev/null || true
        sleep 1; ${press('Return')}
        sleep 0.5; ${press('1')}
        sleep 0.5; ${press('Up')}` : '';
    const script = `cd "${dir}"
        LD_PRELOAD="${frameMarker}" CORVANE_MARK_FRAME=${frames} CORVANE_MARK_FILE="${dir}/mark" CORVANE_MARK_EXIT=1 \
            SDL_AUDIODRIVER=dummy "${desktopGame}" > "${dir}/game.log" 2>&1 &
        game=$!
        ${keys}
        wait $game
        times`;
    try {
        const out = execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1024x768x24 -noreset', 'bash', '-c', script],
            { encoding: 'utf8', timeout: 120000, stdio: ['ignore', 'pipe', 'pipe'] });
        const log = fs.readFileSync(path.join(dir, 'game.log'), 'latin1');
        const tail = JSON.stringify(log.trim().split('\n').slice(-3).join(' | '));
        if (!fs.existsSync(path.join(dir, 'mark'))) throw new Error(`the desktop game ended before frame ${frames}: ${tail}`);
        if (level && !log.includes('angulo_alfa')) throw new Error(`the desktop game did not reach level 1: ${tail}`);
        // The second line of times: the children's user and system time, as 0m1.234s 0m0.567s.
        const children = out.trim().split('\n').pop().split(' ').map((t) => {
            const m = /(\d+)m([\d.]+)s/.exec(t);
            return Number(m[1]) * 60000 + Number(m[2]) * 1000;
        });
        return children[0] + children[1];
    } catch (error) {
        throw new Error(String(error.stderr || '').trim() || error.message);
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

// The desktop game's mean CPU per frame over WINDOW frames after start frames: the difference of two runs.
function desktopCpuPerFrame(startFrame, level) {
    return (desktopCpuUntil(startFrame + WINDOW, level) - desktopCpuUntil(startFrame, level)) / WINDOW;
}

async function main() {
    const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
    // bench/web_bench.sh builds the floor program's page into the page's work folder.
    const startup = await startupFigures(site, path.join(site, '_work', 'floor', 'site'), __dirname);
    if (process.argv.includes('--start')) {
        startupRows(startup, row, note);
        return;
    }
    const web = await browserFigures();
    // Level 1 begins within about two seconds of the window; frame 300 is well inside it. A desktop figure
    // that cannot be measured is NaN, and a note says why.
    const desktop = {};
    for (const [screen, startFrame, level] of [['title', SETTLE, false], ['level', 300, true]]) {
        try {
            desktop[screen] = desktopCpuPerFrame(startFrame, level);
        } catch (error) {
            desktop[screen] = NaN;
            note(`desktop game, ${screen}: not measured: ${error.message}`);
        }
    }

    startupRows(startup, row, note);
    row('browser: bytes transferred, first load', `${web.bytes} bytes`);
    note(`browser: the files of the first load and their bytes: ${web.files}`);
    frameRows(web.frames, desktop);
    note(`load average ${load} before, ${fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')} after, over ${os.cpus().length} CPUs`);
    note('browser: headless chromium, WebGL on SwiftShader, the page served from 127.0.0.1; desktop: the Release game on Mesa under Xvfb; both with frame reuse (in the browser a texture copy drawn back as a quad)');
}

main().catch((error) => {
    console.error(`the browser bench could not run: ${error.stack || error}`);
    process.exit(1);
});
