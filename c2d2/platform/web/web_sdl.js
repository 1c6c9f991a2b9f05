// The browser's SDL where the graphics layer needs SDL 1.2's own behaviour: subsystem bookkeeping,
// GL_CLAMP, surfaces whose pixels live in memory, and pictures decoded off the page's thread. Linked into
// the browser build with --js-library.

// emscripten's own image loading and rectangle filling, kept to be called under new names where the
// replacements below do not apply.
var C2D2_emscriptenIMGLoad = LibraryManager.library.IMG_Load;
var C2D2_emscriptenIMGLoadDeps = LibraryManager.library.IMG_Load__deps;
var C2D2_emscriptenFillRect = LibraryManager.library.SDL_FillRect;

mergeInto(LibraryManager.library, {
    // emscripten's SDL reports every subsystem as started and ignores a quit, so the layers' checks for a
    // subsystem someone else owns would always refuse; here each start and quit is counted as in SDL 1.2.
    $C2D2_subsystems: 0,
    SDL_InitSubSystem__deps: ['SDL_Init', '$C2D2_subsystems'],
    SDL_InitSubSystem: function(flags) {
        if (SDL.startTime === null) _SDL_Init(0);
        C2D2_subsystems |= flags;
        return 0;
    },
    SDL_QuitSubSystem__deps: ['$C2D2_subsystems'],
    SDL_QuitSubSystem: function(flags) {
        C2D2_subsystems &= ~flags;
    },
    SDL_WasInit__deps: ['$C2D2_subsystems'],
    SDL_WasInit: function(flags) {
        return flags === 0 ? C2D2_subsystems : C2D2_subsystems & flags;
    },

    // WebGL has no GL_CLAMP, which the backend asks for; inside a frame's texels clamping to the edge
    // samples the same, and only a turned frame's outermost pixels could tell the border color apart.
    glTexParameteri: function(target, pname, param) {
        GLctx.texParameteri(target, pname, param === 0x2900 /* GL_CLAMP */ ? 0x812F /* GL_CLAMP_TO_EDGE */ : param);
    },

    // emscripten's SDL backs every surface with a canvas, copies the canvas into memory at each lock and
    // back at each unlock, and drops the canvas of a loaded image once a WebGL context is up (a later lock
    // then fails). A canvas keeps its pixels premultiplied by alpha, so each round trip also shifts the
    // colors of translucent pixels. Here a surface is read from its canvas once, at its first lock (the
    // image loader's own, or the first after it is made); from then on locking only hands out the memory,
    // where the layer reads and writes the pixels and from which the textures are made.
    SDL_LockSurface__deps: ['malloc'],
    SDL_LockSurface: function(surf) {
        var data = SDL.surfaces[surf];
        if (!data.buffer) data.buffer = _malloc(data.width * data.height * 4);
        {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.pixels, 'data.buffer', 'void*') }}};
        if (!data.inMemory) {
            if (data.ctx && data.ctx.getImageData) {
                HEAPU8.set(data.ctx.getImageData(0, 0, data.width, data.height).data, data.buffer);
            }
            data.inMemory = true;
        }
        data.locked++;
        return 0;
    },
    SDL_UnlockSurface: function(surf) {
        var data = SDL.surfaces[surf];
        if (data.locked > 0) data.locked--;
    },

    // A surface made empty holds transparent black, in memory from the start: its canvas is never read,
    // so the first lock does not copy a blank canvas (a 1024 x 1024 texture's is 4 MB) into memory.
    SDL_CreateRGBSurface__deps: ['$SDL'],
    SDL_CreateRGBSurface: function(flags, width, height, depth, rmask, gmask, bmask, amask) {
        var surf = SDL.makeSurface(width, height, flags, false, 'CreateRGBSurface', rmask, gmask, bmask, amask);
        var data = SDL.surfaces[surf];
        if (data.buffer) {
            HEAPU8.fill(0, data.buffer, data.buffer + width * height * 4);
            data.inMemory = true;
        }
        return surf;
    },

    // A surface whose pixels live in memory is filled there (the color is the mapped pixel, written as
    // is); the page's canvas and palette surfaces are filled as emscripten fills them.
    C2D2_canvasFillRect: C2D2_emscriptenFillRect,
    SDL_FillRect__deps: ['$SDL', 'C2D2_canvasFillRect'],
    SDL_FillRect: function(surf, rect, color) {
        var data = SDL.surfaces[surf];
        if (!data.inMemory || data.usePageCanvas || data.isFlagSet(0x00200000 /* SDL_HWPALETTE */)) {
            return _C2D2_canvasFillRect(surf, rect, color);
        }
        var r = rect ? SDL.loadRect(rect) : { x: 0, y: 0, w: data.width, h: data.height };
        r = SDL.intersectionOfRects(data.clipRect || { x: 0, y: 0, w: data.width, h: data.height }, r);
        if (rect) SDL.updateRect(rect, r);
        var first = data.buffer >> 2;
        for (var y = r.y; y < r.y + r.h; y++) {
            HEAPU32.fill(color >>> 0, first + y * data.width + r.x, first + y * data.width + r.x + r.w);
        }
        return 0;
    },

    // Pictures are decoded by the browser's own decoders in workers, side by side and off the page's
    // thread: each picture of the data package starts decoding as the package unpacks (the unpacking does
    // not wait for it), and IMG_Load waits for its picture's pixels, made exactly as emscripten makes
    // them (the decoded picture drawn into a 2D canvas and read back). A picture loaded again is decoded
    // again from its file. A browser without workers, OffscreenCanvas or createImageBitmap gets
    // emscripten's own loading, with the pictures decoded before the game starts.
    $C2D2_pictures__deps: ['$Browser'],
    $C2D2_pictures__postset: 'C2D2_pictures.register();',
    $C2D2_pictures: {
        // Decodes under way or done, by full file name: promises of { width, height, pixels } or null.
        decodes: {},
        workers: [],
        nextWorker: 0,
        nextJob: 1,
        jobs: {},
        firstDecoded: false,
        // Workers decoding at once; each takes every n-th picture.
        WORKERS: 4,
        usable: function() {
            return typeof Worker !== 'undefined' && typeof OffscreenCanvas !== 'undefined' &&
                typeof createImageBitmap !== 'undefined' && typeof Blob !== 'undefined' && typeof URL !== 'undefined';
        },
        // The workers' code: bytes in, the picture's RGBA bytes out (or an error).
        workerSource: function() {
            self.onmessage = function(event) {
                var job = event.data;
                createImageBitmap(new Blob([job.bytes])).then(function(bitmap) {
                    var canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
                    var ctx = canvas.getContext('2d');
                    ctx.globalCompositeOperation = 'copy';
                    ctx.drawImage(bitmap, 0, 0);
                    var pixels = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
                    self.postMessage({ id: job.id, width: bitmap.width, height: bitmap.height, pixels: pixels },
                        [pixels.buffer]);
                }, function(error) {
                    self.postMessage({ id: job.id, error: String(error) });
                });
            };
        },
        // Starts decoding a picture's bytes; the promise holds its pixels, or null if they cannot be decoded.
        decode: function(name, bytes) {
            if (C2D2_pictures.workers.length === 0) {
                var url = URL.createObjectURL(new Blob(['(' + C2D2_pictures.workerSource.toString() + ')()'],
                    { type: 'text/javascript' }));
                for (var i = 0; i < C2D2_pictures.WORKERS; i++) {
                    var worker = new Worker(url);
                    worker.onmessage = function(event) {
                        var done = event.data;
                        var resolve = C2D2_pictures.jobs[done.id];
                        delete C2D2_pictures.jobs[done.id];
                        resolve(done.error ? null : done);
                    };
                    C2D2_pictures.workers.push(worker);
                }
            }
            var id = C2D2_pictures.nextJob++;
            var worker = C2D2_pictures.workers[C2D2_pictures.nextWorker++ % C2D2_pictures.WORKERS];
            var promise = new Promise(function(resolve) {
                C2D2_pictures.jobs[id] = resolve;
            });
            worker.postMessage({ id: id, bytes: bytes });
            promise.then(function(picture) {
                // The page tells a damaged data package by this line, as for emscripten's own decoding.
                if (!picture) err('Preloading file ' + name + ' failed');
                // When the page has its first picture, for the browser's performance tools and the bench.
                if (picture && !C2D2_pictures.firstDecoded) {
                    C2D2_pictures.firstDecoded = true;
                    if (typeof performance !== 'undefined' && performance.mark) performance.mark('c2d2-first-picture');
                }
            });
            C2D2_pictures.decodes[name] = promise;
            return promise;
        },
        // Puts the decoder ahead of emscripten's image plugin: a picture of the package starts decoding,
        // and its file is made at once.
        register: function() {
            if (!C2D2_pictures.usable()) return;
            Module['preloadPlugins'] = Module['preloadPlugins'] || [];
            Module['preloadPlugins'].unshift({
                canHandle: function(name) {
                    return !Module.noImageDecoding && /\.(jpg|jpeg|png|bmp)$/i.test(name);
                },
                handle: function(byteArray, name, onload, onerror) {
                    C2D2_pictures.decode(name, byteArray.slice());
                    onload(byteArray);
                },
            });
        },
    },

    C2D2_loadImage: C2D2_emscriptenIMGLoad,
    C2D2_loadImage__deps: C2D2_emscriptenIMGLoadDeps,
    IMG_Load__deps: ['$C2D2_pictures', '$SDL', '$PATH_FS', '$FS', 'C2D2_loadImage'],
    IMG_Load: function(file) {
        if (!C2D2_pictures.usable()) return _C2D2_loadImage(file);
        var name = PATH_FS.resolve(UTF8ToString(file));
        return Asyncify.handleAsync(function() {
            var decode = C2D2_pictures.decodes[name];
            delete C2D2_pictures.decodes[name];
            if (!decode) {
                try {
                    decode = C2D2_pictures.decode(name, FS.readFile(name));
                } catch (e) {
                    return Promise.resolve(0); // no such file
                }
                delete C2D2_pictures.decodes[name];
            }
            return decode.then(function(picture) {
                if (!picture) return 0;
                var surf = SDL.makeSurface(picture.width, picture.height, 0, false, 'load:' + name);
                var data = SDL.surfaces[surf];
                HEAPU8.set(picture.pixels, data.buffer);
                data.inMemory = true;
                // As emscripten's loader leaves a picture once a WebGL context is up: no canvas, the
                // pixels in memory.
                SDL.canvasPool.push(data.canvas);
                data.canvas = data.ctx = null;
                return surf;
            });
        });
    },
});
