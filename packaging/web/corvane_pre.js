// The page's side of the browser build, run inside corvane.js before the game starts: the log, the
// keyboard and the player's score file in the browser's storage.
/* global Module, FS, IDBFS, TTY, ENV, out, err, addRunDependency, removeRunDependency */

// The score file is kept in IndexedDB; the assets beside it in the same folder are not.
var CORVANE_SCORE_FOLDER = '/files';
var CORVANE_SCORE_FILE = '/files/highscore.bsc';

// The score folder is mounted before anything is unpacked into it: a mount hides what its folder held.
// preInit runs before every preRun step, whatever order emscripten gives those, and the data package
// unpacks in a preRun step (or later, when its download ends after them). The saved file is read in
// from a preRun step: writing a file needs the game's memory, which exists only once corvane.wasm is
// instantiated, and that may end after IndexedDB has answered (preRun waits for it, preInit does not).
Module.preInit = [].concat(Module.preInit || [], corvaneMountScores);
Module.preRun = Module.preRun || [];
Module.preRun.push(corvaneLatin1Log, corvaneReadScores, corvaneFrameReuseSetting);

// The log is Latin-1 text; each line reaches the console as the characters it stands for.
function corvaneLatin1Log() {
    function lines(write) {
        return {
            put_char: function (tty, value) {
                if (value === null || value === 10) {
                    write(String.fromCharCode.apply(null, tty.output));
                    tty.output = [];
                } else if (value !== 0) {
                    tty.output.push(value & 0xff); // the bytes come signed
                }
            },
            flush: function (tty) {
                if (tty.output && tty.output.length > 0) {
                    write(String.fromCharCode.apply(null, tty.output));
                    tty.output = [];
                }
            },
        };
    }
    // /dev/tty is standard output, /dev/tty1 standard error.
    TTY.register(FS.makedev(5, 0), lines(out));
    TTY.register(FS.makedev(6, 0), lines(err));
}

// Whether the score folder is the IndexedDB file system's (false where the browser keeps nothing).
var corvaneScoresMounted = false;

// Tells the player that the counts will not be kept past the visit.
function corvaneStorageLost(why) {
    err('A pontuação não será guardada neste navegador: ' + why);
    if (Module.onStorageLost) Module.onStorageLost(why);
}

// Mounts the IndexedDB file system on the score file's folder; the layer flushes it after every save.
// Only the score file is stored or read back. A browser without IndexedDB, or one that refuses it to the
// page, leaves the folder in memory: the game plays, keeps its counts for the visit, and the page says
// they will not be kept.
function corvaneMountScores() {
    var localSet = IDBFS.getLocalSet;
    IDBFS.getLocalSet = function (mount, callback) {
        localSet(mount, function (error, set) {
            if (!error) {
                var kept = {};
                if (set.entries[CORVANE_SCORE_FILE]) kept[CORVANE_SCORE_FILE] = set.entries[CORVANE_SCORE_FILE];
                set.entries = kept;
            }
            callback(error, set);
        });
    };
    try {
        FS.mkdir(CORVANE_SCORE_FOLDER);
    } catch (e) {
        // The folder is there already.
    }
    var storage = null;
    try {
        storage = window.indexedDB;
    } catch (e) {
        // Reading it at all may be refused.
    }
    if (!storage) {
        corvaneStorageLost('indexedDB ausente');
        return;
    }
    FS.mount(IDBFS, {}, CORVANE_SCORE_FOLDER);
    corvaneScoresMounted = true;
    corvaneOpenScoresEarly();
}

// Starts opening the score folder's database now, while corvane.wasm still compiles, rather than once
// the saved file can be read in (after the wasm is instantiated): in a fresh browser the opening, which
// makes the database, takes about 20 ms. Whoever asks for the database meanwhile waits for this opening;
// once it has failed each asks again and hears the failure itself, as it would have.
function corvaneOpenScoresEarly() {
    var open = IDBFS.getDB;
    var waiting = [];
    IDBFS.getDB = function (name, callback) {
        if (waiting && name === CORVANE_SCORE_FOLDER) waiting.push(callback);
        else open(name, callback);
    };
    open(CORVANE_SCORE_FOLDER, function () {
        var callbacks = waiting;
        waiting = null;
        callbacks.forEach(function (callback) {
            open(CORVANE_SCORE_FOLDER, callback);
        });
    });
}

// Reads the saved score file in before the game starts. Storage that cannot be read leaves the folder
// mounted, since the data package may have unpacked into it already, but syncing nothing: the folder's
// files then live in memory only, as where there is no IndexedDB at all.
function corvaneReadScores() {
    if (!corvaneScoresMounted) return;
    addRunDependency('corvane-scores');
    function lost(why) {
        IDBFS.syncfs = null;
        corvaneStorageLost(why);
        removeRunDependency('corvane-scores');
    }
    try {
        FS.syncfs(true, function (error) {
            if (error) lost(String(error));
            else removeRunDependency('corvane-scores');
        });
    } catch (e) {
        lost(String(e));
    }
}

// The page's address may turn the graphics layer's frame reuse off, as C2D2_FRAME_REUSE=0 does on the
// desktop (frame-reuse=0): the frames are the same either way, and the checks and the bench compare both.
function corvaneFrameReuseSetting() {
    if (new URLSearchParams(window.location.search).get('frame-reuse') === '0') ENV['C2D2_FRAME_REUSE'] = '0';
}

// Keys reach the game wherever the focus is on the page, except Tab (which moves the focus on, out of the
// page too) and the browser's own shortcuts (with Ctrl, Alt or Meta, and F5, F11, F12), which stay the
// browser's; once the game has ended none do. A key held down reaches the game as one press and one
// release, as a desktop window's keys do: the browser's auto-repeated events are dropped (their default
// too, so a held arrow or Space does not scroll the page).
Module.keyboardListeningElement = {
    addEventListener: function (type, handler) {
        document.addEventListener(type, function (event) {
            if (Module.gameEnded) return;
            if (event.ctrlKey || event.altKey || event.metaKey) return;
            if (event.key === 'Tab' || event.key === 'F5' || event.key === 'F11' || event.key === 'F12') return;
            if (event.repeat) {
                event.preventDefault();
                return;
            }
            handler(event);
        });
    },
};

// The audio is decoded from the packed files by the mixer itself rather than as page audio elements,
// so every sound plays through the one audio context that the first key resumes.
Module.noAudioDecoding = true;
