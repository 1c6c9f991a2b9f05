// The floor program's browser glue: what the game's IMG_Load brings in without the game loading a picture.
mergeInto(LibraryManager.library, {
    // Does nothing; its dependency registers the graphics layer's picture decoder as the package unpacks.
    floor_link_picture_decoder__deps: ['$C2D2_pictures'],
    floor_link_picture_decoder: function() {},
});
