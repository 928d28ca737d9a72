// What the intro's web host asks of the page. The page sets Module.yexPage
// (see page.js) before the module starts.
mergeInto(LibraryManager.library, {
  // The browser runs until its next animation frame; then the intro goes on.
  yex_wait_frame: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      requestAnimationFrame(function () { wakeUp(); });
    });
  },
  // The frame of retrace k, as RGBA.
  yex_page_present: function (rgba, width, height, k) {
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    Module['yexPage'].present(pixels, width, height, k);
  },
  yex_page_time_skipped: function (ms) {
    Module['yexPage'].timeSkipped(ms);
  },
  yex_page_mode: function (graphics) {
    Module['yexPage'].mode(graphics !== 0);
  },
  // The text screen as the run left it; with brightBackgrounds, bit 7 of an
  // attribute brightens the background instead of blinking.
  yex_page_text: function (cells, columns, rows, cursorRow, cursorColumn, brightBackgrounds) {
    var view = new Uint16Array(HEAPU8.buffer, cells, columns * rows).slice();
    Module['yexPage'].text(view, columns, rows, cursorRow, cursorColumn, brightBackgrounds !== 0);
  },
  // What was made of the user's picture or screen (the desktop's --verbose).
  yex_page_note: function (text) {
    Module['yexPage'].note(UTF8ToString(text));
  },
});
