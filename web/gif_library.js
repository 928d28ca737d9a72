// What the maker page's GIF module asks of its worker (web/gif_worker.js),
// which sets Module.yexGifProgress before the module starts.
mergeInto(LibraryManager.library, {
  yex_gif_progress: function (done, total) {
    Module['yexGifProgress'](done, total);
  },
});
