// The browser's SDL where the graphics layer needs SDL 1.2's own behaviour: subsystem bookkeeping,
// GL_CLAMP and surfaces whose pixels live in memory. Linked into the browser build with --js-library.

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
});
