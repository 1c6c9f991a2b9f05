// The browser's mixer where the audio layer needs SDL_mixer's own behaviour: whether the device is open
// and with which format. Linked into the browser build with --js-library.

// emscripten's own opening of the mixer, kept to be called under its new name.
var CA2_emscriptenMixOpenAudio = LibraryManager.library.Mix_OpenAudio;
var CA2_emscriptenMixOpenAudioDeps = LibraryManager.library.Mix_OpenAudio__deps;

mergeInto(LibraryManager.library, {
    // emscripten's mixer has no Mix_QuerySpec (it throws), which the audio layer asks whether the device
    // is open; here the opening and closing are followed, and the format is the one the device was opened with.
    $CA2_mixerOpen: false,
    CA2_openMixer: CA2_emscriptenMixOpenAudio,
    CA2_openMixer__deps: CA2_emscriptenMixOpenAudioDeps,
    Mix_OpenAudio__deps: ['CA2_openMixer', '$CA2_mixerOpen'],
    Mix_OpenAudio: function(frequency, format, channels, chunksize) {
        var result = _CA2_openMixer(frequency, format, channels, chunksize);
        if (result === 0) CA2_mixerOpen = true;
        return result;
    },
    Mix_CloseAudio__deps: ['SDL_CloseAudio', '$CA2_mixerOpen'],
    Mix_CloseAudio: function() {
        _SDL_CloseAudio();
        CA2_mixerOpen = false;
    },
    Mix_QuerySpec__deps: ['$CA2_mixerOpen'],
    Mix_QuerySpec: function(frequency, format, channels) {
        if (!CA2_mixerOpen) return 0;
        if (frequency) {{{ makeSetValue('frequency', '0', 'SDL.mixerFrequency', 'i32') }}};
        if (format) {{{ makeSetValue('format', '0', 'SDL.mixerFormat', 'i16') }}};
        if (channels) {{{ makeSetValue('channels', '0', 'SDL.mixerNumChannels', 'i32') }}};
        return 1;
    },
});
