// The page in English: with ?lang=en its texts, the title, the level selection and the end screen are the
// English ones while the log stays Portuguese; without the parameter the browser's languages choose, as a
// table (the on-screen keys' check passes all four levels in English).
'use strict';
const { waitFrames, tapKey, watchPage } = require('./browser.js');
const { check, expectScreen } = require('./checks.js');

// The browser's languages (navigator.languages), the page's query, and the language of the page and
// the game that follows.
const CHOICES = [
    [['pt-BR'], '', 'pt-BR'],
    [['en-US', 'en'], '', 'en'],
    [['fr-FR', 'en-US'], '', 'en'],
    [['de-DE'], '', 'en'],
    [['fr-FR', 'pt-PT'], '', 'pt-BR'],
    [['en-US'], '?lang=pt', 'pt-BR'],
    [['pt-BR'], '?lang=en', 'en'],
    [['pt-BR'], '?lang=xx', 'pt-BR'],
];

async function checkLanguageChoice(session) {
    const context = await session.browser.createBrowserContext();
    try {
        for (const [languages, query, expected] of CHOICES) {
            const page = await context.newPage();
            await page.evaluateOnNewDocument((wanted) => {
                Object.defineProperty(navigator, 'languages', { get: () => wanted });
                Object.defineProperty(navigator, 'language', { get: () => wanted[0] });
            }, languages);
            await page.goto(session.url + query, { waitUntil: 'domcontentloaded' });
            const [lang, args] = await page.evaluate(() => [document.documentElement.lang, Module.arguments]);
            const game = expected === 'pt-BR' ? 'pt' : expected;
            check(lang === expected && JSON.stringify(args) === JSON.stringify(['--lang', game]),
                `browser languages ${JSON.stringify(languages)}${query ? ' and ' + query : ''}: page ${expected} ` +
                `and the game's --lang ${game} expected, page ${lang} and ${JSON.stringify(args)}`);
            await page.close();
        }
    } finally {
        await context.close();
    }
}

async function checkEnglishPage(session, window) {
    const context = await session.browser.createBrowserContext();
    try {
        const page = await context.newPage();
        await page.setViewport(window);
        const seen = await watchPage(page);
        await page.goto(session.url + '?lang=en');
        await waitFrames(page, 10);
        const legend = await page.$eval('#legend', (e) => e.textContent);
        check(/aim and menu/.test(legend) && /Space/.test(legend) && /shoot/.test(legend),
            `the legend in English expected, "${legend}"`);
        check(seen.log.some((line) => line.includes('Iniciando o modo de vídeo (OpenGL): 800x640x32bpp')),
            'the log stays Portuguese in English: "Iniciando o modo de vídeo (OpenGL): 800x640x32bpp" expected');
        await expectScreen(page, 'title-1-en.png', 'the title in English');
        await tapKey(page, 'Enter');
        await expectScreen(page, 'select-0000-en.png', 'the level selection in English');
        await tapKey(page, 'Escape');
        await tapKey(page, 'ArrowUp');
        await page.keyboard.down('Enter');
        const ended = await page.waitForSelector('#ended:not(.hidden)', { timeout: 10000 }).then(() => true, () => false);
        const text = ended ? await page.$eval('#ended', (e) => e.textContent) : '';
        await page.keyboard.up('Enter');
        check(ended && /The game has ended/.test(text) && /Play again/.test(text),
            `Quit ends the game: the end screen with "The game has ended" and "Play again" expected, ` +
            `${ended ? JSON.stringify(text.trim()) : 'none shown'}`);
        return seen.errors;
    } finally {
        await context.close();
    }
}

async function checkEnglish(session, window) {
    await checkLanguageChoice(session);
    return checkEnglishPage(session, window);
}

module.exports = { checkEnglish };
